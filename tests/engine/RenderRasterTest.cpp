// Pixel checks of the software rasterizer against images built here from first principles.
#include <gtest/gtest.h>

#include <cmath>

#include "TestSupport.h"
#include "engine/Renderer.h"
#include "engine/Texture.h"
#include "WideRows.h"

using namespace eng;

namespace {

uint32_t rgb(uint8_t r, uint8_t g, uint8_t b) { return uint32_t(r) << 16 | uint32_t(g) << 8 | b; }

uint8_t mix(int src, int dst, int a) { return uint8_t((src * a + dst * (255 - a) + 127) / 255); }

// A w x h frame as the test expects it, 0x00RRGGBB, rows from the top.
struct Expected {
  int w, h;
  std::vector<uint32_t> px;
  Expected(int w_, int h_, uint32_t fill) : w(w_), h(h_), px(size_t(w_) * h_, fill) {}
  uint32_t& at(int x, int y) { return px[size_t(y) * w + x]; }
};

void expectFrame(const SoftwareRenderer& r, const Expected& e) {
  ASSERT_EQ(r.pixelWidth(), e.w);
  ASSERT_EQ(r.pixelHeight(), e.h);
  int wrong = 0;
  for (int y = 0; y < e.h; ++y)
    for (int x = 0; x < e.w; ++x)
      if (r.pixel(x, y) != e.px[size_t(y) * e.w + x] && wrong++ < 5)
        ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << std::hex << r.pixel(x, y) << " not "
                      << e.px[size_t(y) * e.w + x];
  EXPECT_EQ(wrong, 0);
}

void quad(Vec2 out[4], float x, float y, float w, float h) {
  out[0] = {x, y}; out[1] = {x + w, y}; out[2] = {x + w, y + h}; out[3] = {x, y + h};
}

// A texture whose every texel is distinct: (x * 40, y * 40, 7, 255).
fnd::RefPtr<Texture> gradientTexture(int w, int h) {
  Image img{w, h, {}};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.pixels.push_back(packRGBA(uint8_t(x * 40), uint8_t(y * 40), 7, 255));
  return Texture::create(std::move(img));
}

// A side x side panel, opaque but for its clear corners of two texels a side.
fnd::RefPtr<Texture> roundedPanel(int side) {
  Image img{side, side, {}};
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      const bool corner = (x < 2 || x >= side - 2) && (y < 2 || y >= side - 2);
      img.pixels.push_back(packRGBA(uint8_t(x * 240 / side), uint8_t(y * 240 / side), 90, corner ? 0 : 255));
    }
  return Texture::create(std::move(img));
}

const Vec2 kFullUV[4] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};  // bl, br, tr, tl: v = 0 is the image's top row

}  // namespace

TEST(RenderRaster, TranslucentColourLayerOverClearColour) {
  SoftwareRenderer r({8, 6}, 1);
  r.beginFrame({10, 20, 30, 255});
  Vec2 c[4];
  quad(c, 0, 0, 8, 6);
  Color4B dim{0, 0, 0, 120};
  Color4B colors[4] = {dim, dim, dim, dim};
  r.fillQuad(c, colors);
  Expected e(8, 6, rgb(mix(0, 10, 120), mix(0, 20, 120), mix(0, 30, 120)));
  expectFrame(r, e);
}

// A translucent fill over pixels that all differ blends each on its own, eight at a time or one,
// whatever its width and place in the row.
TEST(RenderRaster, TranslucentFillBlendsEveryPixelItCovers) {
  constexpr int kW = 37, kH = 3;
  auto tex = gradientTexture(kW, kH);
  struct Case {
    int x, width;
    Color4B colour;
  } cases[] = {{0, 37, {0, 0, 0, 120}}, {3, 8, {250, 10, 128, 1}}, {5, 17, {40, 200, 90, 254}}, {30, 7, {255, 255, 255, 77}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "from " << c.x << " width " << c.width << " alpha " << int(c.colour.a));
    SoftwareRenderer r({kW, kH}, 1);
    r.beginFrame({10, 20, 30, 255});
    Vec2 corners[4];
    quad(corners, 0, 0, kW, kH);
    r.drawTexturedQuad(*tex, corners, kFullUV, {255, 255, 255, 255});
    quad(corners, float(c.x), 0, float(c.width), kH);
    const Color4B colours[4] = {c.colour, c.colour, c.colour, c.colour};
    r.fillQuad(corners, colours);
    Expected e(kW, kH, 0);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const Color4B p = tex->texel(x, y);
        const bool under = x >= c.x && x < c.x + c.width;
        e.at(x, y) = under ? rgb(mix(c.colour.r, p.r, c.colour.a), mix(c.colour.g, p.g, c.colour.a), mix(c.colour.b, p.b, c.colour.a))
                           : rgb(p.r, p.g, p.b);
      }
    expectFrame(r, e);
  }
}

TEST(RenderRaster, TexturedQuadAtContentScaleTwo) {
  auto tex = gradientTexture(4, 3);
  SoftwareRenderer r({6, 4}, 2);  // 12 x 8 pixels
  r.beginFrame({0, 0, 0, 255});
  Vec2 c[4];
  quad(c, 1, 0.5f, 2, 1.5f);  // 4 x 3 pixels at pixel (2, 3) from the top left
  r.drawTexturedQuad(*tex, c, kFullUV, {255, 255, 255, 255});
  Expected e(12, 8, 0);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) e.at(2 + x, 4 + y) = rgb(uint8_t(x * 40), uint8_t(y * 40), 7);
  expectFrame(r, e);
}

TEST(RenderRaster, TintedAndFadedSprite) {
  Image white{2, 2, std::vector<uint32_t>(4, packRGBA(255, 255, 255, 255))};
  white.pixels[3] = packRGBA(255, 255, 255, 0);  // one transparent texel stays background
  auto tex = Texture::create(std::move(white));
  SoftwareRenderer r({2, 2}, 1);
  r.beginFrame({100, 100, 100, 255});
  Vec2 c[4];
  quad(c, 0, 0, 2, 2);
  r.drawTexturedQuad(*tex, c, kFullUV, {117, 226, 225, 124});
  Expected e(2, 2, rgb(mix(117, 100, 124), mix(226, 100, 124), mix(225, 100, 124)));
  e.at(1, 1) = rgb(100, 100, 100);
  expectFrame(r, e);
}

TEST(RenderRaster, RotatedFrameAndFlips) {
  // A frame stored turned a quarter clockwise in its atlas is drawn upright by rotating its uv:
  // the quad's corners bl, br, tr, tl take the atlas corners tl, bl, br, tr.
  auto tex = gradientTexture(3, 2);  // the stored (turned) picture: 3 wide, 2 high
  SoftwareRenderer r({2, 3}, 1);
  r.beginFrame({0, 0, 0, 255});
  Vec2 c[4];
  quad(c, 0, 0, 2, 3);
  const Vec2 rotatedUV[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
  r.drawTexturedQuad(*tex, c, rotatedUV, {255, 255, 255, 255});
  // The upright picture (2 wide, 3 high): pixel (x, y) from the top shows atlas texel (y, 1 - x)... built by turning.
  Expected e(2, 3, 0);
  for (int ay = 0; ay < 2; ++ay)
    for (int ax = 0; ax < 3; ++ax) {
      // Turning back a quarter counter-clockwise: atlas (ax, ay) lands at upright (ay, 2 - ax).
      e.at(ay, 2 - ax) = rgb(uint8_t(ax * 40), uint8_t(ay * 40), 7);
    }
  expectFrame(r, e);

  // Flip X on an upright quad mirrors the columns.
  SoftwareRenderer f({3, 2}, 1);
  f.beginFrame({0, 0, 0, 255});
  Vec2 q[4];
  quad(q, 0, 0, 3, 2);
  const Vec2 flippedUV[4] = {{1, 1}, {0, 1}, {0, 0}, {1, 0}};
  f.drawTexturedQuad(*tex, q, flippedUV, {255, 255, 255, 255});
  Expected ef(3, 2, 0);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) ef.at(2 - x, y) = rgb(uint8_t(x * 40), uint8_t(y * 40), 7);
  expectFrame(f, ef);
}

TEST(RenderRaster, ClipStackIntersects) {
  SoftwareRenderer r({10, 10}, 1);
  r.beginFrame({0, 0, 0, 255});
  r.pushClip(Rect(2, 2, 6, 6));
  r.pushClip(Rect(4, 0, 10, 5));  // intersected: x 4..8, y 2..5 (points, y up)
  Vec2 c[4];
  quad(c, 0, 0, 10, 10);
  Color4B red{255, 0, 0, 255};
  Color4B colors[4] = {red, red, red, red};
  r.fillQuad(c, colors);
  r.popClip();
  Color4B blue{0, 0, 255, 255};
  Color4B blues[4] = {blue, blue, blue, blue};
  Vec2 small[4];
  quad(small, 0, 0, 10, 1);  // clipped by the outer rectangle only: nothing below y = 2
  r.fillQuad(small, blues);
  r.popClip();
  Expected e(10, 10, 0);
  for (int y = 10 - 5; y < 10 - 2; ++y)
    for (int x = 4; x < 8; ++x) e.at(x, y) = rgb(255, 0, 0);
  expectFrame(r, e);
  EXPECT_EQ(r.stats().culled, 1u);
}

TEST(RenderRaster, TurnedQuadBlendsEveryPixelOnce) {
  // A diamond (two triangles sharing a diagonal through pixel centres) at half opacity: every
  // covered pixel holds exactly one blend, and the coverage is the pixel centres inside.
  SoftwareRenderer r({16, 16}, 1);
  r.beginFrame({0, 0, 0, 255});
  Vec2 c[4] = {{8, 0.5f}, {15.5f, 8}, {8, 15.5f}, {0.5f, 8}};
  Color4B half{200, 100, 50, 128};
  Color4B colors[4] = {half, half, half, half};
  r.fillQuad(c, colors);
  uint32_t once = rgb(mix(200, 0, 128), mix(100, 0, 128), mix(50, 0, 128));
  int covered = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      float px = x + 0.5f, py = 16 - (y + 0.5f);
      float d = std::fabs(px - 8) + std::fabs(py - 8);
      uint32_t got = r.pixel(x, y);
      if (d < 7.5f) {
        EXPECT_EQ(got, once) << x << "," << y;
        ++covered;
      } else if (d > 7.5f) {
        EXPECT_EQ(got, 0u) << x << "," << y;
      } else {
        EXPECT_TRUE(got == 0u || got == once) << x << "," << y;
      }
    }
  EXPECT_GT(covered, 80);
}

TEST(RenderRaster, GradientCornersAndPngCapture) {
  SoftwareRenderer r({1, 4}, 1);
  r.beginFrame({0, 0, 0, 255});
  Vec2 c[4];
  quad(c, 0, 0, 1, 4);
  Color4B bottom{0, 0, 0, 255}, top{0, 0, 0, 0};
  Color4B colors[4] = {bottom, bottom, top, top};
  Color4B white[4] = {{255, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}};
  r.fillQuad(c, white);
  r.fillQuad(c, colors);
  // Alpha runs linearly from 0 at the top edge to 255 at the bottom; pixel centres at 1/8, 3/8 ...
  for (int y = 0; y < 4; ++y) {
    int a = int((y * 2 + 1) / 8.0f * 255 + 0.5f);
    EXPECT_EQ(r.pixel(0, y), rgb(mix(0, 255, a), mix(0, 255, a), mix(0, 255, a))) << y;
  }
  testsupport::ScratchDir dir;
  ASSERT_TRUE(r.capturePNG(dir / "frame.png"));
  auto bytes = testsupport::readFile(dir / "frame.png");
  auto img = decodeImage(std::vector<uint8_t>(bytes.begin(), bytes.end()));
  ASSERT_TRUE(img);
  auto rgba = r.captureRGBA();
  for (int i = 0; i < 4; ++i) EXPECT_EQ(unpackRGBA(img->pixels[i]), (Color4B{rgba[i * 4], rgba[i * 4 + 1], rgba[i * 4 + 2], 255}));
}

namespace {

// One row of 200 texels: 70 clear, 70 opaque (runs longer than the run tables' step), then 60
// half-transparent, each texel's colour its own.
fnd::RefPtr<Texture> runsTexture() {
  Image img{200, 1, {}};
  for (int x = 0; x < 200; ++x) {
    const uint8_t a = x < 70 ? 0 : x < 140 ? 255 : uint8_t(60 + x % 7 * 20);
    img.pixels.push_back(packRGBA(uint8_t(x), uint8_t(255 - x), uint8_t(x * 3), a));
  }
  return Texture::create(std::move(img));
}

}  // namespace

// A row scaled down, scaled up and mirrored, plain and tinted: every pixel is its nearest texel
// blended over the background, whatever runs of clear, opaque and partly clear texels it crosses.
TEST(RenderRaster, TexelRunsGiveTheNearestTexelOfEveryPixel) {
  auto tex = runsTexture();
  struct Case {
    int width;
    bool mirrored;
    Color4B colour;
  } cases[] = {{100, false, {255, 255, 255, 255}}, {400, false, {255, 255, 255, 255}},
               {100, true, {255, 255, 255, 255}},  {400, true, {255, 255, 255, 255}},
               {200, false, {117, 226, 225, 255}}, {400, true, {200, 100, 50, 124}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << (c.mirrored ? " mirrored" : "") << " colour " << int(c.colour.r));
    SoftwareRenderer r({400, 1}, 1);
    r.beginFrame({10, 20, 30, 255});
    Vec2 corners[4];
    quad(corners, 0, 0, float(c.width), 1);
    Vec2 uv[4] = {kFullUV[0], kFullUV[1], kFullUV[2], kFullUV[3]};
    if (c.mirrored) {
      std::swap(uv[0], uv[1]);
      std::swap(uv[2], uv[3]);
    }
    r.drawTexturedQuad(*tex, corners, uv, c.colour);
    Expected e(400, 1, rgb(10, 20, 30));
    for (int i = 0; i < c.width; ++i) {
      // The texel under the pixel's centre, u = (i + 0.5) / width (mirrored: 1 - that).
      const int t = c.mirrored ? (2 * c.width * 200 - (2 * i + 1) * 200) / (2 * c.width) : (2 * i + 1) * 200 / (2 * c.width);
      const Color4B p = tex->texel(t, 0);
      const int a = (p.a * c.colour.a + 127) / 255;
      const int sr = (p.r * c.colour.r + 127) / 255, sg = (p.g * c.colour.g + 127) / 255,
                sb = (p.b * c.colour.b + 127) / 255;
      if (a > 0) e.at(i, 0) = rgb(mix(sr, 10, a), mix(sg, 20, a), mix(sb, 30, a));
    }
    expectFrame(r, e);
  }
}

namespace {

// The renderer's wider pixel loops switched on or off for a test, as they were after it.
class WideRowsAs {
 public:
  explicit WideRowsAs(bool on) : was_(wideRows()) { setWideRows(on); }
  ~WideRowsAs() { setWideRows(was_); }

 private:
  bool was_;
};

// A row's texels: how clear each is, by its column.
enum class Alphas { Opaque, Soft, Runs, ClearEnd, Clear };
const char* alphasName(Alphas k) {
  switch (k) {
    case Alphas::Opaque: return "opaque";
    case Alphas::Soft: return "soft";
    case Alphas::Runs: return "runs";
    case Alphas::ClearEnd: return "clear end";
    case Alphas::Clear: return "clear";
  }
  return "";
}

uint8_t alphaOf(Alphas k, int x, int w) {
  switch (k) {
    case Alphas::Opaque: return 255;
    case Alphas::Soft: return uint8_t(1 + x * 37 % 254);
    case Alphas::Runs: {  // runs of clear, opaque and soft texels, three and five long
      const int run = x < 15 ? x / 3 : 5 + (x - 15) / 5;
      return run % 3 == 0 ? 0 : run % 3 == 1 ? 255 : uint8_t(40 + x * 23 % 200);
    }
    case Alphas::ClearEnd: return x >= w - 3 ? 0 : x % 4 == 0 ? 128 : 255;  // its last three clear
    case Alphas::Clear: return 0;
  }
  return 0;
}

// A frame's background: a pixel of its own everywhere, (x * 5, 200 - x * 3, 60 + y * 50).
fnd::RefPtr<Texture> backgroundTexture(int w, int h) {
  Image img{w, h, {}};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.pixels.push_back(packRGBA(uint8_t(x * 5), uint8_t(200 - x * 3), uint8_t(60 + y * 50), 255));
  return Texture::create(std::move(img));
}

}  // namespace

// Rows of every width from 1 to 40 pixels, at two places in the frame, drawn one texel a pixel and
// from a picture twice as wide (resampled from the second frame on), plain, tinted and faded, with
// the wider pixel loops and without: every pixel the texel under its centre blended once over the
// background, whatever the row's clear, opaque and soft texels and however its width divides into
// groups of eight and four; the pixels beside the row keep the background.
TEST(RenderRaster, RowsOfEveryWidthBlendEachPixelOnce) {
  constexpr int kW = 48;
  auto background = backgroundTexture(kW, 1);
  const Color4B colours[] = {{255, 255, 255, 255}, {200, 100, 50, 255}, {117, 226, 225, 124}};
  for (const bool wide : {true, false}) {
    const WideRowsAs rows(wide);
    for (const Alphas kind : {Alphas::Opaque, Alphas::Soft, Alphas::Runs, Alphas::ClearEnd, Alphas::Clear})
      for (const int halved : {0, 1})
        for (const Color4B colour : colours)
          for (int width = 1; width <= 40; ++width)
            for (const int at : {0, 3}) {
              SCOPED_TRACE(testing::Message() << (wide ? "wide " : "narrow ") << alphasName(kind) << (halved ? " halved" : "")
                                              << " colour " << int(colour.r) << "," << int(colour.a) << " width " << width
                                              << " at " << at);
              const int tw = width << halved;
              Image img{tw, 1, {}};
              for (int x = 0; x < tw; ++x)
                img.pixels.push_back(packRGBA(uint8_t(x * 11), uint8_t(250 - x * 5), uint8_t(x * 7 + 3), alphaOf(kind, x, tw)));
              auto tex = Texture::create(std::move(img));
              SoftwareRenderer r({kW, 1}, 1);
              Expected e(kW, 1, 0);
              for (int x = 0; x < kW; ++x) {
                const Color4B b = background->texel(x, 0);
                e.at(x, 0) = rgb(b.r, b.g, b.b);
              }
              for (int i = 0; i < width; ++i) {
                const Color4B p = tex->texel((i << halved) + halved, 0);  // halved: texel 2i + 1 under pixel i's centre
                const Color4B b = background->texel(at + i, 0);
                const int a = (p.a * colour.a + 127) / 255;
                const int sr = (p.r * colour.r + 127) / 255, sg = (p.g * colour.g + 127) / 255, sb = (p.b * colour.b + 127) / 255;
                if (a > 0) e.at(at + i, 0) = rgb(mix(sr, b.r, a), mix(sg, b.g, a), mix(sb, b.b, a));
              }
              for (int frame = 0; frame < 2; ++frame) {  // the second from the resampled picture
                r.beginFrame({0, 0, 0, 255});
                Vec2 c[4];
                quad(c, 0, 0, kW, 1);
                r.drawTexturedQuad(*background, c, kFullUV, {255, 255, 255, 255});
                quad(c, float(at), 0, float(width), 1);
                r.drawTexturedQuad(*tex, c, kFullUV, colour);
                expectFrame(r, e);
              }
            }
  }
}

// Translucent fills of every width from 1 to 40 pixels at two places, with the wider pixel loops
// and without: each pixel under a fill blended once, those beside it kept.
TEST(RenderRaster, FillsOfEveryWidthBlendEachPixelOnce) {
  constexpr int kW = 48;
  auto background = backgroundTexture(kW, 2);
  for (const bool wide : {true, false}) {
    const WideRowsAs rows(wide);
    for (const Color4B colour : {Color4B{0, 0, 0, 120}, Color4B{250, 10, 128, 1}, Color4B{40, 200, 90, 254}})
      for (int width = 1; width <= 40; ++width)
        for (const int at : {0, 5}) {
          SCOPED_TRACE(testing::Message() << (wide ? "wide" : "narrow") << " alpha " << int(colour.a) << " width " << width << " at " << at);
          SoftwareRenderer r({kW, 2}, 1);
          r.beginFrame({0, 0, 0, 255});
          Vec2 c[4];
          quad(c, 0, 0, kW, 2);
          r.drawTexturedQuad(*background, c, kFullUV, {255, 255, 255, 255});
          quad(c, float(at), 0, float(width), 2);
          const Color4B fill[4] = {colour, colour, colour, colour};
          r.fillQuad(c, fill);
          Expected e(kW, 2, 0);
          for (int y = 0; y < 2; ++y)
            for (int x = 0; x < kW; ++x) {
              const Color4B b = background->texel(x, y);
              const bool under = x >= at && x < at + width;
              e.at(x, y) = under ? rgb(mix(colour.r, b.r, colour.a), mix(colour.g, b.g, colour.a), mix(colour.b, b.b, colour.a))
                                 : rgb(b.r, b.g, b.b);
            }
          expectFrame(r, e);
        }
  }
}

// With unchanged frames skipped, a frame listed like the last one keeps its pixels without being
// drawn again; a quad moved onto other pixels draws its box anew, a new clear colour all; the pixels are always
// those of a renderer that draws everything.
TEST(RenderRaster, SkippedUnchangedFramesKeepTheSamePixels) {
  auto tex = gradientTexture(4, 3);
  SoftwareRenderer skipping({8, 6}, 1), plain({8, 6}, 1);
  skipping.setSkipUnchangedFrames(true);
  auto frame = [&](SoftwareRenderer& r, float x, Color4B clear) {
    r.beginFrame(clear);
    Vec2 c[4];
    quad(c, 0.5f, 0.5f, 6, 4);  // a still quad under the moving one
    r.drawTexturedQuad(*tex, c, kFullUV, {255, 255, 255, 160});
    quad(c, x, 1, 4, 3);
    r.pushClip({0, 0, 7, 6});
    r.drawTexturedQuad(*tex, c, kFullUV, {255, 255, 255, 200});
    r.popClip();
    r.endFrame();
  };
  auto same = [&] { return skipping.captureRGBA() == plain.captureRGBA(); };
  frame(skipping, 1, {0, 0, 0, 255});
  frame(plain, 1, {0, 0, 0, 255});
  EXPECT_TRUE(skipping.frameChanged());
  EXPECT_TRUE(same());
  frame(skipping, 1, {0, 0, 0, 255});
  EXPECT_FALSE(skipping.frameChanged());
  EXPECT_TRUE(same());
  EXPECT_EQ(skipping.stats().quads, 2u);
  // A move that leaves the quad's covered pixels where they were (2.6 to 2.9: both cover from
  // pixel 3 on) keeps the frame.
  struct Step {
    float x;
    Color4B clear;
    bool changes;
  };
  for (const Step& s : {Step{2.0f, {0, 0, 0, 255}, true}, Step{2.6f, {0, 0, 0, 255}, true}, Step{2.9f, {0, 0, 0, 255}, false},
                        Step{2.9f, {9, 9, 9, 255}, true}}) {
    SCOPED_TRACE(s.x);
    frame(skipping, s.x, s.clear);
    frame(plain, s.x, s.clear);
    EXPECT_EQ(skipping.frameChanged(), s.changes);
    EXPECT_TRUE(same());
  }
}

// A box drawn anew in the middle of a scaled quad gives each of its pixels the texel a whole
// frame would: the texel walk does not start over at the box's edge.
TEST(RenderRaster, ABoxDrawnAnewInsideAScaledQuadKeepsItsTexels) {
  // A wide atlas row shown in part at an uneven scale, as the farm shows its sheets.
  Image img{2048, 2, {}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2048; ++x) img.pixels.push_back(packRGBA(uint8_t(x), uint8_t(x >> 3), uint8_t(y * 90), 255));
  auto wide = Texture::create(std::move(img), 2);
  auto dot = gradientTexture(4, 3);
  SoftwareRenderer skipping({200, 40}, 2), plain({200, 40}, 2);
  skipping.setSkipUnchangedFrames(true);
  const Vec2 part[4] = {{0.1037f, 1}, {0.7713f, 1}, {0.7713f, 0}, {0.1037f, 0}};
  for (float x : {20.0f, 53.3f, 97.9f, 141.1f, 170.35f}) {
    for (SoftwareRenderer* r : {&skipping, &plain}) {
      r->beginFrame({0, 0, 0, 255});
      Vec2 c[4];
      quad(c, 0.37f, 0.25f, 187.31f, 33.1f);
      r->drawTexturedQuad(*wide, c, part, {255, 255, 255, 255});
      quad(c, x, 10, 9.7f, 8.2f);
      r->drawTexturedQuad(*dot, c, kFullUV, {255, 255, 255, 140});
      r->endFrame();
    }
    EXPECT_TRUE(skipping.frameChanged());
    EXPECT_EQ(skipping.captureRGBA(), plain.captureRGBA()) << x;
  }
}

namespace {

// A renderer that skips unchanged frames beside one that draws every frame whole: each frame is
// drawn by both, and their pixels must be the same.
struct SkippingAndWhole {
  SoftwareRenderer skipping, plain;
  SkippingAndWhole(Size points, float scale) : skipping(points, scale), plain(points, scale) {
    skipping.setSkipUnchangedFrames(true);
  }
  template <typename Draw>
  ::testing::AssertionResult frame(const Draw& draw) {
    draw(skipping);
    draw(plain);
    if (skipping.captureRGBA() == plain.captureRGBA()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the pixels differ from a whole drawing";
  }
};

}  // namespace

// Many small quads moving apart over a still background, some rotated, some under a clip: the
// frame is drawn anew in several separate boxes that never overlap, and every frame has the
// pixels of a renderer that draws everything.
TEST(RenderRaster, SeveralChangedBoxesGiveTheFramesOfAWholeRedraw) {
  auto tex = gradientTexture(5, 4);
  auto ground = gradientTexture(6, 6);
  SkippingAndWhole both({120, 80}, 2);
  const SoftwareRenderer& skipping = both.skipping;
  auto frame = [&](SoftwareRenderer& r, int n) {
    r.beginFrame({5, 6, 7, 255});
    Vec2 c[4];
    quad(c, 0, 0, 120, 80);
    r.drawTexturedQuad(*ground, c, kFullUV, {255, 255, 255, 255});
    for (int i = 0; i < 24; ++i) {
      // Spread over the frame; every third one moves, every fifth turns.
      const float x = float(i % 6) * 20 + 2 + (i % 3 == 0 ? 0.37f * float(n) : 0), y = float(i / 6) * 20 + 3;
      quad(c, x, y, 7.3f, 5.1f);
      if (i % 5 == 0) {
        const float a = 0.1f * float(n + i);
        for (Vec2& p : c) p = {x + (p.x - x) * std::cos(a) - (p.y - y) * std::sin(a), y + (p.x - x) * std::sin(a) + (p.y - y) * std::cos(a)};
      }
      if (i == 7) r.pushClip({40, 20, 30, 12});
      r.drawTexturedQuad(*tex, c, kFullUV, {255, uint8_t(200 + i), 255, uint8_t(120 + i * 5)});
      if (i == 7) r.popClip();
    }
    r.endFrame();
  };
  for (int n = 0; n < 12; ++n) {
    SCOPED_TRACE(n);
    ASSERT_TRUE(both.frame([&](SoftwareRenderer& r) { frame(r, n); }));
    const auto& rects = skipping.changedRects();
    if (n > 0) {
      EXPECT_GT(rects.size(), 1u);
      EXPECT_LT(skipping.redrawnPixels(), uint64_t(240 * 160) / 2);
    }
    for (size_t i = 0; i < rects.size(); ++i)
      for (size_t j = i + 1; j < rects.size(); ++j)
        EXPECT_FALSE(rects[i].x0 < rects[j].x1 && rects[j].x0 < rects[i].x1 && rects[i].y0 < rects[j].y1 &&
                     rects[j].y0 < rects[i].y1);
  }
}

// A frame drawn anew in two boxes far apart counts each op once, as drawing it whole would: one
// reaching both boxes once and drawn, one reaching neither (or only where a clip hides it, or off
// the frame) once and culled.
TEST(RenderRaster, AnOpDrawnInSeveralBoxesOrInNoneCountsOnce) {
  auto tex = gradientTexture(5, 4);
  SkippingAndWhole both({120, 40}, 1);
  const SoftwareRenderer& skipping = both.skipping;
  auto frame = [&](SoftwareRenderer& r, int n) {
    r.beginFrame({5, 6, 7, 255});
    Vec2 c[4];
    const Color4B plain{255, 255, 255, 255}, soft{255, 255, 255, 150};
    auto draw = [&](float x, float y, float w, float h, Color4B colour) {
      quad(c, x, y, w, h);
      r.drawTexturedQuad(*tex, c, kFullUV, colour);
    };
    draw(0, 0, 120, 40, plain);              // the ground, under both boxes
    draw(2 + 3 * float(n), 30, 5, 5, soft);  // two movers far apart
    draw(110 - 3 * float(n), 30, 5, 5, soft);
    draw(0, 31, 120, 2, soft);               // a bar through both
    draw(60, 5, 5, 5, soft);                 // far from both
    r.pushClip({0, 0, 120, 20});
    draw(2, 28, 5, 5, soft);                 // at a mover, but outside the clip
    draw(60, 2, 5, 5, soft);                 // inside the clip, far from both
    r.popClip();
    draw(500, 10, 5, 5, soft);               // off the frame
    r.endFrame();
  };
  for (int n = 0; n < 4; ++n) {
    SCOPED_TRACE(n);
    ASSERT_TRUE(both.frame([&](SoftwareRenderer& r) { frame(r, n); }));
    EXPECT_EQ(skipping.stats().quads, 8u);
    if (n == 0) {
      EXPECT_EQ(skipping.stats().culled, both.plain.stats().culled);
      continue;
    }
    EXPECT_EQ(skipping.changedRects().size(), 2u);
    EXPECT_EQ(skipping.stats().culled, 4u);
  }
}

// Under an opaque fill over the whole frame (an opening fade at full strength) nothing before it
// is drawn, nor are their textures' pixels asked for; the frame is the one a full drawing gives.
TEST(RenderRaster, WhatAnOpaqueFillOverTheWholeFrameCoversIsNotDrawn) {
  bool asked = false;
  auto hidden = Texture::createDeferred(4, 3, 1, "hidden", [&] {
    asked = true;
    return std::optional<Image>(Image{4, 3, std::vector<uint32_t>(12, packRGBA(200, 0, 0, 255))});
  });
  auto shown = gradientTexture(4, 3);
  SoftwareRenderer skipping({8, 6}, 1), plain({8, 6}, 1);
  skipping.setSkipUnchangedFrames(true);
  for (uint8_t cover : {uint8_t(255), uint8_t(254)}) {
    for (SoftwareRenderer* r : {&skipping, &plain}) {
      r->beginFrame({0, 0, 0, 255});
      Vec2 c[4];
      quad(c, 1, 1, 4, 3);
      if (r == &skipping) r->drawTexturedQuad(*hidden, c, kFullUV, {255, 255, 255, 255});
      else r->drawTexturedQuad(*shown, c, kFullUV, {255, 255, 255, 255});
      quad(c, 0, 0, 8, 6);
      const Color4B white{255, 255, 255, cover};
      const Color4B colours[4] = {white, white, white, white};
      r->fillQuad(c, colours);
      quad(c, 2, 2, 3, 2);
      r->drawTexturedQuad(*shown, c, kFullUV, {255, 255, 255, 255});
      r->endFrame();
    }
    if (cover == 255) {
      EXPECT_FALSE(asked);
      EXPECT_EQ(skipping.captureRGBA(), plain.captureRGBA());
      EXPECT_EQ(skipping.stats().quads, 3u);
    } else {
      EXPECT_TRUE(asked);  // a fill that lets the quad show through draws it
    }
  }
}

// A still lead (a map's ground) is drawn once and the boxes drawn anew start from it: every frame
// keeps the pixels of a whole drawing, also when a quad of the lead moves, when the lead is shorter
// in a frame, and under a clip opened in the lead.
TEST(RenderRaster, AStillLeadDrawnOnceGivesTheFramesOfAWholeRedraw) {
  auto ground = gradientTexture(6, 5);
  auto dot = gradientTexture(3, 3);
  SkippingAndWhole both({60, 40}, 2);
  auto frame = [&](SoftwareRenderer& r, int n) {
    r.beginFrame({9, 8, 7, 255});
    Vec2 c[4];
    // The lead: twelve tiles, one of which moves in frames 6 and 7; a clip opened in the lead.
    for (int i = 0; i < 12; ++i) {
      quad(c, float(i % 4) * 15 + (i == 5 && (n == 6 || n == 7) ? 0.6f * float(n) : 0), float(i / 4) * 13, 16, 14);
      r.drawTexturedQuad(*ground, c, kFullUV, {255, 255, 255, uint8_t(i % 2 ? 255 : 180)});
    }
    r.pushClip({2, 2, 50, 34});
    for (int i = 0; i < 6; ++i) {  // the moving quads, every other one stepping each frame
      quad(c, float(i) * 9 + (i % 2 ? 0.45f * float(n) : 0), 5 + float(i % 3) * 9, 4.5f, 4.2f);
      r.drawTexturedQuad(*dot, c, kFullUV, {255, 230, 255, 200});
    }
    r.popClip();
    if (n == 9) {  // one more op at the end: the list is longer, the lead the same
      quad(c, 30, 20, 3, 3);
      r.drawTexturedQuad(*dot, c, kFullUV, {255, 255, 255, 255});
    }
    r.endFrame();
  };
  for (int n = 0; n < 12; ++n) {
    SCOPED_TRACE(n);
    ASSERT_TRUE(both.frame([&](SoftwareRenderer& r) { frame(r, n); }));
    if (n >= 2 && n != 6 && n != 7 && n != 9 && n != 10) EXPECT_LT(both.skipping.redrawnPixels(), uint64_t(120 * 80) / 2);
  }
}

namespace {

// Frame n of a long stretch of ops that keep changing (bubbles bobbing over a crowded farm) drawn
// over ops of which a few change now and then: a lead of tiles, one of which moves in frame 11, a
// clip opening under the stretch, and one more op from frame 14.
void stretchFrame(SoftwareRenderer& r, int n, const Texture& ground, const Texture& dot) {
  r.beginFrame({9, 8, 7, 255});
  Vec2 c[4];
  for (int i = 0; i < 12; ++i) {  // the lead; one tile moves in frame 11
    quad(c, float(i % 4) * 20 + (i == 2 && n == 11 ? 1.5f : 0), float(i / 4) * 20, 21, 21);
    r.drawTexturedQuad(ground, c, kFullUV, {255, 255, 255, 255});
  }
  r.pushClip({4, 4, 70, 50});
  for (int i = 0; i < 30; ++i) {  // under the stretch: every seventh steps on its own frames
    const bool steps = i % 7 == 0 && n % 3 == i % 3;
    quad(c, float(i % 10) * 8 + (steps ? 0.8f * float(n) : 0), float(i / 10) * 15 + 3, 6.5f, 9.3f);
    r.drawTexturedQuad(ground, c, kFullUV, {255, 255, 255, uint8_t(i % 2 ? 255 : 190)});
  }
  r.popClip();
  for (int i = 0; i < 80; ++i) {  // the stretch: each bobs by its own part of a pixel a frame
    const float bob = 2.5f * std::sin(0.4f * float(n) + 0.3f * float(i));
    quad(c, float(i % 16) * 5 + 0.5f, float(i / 16) * 11 + 2 + bob, 4.6f, 5.3f);
    r.drawTexturedQuad(dot, c, kFullUV, {255, 240, 255, 220});
  }
  if (n >= 14) {  // one more op at the end: the list is longer
    quad(c, 30, 20, 3, 3);
    r.drawTexturedQuad(dot, c, kFullUV, {255, 255, 255, 255});
  }
  r.endFrame();
}

}  // namespace

// The picture under a long changing stretch is kept and mended where the ops under it change, and
// every frame keeps the pixels of a whole drawing, also when an op of the lead changes, when a clip
// opens under the stretch and when the list grows.
TEST(RenderRaster, ALongChangingStretchOverAFewChangesGivesTheFramesOfAWholeRedraw) {
  auto ground = gradientTexture(6, 5);
  auto dot = gradientTexture(3, 3);
  SkippingAndWhole both({80, 60}, 2);
  for (int n = 0; n < 20; ++n) {
    SCOPED_TRACE(n);
    ASSERT_TRUE(both.frame([&](SoftwareRenderer& r) { stretchFrame(r, n, *ground, *dot); }));
  }
}

// A frame drawn into outside pixels (a window's, whose rows may be longer than the frame) is the
// frame drawn into the renderer's own, through every change of where it is drawn: pixels handed
// over with the frame so far, pixels that hold something else (the next frame is drawn whole),
// and back to its own. What lies past the frame's rows is never written.
TEST(RenderRaster, AFrameDrawnIntoOutsidePixelsIsTheFrameDrawnIntoItsOwn) {
  auto ground = gradientTexture(6, 5);
  auto dot = gradientTexture(3, 3);
  SkippingAndWhole both({80, 60}, 2);
  const int w = both.skipping.pixelWidth(), h = both.skipping.pixelHeight();
  const size_t pitch = size_t(w) + 7;
  constexpr uint32_t kPast = 0xabcdef;
  // Outside pixels: rows of `inside`, then kPast past each row's end.
  auto outsidePixels = [&](uint32_t inside) {
    std::vector<uint32_t> v(pitch * size_t(h), kPast);
    for (size_t y = 0; y < size_t(h); ++y) std::fill_n(v.begin() + ptrdiff_t(y * pitch), w, inside);
    return v;
  };
  std::vector<uint32_t> first = outsidePixels(0), second = outsidePixels(0x123456);
  struct Move {
    int atFrame;
    uint32_t* into;
    bool keep;
  };
  // Into the first, kept; into the second, which holds other pixels, not kept; into the first
  // again with the second's frame; back to the renderer's own.
  const std::vector<Move> moves{{2, first.data(), true}, {7, second.data(), false}, {11, first.data(), true}, {16, nullptr, true}};
  size_t next = 0;
  for (int n = 0; n < 20; ++n) {
    SCOPED_TRACE(n);
    if (next < moves.size() && moves[next].atFrame == n) {
      both.skipping.drawInto(moves[next].into, pitch, moves[next].keep);
      ++next;
    }
    ASSERT_TRUE(both.frame([&](SoftwareRenderer& r) { stretchFrame(r, n, *ground, *dot); }));
    const uint32_t* at = both.skipping.frameBuffer();
    EXPECT_EQ(both.skipping.drawsIntoOutsidePixels(), at == first.data() || at == second.data());
    for (const std::vector<uint32_t>* outside : {&first, &second}) {
      if (at != outside->data()) continue;
      EXPECT_EQ(both.skipping.framePitch(), pitch);
      bool untouched = true;
      for (size_t y = 0; y < size_t(h); ++y)
        for (size_t x = size_t(w); x < pitch; ++x) untouched = untouched && (*outside)[y * pitch + x] == kPast;
      EXPECT_TRUE(untouched) << "a pixel past the frame's rows was written";
    }
  }
  EXPECT_FALSE(both.skipping.drawsIntoOutsidePixels());
}

// A change wholly under the opaque middle of a big quad drawn after it (a panel with rounded,
// clear corners) cannot be seen, so nothing is drawn anew; when the quad moves off, what lay
// under it shows as a whole drawing shows it. So too for an op under a long changing stretch,
// whose kept picture is mended all the same, also in frames where the stretch stands still and
// nothing that shows has changed.
TEST(RenderRaster, AChangeUnderABigOpaqueQuadIsNotDrawnAndShowsWhenUncovered) {
  auto ground = gradientTexture(6, 5);
  auto dot = gradientTexture(3, 3);
  auto panel = roundedPanel(16);
  struct Case {
    bool stretch;
    int stillFrom;  // the frame from which the stretch stops bobbing
  };
  for (const Case& k : {Case{false, 16}, Case{true, 16}, Case{true, 6}}) {
    const bool stretch = k.stretch;
    SCOPED_TRACE(testing::Message() << stretch << " " << k.stillFrom);
    SkippingAndWhole both({100, 80}, 2);
    auto frame = [&](SoftwareRenderer& r, int n) {
      r.beginFrame({9, 8, 7, 255});
      Vec2 c[4];
      for (int i = 0; i < 10; ++i) {  // a still lead
        quad(c, float(i) * 8, 50, 8, 10);
        r.drawTexturedQuad(*ground, c, kFullUV, {255, 255, 255, 255});
      }
      quad(c, 22 + float(n) * 0.75f, 40, 5, 5);  // steps every frame
      r.drawTexturedQuad(*dot, c, kFullUV, {255, 255, 255, 200});
      for (int i = 0; i < 10; ++i) {  // still ops between it and the stretch
        quad(c, float(i) * 8, 40, 6, 6);
        r.drawTexturedQuad(*ground, c, kFullUV, {255, 255, 255, 160});
      }
      for (int i = 0; stretch && i < 80; ++i) {
        const float bob = 1.5f * std::sin(0.5f * float(std::min(n, k.stillFrom)) + float(i));
        quad(c, 42 + float(i % 8) * 4.5f, float(i / 8) * 5 + bob, 3, 3);
        r.drawTexturedQuad(*dot, c, kFullUV, {255, 255, 255, 255});
      }
      quad(c, n < 12 ? 2.0f : 60.0f, 4, 70, 70);  // the panel, over the dot until frame 12
      r.drawTexturedQuad(*panel, c, kFullUV, {255, 255, 255, 255});
      r.endFrame();
    };
    for (int n = 0; n < 16; ++n) {
      SCOPED_TRACE(n);
      ASSERT_TRUE(both.frame([&](SoftwareRenderer& r) { frame(r, n); }));
      if (!stretch && n >= 2 && n < 12) EXPECT_FALSE(both.skipping.frameChanged());
    }
  }
}

// A scaled quad drawn again in a later frame is drawn from its texels resampled once: the same
// pixels as drawing it straight from its texture, for quads scaled up and down, mirrored,
// tinted, cut by a clip on the right and bottom, and with clear rows and columns in their
// pictures.
TEST(RenderRaster, AScaledQuadDrawnAgainKeepsThePixelsOfItsFirstDrawing) {
  Image img{13, 9, {}};
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 13; ++x) {
      const uint8_t a = (y == 0 || x == 12 || (x + y) % 5 == 0) ? 0 : (x % 3 == 0 ? 130 : 255);
      img.pixels.push_back(packRGBA(uint8_t(x * 19), uint8_t(y * 27), uint8_t(200 - x * 7), a));
    }
  auto tex = Texture::create(std::move(img));
  const Vec2 mirrored[4] = {{1, 1}, {0, 1}, {0, 0}, {1, 0}};
  auto draw = [&](SoftwareRenderer& r) {
    r.beginFrame({30, 60, 90, 255});
    Vec2 c[4];
    quad(c, 3.3f, 2.6f, 31.7f, 19.2f);  // scaled up
    r.drawTexturedQuad(*tex, c, kFullUV, {255, 255, 255, 255});
    quad(c, 40.2f, 4.1f, 8.3f, 5.9f);  // scaled down, tinted
    r.drawTexturedQuad(*tex, c, kFullUV, {200, 255, 120, 230});
    r.pushClip({0, 0, 45, 20});
    quad(c, 30.6f, 12.4f, 23.5f, 14.8f);  // mirrored, cut on the right and at the top
    r.drawTexturedQuad(*tex, c, mirrored, {255, 255, 255, 255});
    r.popClip();
    r.endFrame();
  };
  SoftwareRenderer again({60, 30}, 2), once({60, 30}, 2);
  for (int i = 0; i < 3; ++i) draw(again);
  draw(once);
  EXPECT_EQ(again.captureRGBA(), once.captureRGBA());
}

// A big quad that shows clear texels where its opaque texels would seem to be: the edge texels
// of a ring stretched over the rest where its texture coordinates run past the texture's edges,
// and the clear texel beside one opaque texel of a sheet stretched far wide, which the walk's
// fixed-point step reaches in the last column. What changes under them shows, as in a whole
// drawing.
TEST(RenderRaster, AChangeUnderClearTexelsOfABigQuadShows) {
  auto dot = gradientTexture(3, 3);
  Image ringed{16, 16, {}};
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      const bool ring = x == 0 || x == 15 || y == 0 || y == 15;
      ringed.pixels.push_back(packRGBA(uint8_t(x * 15), uint8_t(y * 15), 90, ring ? 0 : 255));
    }
  auto panel = Texture::create(std::move(ringed));
  const uint32_t red = packRGBA(200, 30, 40, 255), clear = packRGBA(0, 0, 0, 0);
  auto sheet = Texture::create(Image{2, 2, {red, clear, red, clear}});
  // One dot in each third of a panel at (2, 4) of 70 x 70 points; one under the last two columns
  // of a bar at (0, 10) of 134 x 35 points (268 pixels wide).
  const std::vector<Vec2> thirds{{12, 38}, {56, 38}, {35, 14}, {35, 60}}, lastColumns{{132, 20}};
  struct Case {
    const char* name;
    const Texture* texture;
    float u0, u1, v0, v1;
    Rect quad;
    const std::vector<Vec2>* dots;
  };
  for (const Case& k : {Case{"right", panel.get(), 0, 2, 0, 1, {2, 4, 70, 70}, &thirds},
                        Case{"left", panel.get(), -1, 1, 0, 1, {2, 4, 70, 70}, &thirds},
                        Case{"bottom", panel.get(), 0, 1, 0, 2, {2, 4, 70, 70}, &thirds},
                        Case{"top", panel.get(), 0, 1, -1, 1, {2, 4, 70, 70}, &thirds},
                        Case{"stretched", sheet.get(), 0, 0.5f, 0, 1, {0, 10, 134, 35}, &lastColumns}}) {
    SCOPED_TRACE(k.name);
    const Vec2 uv[4] = {{k.u0, k.v1}, {k.u1, k.v1}, {k.u1, k.v0}, {k.u0, k.v0}};
    SkippingAndWhole both({150, 80}, 2);
    for (int n = 0; n < 4; ++n) {
      SCOPED_TRACE(n);
      ASSERT_TRUE(both.frame([&](SoftwareRenderer& r) {
        r.beginFrame({9, 8, 7, 255});
        Vec2 c[4];
        for (Vec2 at : *k.dots) {
          quad(c, at.x, at.y + float(n) * 0.75f, 2, 3);
          r.drawTexturedQuad(*dot, c, kFullUV, {255, 255, 255, 255});
        }
        quad(c, k.quad.origin.x, k.quad.origin.y, k.quad.size.width, k.quad.size.height);
        r.drawTexturedQuad(*k.texture, c, uv, {255, 255, 255, 255});
        r.endFrame();
      }));
    }
  }
}

// A picture with a wide clear margin (a bubble's sheet cell) moving a pixel a frame is drawn anew
// only about its texels that are not clear, shown whole, mirrored, or as a cell of a sheet; in a
// sheet, a neighbour's opaque texels right beside the cell (which the walk's rounding may reach)
// keep the whole width. Every frame is that of a whole drawing.
TEST(RenderRaster, AMovingPictureIsDrawnAnewOnlyAboutItsTexelsThatAreNotClear) {
  // 16 x 16 texels, clear but for a 4 x 4 middle at (7, 6), half of it partly clear.
  auto texel = [](int x, int y) {
    const bool middle = x >= 7 && x < 11 && y >= 6 && y < 10;
    return middle ? packRGBA(uint8_t(x * 20), uint8_t(y * 20), 60, x < 9 ? 255 : 140) : packRGBA(0, 0, 0, 0);
  };
  // The picture as a cell of a sheet with `gap` clear columns each side, then an opaque column.
  auto sheet = [&](int gap) {
    const int w = 16 + 2 * gap + 2;
    Image img{w, 16, {}};
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < w; ++x)
        img.pixels.push_back(x == 0 || x == w - 1 ? packRGBA(200, 30, 40, 255)
                             : x <= gap || x >= w - 1 - gap ? packRGBA(0, 0, 0, 0)
                                                            : texel(x - 1 - gap, y));
    return Texture::create(std::move(img));
  };
  Image pic{16, 16, {}};
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) pic.pixels.push_back(texel(x, y));
  auto whole = Texture::create(std::move(pic)), packed = sheet(0), padded = sheet(1);
  auto ground = gradientTexture(6, 6);
  struct Case {
    const char* name;
    const Texture* texture;
    float u0, u1;
    bool narrows;
  } cases[] = {{"whole", whole.get(), 0, 1, true},
               {"mirrored", whole.get(), 1, 0, true},
               {"cell with a gap", padded.get(), 2 / 20.0f, 18 / 20.0f, true},
               {"cell beside opaque texels", packed.get(), 1 / 18.0f, 17 / 18.0f, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    SkippingAndWhole both({100, 60}, 2);
    const Vec2 uv[4] = {{k.u0, 1}, {k.u1, 1}, {k.u1, 0}, {k.u0, 0}};
    for (int n = 0; n < 6; ++n) {
      SCOPED_TRACE(n);
      ASSERT_TRUE(both.frame([&](SoftwareRenderer& r) {
        r.beginFrame({9, 8, 7, 255});
        Vec2 c[4];
        quad(c, 0, 0, 100, 60);
        r.drawTexturedQuad(*ground, c, kFullUV, {255, 255, 255, 255});
        quad(c, 20 + 0.5f * float(n), 5, 24, 24);  // 48 pixels a side, three a texel
        r.drawTexturedQuad(*k.texture, c, uv, {255, 255, 255, 255});
        r.endFrame();
      }));
      // The quad's box is 49 x 48 pixels over two frames; its middle's, with a texel and a pixel
      // all round, less than a fifth of that.
      if (n > 0) EXPECT_EQ(both.skipping.redrawnPixels() < uint64_t(49 * 48) / 5, k.narrows) << both.skipping.redrawnPixels();
    }
  }
}

// When most of the frame changes under a big opaque panel (the farm under a window), the frame is
// drawn anew all but the panel's middle; not so when something over the panel changes too. Every
// frame is that of a whole drawing, also once the panel has gone.
TEST(RenderRaster, AFrameChangedUnderAPanelIsDrawnAnewAllButThePanelsMiddle) {
  auto ground = gradientTexture(6, 5);
  auto dot = gradientTexture(3, 3);
  auto panel = roundedPanel(32);
  struct Case {
    bool dotOverPanel;
    Rect panel;  // in points
    uint64_t keptOut;  // at least this many of its pixels not drawn anew (0: the whole frame is)
  } cases[] = {{false, {10, 10, 70, 60}, 100 * 80}, {true, {10, 10, 70, 60}, 0}, {false, {-30, -25, 90, 80}, 60 * 60}};
  for (const Case& k : cases) {
    const bool dotOverPanel = k.dotOverPanel;
    SCOPED_TRACE(testing::Message() << dotOverPanel << " at " << k.panel.origin.x);
    SkippingAndWhole both({100, 80}, 2);
    for (int n = 0; n < 10; ++n) {
      SCOPED_TRACE(n);
      ASSERT_TRUE(both.frame([&](SoftwareRenderer& r) {
        r.beginFrame({9, 8, 7, 255});
        Vec2 c[4];
        for (int i = 0; i < 10; ++i) {  // a still lead
          quad(c, float(i) * 8, 70, 8, 10);
          r.drawTexturedQuad(*ground, c, kFullUV, {255, 255, 255, 255});
        }
        quad(c, 0, 0, 100, 80);  // changes all over every frame
        r.drawTexturedQuad(*ground, c, kFullUV, {255, 255, 255, uint8_t(100 + n * 10)});
        quad(c, n < 7 ? k.panel.origin.x : 100.0f, k.panel.origin.y, k.panel.size.width, k.panel.size.height);  // gone from frame 7
        r.drawTexturedQuad(*panel, c, kFullUV, {255, 255, 255, 255});
        if (dotOverPanel) {
          quad(c, 30 + float(n), 30, 4, 4);
          r.drawTexturedQuad(*dot, c, kFullUV, {255, 255, 255, 255});
        }
        r.endFrame();
      }));
      const uint64_t all = 200 * 160;
      if (n > 0 && n < 7 && k.keptOut) EXPECT_LE(both.skipping.redrawnPixels(), all - k.keptOut);
      if (n > 0 && n < 7 && !k.keptOut) EXPECT_EQ(both.skipping.redrawnPixels(), all);
    }
  }
}

// Small pictures bobbing all over the frame under a translucent dim and a big panel listed last
// (a popup over the farm): nothing under the panel's middle is drawn anew, whether the boxes of
// the changes reach into it or not, also when more big opaque pictures than are looked at are
// listed first (off the frame, or on it and smaller than the panel). A picture under the panel
// that steps below the long stretch of bobbing ones changes the kept picture under the stretch
// there too. Every frame is that of a whole drawing, also once the panel has gone.
TEST(RenderRaster, PicturesBobbingUnderAPanelAreDrawnAnewOnlyAroundItsMiddle) {
  auto ground = gradientTexture(6, 5);
  auto dot = gradientTexture(3, 3);
  auto panel = roundedPanel(32);
  struct Case {
    const char* name;
    int bigPictures;
    float bigX;  // points: the first big picture's left edge (off the frame when past its width)
  };
  for (const Case& k : {Case{"no other", 0, 0}, Case{"off the frame", 40, 230}, Case{"on the frame", 40, 0}}) {
    SCOPED_TRACE(k.name);
    SkippingAndWhole both({200, 150}, 2);
    for (int n = 0; n < 12; ++n) {
      SCOPED_TRACE(n);
      ASSERT_TRUE(both.frame([&](SoftwareRenderer& r) {
        r.beginFrame({9, 8, 7, 255});
        Vec2 c[4];
        for (int i = 0; i < 12; ++i) {  // the still ground
          quad(c, float(i % 4) * 50, float(i / 4) * 50, 50, 50);
          r.drawTexturedQuad(*ground, c, kFullUV, {255, 255, 255, 255});
        }
        quad(c, 100, 70 + 0.75f * float(n), 6, 6);  // steps under the panel's middle
        r.drawTexturedQuad(*dot, c, kFullUV, {255, 255, 255, 200});
        for (int i = 0; i < 10; ++i) {  // still, over it
          quad(c, 95 + float(i), 72, 4, 4);
          r.drawTexturedQuad(*ground, c, kFullUV, {255, 255, 255, 150});
        }
        for (int i = 0; i < k.bigPictures; ++i) {
          quad(c, k.bigX + float(i % 8) * 25, float(i / 8) * 30, 65, 65);
          r.drawTexturedQuad(*panel, c, kFullUV, {255, 255, 255, 255});
        }
        for (int i = 0; i < 72; ++i) {  // the stretch, bobbing a step a frame, each its own way
          quad(c, 4 + float(i % 8) * 25, 8 + float(i / 8) * 16 + (i % 2 ? 0.75f : -0.75f) * float(n), 6, 6);
          r.drawTexturedQuad(*dot, c, kFullUV, {255, 255, 255, 200});
        }
        quad(c, 45, 60 + 0.75f * float(n), 30, 6);  // a wider one reaching into the panel's middle
        r.drawTexturedQuad(*dot, c, kFullUV, {255, 255, 255, 200});
        quad(c, 0, 0, 200, 150);  // the dim
        const Color4B dim{0, 0, 0, 120};
        const Color4B dims[4] = {dim, dim, dim, dim};
        r.fillQuad(c, dims);
        quad(c, n < 8 ? 40.0f : 230.0f, 30, 120, 90);  // the panel, gone from frame 8
        r.drawTexturedQuad(*panel, c, kFullUV, {255, 255, 255, 255});
        r.endFrame();
      }));
      if (n < 2 || n >= 8) continue;
      // The panel covers pixels 80..320 x 60..240; its middle, well clear of its corners' reach:
      const SoftwareRenderer::PixelRect middle{120, 100, 280, 200};
      EXPECT_TRUE(both.skipping.frameChanged());
      for (const SoftwareRenderer::PixelRect& b : both.skipping.changedRects())
        EXPECT_FALSE(b.x0 < middle.x1 && middle.x0 < b.x1 && b.y0 < middle.y1 && middle.y0 < b.y1)
            << b.x0 << "," << b.y0 << " - " << b.x1 << "," << b.y1;
    }
  }
}

// A scaled quad cut by a clip or by the frame's left edge gives each pixel it still covers the
// texel it has uncut (drawn 20 pixels further right in a wider frame), the first time it is drawn
// and once it is drawn from its resampled picture.
TEST(RenderRaster, AClippedScaledQuadKeepsTheTexelsOfTheWholeQuad) {
  auto tex = gradientTexture(7, 5);
  auto draw = [&](SoftwareRenderer& r, float x, float clipFrom) {
    r.beginFrame({9, 8, 7, 255});
    Vec2 c[4];
    quad(c, x, 3.2f, 41.3f, 17.9f);  // 5.9 and 3.58 pixels a texel
    if (clipFrom > 0) r.pushClip({clipFrom, 0, 100, 30});
    r.drawTexturedQuad(*tex, c, kFullUV, {255, 255, 255, 255});
    if (clipFrom > 0) r.popClip();
    r.endFrame();
  };
  struct Case {
    float x, clipFrom;
    int firstShown;  // the first column the cut quad covers
  } cases[] = {{10.3f, 23.6f, 24}, {10.3f, 37.0f, 37}, {-5.2f, 0, 0}, {-17.6f, 0, 0}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.x << " clip from " << k.clipFrom);
    SoftwareRenderer cut({100, 30}, 1), uncut({120, 30}, 1);
    for (int n = 0; n < 3; ++n) {  // the second drawing on takes the resampled picture
      SCOPED_TRACE(n);
      draw(cut, k.x, k.clipFrom);
      draw(uncut, k.x + 20, 0);
      for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 100; ++x) {
          const uint32_t expected = x >= k.firstShown ? uncut.pixel(x + 20, y) : rgb(9, 8, 7);
          ASSERT_EQ(cut.pixel(x, y), expected) << "pixel (" << x << ", " << y << ")";
        }
    }
  }
}

// Pictures made for one frame and let go as soon as they are listed (a label's texture made
// anew): the frame draws them, and the next frame's pictures, made anew in other colours and
// maybe where the last ones lay in memory, are told apart from the last ones. Several pictures
// in turn, more than are looked back over when a texture is held.
TEST(RenderRaster, PicturesLetGoOnceListedAreDrawnAndToldApartFromTheNextFramesOnes) {
  for (int pictures : {1, 2, 5, 9}) {
    SCOPED_TRACE(pictures);
    SkippingAndWhole both({40, 6}, 1);
    for (int n = 0; n < 4; ++n) {
      SCOPED_TRACE(n);
      ASSERT_TRUE(both.frame([&](SoftwareRenderer& r) {
        r.beginFrame({0, 0, 0, 255});
        Vec2 c[4];
        for (int round = 0; round < 2; ++round)
          for (int i = 0; i < pictures; ++i) {
            // Every frame other colours; the frame after the last gives the first frame's again.
            const uint8_t shade = uint8_t(((n % 3) * 70 + i * 20 + round * 9) & 0xff);
            Image img{2, 2, std::vector<uint32_t>(4, packRGBA(shade, uint8_t(255 - shade), 40, 255))};
            fnd::RefPtr<Texture> tex = Texture::create(std::move(img));
            quad(c, float(i * 4), float(round * 3), 3, 2);
            r.drawTexturedQuad(*tex, c, kFullUV, {255, 255, 255, 255});
          }
        r.endFrame();
      }));
      EXPECT_TRUE(both.skipping.frameChanged());
    }
  }
}

// An opaque quad hides a change under it from kLeastOccluderPixels pixels on, whatever its
// shape and however its corners fall between pixels; one pixel short of that it hides nothing.
TEST(RenderRaster, AnOpaqueQuadHidesAChangeFromTheLeastOccluderSizeOn) {
  static_assert(SoftwareRenderer::kLeastOccluderPixels == 128 * 128);
  auto dot = gradientTexture(3, 3);
  auto cover = gradientTexture(4, 4);  // opaque throughout
  struct Case {
    float x, y, w, h;
    bool hides;
  } cases[] = {{20, 20, 128, 128, true},        {20, 20, 127, 128, false},      {20, 20, 128, 127, false},
               {20.5f, 20.3f, 128, 128, true},  {20.6f, 20, 127.2f, 128, false}, {20, 20, 228, 72, true},
               {20, 20, 227, 72, false},        {20, 20, 72, 228, true},        {20, 20, 72, 227, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.x << "," << k.y << " " << k.w << " x " << k.h);
    SkippingAndWhole both({300, 300}, 1);
    for (int n = 0; n < 4; ++n) {
      SCOPED_TRACE(n);
      ASSERT_TRUE(both.frame([&](SoftwareRenderer& r) {
        r.beginFrame({9, 8, 7, 255});
        Vec2 c[4];
        quad(c, 40 + float(n), 40, 6, 6);  // steps a pixel every frame, well inside the cover
        r.drawTexturedQuad(*dot, c, kFullUV, {255, 255, 255, 255});
        quad(c, k.x, k.y, k.w, k.h);
        r.drawTexturedQuad(*cover, c, kFullUV, {255, 255, 255, 255});
        r.endFrame();
      }));
      if (n > 0) EXPECT_EQ(both.skipping.frameChanged(), !k.hides);
    }
  }
}

// A quad along the axes covers the pixels whose centres lie in it, left and top edges in, right
// and bottom out, wherever its edges fall: on a centre, either side of one, off the frame's left
// or top, listed or drawn at once.
TEST(RenderRaster, AQuadCoversThePixelsWhoseCentresItHoldsWhereverItsEdgesFall) {
  Image img{1, 1, {packRGBA(250, 200, 150, 255)}};
  auto solid = Texture::create(std::move(img));
  struct Case {
    float x, y, w, h;
  } cases[] = {{2.5f, 1.5f, 4, 3},     {2.49f, 1.51f, 4.02f, 2.98f}, {2.51f, 1.49f, 3.98f, 3.02f}, {-3.5f, -2.5f, 6, 5},
               {-3.2f, -2.7f, 5.4f, 4.3f}, {-0.5f, -0.5f, 1, 1},     {13.7f, 6.2f, 9, 9},        {-7.6f, 2, 3, 2}};
  constexpr int kW = 16, kH = 8;
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.x << "," << k.y << " " << k.w << " x " << k.h);
    Expected e(kW, kH, 0);
    for (int py = 0; py < kH; ++py)
      for (int px = 0; px < kW; ++px) {
        // The pixel's centre in points, rows from the bottom as the quad's corners run.
        const double cx = px + 0.5, cy = kH - (py + 0.5);
        if (cx >= k.x && cx < double(k.x) + k.w && cy > k.y && cy <= double(k.y) + k.h) e.at(px, py) = rgb(250, 200, 150);
      }
    for (bool listed : {false, true}) {
      SCOPED_TRACE(listed);
      SoftwareRenderer r({kW, kH}, 1);
      r.setSkipUnchangedFrames(listed);
      r.beginFrame({0, 0, 0, 255});
      Vec2 c[4];
      quad(c, k.x, k.y, k.w, k.h);
      r.drawTexturedQuad(*solid, c, kFullUV, {255, 255, 255, 255});
      r.endFrame();
      expectFrame(r, e);
    }
  }
}
