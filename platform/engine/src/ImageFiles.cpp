// PNG and JPEG reading and PNG writing through libpng and libjpeg. Both libraries leave a call
// that fails by longjmp: each reader keeps its state in a struct its caller owns, and the function
// that sets the jump point holds no object with a destructor, so the jump skips nothing that must
// be destroyed.
#include "ImageFiles.h"

#include <png.h>
// jpeglib.h needs size_t and FILE declared before it.
#include <cstddef>
#include <cstdio>
#include <jpeglib.h>

#include <cerrno>
#include <csetjmp>
#include <cstring>
#include <string>
#include <vector>

#include "engine/Renderer.h"
#include "foundation/Log.h"

namespace eng {
namespace {

constexpr const char* kTag = "texture";

// ---- PNG reading ----

struct PngReading {
  std::string_view name;
  const uint8_t* at = nullptr;  // the bytes not read yet
  size_t left = 0;
  png_structp png = nullptr;
  png_infop info = nullptr;
  std::string error;
  Image image;
  std::vector<uint8_t> indices;  // a palette image's pixels, one index a byte
  std::vector<png_bytep> rows;
  uint32_t palette[256] = {};  // each index's pixel
  ~PngReading() {
    if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
  }
};

void pngFail(png_structp png, png_const_charp message) {
  static_cast<PngReading*>(png_get_error_ptr(png))->error = message;
  png_longjmp(png, 1);
}

void pngWarn(png_structp png, png_const_charp message) {
  fnd::logWarning(kTag, "image ", static_cast<PngReading*>(png_get_error_ptr(png))->name, ": ", message);
}

// A read past the end of the file is an error: the reader is never handed bytes that are not there.
void pngRead(png_structp png, png_bytep out, size_t n) {
  auto* r = static_cast<PngReading*>(png_get_io_ptr(png));
  if (n > r->left) png_error(png, "the file ends before its image does");
  std::memcpy(out, r->at, n);
  r->at += n;
  r->left -= n;
}

// Each palette index's pixel. A palette whose transparency is one clear entry among opaque ones
// keeps that entry's colour with alpha 0; any other transparency gives each entry its alpha. An
// index past the palette's end (a damaged file) is clear black, or opaque black beside translucent
// entries, as the pictures have always shown it.
void paletteOf(PngReading& r) {
  png_colorp colours = nullptr;
  int count = 0;
  png_get_PLTE(r.png, r.info, &colours, &count);
  png_bytep alpha = nullptr;
  int alphas = 0;
  if (png_get_valid(r.png, r.info, PNG_INFO_tRNS)) png_get_tRNS(r.png, r.info, &alpha, &alphas, nullptr);
  int clear = 0;
  bool translucent = false;
  for (int i = 0; i < alphas; ++i) {
    if (alpha[i] == 0) ++clear;
    else if (alpha[i] != 255) translucent = true;
  }
  const bool alphaEach = translucent || clear > 1;
  for (int i = 0; i < 256; ++i) {
    if (i >= count) {
      r.palette[i] = packRGBA(0, 0, 0, alphaEach ? 255 : 0);
      continue;
    }
    const uint8_t a = i < alphas ? alpha[i] : 255;
    r.palette[i] = packRGBA(colours[i].red, colours[i].green, colours[i].blue, a);
  }
}

// Reads the whole picture into r.image; false with r.error set when the reader refuses the file.
bool readPng(PngReading& r) {
  if (setjmp(png_jmpbuf(r.png))) return false;
  png_set_read_fn(r.png, &r, pngRead);
  png_read_info(r.png, r.info);
  png_uint_32 width = 0, height = 0;
  int depth = 0, colourType = 0;
  png_get_IHDR(r.png, r.info, &width, &height, &depth, &colourType, nullptr, nullptr, nullptr);
  png_set_strip_16(r.png);  // the high byte of each 16-bit channel
  png_set_packing(r.png);   // 1, 2 and 4-bit samples a byte each
  png_set_interlace_handling(r.png);
  const bool indexed = colourType == PNG_COLOR_TYPE_PALETTE;
  if (indexed) {
    paletteOf(r);
  } else {
    // Grey as RGB, samples under 8 bits scaled up, a transparent colour (matched at the file's own
    // depth) as alpha, and opaque alpha where the file has none.
    if (!(colourType & PNG_COLOR_MASK_COLOR)) png_set_gray_to_rgb(r.png);
    png_set_expand(r.png);
    png_set_add_alpha(r.png, 0xff, PNG_FILLER_AFTER);
  }
  png_read_update_info(r.png, r.info);
  if (png_get_rowbytes(r.png, r.info) != size_t(width) * (indexed ? 1 : 4)) png_error(r.png, "unexpected pixel layout");
  r.image.width = int(width);
  r.image.height = int(height);
  r.image.pixels.resize(size_t(width) * height);
  uint8_t* base = reinterpret_cast<uint8_t*>(r.image.pixels.data());
  size_t rowBytes = size_t(width) * 4;
  if (indexed) {
    r.indices.resize(size_t(width) * height);
    base = r.indices.data();
    rowBytes = width;
  }
  r.rows.resize(height);
  for (png_uint_32 y = 0; y < height; ++y) r.rows[y] = base + y * rowBytes;
  png_read_image(r.png, r.rows.data());
  // What follows the image data is not read: some writers leave damaged chunks after it.
  if (indexed) {
    for (size_t i = 0; i < r.indices.size(); ++i) r.image.pixels[i] = r.palette[r.indices[i]];
  }
  return true;
}

// ---- JPEG reading ----

struct JpegErrors {
  jpeg_error_mgr manager;  // first: libjpeg hands the error callbacks a pointer to it
  std::jmp_buf escape;
  char message[JMSG_LENGTH_MAX];
};

void jpegFail(j_common_ptr c) {
  auto* errors = reinterpret_cast<JpegErrors*>(c->err);
  (*c->err->format_message)(c, errors->message);
  std::longjmp(errors->escape, 1);
}

// Warnings (damaged data, a file that ends early) are counted, not printed: the picture is decoded
// as far as its data goes, the rest grey.
void jpegQuiet(j_common_ptr) {}

struct JpegReading {
  jpeg_decompress_struct info{};
  JpegErrors errors{};
  bool created = false;
  Image image;
  std::vector<uint8_t> row;  // a four-channel picture's row
  ~JpegReading() {
    if (created) jpeg_destroy_decompress(&info);
  }
};

uint8_t scaled(unsigned a, unsigned b) { return uint8_t((a * b + 127) / 255); }

bool readJpeg(JpegReading& r, std::span<const uint8_t> bytes) {
  r.info.err = jpeg_std_error(&r.errors.manager);
  r.errors.manager.error_exit = jpegFail;
  r.errors.manager.output_message = jpegQuiet;
  if (setjmp(r.errors.escape)) return false;
  jpeg_create_decompress(&r.info);
  r.created = true;
  jpeg_mem_src(&r.info, bytes.data(), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&r.info, TRUE);
  const bool fourChannels = r.info.num_components == 4;
  // Three channels and grey straight into RGBA with opaque alpha; four as CMYK, converted below.
  r.info.out_color_space = fourChannels ? JCS_CMYK : JCS_EXT_RGBA;
  r.info.quantize_colors = FALSE;
  jpeg_start_decompress(&r.info);
  const JDIMENSION width = r.info.output_width, height = r.info.output_height;
  r.image.width = int(width);
  r.image.height = int(height);
  r.image.pixels.resize(size_t(width) * height);
  if (fourChannels) r.row.resize(size_t(width) * 4);
  // Pictures written with an Adobe marker store their CMYK inverted (as Photoshop writes them).
  const bool inverted = r.info.saw_Adobe_marker;
  while (r.info.output_scanline < height) {
    const JDIMENSION y = r.info.output_scanline;
    uint32_t* out = r.image.pixels.data() + size_t(y) * width;
    JSAMPROW row = fourChannels ? r.row.data() : reinterpret_cast<JSAMPROW>(out);
    jpeg_read_scanlines(&r.info, &row, 1);
    if (!fourChannels) continue;
    for (JDIMENSION x = 0; x < width; ++x) {
      const uint8_t* p = &r.row[size_t(x) * 4];
      const unsigned k = inverted ? p[3] : 255u - p[3];
      auto ink = [&](uint8_t v) { return scaled(inverted ? v : 255u - v, k); };
      out[x] = packRGBA(ink(p[0]), ink(p[1]), ink(p[2]), 255);
    }
  }
  jpeg_finish_decompress(&r.info);
  return true;
}

// ---- PNG writing ----

struct PngWriting {
  png_structp png = nullptr;
  png_infop info = nullptr;
  std::string error;
  std::vector<png_bytep> rows;
  ~PngWriting() {
    if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
  }
};

void pngWriteFail(png_structp png, png_const_charp message) {
  static_cast<PngWriting*>(png_get_error_ptr(png))->error = message;
  png_longjmp(png, 1);
}

void pngWriteWarn(png_structp, png_const_charp message) { fnd::logWarning("render", "PNG writer: ", message); }

// RGBA rows, 8 bits a channel, not interlaced, the library's default compression and filters.
bool writePngRows(PngWriting& w, FILE* file, const uint8_t* rgba, int width, int height) {
  if (setjmp(png_jmpbuf(w.png))) return false;
  png_init_io(w.png, file);
  png_set_IHDR(w.png, w.info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  w.rows.resize(size_t(height));
  for (int y = 0; y < height; ++y) w.rows[size_t(y)] = const_cast<png_bytep>(rgba + size_t(y) * size_t(width) * 4);
  png_set_rows(w.png, w.info, w.rows.data());
  png_write_png(w.png, w.info, PNG_TRANSFORM_IDENTITY, nullptr);
  return true;
}

}  // namespace

std::optional<Image> decodePNG(std::span<const uint8_t> bytes, std::string_view name) {
  PngReading r;
  r.name = name;
  r.at = bytes.data();
  r.left = bytes.size();
  r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &r, pngFail, pngWarn);
  if (r.png) r.info = png_create_info_struct(r.png);
  if (!r.png || !r.info) {
    fnd::logError(kTag, "cannot decode image ", name, ": no memory for the PNG reader");
    return std::nullopt;
  }
  if (!readPng(r)) {
    fnd::logError(kTag, "cannot decode image ", name, ": ", r.error);
    return std::nullopt;
  }
  if (!r.image.valid()) return std::nullopt;
  return std::move(r.image);
}

std::optional<Image> decodeJPEG(std::span<const uint8_t> bytes, std::string_view name) {
  JpegReading r;
  if (!readJpeg(r, bytes)) {
    fnd::logError(kTag, "cannot decode image ", name, ": ", r.errors.message);
    return std::nullopt;
  }
  if (r.errors.manager.num_warnings > 0)
    fnd::logWarning(kTag, "image ", name, ": damaged JPEG data, decoded as far as it goes");
  if (!r.image.valid()) return std::nullopt;
  return std::move(r.image);
}

bool writePNG(const std::filesystem::path& path, const uint8_t* rgba, int width, int height) {
  if (width <= 0 || height <= 0) {
    fnd::logError("render", "cannot write ", path.string(), ": an image of ", width, " x ", height, " pixels");
    return false;
  }
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) {
    fnd::logError("render", "cannot write ", path.string(), ": ", std::strerror(errno));
    return false;
  }
  PngWriting w;
  w.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &w, pngWriteFail, pngWriteWarn);
  if (w.png) w.info = png_create_info_struct(w.png);
  bool ok = false;
  if (!w.png || !w.info) w.error = "no memory for the PNG writer";
  else ok = writePngRows(w, file, rgba, width, height);
  const bool flushed = std::fflush(file) == 0 && !std::ferror(file);
  const int closeError = std::fclose(file) == 0 ? 0 : errno;
  if (ok && (!flushed || closeError != 0)) {
    ok = false;
    w.error = std::strerror(closeError != 0 ? closeError : EIO);
  }
  if (!ok) {
    // A half-written file would read as a damaged picture: none is left.
    std::error_code ec;
    if (std::filesystem::is_regular_file(path, ec)) std::filesystem::remove(path, ec);
    fnd::logError("render", "cannot write ", path.string(), ": ", w.error);
  }
  return ok;
}

}  // namespace eng
