// Platform views appear in the engine's frames (headless captures included), drawn after the scene.
#include "UiFixture.h"
#include "engine/AppWindow.h"
#include "engine/ColorLayer.h"

using namespace uitest;

namespace {
uint32_t rgb(eng::Color4B c) { return uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b; }
}  // namespace

class OverlayRender : public UiFixture {};

TEST_F(OverlayRender, AlertBoxAndViewsAreInTheFrame) {
  auto white = eng::ColorLayer::create({255, 255, 255, 255});
  scene->addChild(white.get());
  auto red = ui::View::create({10, 10, 20, 20});
  red->setBackgroundColor({255, 0, 0, 255});
  host().addSubview(red.get());
  auto half = ui::View::create({400, 10, 20, 20});
  half->setBackgroundColor({0, 0, 0, 255});
  half->setAlpha(0.5f);
  host().addSubview(half.get());

  eng::HeadlessRunner runner;
  runner.stepFrames(1);
  auto& px = runner.renderer();
  ASSERT_EQ(px.pixelWidth(), 480);
  EXPECT_EQ(px.pixel(15, 15), 0xFF0000u);           // view coordinates: origin top left
  EXPECT_EQ(px.pixel(15, 300), 0xFFFFFFu);          // the scene beneath
  uint32_t grey = px.pixel(410, 15) & 0xFF;
  EXPECT_NEAR(int(grey), 127, 2);                   // alpha blends over the scene

  auto alert = ui::AlertView::create("Thank you", "", std::string("OK"), {});
  alert->show();
  runner.stepFrames(1);
  eng::Rect box = alert->boxFrame();
  int inX = int(box.minX()) + 6, inY = int(box.minY()) + 6;
  EXPECT_EQ(px.pixel(inX, inY), rgb(ui::AlertView::kBoxColor));
  EXPECT_EQ(px.pixel(int(box.maxX()) - 6, int(box.maxY()) - 4), rgb(ui::AlertView::kBoxColor));
  // Around the box the screen is dimmed, views included.
  uint32_t dimmed = px.pixel(15, 300) & 0xFF;
  EXPECT_LT(dimmed, 255u);
  EXPECT_GT(dimmed, 100u);
  EXPECT_LT((px.pixel(15, 15) >> 16) & 0xFF, 255u);
  // The capture is the same frame.
  auto rgba = runner.captureRGBA();
  size_t at = (size_t(inY) * 480 + size_t(inX)) * 4;
  EXPECT_EQ(rgba[at], ui::AlertView::kBoxColor.r);
  EXPECT_EQ(rgba[at + 2], ui::AlertView::kBoxColor.b);

  alert->dismissWithClickedButtonIndex(0);
  red->removeFromSuperview();
  runner.stepFrames(1);
  EXPECT_EQ(px.pixel(inX, inY), 0xFFFFFFu);
  EXPECT_EQ(px.pixel(15, 15), 0xFFFFFFu);
}
