// PNG and JPEG files of every kind a writer makes, decoded by the game's readers and by the image
// library the game once read them with: the same pixels, byte for byte, and the same files refused.
// Where that library's pixels were wrong (a transparent colour in grey or 16-bit files, CMYK
// pictures), the pictures a player should see are written out.
#include <gtest/gtest.h>
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <png.h>
#include <cstddef>
#include <cstdio>
#include <jpeglib.h>
#include <zlib.h>

#include <csetjmp>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "RenderTestSupport.h"
#include "TestSupport.h"
#include "engine/Renderer.h"
#include "engine/Texture.h"

using namespace eng;

namespace {

using Bytes = std::vector<uint8_t>;

// ---- files made here ----

struct PngFile {
  int width = 0, height = 0, depth = 8, colourType = PNG_COLOR_TYPE_RGB_ALPHA;
  bool interlaced = false;
  int paletteSize = 0;                 // colours in the palette (palette images)
  std::vector<uint8_t> alphas;         // a palette's tRNS entries
  std::optional<png_color_16> clear;   // a grey or RGB file's transparent colour
  Bytes samples;                       // rows of samples, 8 or 16 bits each (big-endian), unpacked
  size_t idatSize = 8192;              // image data per chunk
};

int channels(int colourType) {
  switch (colourType) {
    case PNG_COLOR_TYPE_GRAY: case PNG_COLOR_TYPE_PALETTE: return 1;
    case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
    case PNG_COLOR_TYPE_RGB: return 3;
    default: return 4;
  }
}

void appendBytes(png_structp png, png_bytep data, size_t n) {
  auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + n);
}

Bytes encode(const PngFile& f) {
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  std::vector<png_color> palette;
  std::vector<Bytes> rows;
  std::vector<png_bytep> rowPointers;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    ADD_FAILURE() << "the test's PNG writer failed";
    return {};
  }
  png_set_write_fn(png, &out, appendBytes, nullptr);
  png_set_compression_buffer_size(png, f.idatSize);
  png_set_check_for_invalid_index(png, 0);  // a damaged palette image's indices are written as they stand
  png_set_IHDR(png, info, f.width, f.height, f.depth, f.colourType, f.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (f.colourType == PNG_COLOR_TYPE_PALETTE) {
    for (int i = 0; i < f.paletteSize; ++i)
      palette.push_back({uint8_t(i * 37 + 5), uint8_t(250 - i * 11), uint8_t(i * i * 3 + 1)});
    png_set_PLTE(png, info, palette.data(), f.paletteSize);
    if (!f.alphas.empty()) png_set_tRNS(png, info, f.alphas.data(), int(f.alphas.size()), nullptr);
  }
  if (f.clear) {
    png_color_16 c = *f.clear;
    png_set_tRNS(png, info, nullptr, 0, &c);
  }
  png_write_info(png, info);
  if (f.depth < 8) png_set_packing(png);
  const size_t rowBytes = size_t(f.width) * channels(f.colourType) * (f.depth == 16 ? 2 : 1);
  for (int y = 0; y < f.height; ++y) rows.emplace_back(f.samples.begin() + y * rowBytes, f.samples.begin() + (y + 1) * rowBytes);
  for (auto& r : rows) rowPointers.push_back(r.data());
  png_write_image(png, rowPointers.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

// Samples that reach every value a depth holds and differ from row to row.
Bytes samples(int width, int height, int perPixel, int depth, int seed = 1) {
  Bytes b;
  const int max = depth == 16 ? 255 : (1 << depth) - 1;
  uint32_t state = uint32_t(seed) * 2654435761u;
  for (int i = 0; i < width * height * perPixel * (depth == 16 ? 2 : 1); ++i) {
    state = state * 1664525u + 1013904223u;
    b.push_back(uint8_t(i % 5 == 0 ? i % (max + 1) : (state >> 24) % (max + 1)));
  }
  return b;
}

PngFile png(int colourType, int depth, int width = 37, int height = 23) {
  PngFile f;
  f.width = width;
  f.height = height;
  f.depth = depth;
  f.colourType = colourType;
  f.samples = samples(width, height, channels(colourType), depth, colourType * 16 + depth);
  return f;
}

PngFile palettePng(int depth, int colours, std::vector<uint8_t> alphas = {}) {
  PngFile f = png(PNG_COLOR_TYPE_PALETTE, depth);
  f.paletteSize = colours;
  f.alphas = std::move(alphas);
  for (uint8_t& s : f.samples) s = uint8_t(s % colours);
  return f;
}

struct JpegFile {
  int width = 41, height = 27, components = 3;
  J_COLOR_SPACE space = JCS_RGB;
  int quality = 90;
  int hSampling = 2, vSampling = 2;  // of the first component
  bool progressive = false, arithmetic = false;
  int restartRows = 0;
  Bytes samples;
};

Bytes encode(const JpegFile& f) {
  jpeg_compress_struct c{};
  jpeg_error_mgr errors{};
  c.err = jpeg_std_error(&errors);
  jpeg_create_compress(&c);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &buffer, &size);
  c.image_width = JDIMENSION(f.width);
  c.image_height = JDIMENSION(f.height);
  c.input_components = f.components;
  c.in_color_space = f.space;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, f.quality, TRUE);
  c.comp_info[0].h_samp_factor = f.hSampling;
  c.comp_info[0].v_samp_factor = f.vSampling;
  if (f.progressive) jpeg_simple_progression(&c);
  c.arith_code = f.arithmetic ? TRUE : FALSE;
  c.restart_in_rows = f.restartRows;
  jpeg_start_compress(&c, TRUE);
  const size_t rowBytes = size_t(f.width) * f.components;
  while (c.next_scanline < c.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(f.samples.data() + c.next_scanline * rowBytes);
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  Bytes out(buffer, buffer + size);
  jpeg_destroy_compress(&c);
  std::free(buffer);
  return out;
}

// A smooth picture with edges: what a photograph's blocks hold.
JpegFile jpeg(int components, J_COLOR_SPACE space, int width = 41, int height = 27) {
  JpegFile f;
  f.width = width;
  f.height = height;
  f.components = components;
  f.space = space;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int k = 0; k < components; ++k) f.samples.push_back(uint8_t(((x * (k + 3) + y * (7 - k)) * 5 + (x / 8 + y / 8) % 2 * 90) & 0xff));
  return f;
}

// ---- the two readers ----

std::optional<Bytes> ours(const Bytes& file, const char* name) {
  auto image = decodeImage(std::span<const uint8_t>(file.data(), file.size()), name);
  if (!image) return std::nullopt;
  EXPECT_TRUE(image->valid());
  const auto* p = reinterpret_cast<const uint8_t*>(image->pixels.data());
  Bytes out(p, p + image->pixels.size() * 4);
  out.insert(out.end(), {uint8_t(image->width), uint8_t(image->width >> 8), uint8_t(image->height), uint8_t(image->height >> 8)});
  return out;
}

std::optional<Bytes> imageLibrary(const Bytes& file, bool jpegFile) {
  SDL_RWops* rw = SDL_RWFromConstMem(file.data(), int(file.size()));
  SDL_Surface* loaded = jpegFile ? IMG_LoadJPG_RW(rw) : IMG_LoadPNG_RW(rw);
  SDL_RWclose(rw);
  if (!loaded) return std::nullopt;
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(loaded);
  if (!rgba) return std::nullopt;
  Bytes out;
  for (int y = 0; y < rgba->h; ++y) {
    const auto* row = static_cast<const uint8_t*>(rgba->pixels) + size_t(y) * rgba->pitch;
    out.insert(out.end(), row, row + size_t(rgba->w) * 4);
  }
  out.insert(out.end(), {uint8_t(rgba->w), uint8_t(rgba->w >> 8), uint8_t(rgba->h), uint8_t(rgba->h >> 8)});
  SDL_FreeSurface(rgba);
  return out;
}

struct Case {
  std::string name;
  Bytes file;
  bool decodes = true;  // whether the file is read at all
};

void expectSameAsTheImageLibrary(const std::vector<Case>& cases, bool jpegFile) {
  IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.file.empty());
    const auto expected = imageLibrary(c.file, jpegFile);
    const auto got = ours(c.file, jpegFile ? "case.jpg" : "case.png");
    ASSERT_EQ(expected.has_value(), c.decodes) << "the image library's own reading of the case";
    ASSERT_EQ(got.has_value(), c.decodes);
    if (got) {
      EXPECT_TRUE(*got == *expected) << "the pixels differ";
    }
  }
}

Bytes readBytes(const std::filesystem::path& path) {
  const std::string s = testsupport::readFile(path);
  return Bytes(s.begin(), s.end());
}

// The offset of a chunk's type in a PNG file (its length is the four bytes before).
size_t chunkAt(const Bytes& file, const char* type, int nth = 0) {
  size_t i = 8;
  while (i + 8 <= file.size()) {
    if (std::memcmp(&file[i + 4], type, 4) == 0 && nth-- == 0) return i + 4;
    const uint32_t length = uint32_t(file[i]) << 24 | uint32_t(file[i + 1]) << 16 | uint32_t(file[i + 2]) << 8 | file[i + 3];
    i += 12 + length;
  }
  return 0;
}

Bytes cut(Bytes b, size_t length) {
  b.resize(length);
  return b;
}

Bytes flipped(Bytes b, size_t at) {
  b[at] ^= 0x5a;
  return b;
}

// The chunk whose type is at `type` with its checksum made right again after its data changed.
Bytes withChecksum(Bytes b, size_t type) {
  const uint32_t length = uint32_t(b[type - 4]) << 24 | uint32_t(b[type - 3]) << 16 | uint32_t(b[type - 2]) << 8 | b[type - 1];
  const uint32_t crc = uint32_t(crc32(0, &b[type], uInt(length + 4)));
  for (int k = 0; k < 4; ++k) b[type + 4 + length + k] = uint8_t(crc >> (24 - 8 * k));
  return b;
}

}  // namespace

// Every colour type at every depth it allows, palettes with and without transparency, a
// transparent colour, interlacing, image data over many chunks and the package's own art.
TEST(ImageFiles, PngPixelsAreTheImageLibrarysByteForByte) {
  std::vector<Case> cases;
  const struct { int type; std::vector<int> depths; } kinds[] = {
      {PNG_COLOR_TYPE_GRAY, {1, 2, 4, 8, 16}}, {PNG_COLOR_TYPE_RGB, {8, 16}}, {PNG_COLOR_TYPE_PALETTE, {1, 2, 4, 8}},
      {PNG_COLOR_TYPE_GRAY_ALPHA, {8, 16}},   {PNG_COLOR_TYPE_RGB_ALPHA, {8, 16}}};
  for (const auto& kind : kinds) {
    for (int depth : kind.depths) {
      for (bool interlaced : {false, true}) {
        PngFile f = kind.type == PNG_COLOR_TYPE_PALETTE ? palettePng(depth, 1 << depth) : png(kind.type, depth);
        f.interlaced = interlaced;
        cases.push_back({"type " + std::to_string(kind.type) + " depth " + std::to_string(depth) + (interlaced ? " interlaced" : ""), encode(f)});
      }
    }
  }
  // Palettes: one clear entry among opaque ones, translucent entries, two clear entries, fewer
  // alpha entries than colours, and fewer colours than the indices reach.
  cases.push_back({"palette, one clear entry", encode(palettePng(8, 200, {255, 255, 0, 255}))});
  cases.push_back({"palette, translucent entries", encode(palettePng(8, 200, {255, 128, 0, 7, 255}))});
  cases.push_back({"palette, two clear entries", encode(palettePng(4, 16, {0, 255, 0}))});
  cases.push_back({"palette, alpha entries all opaque", encode(palettePng(2, 4, {255, 255, 255, 255}))});
  for (const std::vector<uint8_t>& alphas : {std::vector<uint8_t>{}, {255, 0}, {90, 0}}) {
    PngFile f = palettePng(8, 6, alphas);
    for (size_t i = 0; i < f.samples.size(); i += 3) f.samples[i] = uint8_t(i % 256);  // indices past the six colours
    cases.push_back({"palette of 6, indices past it, " + std::to_string(alphas.size()) + " alphas", encode(f)});
  }
  {
    PngFile f = png(PNG_COLOR_TYPE_RGB, 8);
    f.clear = png_color_16{0, f.samples[3], f.samples[4], f.samples[5], 0};  // the second pixel's colour
    cases.push_back({"RGB with a transparent colour", encode(f)});
  }
  {
    PngFile f = png(PNG_COLOR_TYPE_RGB_ALPHA, 8, 300, 200);
    f.idatSize = 100;
    cases.push_back({"image data in many chunks", encode(f)});
    f.interlaced = true;
    cases.push_back({"interlaced image data in many chunks", encode(f)});
  }
  cases.push_back({"one pixel", encode(png(PNG_COLOR_TYPE_GRAY, 1, 1, 1))});
  cases.push_back({"the level-up picture", readBytes(testsupport::testData("../fuzz/seeds/image/levelup.png"))});
  cases.push_back({"a picture named .jpg that is a PNG", readBytes(testsupport::testData("../fuzz/seeds/image/background.jpg"))});
  expectSameAsTheImageLibrary(cases, false);
}

// Damaged files: a checksum that does not match, compressed data that is not, a header out of
// range, data missing between chunks. Refused, as the image library refused them; a file whose
// picture is whole but whose end is missing or damaged still shows.
TEST(ImageFiles, DamagedPngFilesAreRefusedAsBefore) {
  PngFile many = png(PNG_COLOR_TYPE_RGB_ALPHA, 8, 64, 64);
  many.idatSize = 500;
  const Bytes good = encode(many);
  const size_t firstData = chunkAt(good, "IDAT"), secondData = chunkAt(good, "IDAT", 1), end = chunkAt(good, "IEND");
  ASSERT_TRUE(firstData && secondData && end);
  std::vector<Case> cases = {
      {"whole", good},
      {"a data checksum changed", flipped(good, secondData - 4 - 1), false},
      {"a data byte changed", flipped(good, firstData + 20), false},
      {"compressed data that is not, its checksum right", withChecksum(flipped(good, firstData + 4), firstData), false},
      {"the header checksum changed", flipped(good, 8 + 4 + 4 + 13), false},
      {"a bit depth of 3", [&] { Bytes b = good; b[8 + 4 + 4 + 8] = 3; return b; }(), false},
      {"cut after the first data chunk", cut(good, secondData - 4), false},
      {"cut before its end chunk", cut(good, end - 4)},
      {"its end chunk damaged", flipped(good, end + 2)},
  };
  expectSameAsTheImageLibrary(cases, false);
}

// Baseline and progressive, Huffman and arithmetic coding, every common chroma subsampling, grey,
// restart markers, odd sizes, and pictures damaged or cut short (decoded as far as they go).
TEST(ImageFiles, JpegPixelsAreTheImageLibrarysByteForByte) {
  std::vector<Case> cases;
  const struct { const char* name; int h, v; } samplings[] = {{"4:2:0", 2, 2}, {"4:2:2", 2, 1}, {"4:4:0", 1, 2}, {"4:4:4", 1, 1}};
  for (const auto& s : samplings) {
    for (bool progressive : {false, true}) {
      JpegFile f = jpeg(3, JCS_RGB);
      f.hSampling = s.h;
      f.vSampling = s.v;
      f.progressive = progressive;
      cases.push_back({std::string(s.name) + (progressive ? " progressive" : ""), encode(f)});
    }
  }
  cases.push_back({"grey", encode(jpeg(1, JCS_GRAYSCALE))});
  cases.push_back({"grey progressive", [] { JpegFile f = jpeg(1, JCS_GRAYSCALE); f.progressive = true; return encode(f); }()});
  cases.push_back({"arithmetic coding", [] { JpegFile f = jpeg(3, JCS_RGB); f.arithmetic = true; return encode(f); }()});
  cases.push_back({"restart markers", [] { JpegFile f = jpeg(3, JCS_RGB, 200, 120); f.restartRows = 1; return encode(f); }()});
  cases.push_back({"low quality, large", [] { JpegFile f = jpeg(3, JCS_RGB, 640, 360); f.quality = 20; return encode(f); }()});
  cases.push_back({"one pixel", encode(jpeg(3, JCS_RGB, 1, 1))});
  const Bytes large = encode(jpeg(3, JCS_RGB, 320, 240));
  cases.push_back({"cut in half", cut(large, large.size() / 2)});
  cases.push_back({"scan data damaged", flipped(flipped(large, large.size() / 3), large.size() / 3 + 40)});
  cases.push_back({"its end marker missing", cut(large, large.size() - 2)});
  cases.push_back({"cut inside its header", cut(large, 200), false});
  cases.push_back({"a quantization table lost", [&] {
                     Bytes b = large;
                     for (size_t i = 2; i + 1 < b.size(); ++i)
                       if (b[i] == 0xFF && b[i + 1] == 0xDB) { b[i + 1] = 0xFE; break; }  // its table made a comment
                     return b;
                   }(), false});
  expectSameAsTheImageLibrary(cases, true);
}

// A transparent colour in a grey file, and one in a 16-bit file, clears exactly the pixels of that
// colour (the image library drew grey ones as noise and matched 16-bit colours by their low bytes).
TEST(ImageFiles, ATransparentColourClearsExactlyItsPixels) {
  struct Row {
    const char* name;
    int type, depth;
    Bytes samples;                  // two pixels
    png_color_16 clear;
    std::vector<Color4B> expected;
  } rows[] = {
      {"grey 8", PNG_COLOR_TYPE_GRAY, 8, {50, 51}, {0, 0, 0, 0, 50}, {{50, 50, 50, 0}, {51, 51, 51, 255}}},
      {"grey 2", PNG_COLOR_TYPE_GRAY, 2, {2, 3}, {0, 0, 0, 0, 2}, {{170, 170, 170, 0}, {255, 255, 255, 255}}},
      {"grey 16", PNG_COLOR_TYPE_GRAY, 16, {0x12, 0x34, 0x12, 0x00}, {0, 0, 0, 0, 0x1234}, {{0x12, 0x12, 0x12, 0}, {0x12, 0x12, 0x12, 255}}},
      {"RGB 16", PNG_COLOR_TYPE_RGB, 16, {0x12, 0x34, 0x56, 0x78, 0x9a, 0xbc, 0x34, 0x34, 0x78, 0x78, 0xbc, 0xbc},
       {0, 0x1234, 0x5678, 0x9abc, 0}, {{0x12, 0x56, 0x9a, 0}, {0x34, 0x78, 0xbc, 255}}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    PngFile f;
    f.width = 2;
    f.height = 1;
    f.colourType = r.type;
    f.depth = r.depth;
    f.samples = r.samples;
    f.clear = r.clear;
    const Bytes file = encode(f);
    auto image = decodeImage(std::span<const uint8_t>(file.data(), file.size()), "clear.png");
    ASSERT_TRUE(image);
    ASSERT_EQ(image->pixels.size(), 2u);
    EXPECT_EQ(unpackRGBA(image->pixels[0]), r.expected[0]);
    EXPECT_EQ(unpackRGBA(image->pixels[1]), r.expected[1]);
  }
}

// A four-channel JPEG is CMYK ink: it shows as the colours the ink makes, opaque (the image library
// showed the ink's bytes as red, green, blue and alpha). Pictures with an Adobe marker store the
// ink inverted, as Photoshop writes it.
TEST(ImageFiles, CmykJpegShowsTheColoursOfItsInk) {
  JpegFile f;
  f.width = 16;
  f.height = 8;
  f.components = 4;
  f.space = JCS_CMYK;
  f.quality = 100;
  f.hSampling = f.vSampling = 1;
  // Left half: no ink but 20% black in inverted bytes (255 = no ink); right half: full cyan.
  for (int y = 0; y < f.height; ++y)
    for (int x = 0; x < f.width; ++x) {
      const bool left = x < 8;
      f.samples.insert(f.samples.end(), {uint8_t(left ? 255 : 0), 255, 255, uint8_t(left ? 204 : 255)});
    }
  const Bytes file = encode(f);  // libjpeg writes an Adobe marker with CMYK
  auto image = decodeImage(std::span<const uint8_t>(file.data(), file.size()), "ink.jpg");
  ASSERT_TRUE(image);
  const Color4B left = unpackRGBA(image->pixels[size_t(3) * 16 + 2]), right = unpackRGBA(image->pixels[size_t(3) * 16 + 13]);
  EXPECT_NEAR(left.r, 204, 3);
  EXPECT_NEAR(left.g, 204, 3);
  EXPECT_NEAR(left.b, 204, 3);
  EXPECT_EQ(left.a, 255);
  EXPECT_NEAR(right.r, 0, 3);
  EXPECT_NEAR(right.g, 255, 3);
  EXPECT_NEAR(right.b, 255, 3);
  EXPECT_EQ(right.a, 255);
}

// A written picture reads back as the pixels it was written from, in the very bytes the image
// library wrote for it; a file that cannot be written is reported and leaves nothing behind.
TEST(ImageFiles, WrittenPngIsTheImageLibrarysFile) {
  testsupport::ScratchDir dir;
  const int w = 67, h = 41;
  Bytes rgba = samples(w, h, 4, 8, 99);
  for (int i = 0; i < w * h / 2; ++i) rgba[size_t(i) * 4 + 3] = 255;  // opaque top, as a frame is
  ASSERT_TRUE(writePNG(dir / "ours.png", rgba.data(), w, h));
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(rgba.data(), w, h, 32, w * 4, SDL_PIXELFORMAT_RGBA32);
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(IMG_SavePNG(s, (dir / "library.png").string().c_str()), 0);
  SDL_FreeSurface(s);
  const Bytes written = readBytes(dir / "ours.png");
  EXPECT_TRUE(written == readBytes(dir / "library.png"));
  auto back = ours(written, "ours.png");
  ASSERT_TRUE(back);
  back->resize(rgba.size());
  EXPECT_TRUE(*back == rgba);

  EXPECT_FALSE(writePNG(dir / "no-such-folder" / "frame.png", rgba.data(), w, h));
  EXPECT_FALSE(std::filesystem::exists(dir / "no-such-folder" / "frame.png"));
  EXPECT_FALSE(writePNG(dir / "empty.png", rgba.data(), 0, h));
  EXPECT_FALSE(std::filesystem::exists(dir / "empty.png"));
}
