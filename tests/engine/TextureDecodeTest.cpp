// PVR (v2, v3) and CCZ decoding of small images built here, and the texture cache's lookup rules.
#include <gtest/gtest.h>
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <zlib.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <fstream>

#include "RenderTestSupport.h"
#include "TestSupport.h"
#include "engine/Director.h"
#include "engine/Resources.h"
#include "engine/Texture.h"

using namespace eng;

namespace {

void put32(std::vector<uint8_t>& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}

std::vector<uint8_t> pvr2(uint32_t format, int w, int h, const std::vector<uint8_t>& data) {
  std::vector<uint8_t> b;
  put32(b, 52); put32(b, h); put32(b, w); put32(b, 0); put32(b, format); put32(b, uint32_t(data.size()));
  put32(b, 0); put32(b, 0); put32(b, 0); put32(b, 0); put32(b, 0);
  b.insert(b.end(), {'P', 'V', 'R', '!'});
  put32(b, 1);
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

std::vector<uint8_t> pvr3(const char names[4], const uint8_t bits[4], int w, int h, const std::vector<uint8_t>& data,
                          uint32_t flags = 0, uint32_t metaSize = 0) {
  std::vector<uint8_t> b;
  put32(b, 0x03525650); put32(b, flags);
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(names[i]));
  for (int i = 0; i < 4; ++i) b.push_back(bits[i]);
  put32(b, 0); put32(b, 0); put32(b, h); put32(b, w); put32(b, 1); put32(b, 1); put32(b, 1); put32(b, 1); put32(b, metaSize);
  b.insert(b.end(), metaSize, 0xEE);
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

std::vector<uint8_t> ccz(const std::vector<uint8_t>& inner) {
  uLongf len = compressBound(uLong(inner.size()));
  std::vector<uint8_t> z(len);
  compress(z.data(), &len, inner.data(), uLong(inner.size()));
  std::vector<uint8_t> b = {'C', 'C', 'Z', '!', 0, 0, 0, 2, 0, 0, 0, 0};
  uint32_t n = uint32_t(inner.size());
  b.insert(b.end(), {uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)});
  b.insert(b.end(), z.begin(), z.begin() + len);
  return b;
}

std::vector<uint8_t> le16s(std::initializer_list<uint16_t> words) {
  std::vector<uint8_t> b;
  for (uint16_t w : words) { b.push_back(uint8_t(w)); b.push_back(uint8_t(w >> 8)); }
  return b;
}

struct FormatCase {
  const char* name;
  std::vector<uint8_t> file;
  std::vector<Color4B> expected;  // 2 x 1 pixels
};

}  // namespace

TEST(TextureDecode, EveryPixelFormatInBothHeaderVersions) {
  const char rgba[4] = {'r', 'g', 'b', 'a'};
  const char rgb[4] = {'r', 'g', 'b', 0};
  const uint8_t b8888[4] = {8, 8, 8, 8}, b4444[4] = {4, 4, 4, 4}, b565[4] = {5, 6, 5, 0};
  std::vector<uint8_t> d8888 = {10, 20, 30, 255, 200, 100, 50, 0};
  std::vector<Color4B> e8888 = {{10, 20, 30, 255}, {200, 100, 50, 0}};
  // 4444: R in the top nibble. 0xF00F = opaque red, 0x0F80 = green, blue half, alpha 0.
  std::vector<uint8_t> d4444 = le16s({0xF00F, 0x0F80});
  std::vector<Color4B> e4444 = {{255, 0, 0, 255}, {0, 255, 136, 0}};
  // 565: 0xF800 red, 0x07E0 green, then 0x001F blue.
  std::vector<uint8_t> d565 = le16s({0xF800, 0x001F});
  std::vector<Color4B> e565 = {{255, 0, 0, 255}, {0, 0, 255, 255}};
  std::vector<FormatCase> cases = {
      {"v2 RGBA8888", pvr2(0x12, 2, 1, d8888), e8888},
      {"v2 RGBA4444", pvr2(0x10, 2, 1, d4444), e4444},
      {"v2 RGB565", pvr2(0x13, 2, 1, d565), e565},
      {"v2 BGRA8888", pvr2(0x1A, 2, 1, {30, 20, 10, 255, 50, 100, 200, 0}), e8888},
      {"v3 RGBA8888", pvr3(rgba, b8888, 2, 1, d8888), e8888},
      {"v3 RGBA4444", pvr3(rgba, b4444, 2, 1, d4444), e4444},
      {"v3 RGB565", pvr3(rgb, b565, 2, 1, d565), e565},
      {"v3 with metadata", pvr3(rgba, b8888, 2, 1, d8888, 0, 12), e8888},
      {"ccz v2 RGBA8888", ccz(pvr2(0x12, 2, 1, d8888)), e8888},
      {"ccz v3 RGBA4444", ccz(pvr3(rgba, b4444, 2, 1, d4444)), e4444},
      {"ccz v3 RGB565", ccz(pvr3(rgb, b565, 2, 1, d565)), e565},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto img = decodeImage(c.file, c.name);
    ASSERT_TRUE(img.has_value());
    ASSERT_EQ(img->width, 2);
    ASSERT_EQ(img->height, 1);
    for (size_t i = 0; i < c.expected.size(); ++i) EXPECT_EQ(unpackRGBA(img->pixels[i]), c.expected[i]) << "pixel " << i;
  }
}

TEST(TextureDecode, PremultipliedV3IsStoredStraight) {
  const char rgba[4] = {'r', 'g', 'b', 'a'};
  const uint8_t bits[4] = {8, 8, 8, 8};
  auto img = decodeImage(pvr3(rgba, bits, 1, 1, {50, 25, 0, 128}, 0x02));
  ASSERT_TRUE(img);
  EXPECT_EQ(unpackRGBA(img->pixels[0]), (Color4B{100, 50, 0, 128}));
}

TEST(TextureDecode, DamagedFilesAreRejected) {
  std::vector<uint8_t> good = pvr2(0x12, 2, 2, std::vector<uint8_t>(16, 7));
  std::vector<uint8_t> truncated(good.begin(), good.end() - 1);
  std::vector<uint8_t> huge = pvr2(0x12, 100000, 2, {});
  std::vector<uint8_t> pvrtc = pvr2(0x19, 2, 2, std::vector<uint8_t>(16, 0));
  std::vector<uint8_t> badLength = ccz(good);
  badLength[15] ^= 0x40;  // the stated inflated length no longer matches
  std::vector<uint8_t> cutStream = ccz(good);
  cutStream.resize(cutStream.size() - 6);
  std::vector<uint8_t> nested = ccz(ccz(good));
  std::vector<uint8_t> notAnImage = {'h', 'e', 'l', 'l', 'o'};
  for (const auto* bytes : {&truncated, &huge, &pvrtc, &badLength, &cutStream, &nested, &notAnImage}) {
    EXPECT_FALSE(decodeImage(*bytes).has_value());
  }
  EXPECT_TRUE(decodeImage(good).has_value());
}

namespace {
void writeBytes(const std::filesystem::path& p, const std::vector<uint8_t>& b) {
  std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

// A 64 x 32 RGBA8888 sheet in its CCZ file, written into dir three ways: whole ("sheet.pvr.ccz"),
// cut halfway ("cut.pvr.ccz": its header inflates, its pixels do not) and with an inflated length
// too short for a header ("badheader.pvr.ccz"). Returns the sheet's texel bytes and its file.
struct Sheet {
  std::vector<uint8_t> texels, file;
};
Sheet writeSheets(const std::filesystem::path& dir) {
  std::vector<uint8_t> data;
  for (int i = 0; i < 64 * 32 * 4; ++i) data.push_back(uint8_t(i * 7 + i / 13));
  const char rgba[4] = {'r', 'g', 'b', 'a'};
  const uint8_t bits[4] = {8, 8, 8, 8};
  const auto sheet = ccz(pvr3(rgba, bits, 64, 32, data));
  writeBytes(dir / "sheet.pvr.ccz", sheet);
  std::vector<uint8_t> cut = sheet;
  cut.resize(cut.size() / 2);
  writeBytes(dir / "cut.pvr.ccz", cut);
  std::vector<uint8_t> badHeader = sheet;
  badHeader[12] = badHeader[13] = badHeader[14] = 0;
  badHeader[15] = 8;
  writeBytes(dir / "badheader.pvr.ccz", badHeader);
  return {data, sheet};
}
}  // namespace

TEST(TextureCacheTest, SuffixRulesScaleAndUnusedRemoval) {
  testsupport::ScratchDir dir;
  writeBytes(dir / "atlas.pvr.ccz", ccz(pvr2(0x12, 2, 2, std::vector<uint8_t>(16, 1))));
  writeBytes(dir / "atlas@2x.pvr.ccz", ccz(pvr2(0x12, 4, 4, std::vector<uint8_t>(64, 2))));
  writeBytes(dir / "only.pvr", pvr2(0x12, 2, 2, std::vector<uint8_t>(16, 3)));
  writeBytes(dir / "butt@2x.pvr", pvr2(0x12, 8, 8, std::vector<uint8_t>(256, 4)));
  setResourceSearchPaths({dir.path()});
  auto& cache = TextureCache::shared();
  cache.removeAll();

  Director& director = Director::shared();
  DeviceProfile phone;
  DeviceProfile::byName("phone-retina", phone);
  director.configure(phone);
  director.setResourceSuffixes({"@2x", "", "@2x"});
  Texture* plain = cache.addImage("atlas.pvr.ccz");
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->pixelSize(), (Size{2, 2}));
  EXPECT_EQ(plain->contentSize(), (Size{2, 2}));
  EXPECT_EQ(cache.addImage("atlas.pvr.ccz"), plain);  // loaded once

  ASSERT_TRUE(director.enableRetina(true));
  Texture* retina = cache.addImage("atlas@2x.pvr.ccz");
  ASSERT_NE(retina, nullptr);
  EXPECT_EQ(retina->contentSize(), (Size{2, 2}));
  auto found = resolveResource("atlas.pvr.ccz");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->path.filename(), "atlas@2x.pvr.ccz");
  EXPECT_FLOAT_EQ(found->scale, 2);
  auto fallback = resolveResource("only.pvr");  // no "@2x" file: the plain one at scale 1
  ASSERT_TRUE(fallback);
  EXPECT_EQ(fallback->path.filename(), "only.pvr");
  EXPECT_FLOAT_EQ(fallback->scale, 1);
  auto suffixed = resolveResource("butt@2x.pvr");  // the name itself carries the suffix: not doubled
  ASSERT_TRUE(suffixed);
  EXPECT_EQ(suffixed->path.filename(), "butt@2x.pvr");
  EXPECT_FLOAT_EQ(suffixed->scale, 2);
  EXPECT_FALSE(resolveResource("missing.png"));
  EXPECT_EQ(cache.addImage("missing.png"), nullptr);

  fnd::RefPtr<Texture> held = retina;
  size_t before = cache.count();
  cache.removeUnusedTextures();
  EXPECT_EQ(cache.count(), 1u);  // only the one still held
  EXPECT_LT(cache.count(), before);
  EXPECT_EQ(cache.textureForKey("atlas@2x.pvr.ccz"), retina);
  director.enableRetina(false);
  director.setResourceSuffixes({});
  setResourceSearchPaths({});
  cache.removeAll();
}

TEST(TextureCacheTest, PngThroughTheImageLibrary) {
  testsupport::ScratchDir dir;
  // A 1x1 PNG made by our own writer, read back by the PNG reader.
  ASSERT_TRUE(writeTestPNG(dir / "dot.png", {1, 2, 3, 4, 5, 6, 7, 255}, 2, 1));
  setResourceSearchPaths({dir.path()});
  Texture* t = TextureCache::shared().addImage("dot.png");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->texel(0, 0), (Color4B{1, 2, 3, 4}));
  EXPECT_EQ(t->texel(1, 0), (Color4B{5, 6, 7, 255}));
  EXPECT_EQ(t->name(), "dot.png");
  setResourceSearchPaths({});
  TextureCache::shared().removeAll();
}

TEST(TextureCacheTest, JpegThroughTheImageLibrary) {
  testsupport::ScratchDir dir;
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 16, 8, 32, SDL_PIXELFORMAT_RGBA32);
  ASSERT_NE(s, nullptr);
  SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 200, 40, 90, 255));
  ASSERT_EQ(IMG_SaveJPG(s, (dir / "background.jpg").string().c_str(), 95), 0);
  SDL_FreeSurface(s);
  setResourceSearchPaths({dir.path()});
  Texture* t = TextureCache::shared().addImage("background.jpg");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->pixelSize(), (Size{16, 8}));
  Color4B c = t->texel(5, 5);
  EXPECT_NEAR(c.r, 200, 6);
  EXPECT_NEAR(c.g, 40, 6);
  EXPECT_NEAR(c.b, 90, 6);
  EXPECT_EQ(c.a, 255);
  setResourceSearchPaths({});
  TextureCache::shared().removeAll();
}

// A small file may claim a huge size: the size in its header is checked before the PNG or JPEG reader
// decodes anything, and formats other than PNG and JPEG are not handed to it at all.
TEST(TextureDecode, DeclaredSizesAreBoundedBeforeDecoding) {
  testsupport::ScratchDir dir;
  ASSERT_TRUE(writeTestPNG(dir / "dot.png", {1, 2, 3, 4}, 1, 1));
  std::string png = testsupport::readFile(dir / "dot.png");
  ASSERT_TRUE(eng::decodeImage(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(png.data()), png.size())));
  // The same file claiming 30000 x 30000 pixels (IHDR width and height at bytes 16 to 23).
  for (int i = 0; i < 2; ++i) {
    const uint32_t side = 30000;
    for (int k = 0; k < 4; ++k) png[16 + 4 * i + k] = char(side >> (24 - 8 * k));
  }
  EXPECT_FALSE(eng::decodeImage(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(png.data()), png.size())));
  const std::string bmp = "BM" + std::string(60, '\0');
  EXPECT_FALSE(eng::decodeImage(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bmp.data()), bmp.size())));
}

// A PNG chunk whose length runs past the end of the file (the library would read on over data
// that is not there, for minutes) is refused before decoding; the file as written decodes.
TEST(TextureDecode, APngChunkRunningPastTheFileIsRefused) {
  testsupport::ScratchDir dir;
  ASSERT_TRUE(writeTestPNG(dir / "dot.png", {1, 2, 3, 4}, 1, 1));
  const std::string good = testsupport::readFile(dir / "dot.png");
  auto decodes = [](const std::string& bytes) {
    return eng::decodeImage(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size())).has_value();
  };
  EXPECT_TRUE(decodes(good));
  for (const uint32_t length : {0x7fffffffu, uint32_t(good.size())}) {
    SCOPED_TRACE(length);
    std::string bad = good;  // the chunk after the header's (at byte 33) made longer than the file
    for (int k = 0; k < 4; ++k) bad[33 + k] = char(length >> (24 - 8 * k));
    EXPECT_FALSE(decodes(bad));
  }
  // A 400 x 280 picture of 1,466 bytes whose image data claims 14 MB: decoding it took over a
  // minute.
  EXPECT_FALSE(decodes(testsupport::readFile(testsupport::testData("images/idat-past-the-end.png"))));
}

// A file is decoded only as the format its header declares: a damaged JPEG header followed by a
// drawing in SVG text is refused, not drawn by another reader (whose handling of such files
// leaks).
TEST(TextureDecode, AFileIsReadOnlyAsTheFormatItsHeaderDeclares) {
  const std::string svg = "<svg xmlns='http://www.w3.org/2000/svg' width='4' height='4'>"
                          "<rect width='4' height='4' fill='red'/></svg>";
  const std::string bytes = std::string("\xff\xd8\xff\xc5\xc5\x01\x01\x01\x01\x16", 10) + svg;
  EXPECT_FALSE(eng::decodeImage(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size())));
}

// Every layout the decoder converts by a loop of its own gives, for every value of its bytes that
// a small image can hold, the pixels of the per-channel walk, in both header versions and in a
// CCZ container.
TEST(TextureDecode, StraightLayoutsGiveThePixelsOfThePerChannelWalk) {
  struct Layout {
    const char* name;
    uint32_t v2Format;
    char names[4];
    uint8_t bits[4];
    int bytesPerPixel;
  } layouts[] = {{"RGBA8888", 0x12, {'r', 'g', 'b', 'a'}, {8, 8, 8, 8}, 4}, {"BGRA8888", 0x1A, {'b', 'g', 'r', 'a'}, {8, 8, 8, 8}, 4},
                 {"RGB888", 0x15, {'r', 'g', 'b', 0}, {8, 8, 8, 0}, 3},      {"RGBA4444", 0x10, {'r', 'g', 'b', 'a'}, {4, 4, 4, 4}, 2},
                 {"RGBA5551", 0x11, {'r', 'g', 'b', 'a'}, {5, 5, 5, 1}, 2},  {"RGB565", 0x13, {'r', 'g', 'b', 0}, {5, 6, 5, 0}, 2},
                 {"I8", 0x16, {'l', 0, 0, 0}, {8, 0, 0, 0}, 1},              {"A8", 0x1B, {'a', 0, 0, 0}, {8, 0, 0, 0}, 1},
                 {"AI88", 0x17, {'l', 'a', 0, 0}, {8, 8, 0, 0}, 2}};
  for (const Layout& l : layouts) {
    SCOPED_TRACE(l.name);
    // 256 x 3 pixels: each byte value in every byte position of a pixel, and a mixed row.
    const int w = 256, h = 3;
    std::vector<uint8_t> data;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        for (int k = 0; k < l.bytesPerPixel; ++k) data.push_back(uint8_t(y == 2 ? (x * 37 + k * 101) : x ^ (k * 85 * y)));
    for (const auto& file : {pvr2(l.v2Format, w, h, data), pvr3(l.names, l.bits, w, h, data), ccz(pvr3(l.names, l.bits, w, h, data))}) {
      setStraightPixelDecoding(false);
      auto walked = decodeImage(file);
      setStraightPixelDecoding(true);
      auto straight = decodeImage(file);
      ASSERT_TRUE(walked && straight);
      EXPECT_EQ(straight->pixels, walked->pixels);
    }
  }
}

// The worker waits for the first drawn frame: a sheet asked for during the start-up is only
// queued; once a frame is drawn, the worker makes its pixels without anyone asking for them.
TEST(TextureCacheTest, TheWorkerStartsOnceTheFirstFrameIsDrawn) {
  testsupport::ScratchDir dir;
  std::vector<uint8_t> data(64 * 32 * 4);
  for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 5 + i / 7);
  const char rgba[4] = {'r', 'g', 'b', 'a'};
  const uint8_t bits[4] = {8, 8, 8, 8};
  writeBytes(dir / "queued.pvr.ccz", ccz(pvr3(rgba, bits, 64, 32, data)));
  setResourceSearchPaths({dir.path()});
  auto& cache = TextureCache::shared();
  cache.removeAll();
  const bool framesDrawnBefore = Texture::useClock() > 0;  // by an earlier test of this process
  Texture* t = cache.addImage("queued.pvr.ccz");
  ASSERT_NE(t, nullptr);
  if (!framesDrawnBefore) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(t->pixelsReady());
  }
  cache.frameDrawn();
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!t->pixelsReady() && std::chrono::steady_clock::now() < giveUp)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  EXPECT_TRUE(t->pixelsReady());
  EXPECT_EQ(t->texel(1, 0), Texture::create(*decodeImage(ccz(pvr3(rgba, bits, 64, 32, data))))->texel(1, 0));
  setResourceSearchPaths({});
  cache.removeAll();
}

// Sheets whose pixels are made on the cache's worker: the texture has its size at once and the
// pixels of a texture decoded on the spot, whether the worker or the first use makes them; a
// file with a readable header but a damaged stream is shown transparent; a damaged header is
// refused at once.
TEST(TextureCacheTest, SheetsDecodedOnTheWorkerHaveThePixelsOfADecodeOnTheSpot) {
  testsupport::ScratchDir dir;
  const auto [data, sheet] = writeSheets(dir.path());
  writeBytes(dir / "other.pvr.ccz", ccz(pvr2(0x10, 64, 32, std::vector<uint8_t>(data.begin(), data.begin() + 64 * 32 * 2))));
  setResourceSearchPaths({dir.path()});
  auto& cache = TextureCache::shared();
  cache.removeAll();

  auto onTheSpot = [&](const char* name) {
    cache.setDecodeOnWorker(false);
    Texture* t = cache.addImage(name);
    std::vector<uint32_t> px = t ? std::vector<uint32_t>(t->pixels(), t->pixels() + size_t(t->pixelsWide()) * t->pixelsHigh())
                                 : std::vector<uint32_t>();
    cache.removeAll();
    cache.setDecodeOnWorker(true);
    return px;
  };
  const auto sheetPixels = onTheSpot("sheet.pvr.ccz"), otherPixels = onTheSpot("other.pvr.ccz");
  ASSERT_EQ(sheetPixels.size(), 64u * 32u);

  Texture* a = cache.addImage("sheet.pvr.ccz");
  Texture* b = cache.addImage("other.pvr.ccz");
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->pixelSize(), (Size{64, 32}));
  EXPECT_EQ(std::vector<uint32_t>(a->pixels(), a->pixels() + 64 * 32), sheetPixels);
  EXPECT_EQ(std::vector<uint32_t>(b->pixels(), b->pixels() + 64 * 32), otherPixels);
  EXPECT_TRUE(a->pixelsReady());
  EXPECT_EQ(a->texel(3, 2), Texture::create(*decodeImage(sheet))->texel(3, 2));

  Texture* damaged = cache.addImage("cut.pvr.ccz");
  ASSERT_NE(damaged, nullptr);
  EXPECT_EQ(damaged->pixelSize(), (Size{64, 32}));
  EXPECT_EQ(damaged->argb(10, 10), 0u);
  EXPECT_EQ(cache.addImage("badheader.pvr.ccz"), nullptr);
  setResourceSearchPaths({});
  cache.removeAll();
}

// Sheets read ahead give the textures a read when asked for gives (the same size and pixels), and
// a damaged one is reported as it is then, once: nothing is said of it ahead.
TEST(TextureCacheTest, SheetsReadAheadAreTheOnesReadWhenAskedForAndADamagedOneIsReportedOnce) {
  testsupport::ScratchDir dir;
  const std::vector<uint8_t> data = writeSheets(dir.path()).texels;
  writeBytes(dir / "plain.pvr", pvr2(0x10, 64, 32, std::vector<uint8_t>(data.begin(), data.begin() + 64 * 32 * 2)));
  setResourceSearchPaths({dir.path()});
  auto& cache = TextureCache::shared();
  cache.removeAll();

  struct Read {
    Size size;
    std::vector<uint32_t> pixels;
    std::vector<std::string> log;
    bool operator==(const Read&) const = default;
  };
  auto read = [&](const std::string& name, bool ahead) {
    Read r;
    {
      testsupport::LogCapture capture;
      if (ahead) cache.prefetch({name});
      if (Texture* t = cache.addImage(name)) {
        r.size = t->pixelSize();
        r.pixels.assign(t->pixels(), t->pixels() + size_t(t->pixelsWide()) * t->pixelsHigh());
      }
      for (const auto& line : capture.lines())
        r.log.push_back(std::to_string(int(line.level)) + " " + line.tag + ": " + line.message);
    }
    cache.removeAll();
    return r;
  };
  for (const char* name : {"sheet.pvr.ccz", "plain.pvr", "cut.pvr.ccz", "badheader.pvr.ccz"}) {
    SCOPED_TRACE(name);
    const Read onTheSpot = read(name, false);
    EXPECT_EQ(read(name, true), onTheSpot);
  }
  EXPECT_EQ(read("sheet.pvr.ccz", false).size, (Size{64, 32}));
  EXPECT_EQ(read("badheader.pvr.ccz", false).log.size(), 2u);  // its header, and the file refused
  setResourceSearchPaths({});
}

// Sheets taken off the worker's queue at the end still show their own pixels when first used;
// a cache that queued nothing has nothing to drop.
TEST(TextureCacheTest, SheetsDroppedFromTheQueueMakeTheirPixelsAtFirstUse) {
  testsupport::ScratchDir dir;
  const char rgba[4] = {'r', 'g', 'b', 'a'};
  const uint8_t bits[4] = {8, 8, 8, 8};
  std::vector<std::vector<uint8_t>> files;
  for (int k = 0; k < 6; ++k) {
    std::vector<uint8_t> data(256 * 256 * 4);
    for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * (k + 3) + i / 29);
    files.push_back(ccz(pvr3(rgba, bits, 256, 256, data)));
    writeBytes(dir / ("s" + std::to_string(k) + ".pvr.ccz"), files.back());
  }
  setResourceSearchPaths({dir.path()});
  TextureCache cache;
  EXPECT_EQ(cache.dropQueuedPixels(), 0u);
  std::vector<Texture*> sheets;
  for (int k = 0; k < 6; ++k) sheets.push_back(cache.addImage("s" + std::to_string(k) + ".pvr.ccz"));
  cache.dropQueuedPixels();
  for (int k = 0; k < 6; ++k) {
    SCOPED_TRACE(k);
    ASSERT_NE(sheets[size_t(k)], nullptr);
    const auto expected = Texture::create(*decodeImage(files[size_t(k)]));
    EXPECT_EQ(std::vector<uint32_t>(sheets[size_t(k)]->pixels(), sheets[size_t(k)]->pixels() + 256 * 256),
              std::vector<uint32_t>(expected->pixels(), expected->pixels() + 256 * 256));
  }
  setResourceSearchPaths({});
}
