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

#include "ui/WebView.h"

TEST_F(OverlayRender, WebPageTextAndLinksAreDrawnInsideItsPanel) {
  auto web = ui::WebView::create({0, 0, 362, 242});
  web->setCenter({240, 159});
  host().addSubview(web.get());
  web->loadHTMLString("<h1>Notice</h1><p>Plain text and <a href=\"x.html\">a link</a></p>", "http://h.example/");
  eng::HeadlessRunner runner;
  runner.stepFrames(1);
  auto& px = runner.renderer();
  eng::Rect f = web->frame();
  int white = 0, dark = 0, blue = 0;
  for (int y = int(f.minY()); y < int(f.maxY()); ++y)
    for (int x = int(f.minX()); x < int(f.maxX()); ++x) {
      uint32_t p = px.pixel(x, y);
      int r = int(p >> 16 & 0xFF), g = int(p >> 8 & 0xFF), b = int(p & 0xFF);
      if (r == 255 && g == 255 && b == 255) ++white;
      else if (b > r + 80) ++blue;
      else if (r < 120 && g < 120 && b < 120) ++dark;
    }
  EXPECT_GT(white, int(f.size.width * f.size.height) / 2);
  EXPECT_GT(dark, 20);   // the heading and the text
  EXPECT_GT(blue, 20);   // the link and its underline
  EXPECT_EQ(px.pixel(2, 2), 0u);  // nothing outside the panel
}

TEST_F(OverlayRender, LongPagesScrollByDragAndADragIsNotATap) {
  struct Loads : ui::WebView::Delegate {
    std::vector<std::string> asked;
    bool shouldStartLoad(ui::WebView&, const fnd::URLRequest& r, ui::WebView::NavigationType) override {
      asked.push_back(r.url);
      return false;
    }
  } loads;
  auto web = ui::WebView::create({0, 0, 300, 200});
  host().addSubview(web.get());
  std::string html = "<p><a href=\"top.html\">top</a></p>";
  for (int i = 0; i < 60; ++i) html += "<p>line " + std::to_string(i) + "</p>";
  web->loadHTMLString(html, "http://h.example/");
  web->setDelegate(&loads);
  ASSERT_GT(web->contentHeight(), 400);
  auto& view = eng::Director::shared().view();
  view.handleTouch(eng::TouchPhase::Began, 1, {12, 14});
  view.handleTouch(eng::TouchPhase::Moved, 1, {12, -40});
  view.handleTouch(eng::TouchPhase::Ended, 1, {12, -40});
  EXPECT_FLOAT_EQ(web->scrollOffset(), 54);
  EXPECT_TRUE(loads.asked.empty());
  web->setScrollOffset(1e6);
  EXPECT_FLOAT_EQ(web->scrollOffset(), web->contentHeight() - 200);
  web->setScrollOffset(0);
  tap({12, 14});
  EXPECT_EQ(loads.asked, (std::vector<std::string>{"http://h.example/top.html"}));
  EXPECT_EQ(engine.began, 0);
}
