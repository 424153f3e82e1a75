// Scroll views under stepped frames: the glide after a drag, the bounce back, animated offsets,
// the observer of every move and clipping.
#include <gtest/gtest.h>

#include <cmath>

#include "E1Fixture.h"
#include "engine/ColorLayer.h"
#include "engine/Director.h"
#include "engine/Renderer.h"
#include "engine/ScrollView.h"
#include "engine/TouchDispatcher.h"

using namespace eng;

namespace {

class ScrollViewTest : public e1test::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    view = ScrollView::create({100, 100});
    view->setDirection(ScrollView::Direction::Vertical);
    view->setContentSize({100, 1000});
    view->onScroll = [this](ScrollView&) { ++scrolls; };
    scene->addChild(view);
  }
  void drag(std::vector<Vec2> points) {
    auto t = fnd::makeRef<Touch>(1, Director::shared().engineToView(points[0]), 0.0);
    auto& d = Director::shared().touchDispatcher();
    d.touchesBegan(TouchSet({t.get()}));
    for (size_t i = 1; i < points.size(); ++i) {
      t->moveTo(Director::shared().engineToView(points[i]), 0.0);
      d.touchesMoved(TouchSet({t.get()}));
    }
    d.touchesEnded(TouchSet({t.get()}));
  }

  fnd::RefPtr<ScrollView> view;
  int scrolls = 0;
};

}  // namespace

TEST_F(ScrollViewTest, GlideSlowsByFivePercentAFrameAndStops) {
  view->setContentOffset({0, -500});
  scrolls = 0;
  drag({{50, 50}, {50, 40}});  // a 10-point pull downwards
  EXPECT_EQ(view->contentOffset(), Vec2(0, -510));
  EXPECT_TRUE(view->isDecelerating());
  std::vector<float> ys;
  for (int i = 0; i < 100 && view->isDecelerating(); ++i) {
    step();
    ys.push_back(view->contentOffset().y);
  }
  ASSERT_GE(ys.size(), 3u);
  EXPECT_FLOAT_EQ(ys[0], -520);    // moves by the last motion...
  EXPECT_FLOAT_EQ(ys[1], -529.5f); // ...which shrinks x 0.95 a frame
  EXPECT_FLOAT_EQ(ys[2], -538.525f);
  // It stops once the motion is at most a point: 10 x 0.95^k <= 1 at k = 45.
  EXPECT_EQ(ys.size(), 45u);
  float travelled = -510 - ys.back();
  EXPECT_NEAR(travelled, 10 * (1 - std::pow(0.95, 45)) / 0.05, 0.05);
  float settled = view->contentOffset().y;
  step(30);
  EXPECT_EQ(view->contentOffset().y, settled);  // inside the bounds: no bounce
  EXPECT_GE(scrolls, 46);
}

TEST_F(ScrollViewTest, PulledPastTheEndItBouncesBack) {
  view->setContentOffset({0, 0});  // the bottom end
  drag({{50, 50}, {50, 65}, {50, 70}});
  EXPECT_EQ(view->contentOffset(), Vec2(0, 20));  // a bounceable view may be pulled past the end
  float highest = 20;
  for (int i = 0; i < 40; ++i) {
    step();
    highest = std::max(highest, view->contentOffset().y);
  }
  EXPECT_LE(highest, 20.0f);  // the glide stops at the bounce margin (0.2 of the view)
  EXPECT_EQ(view->contentOffset(), Vec2(0, 0));
  EXPECT_FALSE(view->isAnimating());

  // Pulled far past the end: it slides back from there, no jump to the margin first.
  drag({{50, 5}, {50, 55}, {50, 95}});
  EXPECT_EQ(view->contentOffset(), Vec2(0, 90));
  step(3);
  EXPECT_GT(view->contentOffset().y, 30);
  EXPECT_LT(view->contentOffset().y, 90);
  step(20);
  EXPECT_EQ(view->contentOffset(), Vec2(0, 0));

  // The other end, with a fast flick.
  view->setContentOffset({0, -900});
  drag({{50, 50}, {50, 10}, {50, 0}});
  step(60);
  EXPECT_EQ(view->contentOffset(), Vec2(0, -900));

  // Without bounce the drag stops at the end.
  view->setBounceable(false);
  view->setContentOffset({0, 0});
  drag({{50, 50}, {50, 80}});
  EXPECT_EQ(view->contentOffset(), Vec2(0, 0));
  view->setContentOffset({0, 50});
  EXPECT_EQ(view->contentOffset(), Vec2(0, 0));
}

TEST_F(ScrollViewTest, AnimatedOffsetsReportEveryFrame) {
  int observed = 0;
  view->container()->observePosition([&](Vec2, Vec2) { ++observed; });
  scrolls = 0;
  view->setContentOffset({0, -300}, true);
  EXPECT_TRUE(view->isAnimating());
  step(12);  // 0.15 s and a little
  EXPECT_EQ(view->contentOffset(), Vec2(0, -300));
  EXPECT_FALSE(view->isAnimating());
  EXPECT_GE(observed, 9);
  EXPECT_GE(scrolls, observed);

  // An offset in a duration may end outside the bounds; stopping keeps where it got to.
  view->setContentOffsetInDuration({0, 60}, 1.0f);
  step(30);
  float mid = view->contentOffset().y;
  EXPECT_GT(mid, -300);
  EXPECT_LT(mid, 60);
  view->stopAnimatedScroll();
  step(10);
  EXPECT_EQ(view->contentOffset().y, mid);
  view->setContentOffsetInDuration({0, 60}, 1.0f);
  step(61);
  EXPECT_EQ(view->contentOffset(), Vec2(0, 60));

  // Moving the container directly is a scroll too.
  scrolls = 0;
  view->container()->setPosition(0, -10);
  EXPECT_EQ(scrolls, 1);
}

TEST_F(ScrollViewTest, HorizontalDragIgnoresVerticalMotionAndDraggingSwitch) {
  view->setDirection(ScrollView::Direction::Horizontal);
  view->setContentSize({1000, 100});
  view->setContentOffset({-100, 0});
  drag({{50, 50}, {40, 80}});
  EXPECT_EQ(view->contentOffset(), Vec2(-110, 0));
  step(60);
  view->setDraggingEnabled(false);
  Vec2 before = view->contentOffset();
  drag({{50, 50}, {10, 50}});
  step(10);
  EXPECT_EQ(view->contentOffset(), before);
}

TEST_F(ScrollViewTest, ChildrenAreClippedToTheView) {
  view->setPosition(10, 10);
  view->container()->addChild(ColorLayer::create({255, 0, 0, 255}, {300, 300}));
  SoftwareRenderer r({200, 200}, 1);
  r.beginFrame({0, 0, 0, 255});
  scene->visit(r);
  // Pixel rows run from the top: the view covers points 10..110 on both axes.
  EXPECT_EQ(r.pixel(50, 150), 0xFF0000u);
  EXPECT_EQ(r.pixel(150, 150), 0x000000u);
  EXPECT_EQ(r.pixel(50, 50), 0x000000u);
  view->setClipsToBounds(false);
  r.beginFrame({0, 0, 0, 255});
  scene->visit(r);
  EXPECT_EQ(r.pixel(150, 150), 0xFF0000u);
}
