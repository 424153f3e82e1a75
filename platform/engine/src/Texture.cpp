#include "engine/Texture.h"

#include <algorithm>
#include <array>
#include <atomic>

#include <libdeflate.h>
#include <zlib.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <functional>
#include <thread>

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <deque>
#include <condition_variable>
#include <variant>

#include "ImageFiles.h"
#include "Prefetch.h"
#include "engine/Resources.h"
#include "foundation/Log.h"

namespace eng {
namespace {

constexpr const char* kTag = "texture";
constexpr int kMaxSide = 16384;

uint32_t le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint32_t be32(const uint8_t* p) { return uint32_t(p[3]) | uint32_t(p[2]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[0]) << 24; }
uint16_t be16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }

// A pixel layout: channel letters ('r','g','b','a','l' for luminance, 'x' unused) with their bit
// counts. Layouts of 16 bits are packed in a little-endian word with the first channel in the
// highest bits; the others store one byte per channel in the order given.
struct Layout {
  char names[4] = {0, 0, 0, 0};
  int bits[4] = {0, 0, 0, 0};
  int channels = 0;
  int bitsPerPixel() const { int n = 0; for (int i = 0; i < channels; ++i) n += bits[i]; return n; }
};

Layout layout(const char* names, std::initializer_list<int> bits) {
  Layout l;
  int i = 0;
  for (int b : bits) { l.names[i] = names[i]; l.bits[i] = b; ++i; }
  l.channels = i;
  return l;
}

uint8_t expand(uint32_t v, int bits) {
  if (bits >= 8) return uint8_t(v);
  uint32_t max = (1u << bits) - 1;
  return uint8_t((v * 255 + max / 2) / max);
}

std::atomic<bool> straightDecoding{true};

// Lookup tables of the channel expansion for 1 to 6 bits (expand's own values).
struct Expansions {
  uint8_t of[7][64];
  Expansions() {
    for (int bits = 1; bits <= 6; ++bits)
      for (uint32_t v = 0; v < (1u << bits); ++v) of[bits][v] = expand(v, bits);
  }
};
const Expansions& expansions() {
  static const Expansions e;
  return e;
}

bool isLayout(const Layout& l, const char* names, std::initializer_list<int> bits) {
  if (int(std::strlen(names)) != l.channels || int(bits.size()) != l.channels) return false;
  int i = 0;
  for (int b : bits) {
    if (l.names[i] != names[i] || l.bits[i] != b) return false;
    ++i;
  }
  return true;
}

uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// The common layouts of straight (not premultiplied) alpha, each converted by a loop of its own:
// the same pixels as the per-channel walk below. False when the layout is not one of them.
bool straightPixels(const uint8_t* d, size_t n, const Layout& l, uint32_t* out) {
  const Expansions& e = expansions();
  if (isLayout(l, "rgba", {8, 8, 8, 8})) {
    std::memcpy(out, d, n * 4);  // the bytes R, G, B, A are the image's own layout
  } else if (isLayout(l, "bgra", {8, 8, 8, 8})) {
    for (size_t i = 0; i < n; ++i) {
      const uint32_t p = le32(d + i * 4);
      out[i] = (p & 0xff00ff00u) | (p >> 16 & 0xffu) | (p & 0xffu) << 16;
    }
  } else if (isLayout(l, "rgb", {8, 8, 8})) {
    for (size_t i = 0; i < n; ++i, d += 3) out[i] = packRGBA(d[0], d[1], d[2], 255);
  } else if (isLayout(l, "rgba", {4, 4, 4, 4})) {
    for (size_t i = 0; i < n; ++i) {
      const uint16_t w = le16(d + i * 2);
      out[i] = packRGBA(uint8_t((w >> 12) * 17), uint8_t((w >> 8 & 15) * 17), uint8_t((w >> 4 & 15) * 17), uint8_t((w & 15) * 17));
    }
  } else if (isLayout(l, "rgba", {5, 5, 5, 1})) {
    for (size_t i = 0; i < n; ++i) {
      const uint16_t w = le16(d + i * 2);
      out[i] = packRGBA(e.of[5][w >> 11], e.of[5][w >> 6 & 31], e.of[5][w >> 1 & 31], (w & 1) ? 255 : 0);
    }
  } else if (isLayout(l, "rgb", {5, 6, 5})) {
    for (size_t i = 0; i < n; ++i) {
      const uint16_t w = le16(d + i * 2);
      out[i] = packRGBA(e.of[5][w >> 11], e.of[6][w >> 5 & 63], e.of[5][w & 31], 255);
    }
  } else if (isLayout(l, "l", {8})) {
    for (size_t i = 0; i < n; ++i) out[i] = packRGBA(d[i], d[i], d[i], 255);
  } else if (isLayout(l, "a", {8})) {
    for (size_t i = 0; i < n; ++i) out[i] = packRGBA(255, 255, 255, d[i]);  // a white coverage mask
  } else if (isLayout(l, "la", {8, 8})) {
    for (size_t i = 0; i < n; ++i) out[i] = packRGBA(d[i * 2], d[i * 2], d[i * 2], d[i * 2 + 1]);
  } else {
    return false;
  }
  return true;
}

// With `headerOnly`, everything but the pixels is checked and an image of the size without pixels
// is returned (`available` is then the count of bytes the whole file has for them).
std::optional<Image> unpackPixels(const uint8_t* data, size_t available, int w, int h, const Layout& l, bool premultiplied,
                                  bool headerOnly = false) {
  int bpp = l.bitsPerPixel();
  bool packed16 = bpp == 16 && !(l.channels == 2 && l.bits[0] == 8);
  if (bpp % 8 != 0 || bpp == 0 || bpp > 32) {
    fnd::logError(kTag, "unsupported PVR pixel layout (", bpp, " bits)");
    return std::nullopt;
  }
  for (int i = 0; i < l.channels; ++i) {
    if (!packed16 && l.bits[i] != 8) {
      fnd::logError(kTag, "unsupported PVR pixel layout (channel of ", l.bits[i], " bits)");
      return std::nullopt;
    }
  }
  size_t bytesPer = size_t(bpp / 8);
  size_t need = size_t(w) * size_t(h) * bytesPer;
  if (available < need) {
    fnd::logError(kTag, "PVR data truncated: ", available, " bytes for ", need);
    return std::nullopt;
  }
  Image img;
  img.width = w;
  img.height = h;
  if (headerOnly) return img;
  img.pixels.resize(size_t(w) * size_t(h));
  if (!premultiplied && straightDecoding.load(std::memory_order_relaxed) &&
      straightPixels(data, img.pixels.size(), l, img.pixels.data()))
    return img;
  for (size_t i = 0; i < img.pixels.size(); ++i) {
    const uint8_t* p = data + i * bytesPer;
    uint8_t c[4] = {0, 0, 0, 255};  // r g b a
    bool hasColour = false;
    auto put = [&](char name, uint8_t v) {
      switch (name) {
        case 'r': c[0] = v; hasColour = true; break;
        case 'g': c[1] = v; hasColour = true; break;
        case 'b': c[2] = v; hasColour = true; break;
        case 'a': c[3] = v; break;
        case 'l': c[0] = c[1] = c[2] = v; hasColour = true; break;
        default: break;
      }
    };
    if (packed16) {
      uint32_t word = uint32_t(p[0]) | uint32_t(p[1]) << 8;
      int shift = 16;
      for (int k = 0; k < l.channels; ++k) {
        shift -= l.bits[k];
        put(l.names[k], expand((word >> shift) & ((1u << l.bits[k]) - 1), l.bits[k]));
      }
    } else {
      for (int k = 0; k < l.channels; ++k) put(l.names[k], p[k]);
    }
    if (!hasColour) c[0] = c[1] = c[2] = 255;  // alpha-only images are white coverage masks
    if (premultiplied && c[3] != 0 && c[3] != 255) {
      for (int k = 0; k < 3; ++k) c[k] = uint8_t(std::min(255, (c[k] * 255 + c[3] / 2) / c[3]));
    }
    img.pixels[i] = packRGBA(c[0], c[1], c[2], c[3]);
  }
  return img;
}

bool sideOk(uint32_t w, uint32_t h) { return w > 0 && h > 0 && w <= kMaxSide && h <= kMaxSide; }

// `total`: the length of the whole file, of which `b` may hold only the header (headerOnly).
std::optional<Image> decodePVR2(std::span<const uint8_t> b, size_t total, bool headerOnly) {
  uint32_t headerLength = le32(&b[0]);
  uint32_t height = le32(&b[4]), width = le32(&b[8]);
  uint32_t flags = le32(&b[16]);
  if (headerLength < 52 || headerLength > total || (!headerOnly && headerLength > b.size()) || !sideOk(width, height)) {
    fnd::logError(kTag, "bad PVR v2 header");
    return std::nullopt;
  }
  Layout l;
  switch (flags & 0xff) {
    case 0x10: l = layout("rgba", {4, 4, 4, 4}); break;
    case 0x11: l = layout("rgba", {5, 5, 5, 1}); break;
    case 0x12: l = layout("rgba", {8, 8, 8, 8}); break;
    case 0x13: l = layout("rgb", {5, 6, 5}); break;
    case 0x15: l = layout("rgb", {8, 8, 8}); break;
    case 0x16: l = layout("l", {8}); break;
    case 0x17: l = layout("la", {8, 8}); break;
    case 0x1A: l = layout("bgra", {8, 8, 8, 8}); break;
    case 0x1B: l = layout("a", {8}); break;
    default:
      fnd::logError(kTag, "unsupported PVR v2 pixel format 0x", std::hex, (flags & 0xff));
      return std::nullopt;
  }
  return unpackPixels(b.data() + (headerOnly ? 0 : headerLength), total - headerLength, int(width), int(height), l, false,
                      headerOnly);
}

std::optional<Image> decodePVR3(std::span<const uint8_t> b, size_t total, bool headerOnly) {
  uint32_t flags = le32(&b[4]);
  uint32_t nameWord = le32(&b[8]), bitsWord = le32(&b[12]);
  uint32_t height = le32(&b[24]), width = le32(&b[28]);
  uint32_t metaSize = le32(&b[48]);
  if (!sideOk(width, height) || metaSize > total - 52 || (!headerOnly && metaSize > b.size() - 52)) {
    fnd::logError(kTag, "bad PVR v3 header");
    return std::nullopt;
  }
  if (bitsWord == 0) {
    fnd::logError(kTag, "compressed PVR v3 formats are not supported (format ", nameWord, ")");
    return std::nullopt;
  }
  Layout l;
  for (int i = 0; i < 4; ++i) {
    char name = char((nameWord >> (8 * i)) & 0xff);
    int bits = int((bitsWord >> (8 * i)) & 0xff);
    if (name == 0 || bits == 0) break;
    if (name != 'r' && name != 'g' && name != 'b' && name != 'a' && name != 'l' && name != 'x') {
      fnd::logError(kTag, "unsupported PVR v3 channel '", name, "'");
      return std::nullopt;
    }
    l.names[i] = name;
    l.bits[i] = bits;
    l.channels = i + 1;
  }
  if (l.channels == 0) {
    fnd::logError(kTag, "PVR v3 without channels");
    return std::nullopt;
  }
  size_t offset = 52 + size_t(metaSize);
  return unpackPixels(b.data() + (headerOnly ? 0 : offset), total - offset, int(width), int(height), l, (flags & 0x02) != 0,
                      headerOnly);
}

bool isPVR3(std::span<const uint8_t> b) { return b.size() >= 52 && le32(&b[0]) == 0x03525650u; }
bool isPVR2(std::span<const uint8_t> b) { return b.size() >= 52 && std::memcmp(&b[44], "PVR!", 4) == 0; }
bool isCCZ(std::span<const uint8_t> b) { return b.size() >= 4 && std::memcmp(b.data(), "CCZ", 3) == 0; }

// Largest image decoded: the biggest art sheet is far below it, and a small hostile file can claim
// a size that would take gigabytes.
constexpr uint64_t kMaxImageSide = 8192;
constexpr uint64_t kMaxImagePixels = 4096ull * 4096ull;

// What a PNG or JPEG file declares in its header: its format, as its reader, and its size.
struct DeclaredImage {
  std::optional<Image> (*decode)(std::span<const uint8_t>, std::string_view);
  uint64_t width, height;
};

// The format and size a PNG or JPEG file declares, read from its header before anything is
// decoded; nothing for any other format or a damaged header.
std::optional<DeclaredImage> declaredImage(std::span<const uint8_t> b) {
  static const uint8_t png[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (b.size() >= 24 && std::memcmp(b.data(), png, 8) == 0 && std::memcmp(b.data() + 12, "IHDR", 4) == 0)
    return DeclaredImage{decodePNG, be32(b.data() + 16), be32(b.data() + 20)};
  if (b.size() >= 4 && b[0] == 0xFF && b[1] == 0xD8) {
    // Markers up to the first frame header (SOF0-SOF15 but DHT, JPG and DAC).
    size_t i = 2;
    while (i + 4 <= b.size()) {
      if (b[i] != 0xFF) return std::nullopt;
      const uint8_t m = b[i + 1];
      if (m == 0xFF) {  // fill byte
        ++i;
        continue;
      }
      if (m == 0xD8 || (m >= 0xD0 && m <= 0xD7) || m == 0x01) {
        i += 2;
        continue;
      }
      const size_t len = size_t(b[i + 2]) << 8 | b[i + 3];
      if (len < 2) return std::nullopt;
      if (m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC) {
        if (i + 9 > b.size()) return std::nullopt;
        const uint64_t h = uint64_t(b[i + 5]) << 8 | b[i + 6], w = uint64_t(b[i + 7]) << 8 | b[i + 8];
        return DeclaredImage{decodeJPEG, w, h};
      }
      if (m == 0xDA || m == 0xD9) return std::nullopt;  // scan data or the end before any frame header
      i += 2 + len;
    }
  }
  return std::nullopt;
}

// Whether every chunk of a PNG file (its signature read already) lies within it. The PNG library
// reads on past the end of a chunk whose length runs beyond the file, over data that is not there:
// a damaged file of a few bytes can hold it for minutes.
bool pngChunksFit(std::span<const uint8_t> b) {
  size_t i = 8;
  while (i + 8 <= b.size()) {
    const uint64_t length = be32(b.data() + i);
    if (length > b.size() - i - 8 || b.size() - i - 8 - length < 4) return false;  // data and CRC
    if (std::memcmp(b.data() + i + 4, "IEND", 4) == 0) return true;
    i += 12 + size_t(length);
  }
  return true;
}

std::optional<Image> decodePictureFile(std::span<const uint8_t> bytes, std::string_view name) {
  const auto size = declaredImage(bytes);
  if (!size) {
    fnd::logError(kTag, "cannot decode image ", name, ": not a PNG or JPEG file");
    return std::nullopt;
  }
  if (size->decode == decodePNG && !pngChunksFit(bytes)) {
    fnd::logError(kTag, "cannot decode image ", name, ": a chunk runs past the end of the file");
    return std::nullopt;
  }
  if (size->width == 0 || size->height == 0 || size->width > kMaxImageSide || size->height > kMaxImageSide ||
      size->width * size->height > kMaxImagePixels) {
    fnd::logError(kTag, "cannot decode image ", name, ": its size ", size->width, " x ", size->height, " is too large");
    return std::nullopt;
  }
  // Decoded by the reader of the format its header declares, never by guessing from its contents.
  return size->decode(bytes, name);
}

}  // namespace

void setStraightPixelDecoding(bool on) { straightDecoding.store(on, std::memory_order_relaxed); }

std::optional<Image> decodePVR(std::span<const uint8_t> bytes) {
  if (isPVR3(bytes)) return decodePVR3(bytes, bytes.size(), false);
  if (isPVR2(bytes)) return decodePVR2(bytes, bytes.size(), false);
  fnd::logError(kTag, "not a PVR image");
  return std::nullopt;
}

namespace {

// Inflated bytes in a buffer left uninitialised until the inflater writes it (every byte is written
// before it is read: the inflated length must be the declared one).
struct Inflated {
  std::unique_ptr<uint8_t[]> bytes;
  size_t size = 0;
  std::span<const uint8_t> span() const { return {bytes.get(), size}; }
};

// The inflated length a CCZ container declares; nothing (logged) for a container not read here.
std::optional<uint32_t> containerLength(std::span<const uint8_t> b) {
  constexpr uint32_t kMaxInflated = 96u << 20;  // a 4096 x 4096 RGBA atlas is 64 MB
  if (b.size() < 16 || std::memcmp(b.data(), "CCZ", 3) != 0) {
    fnd::logError(kTag, "not a CCZ container");
    return std::nullopt;
  }
  if (b[3] != '!') {
    fnd::logError(kTag, "encrypted CCZ containers are not supported");
    return std::nullopt;
  }
  uint16_t type = be16(&b[4]);
  uint16_t version = be16(&b[6]);
  uint32_t length = be32(&b[12]);
  if (type != 0 || version > 2) {
    fnd::logError(kTag, "unsupported CCZ container (compression ", type, ", version ", version, ")");
    return std::nullopt;
  }
  if (length == 0 || length > kMaxInflated) {
    fnd::logError(kTag, "CCZ length out of range: ", length);
    return std::nullopt;
  }
  return length;
}

std::optional<Inflated> inflateContainer(std::span<const uint8_t> b) {
  const auto declared = containerLength(b);
  if (!declared) return std::nullopt;
  const uint32_t length = *declared;
  Inflated out{std::unique_ptr<uint8_t[]>(new uint8_t[length]), length};
  struct Free {
    void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
  };
  std::unique_ptr<libdeflate_decompressor, Free> inflater(libdeflate_alloc_decompressor());
  if (!inflater) {
    fnd::logError(kTag, "CCZ inflate failed: no memory for the decompressor");
    return std::nullopt;
  }
  size_t outLen = 0;
  // The zlib stream with its checksum, checked; the inflated length must be the declared one.
  const libdeflate_result rc =
      libdeflate_zlib_decompress(inflater.get(), b.data() + 16, b.size() - 16, out.bytes.get(), length, &outLen);
  if (rc != LIBDEFLATE_SUCCESS || outLen != length) {
    fnd::logError(kTag, "CCZ inflate failed (", rc == LIBDEFLATE_SUCCESS ? "short" : rc == LIBDEFLATE_INSUFFICIENT_SPACE ? "longer than declared" : "damaged",
                  ", ", outLen, " of ", length, " bytes)");
    return std::nullopt;
  }
  return out;
}

// The first bytes of a CCZ container's inflated stream (a PVR header), without inflating the rest.
bool inflateStart(std::span<const uint8_t> b, uint8_t* out, size_t n) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return false;
  z.next_in = const_cast<Bytef*>(b.data() + 16);
  z.avail_in = uInt(b.size() - 16);
  z.next_out = out;
  z.avail_out = uInt(n);
  const int rc = inflate(&z, Z_SYNC_FLUSH);
  inflateEnd(&z);
  return (rc == Z_OK || rc == Z_STREAM_END) && z.avail_out == 0;
}

}  // namespace

std::optional<Image> peekPVRSize(std::span<const uint8_t> bytes, bool* isPVR) {
  *isPVR = false;
  if (isPVR3(bytes) || isPVR2(bytes)) {
    *isPVR = true;
    return isPVR3(bytes) ? decodePVR3(bytes, bytes.size(), true) : decodePVR2(bytes, bytes.size(), true);
  }
  if (!isCCZ(bytes)) return std::nullopt;
  *isPVR = true;
  const auto length = containerLength(bytes);
  if (!length) return std::nullopt;
  std::array<uint8_t, 52> header{};
  if (*length < header.size() || !inflateStart(bytes, header.data(), header.size())) {
    fnd::logError(kTag, "CCZ inflate failed: no image header");
    return std::nullopt;
  }
  if (isPVR3(header)) return decodePVR3(header, *length, true);
  if (isPVR2(header)) return decodePVR2(header, *length, true);
  *isPVR = false;  // another image in the container: decoded as it is read
  return std::nullopt;
}

std::optional<std::vector<uint8_t>> inflateCCZ(std::span<const uint8_t> b) {
  auto inflated = inflateContainer(b);
  if (!inflated) return std::nullopt;
  return std::vector<uint8_t>(inflated->bytes.get(), inflated->bytes.get() + inflated->size);
}

std::optional<Image> decodeImage(std::span<const uint8_t> bytes, std::string_view name) {
  if (isCCZ(bytes)) {
    auto inner = inflateContainer(bytes);
    if (!inner) {
      fnd::logError(kTag, "cannot read ", name);
      return std::nullopt;
    }
    if (isCCZ(inner->span())) {
      fnd::logError(kTag, "nested CCZ container in ", name);
      return std::nullopt;
    }
    return decodeImage(inner->span(), name);
  }
  if (isPVR3(bytes) || isPVR2(bytes)) {
    auto img = decodePVR(bytes);
    if (!img) fnd::logError(kTag, "cannot read ", name);
    return img;
  }
  return decodePictureFile(bytes, name);
}

fnd::RefPtr<Texture> Texture::create(Image image, float scale, std::string key) {
  if (!image.valid()) return nullptr;
  return fnd::RefPtr<Texture>(new Texture(std::move(image), scale > 0 ? scale : 1, std::move(key)));
}

namespace {

uint64_t nextSerial() {
  static std::atomic<uint64_t> serials{0};
  return ++serials;
}

// R, G, B, A bytes to 0xAARRGGBB words, in place.
void toARGB(std::vector<uint32_t>& pixels) {
  for (uint32_t& p : pixels) p = (p & 0xff00ff00u) | (p & 0xffu) << 16 | (p >> 16 & 0xffu);
}

}  // namespace

// The pixels of a deferred texture, made once by whichever thread asks first (the cache's worker
// or the texture's own first use); shared between the two, so the texture may go first.
class PendingPixels {
 public:
  PendingPixels(int w, int h, std::string key, std::function<std::optional<Image>()> decode)
      : w_(w), h_(h), key_(std::move(key)), decode_(std::move(decode)) {}
  void make() {
    std::call_once(once_, [this] {
      std::optional<Image> img = decode_();
      decode_ = nullptr;
      if (img && img->width == w_ && img->height == h_ && img->valid()) {
        argb_ = std::move(img->pixels);
        toARGB(argb_);
      } else {
        if (img) fnd::logError(kTag, key_, " holds ", img->width, " x ", img->height, " pixels, not the ", w_, " x ", h_, " its header declared");
        fnd::logError(kTag, key_, " is shown transparent");
        argb_.assign(size_t(w_) * size_t(h_), 0);
      }
      done_.store(true, std::memory_order_release);
    });
  }
  bool done() const { return done_.load(std::memory_order_acquire); }
  std::vector<uint32_t> take() {
    make();
    return std::move(argb_);
  }

 private:
  int w_, h_;
  std::string key_;
  std::function<std::optional<Image>()> decode_;
  std::once_flag once_;
  std::atomic<bool> done_{false};
  std::vector<uint32_t> argb_;
};

// The image's pixels become the texture's, reordered in place (no second buffer).
Texture::Texture(Image&& image, float scale, std::string key)
    : width_(image.width), height_(image.height), argb_(std::move(image.pixels)), scale_(scale), key_(std::move(key)) {
  serial_ = nextSerial();
  toARGB(argb_);
}

Texture::Texture(int width, int height, float scale, std::string key)
    : width_(width), height_(height), scale_(scale), key_(std::move(key)) {
  serial_ = nextSerial();
}

Texture::~Texture() = default;

fnd::RefPtr<Texture> Texture::createDeferred(int width, int height, float scale, std::string key,
                                             std::function<std::optional<Image>()> decode) {
  if (width <= 0 || height <= 0 || !decode) return nullptr;
  fnd::RefPtr<Texture> t(new Texture(width, height, scale > 0 ? scale : 1, key));
  t->pending_ = std::make_shared<PendingPixels>(width, height, std::move(key), std::move(decode));
  return t;
}

bool Texture::pixelsReady() const { return !pending_ || pending_->done(); }

bool Texture::releasePixels() {
  // Pixels the worker may still be making are left to it.
  if (!remake_ || (pending_ && !pending_->done())) return false;
  if (!pending_ && argb_.empty()) return false;
  std::vector<uint32_t>().swap(argb_);
  runs_.reset();
  std::vector<bool>().swap(rowReady_);
  pending_ = std::make_shared<PendingPixels>(width_, height_, key_, remake_);
  return true;
}

void Texture::takePixels() const {
  argb_ = pending_->take();
  pending_.reset();
}

// The worker: one thread making queued pixels in order, until the cache goes. It starts once the
// first frame is drawn: before, the pixels are only queued, so the start-up's own work and the
// first frame (the farm's opens all white) have the processor and memory to themselves. The
// thread shares its queue with the cache and is not waited for: when the cache goes (as the
// program ends), the queue is dropped and the thread ends after the pixels in its hands, which
// no one will draw (a big sheet takes a frame's time or more).
struct TextureCache::Worker {
  struct Queue {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::weak_ptr<PendingPixels>> pending;
    bool stop = false;
  };
  std::shared_ptr<Queue> queue = std::make_shared<Queue>();
  bool started = false;

  void start() {
    if (started) return;
    started = true;
    std::thread([queue = queue] { run(*queue); }).detach();
  }
  ~Worker() {
    {
      std::lock_guard<std::mutex> lock(queue->mutex);
      queue->stop = true;
      queue->pending.clear();
    }
    queue->wake.notify_all();
  }
  static void run(Queue& q) {
    for (;;) {
      std::shared_ptr<PendingPixels> next;
      {
        std::unique_lock<std::mutex> lock(q.mutex);
        q.wake.wait(lock, [&q] { return q.stop || !q.pending.empty(); });
        if (q.stop) return;
        next = q.pending.front().lock();  // nothing when its texture is gone
        q.pending.pop_front();
      }
      if (next) next->make();
    }
  }
};

// A picture read ahead: its pixels, or the file of a sheet (checked, and its pixels made, as it
// is asked for, so that what it says of a damaged file is said then).
using PictureAhead = std::variant<Image, std::vector<uint8_t>>;
struct TextureCache::Prefetched : Prefetch<PictureAhead> {};

TextureCache::TextureCache() : prefetched_(std::make_unique<Prefetched>()) {}
TextureCache::~TextureCache() = default;

void TextureCache::prefetch(const std::vector<std::string>& names) {
  prefetched_->start(names, [](const std::filesystem::path& path) -> std::optional<PictureAhead> {
    auto bytes = readResourceFile(path);
    if (!bytes) return std::nullopt;
    if (isCCZ(*bytes) || isPVR3(*bytes) || isPVR2(*bytes)) return PictureAhead(std::move(*bytes));
    auto image = decodeImage(*bytes, path.lexically_normal().string());
    if (!image) return std::nullopt;
    return PictureAhead(std::move(*image));
  });
}

void TextureCache::queue(const std::shared_ptr<PendingPixels>& pending) {
  if (!worker_) worker_ = std::make_unique<Worker>();
  Worker::Queue& q = *worker_->queue;
  {
    std::lock_guard<std::mutex> lock(q.mutex);
    q.pending.push_back(pending);
  }
  if (Texture::useClock() > 0) worker_->start();
  q.wake.notify_one();
}

Texture::RowRuns Texture::rowRuns(int y) const {
  if (!runs_) {
    // Left uninitialised: each row is written whole before it is read.
    runs_.reset(new uint8_t[size_t(width_) * size_t(height_) * 2]);
    rowReady_.assign(size_t(height_), false);
  }
  if (!rowReady_[size_t(y)]) makeRowRuns(y);
  const uint8_t* row = runs_.get() + size_t(y) * width_ * 2;
  return {row, row + width_};
}

void Texture::makeRowRuns(int y) const {
  const uint32_t* px = ready().data() + size_t(y) * width_;
  uint8_t* right = runs_.get() + size_t(y) * width_ * 2;
  uint8_t* left = right + width_;
  auto kind = [](uint32_t p) -> uint8_t {
    const uint32_t a = p >> 24;
    return a == 0 ? kRunClear : a == 255 ? kRunOpaque : kRunPartial;
  };
  uint8_t runKind = 0xff;
  int n = 0;
  for (int x = width_ - 1; x >= 0; --x) {
    const uint8_t k = kind(px[x]);
    n = (k == runKind && n < kRunLengthMask) ? n + 1 : 1;
    runKind = k;
    right[x] = uint8_t(k << 6 | n);
  }
  runKind = 0xff;
  n = 0;
  for (int x = 0; x < width_; ++x) {
    const uint8_t k = uint8_t(right[x] >> 6);
    n = (k == runKind && n < kRunLengthMask) ? n + 1 : 1;
    runKind = k;
    left[x] = uint8_t(k << 6 | n);
  }
  rowReady_[size_t(y)] = true;
}

TextureCache& TextureCache::shared() {
  static TextureCache cache;
  return cache;
}

fnd::RefPtr<Texture> TextureCache::readTexture(const ResolvedResource& resolved, const std::string& key,
                                               std::optional<std::vector<uint8_t>> bytes) {
  if (!bytes) bytes = readResourceFile(resolved.path);
  if (!bytes) {
    fnd::logError(kTag, "cannot read ", key);
    return nullptr;
  }
  bool isPVR = false;
  if (decodeOnWorker_) {
    if (auto size = peekPVRSize(*bytes, &isPVR)) {
      auto shared = std::make_shared<const std::vector<uint8_t>>(std::move(*bytes));
      auto texture = Texture::createDeferred(size->width, size->height, resolved.scale, key,
                                             [shared, key] { return decodeImage(*shared, key); });
      queue(texture->pending_);
      return texture;
    }
    if (isPVR) {
      fnd::logError(kTag, "cannot read ", key);
      return nullptr;
    }
  }
  auto image = decodeImage(*bytes, key);
  if (!image) return nullptr;
  return Texture::create(std::move(*image), resolved.scale, key);
}

Texture* TextureCache::addImage(std::string_view name) {
  if (name.empty()) return nullptr;
  if (auto k = nameToKey_.find(name); k != nameToKey_.end()) {
    if (auto t = textures_.find(k->second); t != textures_.end()) return t->second.get();
  }
  auto resolved = resolveResource(name);
  if (!resolved) {
    fnd::logWarning(kTag, "image not found: ", name);
    return nullptr;
  }
  std::string key = resolved->path.lexically_normal().string();
  if (auto t = textures_.find(key); t != textures_.end()) {
    nameToKey_[std::string(name)] = key;
    return t->second.get();
  }
  fnd::RefPtr<Texture> texture;
  if (auto ahead = prefetched_->take(name, resolved->path)) {
    if (Image* image = std::get_if<Image>(&*ahead)) texture = Texture::create(std::move(*image), resolved->scale, key);
    else texture = readTexture(*resolved, key, std::move(std::get<std::vector<uint8_t>>(*ahead)));
  } else {
    texture = readTexture(*resolved, key);
  }
  if (!texture) return nullptr;
  // The file's pixels can be made again from the file, for as long as the game runs.
  texture->remake_ = [path = resolved->path, key] () -> std::optional<Image> {
    auto again = readResourceFile(path);
    if (!again) return std::nullopt;
    return decodeImage(*again, key);
  };
  texture->setName(std::string(name));
  textures_[key] = texture;
  nameToKey_[std::string(name)] = key;
  return texture.get();
}

Texture* TextureCache::addTexture(std::string_view key, Texture* texture) {
  if (!texture) return nullptr;
  textures_[std::string(key)] = texture;
  nameToKey_[std::string(key)] = std::string(key);
  return texture;
}

Texture* TextureCache::textureForKey(std::string_view name) const {
  if (auto k = nameToKey_.find(name); k != nameToKey_.end()) {
    if (auto t = textures_.find(k->second); t != textures_.end()) return t->second.get();
  }
  if (auto t = textures_.find(name); t != textures_.end()) return t->second.get();
  return nullptr;
}

void TextureCache::removeTexture(Texture* texture) {
  for (auto it = textures_.begin(); it != textures_.end();) {
    if (it->second.get() == texture) it = textures_.erase(it); else ++it;
  }
}

void TextureCache::removeTextureForKey(std::string_view name) {
  std::string key(name);
  if (auto k = nameToKey_.find(name); k != nameToKey_.end()) key = k->second;
  if (auto t = textures_.find(key); t != textures_.end()) textures_.erase(t);
}

void TextureCache::removeUnusedTextures() {
  for (auto it = textures_.begin(); it != textures_.end();) {
    if (it->second->refCount() == 1) it = textures_.erase(it); else ++it;
  }
}

size_t TextureCache::releaseIdlePixels(uint64_t frames) {
  const uint64_t now = Texture::useClock();
  size_t released = 0;
  for (auto& [key, texture] : textures_)
    if (now - texture->lastUsed() > frames && texture->releasePixels()) ++released;
#if defined(__GLIBC__)
  // Pixels made on the worker lie in its own arena, which keeps freed blocks for itself: the
  // pages they held go back to the system.
  if (released > 0) malloc_trim(0);
#endif
  return released;
}

void TextureCache::frameDrawn() {
  Texture::advanceUseClock();
  if (worker_) worker_->start();
  if (Texture::useClock() % kReleaseEvery == 0) releaseIdlePixels(kReleaseEvery);
}

size_t TextureCache::dropQueuedPixels() {
  if (!worker_) return 0;
  std::lock_guard<std::mutex> lock(worker_->queue->mutex);
  const size_t dropped = worker_->queue->pending.size();
  worker_->queue->pending.clear();
  return dropped;
}

void TextureCache::removeAll() {
  textures_.clear();
  nameToKey_.clear();
}

}  // namespace eng
