// Sprites, frames, labels and progress bars drawn by the software renderer, checked against
// pictures the tests build themselves.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "HeadlessScene.h"
#include "engine/AppWindow.h"
#include "engine/ColorLayer.h"
#include "engine/Director.h"
#include "engine/ProgressNode.h"
#include "engine/Renderer.h"
#include "engine/Sprite.h"
#include "engine/TextLabel.h"
#include "foundation/Log.h"

using namespace eng;

namespace {

uint32_t rgb(Color4B c) { return uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b; }

// An upright picture w x h whose every pixel differs.
Image picture(int w, int h) {
  Image img{w, h, {}};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.pixels.push_back(packRGBA(uint8_t(20 + x * 30), uint8_t(20 + y * 30), 99, 255));
  return img;
}

Color4B pictureAt(int x, int y) { return {uint8_t(20 + x * 30), uint8_t(20 + y * 30), 99, 255}; }

// The picture turned a quarter clockwise, placed at (ox, oy) in an otherwise clear atlas.
Image atlasWithTurned(const Image& up, int aw, int ah, int ox, int oy) {
  Image a{aw, ah, std::vector<uint32_t>(size_t(aw) * ah, 0)};
  for (int y = 0; y < up.height; ++y)
    for (int x = 0; x < up.width; ++x) {
      // Clockwise: upright (x, y) goes to (h - 1 - y, x) in the turned picture.
      a.pixels[size_t(oy + x) * aw + ox + (up.height - 1 - y)] = up.pixels[size_t(y) * up.width + x];
    }
  return a;
}

class RenderSprite : public testsupport::PhoneDirectorTest {
 protected:

  // Draws `node` alone in a frame of w x h points at scale 1 on black.
  SoftwareRenderer draw(Node* node, int w, int h) {
    SoftwareRenderer r({float(w), float(h)}, 1);
    r.beginFrame({0, 0, 0, 255});
    auto scene = Scene::create();
    scene->addChild(node);
    scene->visit(r);
    return r;
  }
};

}  // namespace

TEST_F(RenderSprite, TextureSpriteIsCentredOnItsAnchorAndTinted) {
  auto tex = Texture::create(picture(3, 2));
  auto s = Sprite::createWithTexture(tex);
  EXPECT_EQ(s->contentSize(), (Size{3, 2}));
  s->setPosition({4.5f, 3});  // anchor (0.5, 0.5): lower-left at (3, 2)
  auto r = draw(s, 8, 6);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(r.pixel(3 + x, 2 + y), rgb(pictureAt(x, y)));
  EXPECT_EQ(r.pixel(2, 2), 0u);

  s->setColor({255, 0, 128});
  auto t = draw(s, 8, 6);
  Color4B p = pictureAt(1, 1);
  EXPECT_EQ(t.pixel(4, 3), uint32_t(p.r) << 16 | 0u << 8 | uint32_t((p.b * 128 + 127) / 255));
}

TEST_F(RenderSprite, RotatedTrimmedFrameDrawsUprightAtItsOffset) {
  Image up = picture(3, 2);
  auto atlas = Texture::create(atlasWithTurned(up, 6, 5, 1, 1));
  // Trimmed out of a 7 x 4 picture, 1 point right of and 1 above its centre.
  auto frame = SpriteFrame::create(atlas, Rect(1, 1, 3, 2), true, {1, 1}, {7, 4});
  auto s = Sprite::createWithSpriteFrame(frame);
  EXPECT_EQ(s->contentSize(), (Size{7, 4}));
  s->setAnchorPoint({0, 0});
  auto r = draw(s, 7, 4);
  // Box 7 x 4; the trimmed 3 x 2 sits at ((7 - 3) / 2 + 1, (4 - 2) / 2 + 1) = (3, 2) from the bottom left.
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(r.pixel(3 + x, 4 - 2 - 2 + y), rgb(pictureAt(x, y))) << x << "," << y;
  int lit = 0;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 7; ++x) lit += r.pixel(x, y) != 0;
  EXPECT_EQ(lit, 6);

  // Flipped: mirrored picture, mirrored offset: x from (7 - 3) / 2 - 1 = 1.
  s->setFlipX(true);
  auto f = draw(s, 7, 4);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(f.pixel(1 + (2 - x), y), rgb(pictureAt(x, y))) << x << "," << y;
}

TEST_F(RenderSprite, MissingFrameGivesAnEmptySprite) {
  auto s = Sprite::createWithSpriteFrameName("no_such_frame.png");
  ASSERT_TRUE(s);
  EXPECT_EQ(s->texture(), nullptr);
  EXPECT_EQ(s->textureRect(), Rect());
  EXPECT_EQ(Sprite::createWithFile("no_such_file.png"), nullptr);
}

TEST_F(RenderSprite, DisplayFrameSwapsPictureAndSize) {
  auto tex = Texture::create(picture(4, 4));
  auto a = SpriteFrame::create(tex, Rect(0, 0, 2, 2));
  auto b = SpriteFrame::create(tex, Rect(1, 1, 3, 2));
  auto s = Sprite::createWithSpriteFrame(a);
  EXPECT_TRUE(s->showsFrame(a));
  s->setDisplayFrame(b);
  EXPECT_TRUE(s->showsFrame(b));
  EXPECT_EQ(s->displayFrame(), b.get());
  EXPECT_EQ(s->contentSize(), (Size{3, 2}));
  FrameCache::shared().addSpriteFrame(b, "b.png");
  EXPECT_EQ(s->dumpJson()["frame"], "b.png");
  FrameCache::shared().removeSpriteFrameByName("b.png");
}

// A sprite keeps its quad between changes: each change of what it shows must make it anew, to the
// quad of a sprite made that way from the start, and draw it so.
TEST_F(RenderSprite, KeptQuadFollowsEveryChangeOfThePicture) {
  auto sheet = Texture::create(picture(8, 8), 1, "sheet.png");
  auto other = Texture::create(picture(4, 2), 2, "other@2x.png");
  auto frame = SpriteFrame::create(sheet.get(), Rect(1, 2, 3, 4), true, {1, 0}, {6, 6});
  struct Case {
    const char* what;
    std::function<void(Sprite&)> change;
  };
  const Case cases[] = {
      {"flip x", [](Sprite& s) { s.setFlipX(true); }},
      {"flip y", [](Sprite& s) { s.setFlipY(true); }},
      {"rectangle", [](Sprite& s) { s.setTextureRect(Rect(2, 2, 5, 3)); }},
      {"frame", [&](Sprite& s) { s.setDisplayFrame(frame.get()); }},
      {"texture", [&](Sprite& s) { s.setTexture(other.get()); }},
  };
  struct Recorder : RenderContext {
    std::vector<Vec2> corners, uv;
    void drawTexturedQuad(const Texture&, const Vec2 c[4], const Vec2 t[4], Color4B) override {
      corners.assign(c, c + 4);
      uv.assign(t, t + 4);
    }
    void fillQuad(const Vec2[4], const Color4B[4]) override {}
    void pushClip(const Rect&) override {}
    void popClip() override {}
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto kept = Sprite::createWithTexture(sheet.get(), Rect(0, 0, 4, 4));
    Recorder before;
    kept->visit(before, Affine::identity());
    c.change(*kept);
    auto fresh = Sprite::createWithTexture(sheet.get(), Rect(0, 0, 4, 4));
    c.change(*fresh);
    Vec2 keptCorners[4], keptUV[4], freshCorners[4], freshUV[4];
    ASSERT_TRUE(kept->quad(keptCorners, keptUV));
    ASSERT_TRUE(fresh->quad(freshCorners, freshUV));
    Recorder after;
    kept->visit(after, Affine::identity());
    ASSERT_EQ(after.corners.size(), 4u);
    EXPECT_FALSE(after.corners == before.corners && after.uv == before.uv);
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(keptCorners[i], freshCorners[i]) << i;
      EXPECT_EQ(keptUV[i], freshUV[i]) << i;
      EXPECT_EQ(after.corners[i], kept->worldTransform().apply(freshCorners[i])) << i;
      EXPECT_EQ(after.uv[i], freshUV[i]) << i;
    }
  }
}

TEST_F(RenderSprite, LabelRendersANewTextureOnEveryChange) {
  auto label = TextLabel::create("100", "Cochin", 14);
  fnd::RefPtr<Texture> first = label->texture();
  ASSERT_TRUE(first);
  // A shadow made from the label's texture and rectangle, as the shaded label does.
  auto shadow = Sprite::createWithTexture(label->texture(), label->textureRect());
  label->setString("100");  // unchanged text: same texture
  EXPECT_EQ(label->texture(), first.get());
  label->setString("250");
  EXPECT_NE(label->texture(), first.get());
  EXPECT_EQ(shadow->texture(), first.get());  // the shadow keeps the old text
  EXPECT_EQ(label->string(), "250");
  EXPECT_EQ(label->dumpJson()["text"], "250");
  auto jp = TextLabel::create("あ𠀋b", "Cochin", 14);
  EXPECT_EQ(jp->length(), 4u);  // UTF-16 units: the ideograph outside the BMP counts two

  // White texture tinted by the label colour: every lit pixel is a shade of the colour.
  label->setColor({255, 0, 0});
  label->setAnchorPoint({0, 0});
  auto r = draw(label, 40, 20);
  int lit = 0;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 40; ++x) {
      uint32_t p = r.pixel(x, y);
      if (p) {
        ++lit;
        EXPECT_EQ(p & 0x00ffff, 0u);
      }
    }
  EXPECT_GT(lit, 10);
}

TEST_F(RenderSprite, BoxedLabelHasTheBoxAsContentSize) {
  auto l = TextLabel::create("a long line of words to wrap", {60, 80}, HAlign::Left, VAlign::Top, "Cochin", 12);
  EXPECT_EQ(l->contentSize(), (Size{60, 80}));
  auto empty = TextLabel::create("", {60, 20}, HAlign::Left, VAlign::Top, "Cochin", 12);
  EXPECT_EQ(empty->texture(), nullptr);
  EXPECT_EQ(empty->contentSize(), (Size{60, 20}));
}

TEST_F(RenderSprite, ProgressBarAndRadial) {
  Image white{8, 8, std::vector<uint32_t>(64, packRGBA(255, 255, 255, 255))};
  auto tex = Texture::create(std::move(white));
  auto bar = ProgressNode::create(Sprite::createWithTexture(tex));
  bar->setType(ProgressNode::Type::Bar);
  bar->setMidpoint({0, 0.5f});
  bar->setBarChangeRate({1, 0});
  bar->setPercentage(50);
  bar->setAnchorPoint({0, 0});
  auto r = draw(bar, 8, 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(r.pixel(x, y) != 0, x < 4) << x << "," << y;
  bar->setPercentage(150);
  EXPECT_EQ(bar->percentage(), 100);

  auto ring = ProgressNode::create(Sprite::createWithTexture(tex));
  ring->setAnchorPoint({0, 0});
  ring->setPercentage(25);  // from straight up, clockwise: the top-right quarter
  auto q = draw(ring, 8, 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(q.pixel(x, y) != 0, x >= 4 && y < 4) << x << "," << y;
  ring->setReverseDirection(true);  // counter-clockwise: the top-left quarter
  auto rev = draw(ring, 8, 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(rev.pixel(x, y) != 0, x < 4 && y < 4) << x << "," << y;
  ring->setReverseDirection(false);
  ring->setPercentage(70);  // 252 degrees: past the bottom-left corner, short of the left middle
  auto most = draw(ring, 8, 8);
  EXPECT_NE(most.pixel(7, 7), 0u);  // bottom right
  EXPECT_NE(most.pixel(0, 7), 0u);  // bottom left
  EXPECT_NE(most.pixel(0, 5), 0u);  // 247 degrees
  EXPECT_EQ(most.pixel(0, 4), 0u);  // 262 degrees
  EXPECT_EQ(most.pixel(0, 0), 0u);  // top left
  EXPECT_EQ(ring->dumpJson()["percentage"], 70);
  for (float pct : {0.0f, 100.0f}) {
    ring->setPercentage(pct);
    auto all = draw(ring, 8, 8);
    int lit = 0;
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) lit += all.pixel(x, y) != 0;
    EXPECT_EQ(lit, pct > 0 ? 64 : 0) << pct;
  }
}

TEST_F(RenderSprite, WholeFrameOfColourLayersAndATintedSprite) {
  // The farm's backdrop colour, a tinted sprite, and a translucent dimming layer over both.
  auto scene = Scene::create();
  scene->addChild(ColorLayer::create({186, 205, 101, 255}), 0);
  auto s = Sprite::createWithTexture(Texture::create(picture(4, 3)));
  s->setAnchorPoint({0, 0});
  s->setPosition({10, 20});
  s->setColor({200, 100, 255});
  s->setOpacity(200);
  scene->addChild(s, 1);
  scene->addChild(ColorLayer::create({0, 0, 0, 120}), 2);
  Director::shared().runWithScene(scene);
  HeadlessRunner runner;
  runner.stepFrames(2);
  SoftwareRenderer& r = runner.renderer();
  ASSERT_EQ(r.pixelWidth(), 480);
  ASSERT_EQ(r.pixelHeight(), 320);

  auto mix = [](int src, int dst, int a) { return (src * a + dst * (255 - a) + 127) / 255; };
  auto mul = [](int a, int b) { return (a * b + 127) / 255; };
  auto dim = [&](int r_, int g_, int b_) {
    return uint32_t(mix(0, r_, 120)) << 16 | uint32_t(mix(0, g_, 120)) << 8 | uint32_t(mix(0, b_, 120));
  };
  int wrong = 0;
  for (int y = 0; y < 320; ++y)
    for (int x = 0; x < 480; ++x) {
      uint32_t want = dim(186, 205, 101);
      int sx = x - 10, sy = y - (320 - 20 - 3);
      if (sx >= 0 && sx < 4 && sy >= 0 && sy < 3) {
        Color4B p = pictureAt(sx, sy);
        int a = mul(255, 200);
        want = dim(mix(mul(p.r, 200), 186, a), mix(mul(p.g, 100), 205, a), mix(mul(p.b, 255), 101, a));
      }
      if (r.pixel(x, y) != want && wrong++ < 5) ADD_FAILURE() << x << "," << y << ": " << std::hex << r.pixel(x, y) << " not " << want;
    }
  EXPECT_EQ(wrong, 0);
}

TEST_F(RenderSprite, BatchDrawsItsSpritesAndReportsAStrangeTexture) {
  auto tex = Texture::create(picture(2, 2));
  auto other = Texture::create(picture(2, 2));
  auto batch = SpriteBatch::createWithTexture(tex);
  auto a = Sprite::createWithTexture(tex);
  a->setPosition({1, 1});
  batch->addChild(a);
  std::vector<std::string> errors;
  auto old = fnd::setLogSink([&](fnd::LogLevel level, std::string_view, std::string_view m) {
    if (level == fnd::LogLevel::Error) errors.emplace_back(m);
  });
  auto r = draw(batch, 4, 4);
  EXPECT_EQ(r.pixel(0, 3), rgb(pictureAt(0, 1)));
  EXPECT_TRUE(errors.empty());
  auto b = Sprite::createWithTexture(other);
  batch->addChild(b);
  draw(batch, 4, 4);
  draw(batch, 4, 4);
  fnd::setLogSink(old);
  EXPECT_EQ(errors.size(), 1u);
}

// A node drawn at whole pixels (or points) draws its subtree as if it stood at the nearest whole
// pixel (or point): its pictures move together, a step at a time, and its place (for touches)
// stays where it is.
TEST_F(RenderSprite, ANodeDrawnAtWholePixelsMovesItsPicturesTogetherByWholePixels) {
  auto tex = Texture::create(picture(3, 2));
  enum Snap { None, Pixels, Points };
  auto frame = [&](float x, float y, Snap snap) {
    SoftwareRenderer r({30, 12}, 2);
    r.beginFrame({0, 0, 0, 255});
    auto scene = Scene::create();
    auto holder = Node::create();
    holder->setPosition(x, y);
    if (snap == Pixels) holder->setDrawnAtWholePixels(true);
    if (snap == Points) holder->setDrawnAtWholePoints(true);
    auto a = Sprite::createWithTexture(tex.get()), b = Sprite::createWithTexture(tex.get());
    a->setScale(1.7f);
    b->setPosition(4.15f, 1.2f);
    holder->addChild(a.get());
    holder->addChild(b.get());
    scene->addChild(holder.get());
    scene->visit(r);
    EXPECT_EQ(holder->nodeToWorldTransform().tx, x);
    return r.captureRGBA();
  };
  // Two pixels a point: each place is drawn as at the nearest half point, or the nearest point.
  struct Case {
    float x, pixel, point;
  };
  for (const Case& c : std::vector<Case>{{5.0f, 5.0f, 5.0f}, {5.1f, 5.0f, 5.0f}, {5.2f, 5.0f, 5.0f}, {5.3f, 5.5f, 5.0f},
                                         {5.6f, 5.5f, 6.0f}, {5.8f, 6.0f, 6.0f}, {11.9f, 12.0f, 12.0f}}) {
    SCOPED_TRACE(c.x);
    EXPECT_TRUE(frame(c.x, 3.3f, Pixels) == frame(c.pixel, 3.5f, None));
    EXPECT_TRUE(frame(c.x, 3.3f, Points) == frame(c.point, 3.0f, None));
  }
  EXPECT_FALSE(frame(5.3f, 3.3f, None) == frame(5.5f, 3.5f, None));  // without it, a part pixel shows
}

namespace {

// A picture w x h with soft clear edges and a pattern inside, so that each quad both covers and
// blends.
Image patterned(int w, int h, uint8_t hue) {
  Image img{w, h, {}};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int edge = std::min({x, y, w - 1 - x, h - 1 - y});
      const uint8_t a = edge == 0 ? 0 : edge == 1 ? 120 : 255;
      img.pixels.push_back(packRGBA(uint8_t(hue + x * 7), uint8_t(40 + y * 11), uint8_t(hue ^ (x * y)), a));
    }
  return img;
}

}  // namespace

// A farm-like scene played frame by frame: a still ground, a grid of pictures of which some
// twinkle (their picture and strength change), some walk, one is taken away, and a window opens
// over it all and closes again. Drawn at a scale that is not whole, the renderer that draws only
// where the frame changed gives every frame the pixels of one that draws each frame whole.
TEST_F(RenderSprite, ARedrawWhereTheSceneChangedGivesEveryPixelOfAWholeRedraw) {
  const Size points{240, 160};
  const float scale = 1.5f;
  SoftwareRenderer skipping(points, scale), whole(points, scale);
  skipping.setSkipUnchangedFrames(true);

  auto scene = Scene::create();
  auto ground = Sprite::createWithTexture(Texture::create(patterned(48, 32, 30)));
  ground->setAnchorPoint({0, 0});
  ground->setScale(5);
  scene->addChild(ground);
  auto sheet = Texture::create(patterned(32, 16, 90));
  std::vector<fnd::RefPtr<Sprite>> tiles;
  for (int i = 0; i < 24; ++i) {
    auto s = Sprite::createWithTexture(sheet.get(), {0, 0, 16, 16});
    s->setPosition({float(12 + (i % 6) * 38) + (i / 6 % 2) * 9.0f, float(18 + (i / 6) * 36)});
    s->setScale(i % 4 == 0 ? 1.3f : 1.0f);
    scene->addChild(s, i / 6);
    tiles.push_back(s);
  }
  auto panel = ColorLayer::create({240, 230, 200, 255}, Size{150, 100});
  panel->setPosition({45, 30});
  auto shade = ColorLayer::create({0, 0, 0, 120}, points);
  auto badge = Sprite::createWithTexture(Texture::create(patterned(20, 20, 200)));
  badge->setPosition({120, 80});

  int changedFrames = 0;
  for (int n = 0; n < 40; ++n) {
    SCOPED_TRACE("frame " + std::to_string(n));
    for (int i = 0; i < 24; ++i) {
      Sprite& s = *tiles[size_t(i)];
      if (i % 3 == 0) {  // twinkles: the other half of the sheet every other frame, and fades
        s.setTextureRect({float(n / 2 % 2) * 16, 0, 16, 16});
        s.setOpacity(uint8_t(255 - (n * 37 + i * 11) % 160));
      }
      if (i % 5 == 1) s.setPosition(s.position() + Vec2{0.7f, n % 2 ? 0.4f : -0.4f});  // walks, by parts of a pixel
    }
    if (n == 8) tiles[7]->removeFromParent();
    if (n == 14) tiles[13]->setPosition({30, 30});  // moved at once, far
    if (n == 20) {  // a window opens over the farm, the farm still twinkling under it
      scene->addChild(shade, 10);
      scene->addChild(panel, 11);
      scene->addChild(badge, 12);
    }
    if (n > 20 && n < 30) badge->setRotation(float(n * 9));
    if (n == 30) {
      shade->removeFromParent();
      panel->removeFromParent();
      badge->removeFromParent();
    }
    for (SoftwareRenderer* r : {&skipping, &whole}) {
      r->beginFrame({10, 20, 30, 255});
      scene->visit(*r);
      r->endFrame();
    }
    ASSERT_EQ(skipping.captureRGBA(), whole.captureRGBA());
    if (n > 0 && skipping.frameChanged() && skipping.redrawnPixels() < uint64_t(360) * 240) ++changedFrames;
  }
  // Most frames were drawn in part, not whole.
  EXPECT_GT(changedFrames, 20);
}

// Pictures bobbing past the frame's edges (upright, flipped, turned in their atlas, stretched, one
// gliding in and far out again): a frame drawn where it changed gives the pixels and the quad count
// of one drawn whole, and a frame in which only pictures outside it moved draws nothing anew.
TEST_F(RenderSprite, PicturesMovingOutsideTheFrameAreCulledAndComeBackDrawn) {
  const Size points{240, 160};
  const float scale = 2;
  SoftwareRenderer skipping(points, scale), whole(points, scale);
  skipping.setSkipUnchangedFrames(true);
  auto scene = Scene::create();
  auto sheet = Texture::create(atlasWithTurned(picture(6, 4), 16, 16, 2, 3));
  auto upright = Texture::create(picture(6, 4));
  std::vector<fnd::RefPtr<Sprite>> outside;
  for (int i = 0; i < 8; ++i) {
    auto s = i % 2 ? Sprite::createWithTexture(sheet.get()) : Sprite::createWithTexture(upright.get());
    if (i % 2) s->setTextureRect({2, 3, 6, 4}, true, {6, 4});
    s->setFlipX(i % 4 == 1);
    s->setScale(i % 3 == 0 ? 3.0f : 1.0f);
    s->setScaleY(i == 4 ? -2.0f : s->scaleY());
    // Beyond each edge in turn, some just past it, some far.
    const float far = i < 4 ? 30 : 400;
    const Vec2 at[4] = {{-far, 80}, {240 + far, 60}, {120, -far}, {100, 160 + far}};
    s->setPosition(at[i % 4]);
    scene->addChild(s);
    outside.push_back(s);
  }
  auto still = Sprite::createWithTexture(upright.get());
  still->setPosition({120, 80});
  still->setScale(4);
  scene->addChild(still);

  auto drawBoth = [&] {
    for (SoftwareRenderer* r : {&skipping, &whole}) {
      r->beginFrame({10, 20, 30, 255});
      scene->visit(*r);
      r->endFrame();
    }
  };
  drawBoth();
  for (int n = 1; n < 30; ++n) {
    SCOPED_TRACE("frame " + std::to_string(n));
    const bool outOnly = n < 10;
    for (auto& s : outside) s->setPosition(s->position() + Vec2{n % 2 ? 1.0f : -1.0f, n % 3 ? 0.5f : -0.5f});
    if (n == 10) outside[1]->setPosition({200, 120});  // comes into the frame
    if (n == 20) outside[1]->setPosition({900, 120});  // and goes far out again
    drawBoth();
    ASSERT_EQ(skipping.captureRGBA(), whole.captureRGBA());
    EXPECT_EQ(skipping.stats().quads, whole.stats().quads);
    EXPECT_EQ(whole.stats().quads, outside.size() + 1);
    if (outOnly) EXPECT_FALSE(skipping.frameChanged());
  }
}
