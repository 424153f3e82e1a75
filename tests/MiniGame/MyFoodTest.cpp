// The thrown food's own rules: flick velocity, perspective scale, wind, the play area, the
// collision test and its stock.
#include "MiniGameFixture.h"
#include "engine/Node.h"

namespace {

class MyFoodTest : public MiniGameFixture {
 protected:
  fnd::RefPtr<MyFood> food(eng::Vec2 at) {
    fnd::RefPtr<MyFood> f = MyFood::createWithSpriteFrameName("cake_birthdaycake.png");
    const eng::Vec2 points[3] = {{80, 240}, {240, 240}, {400, 240}};
    f->setParameter(101, "cake_birthdaycake.png", 0, points, eng::Director::shared().winSize(), "", 8);
    f->setAnchorPoint({0.5f, 0.5f});
    f->setPosition(at);
    layer->addChild(f.get());
    return f;
  }
  void SetUp() override {
    MiniGameFixture::SetUp();
    scene = eng::Scene::create();
    layer = eng::Node::create();
    scene->addChild(layer.get());
    eng::Director::shared().runWithScene(scene.get());
    frames(1);
  }
  fnd::RefPtr<eng::Node> layer;
};

}  // namespace

TEST_F(MyFoodTest, FlickVelocity) {
  struct Case {
    eng::Vec2 step;
    eng::Vec2 velocity;
    float lastSpeed;
  };
  const Case cases[] = {
      {{-1, -1}, {0, 0}, 0},        // no velocity on either axis
      {{0, 10}, {1, 121}, std::hypot(1.0f, 121.0f)},
      {{3, 4}, {16, 25}, std::hypot(16.0f, 25.0f)},
      {{-3, 0}, {-8, 1}, std::hypot(8.0f, 1.0f)},
      {{-0.5f, 0}, {0.75f, 1}, 1.25f},  // between -1 and 0: a small push the other way
  };
  fnd::RefPtr<MyFood> f = food({100, 30});
  for (const Case& c : cases) {
    const eng::Vec2 v = f->getShift(c.step);
    EXPECT_NEAR(v.x, c.velocity.x, 1e-4) << c.step.x << "," << c.step.y;
    EXPECT_NEAR(v.y, c.velocity.y, 1e-4);
    EXPECT_NEAR(f->lastSpeed(), c.lastSpeed, 1e-3);
  }
  // A raw length above 400 is capped in the same direction; lastSpeed keeps the raw length.
  const eng::Vec2 v = f->getShift({19, 29});  // raw (400, 900)
  EXPECT_NEAR(f->lastSpeed(), std::hypot(400.0f, 900.0f), 1e-2);
  EXPECT_NEAR(v.length(), 400, 1e-2);
  EXPECT_NEAR(v.x / v.y, 400.0f / 900.0f, 1e-5);
}

TEST_F(MyFoodTest, FlightIsAFixedStepPerFrame) {
  fnd::RefPtr<MyFood> f = food({100, 100});
  f->startRepeatMoveBy({60, 120});
  frames(30);
  EXPECT_NEAR(f->position().x, 130, 1e-3);
  EXPECT_NEAR(f->position().y, 160, 1e-3);
  // Frames of 1/30 s move it by the same step: half as fast in time.
  eng::Director::shared().tick(1.0 / 30);
  EXPECT_NEAR(f->position().y, 162, 1e-3);
}

TEST_F(MyFoodTest, PerspectiveScale) {
  const float H = 320;
  EXPECT_FLOAT_EQ(MyFood::perspectiveScale(10, H, H), 1.17f);
  EXPECT_FLOAT_EQ(MyFood::perspectiveScale(64, H, H), 1.17f);
  EXPECT_NEAR(MyFood::perspectiveScale(0.4f * H, H, H), 1.051f, 1e-3);
  EXPECT_NEAR(MyFood::perspectiveScale(0.6f * H, H, H), 0.694f, 1e-3);
  // The device factor: a pad's 768-point height scales by 2.4.
  EXPECT_NEAR(MyFood::perspectiveScale(10, 768, 768), 1.17f * 2.4f, 1e-4);
  // High above the play area the scale stays positive instead of mirroring the food.
  EXPECT_GT(MyFood::perspectiveScale(H, H, H), 0);
}

TEST_F(MyFoodTest, WindDriftGrowsWithHeight) {
  fnd::RefPtr<MyFood> f = food({200, 164});
  auto wind = std::make_shared<float>(0.01f);
  f->scheduleWindEffect(wind);
  frames(1);
  EXPECT_NEAR(f->position().x, 201, 1e-3);  // (164 - 64) x 0.01
  *wind = -0.02f;
  frames(1);
  EXPECT_NEAR(f->position().x, 199, 1e-3);
  EXPECT_FLOAT_EQ(f->position().y, 164);
}

TEST_F(MyFoodTest, PlayArea) {
  fnd::RefPtr<MyFood> f = food({240, 100});  // 60 x 60 at scale 1
  struct Case {
    eng::Vec2 at;
    bool out;
  };
  const Case cases[] = {{{240, 100}, false}, {{240, 271}, true},  // lower edge above the first target point
                        {{240, 269}, false}, {{240, -31}, true},  {{-31, 100}, true},
                        {{511, 100}, true},  {{509, 100}, false}};
  for (const Case& c : cases) {
    f->setPosition(c.at);
    EXPECT_EQ(f->ifOutScreen(), c.out) << c.at.x << "," << c.at.y;
  }
}

TEST_F(MyFoodTest, CollisionSkipsDisabledPointsAndMovesExactlyToTheTarget) {
  fnd::RefPtr<MyFood> f = food({90, 200});  // 41 points from the left target, within 0.17 H
  f->disableCollisonDetactionForPoint(0);
  EXPECT_FALSE(f->ifCollisonWithAny(54.4f));
  fnd::RefPtr<MyFood> g = food({90, 200});
  auto eaten = std::make_shared<EatenList>();
  g->scheduleCollisionDetactAndCallMoveTo(eaten);
  frames(1);
  ASSERT_EQ(eaten->size(), 1u);
  EXPECT_EQ(g->collided(), (eng::Vec2{80, 240}));
  seconds(0.3);
  frames(1);
  EXPECT_TRUE(g->ifEatenBy({80, 240}));
  // A copy starts with every point enabled and carries the paid-mode stock.
  f->setMusoCount(12);
  fnd::RefPtr<MyFood> copy = f->copyMyself();
  EXPECT_FALSE(copy->isCollisonPointDisabled(0));
  EXPECT_EQ(copy->musoCount(), 12);
  EXPECT_EQ(copy->foodId(), 101);
}

TEST_F(MyFoodTest, FadedFoodLeavesItsParentAfterThreeSeconds) {
  fnd::RefPtr<MyFood> f = food({240, 100});
  f->scheduleFadeOutAndRemoveSelf();
  seconds(2.9);
  EXPECT_TRUE(f->parent());
  seconds(0.2);
  EXPECT_FALSE(f->parent());
}

TEST_F(MyFoodTest, StockIsThePossession) {
  fnd::RefPtr<MyFood> f = food({240, 100});
  EXPECT_EQ(f->getFoodAmount(), 20);
  f->setFoodAmount(3);
  EXPECT_EQ(st()->foodPossession().get(fnd::Value("101")).intValue(), 3);
  st()->foodPossession().erase(fnd::Value("101"));
  EXPECT_EQ(f->getFoodAmount(), 0);
  EXPECT_EQ(MyFood::categoryForId(150), 0);
  EXPECT_EQ(MyFood::categoryForId(250), 2);
  EXPECT_EQ(MyFood::categoryForId(350), 1);
  EXPECT_EQ(MyFood::categoryForId(400), 1);
}
