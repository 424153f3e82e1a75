// Colour and gradient layers: what they hand to the renderer.
#include <gtest/gtest.h>

#include "E1Fixture.h"
#include "engine/ColorLayer.h"
#include "engine/RenderContext.h"

using namespace eng;
using e1test::EngineFixture;

namespace {

struct Recording : RenderContext {
  struct Fill {
    Vec2 corners[4];
    Color4B colors[4];
  };
  std::vector<Fill> fills;
  void drawTexturedQuad(const Texture&, const Vec2[4], const Vec2[4], Color4B) override {}
  void fillQuad(const Vec2 corners[4], const Color4B colors[4]) override {
    Fill f;
    for (int i = 0; i < 4; ++i) {
      f.corners[i] = corners[i];
      f.colors[i] = colors[i];
    }
    fills.push_back(f);
  }
  void pushClip(const Rect&) override {}
  void popClip() override {}
};

class ColorLayerTest : public EngineFixture {};

}  // namespace

TEST_F(ColorLayerTest, DimLayerCoversTheWindowAndScalesAboutItsCentre) {
  auto dim = ColorLayer::create({0, 0, 0, 120});
  scene->addChild(dim);
  Recording r;
  Director::shared().drawScene(r);
  ASSERT_EQ(r.fills.size(), 1u);
  EXPECT_EQ(r.fills[0].corners[0], Vec2(0, 0));
  EXPECT_EQ(r.fills[0].corners[2], Vec2(480, 320));
  EXPECT_EQ(r.fills[0].colors[0], (Color4B{0, 0, 0, 120}));
  dim->setScale(0.5f);
  r.fills.clear();
  Director::shared().drawScene(r);
  EXPECT_EQ(r.fills[0].corners[0], Vec2(120, 80));
  EXPECT_EQ(r.fills[0].corners[2], Vec2(360, 240));
  // Fully transparent: nothing drawn; hidden: nothing drawn.
  dim->setOpacity(0);
  r.fills.clear();
  Director::shared().drawScene(r);
  EXPECT_TRUE(r.fills.empty());
}

TEST_F(ColorLayerTest, GradientFromTopToBottom) {
  auto shade = GradientLayer::create({0, 0, 0, 0}, {0, 0, 0, 120});
  scene->addChild(shade);
  Recording r;
  Director::shared().drawScene(r);
  ASSERT_EQ(r.fills.size(), 1u);
  // bl, br, tr, tl: the start colour at the top, the end colour at the bottom.
  EXPECT_EQ(r.fills[0].colors[0].a, 120);
  EXPECT_EQ(r.fills[0].colors[1].a, 120);
  EXPECT_EQ(r.fills[0].colors[2].a, 0);
  EXPECT_EQ(r.fills[0].colors[3].a, 0);
  shade->setOpacity(128);  // the layer's opacity scales both ends
  r.fills.clear();
  Director::shared().drawScene(r);
  EXPECT_EQ(r.fills[0].colors[0].a, 60);
}

TEST_F(ColorLayerTest, NegativeZChildrenDrawBeforeTheirParent) {
  auto parent = ColorLayer::create({255, 0, 0, 255}, {10, 10});
  parent->addChild(ColorLayer::create({0, 255, 0, 255}, {10, 10}), -1);
  parent->addChild(ColorLayer::create({0, 0, 255, 255}, {10, 10}), 1);
  scene->addChild(parent);
  Recording r;
  Director::shared().drawScene(r);
  ASSERT_EQ(r.fills.size(), 3u);
  EXPECT_EQ(r.fills[0].colors[0].g, 255);
  EXPECT_EQ(r.fills[1].colors[0].r, 255);
  EXPECT_EQ(r.fills[2].colors[0].b, 255);
  parent->setVisible(false);
  r.fills.clear();
  Director::shared().drawScene(r);
  EXPECT_TRUE(r.fills.empty());
}
