// The rabbit: the walk built from a route (moves, turns, offset, callback), its looping animations
// and facing, the planting with its sparkle, sound and job callback, and its place on the map.
#include <algorithm>
#include <string>
#include <vector>

#include "Farm/VLMirelAnimation.h"
#include "SpritesFixture.h"
#include "engine/Actions.h"

namespace {

// Every test begins with a fresh rabbit at kStart, attached to the map, so actions run on it move
// on as the clock steps frames. The fixture keeps its own reference, and tests that need a facing
// set it first, because SetUp leaves that to the rabbit's own default.
class RabbitTest : public SpritesFixture {
 protected:
  void SetUp() override {
    SpritesFixture::SetUp();
    rabbit = VLMirelAnimation::mirel();
    rabbit->setPosition(mapU->positionAt(kStart));
    map->addChild(rabbit.get(), 500);
  }
  // A route names each tile by a single integer, x + 80 * y, so tile (41, 40) becomes 41 + 3200 =
  // 3241. The order of the tiles is the order of the steps.
  static fnd::Array route(std::vector<eng::Vec2> tiles) {
    fnd::Array r;
    for (eng::Vec2 t : tiles) r.push_back(fnd::Value(int(t.x + 80 * t.y)));
    return r;
  }
  // The parts of a walk, one letter each: M a move, R / L a turn, C the given callback.
  std::string shape(eng::Action* walk, eng::Action* callback) {
    // A null walk fails the cast as well, so "?" covers both no walk and an action that is not a
    // sequence.
    auto* seq = dynamic_cast<eng::Sequence*>(walk);
    if (!seq) return "?";
    std::string out;
    for (const eng::ActionPtr& part : seq->parts()) {
      // The callback is known by identity, not by type, so this test comes before the others. With
      // a null callback no part matches and no C appears.
      if (part.get() == callback) {
        out += 'C';
      } else if (dynamic_cast<eng::MoveTo*>(part.get())) {
        out += 'M';
      } else {
        // A turn: run it alone on a probe rabbit and see which way it faces.
        auto probe = VLMirelAnimation::mirel();
        // Direction 0 is neither left nor right, so a part that leaves the facing alone shows up
        // as '?' instead of passing for a turn.
        probe->setWalkDirection(0);
        // The copy is started in place of the part itself, which keeps the walk unbound and fit to
        // run on the real rabbit afterwards. update(1) takes it straight to its end.
        auto copy = part->clone();
        copy->startWithTarget(probe.get());
        copy->update(1);
        out += probe->walkDirection() == VLMirelAnimation::kFacingRight  ? 'R'
               : probe->walkDirection() == VLMirelAnimation::kFacingLeft ? 'L'
                                                                          : '?';
      }
    }
    return out;
  }
  // Whether the sprite shows a frame of a cached animation.
  static bool showsFrameOf(const eng::Sprite* s, const char* animation) {
    // Frames are compared by pointer, so the sprite must show the very frame object the cached
    // animation holds. A frame that two animations share counts for both, and a name missing from
    // the cache gives false.
    eng::Animation* a = eng::AnimationCache::shared().animationByName(animation);
    if (!a) return false;
    for (auto& f : a->frames())
      if (f.get() == s->displayFrame()) return true;
    return false;
  }

  static constexpr eng::Vec2 kStart{40, 40};
  fnd::RefPtr<VLMirelAnimation> rabbit;
};

}  // namespace

// Three moves share 1.5 s, half a second each, while turns and callback add no time. The offset
// gets no move of its own: the walk still has three M, and the rabbit ends at the third tile plus
// (-20, -15). As that offset points left, the closing turn is to the right.
TEST_F(RabbitTest, ThreeTileWalkWithOffsetMovesTurnsAndCallsBack) {
  int called = 0;
  float calledAt = -1;
  // Time is added after each step, so the callback reads the time up to the frame before it. If it
  // fires in the 90th frame it notes 89 / 60 = 1.483 s, within the 0.04 allowed around 1.5.
  double elapsed = 0;
  auto callback = eng::CallFunc::create([&] {
    ++called;
    calledAt = float(elapsed);
  });
  const std::vector<eng::Vec2> tiles{{41, 40}, {42, 40}, {43, 40}};  // to the right on screen
  auto walk = rabbit->walkAnimation(route(tiles), mapU->hatakeLayer(), callback, {-20, -15});
  ASSERT_TRUE(walk);
  EXPECT_EQ(walk->tag(), VLMirelAnimation::kWalkTag);
  EXPECT_EQ(shape(walk.get(), callback.get()), "RMMMRC");
  EXPECT_FLOAT_EQ(dynamic_cast<eng::FiniteTimeAction*>(walk.get())->duration(), 1.5f);

  rabbit->runAction(walk.get());
  const eng::Vec2 last = mapU->positionAt(tiles[2]) + eng::Vec2(-20, -15);
  // 95 frames are 1.58 s, a few frames more than the walk needs. The check at f == 31 follows the
  // 32nd step, about 0.53 s, when the second move has barely begun; hence the 1.5 point tolerance.
  for (int f = 0; f < 95; ++f) {
    clock.stepFrames(1);
    elapsed += 1.0 / 60;
    if (f == 31) {  // 0.5 s in: at the first tile, facing right, walking
      EXPECT_NEAR(rabbit->position().x, mapU->positionAt(tiles[0]).x, 1.5f);
      EXPECT_FALSE(rabbit->isFlipX());
      EXPECT_TRUE(rabbit->getActionByTag(VLMirelAnimation::kLoopTag));
      EXPECT_TRUE(showsFrameOf(rabbit.get(), "mirel_walk"));
      EXPECT_EQ(called, 0);
    }
  }
  EXPECT_EQ(called, 1);
  EXPECT_NEAR(calledAt, 1.5, 0.04);
  EXPECT_FLOAT_EQ(rabbit->position().x, last.x);
  EXPECT_FLOAT_EQ(rabbit->position().y, last.y);
  EXPECT_EQ(rabbit->walkDirection(), VLMirelAnimation::kFacingRight);
  EXPECT_FALSE(rabbit->getActionByTag(VLMirelAnimation::kWalkTag));
}

TEST_F(RabbitTest, WalkShapes) {
  struct Case {
    const char* what;
    int facing;
    std::vector<eng::Vec2> tiles;
    eng::Vec2 offset;
    bool withCallback;
    const char* shape;
  };
  // Facing 1 is left and 2 is right. From (40, 40), facing left, the route (41, 40), (40, 40)
  // needs R before the first move and L before the second, giving RMLMC. Tile (41, 41) lies
  // straight above or below the start on the screen, so it needs no turn. A final offset turns the
  // rabbit against its sign: +10 gives L, -5 gives R.
  const Case cases[] = {
      {"empty route, no offset: only the callback", 1, {}, {0, 0}, true, "C"},
      {"empty route, offset right: a turn left only", 1, {}, {10, 0}, false, "L"},
      {"left while facing right turns once", 2, {{39, 40}, {38, 40}}, {0, 0}, true, "LMMC"},
      {"left while facing left does not turn", 1, {{39, 40}, {38, 40}}, {0, 0}, true, "MMC"},
      {"same x changes nothing", 1, {{41, 41}}, {0, 0}, true, "MC"},
      {"right then back left turns twice", 1, {{41, 40}, {40, 40}}, {0, 0}, true, "RMLMC"},
      {"offset left after the steps turns right", 2, {{41, 40}}, {-5, 3}, true, "MRC"},
  };
  for (const Case& c : cases) {
    rabbit->setPosition(mapU->positionAt(kStart));
    // The facing has to be set before the walk is built, since it decides whether a first turn is
    // needed: the same two tiles to the left give LMMC from facing 2 and MMC from facing 1.
    rabbit->setWalkDirection(c.facing);
    auto callback = c.withCallback ? eng::CallFunc::create([] {}) : nullptr;
    auto walk = rabbit->walkAnimation(route(c.tiles), mapU->hatakeLayer(), callback, c.offset);
    EXPECT_EQ(shape(walk.get(), callback.get()), c.shape) << c.what;
  }
}

TEST_F(RabbitTest, ANewWalkStopsTheOldOne) {
  auto first = rabbit->walkAnimation(route({{41, 40}, {42, 40}}), mapU->hatakeLayer(), nullptr);
  rabbit->runAction(first.get());
  clock.stepFrames(10);
  ASSERT_TRUE(rabbit->getActionByTag(VLMirelAnimation::kWalkTag));
  // This walk is built but not run. walkAnimation() itself ends the walk in progress, so calling
  // it merely to inspect a route would halt the rabbit.
  auto second = rabbit->walkAnimation(route({{39, 40}}), mapU->hatakeLayer(), nullptr);
  EXPECT_FALSE(rabbit->getActionByTag(VLMirelAnimation::kWalkTag));
}

TEST_F(RabbitTest, FacingAndLoops) {
  struct Case {
    const char* what;
    void (VLMirelAnimation::*op)();
    bool flipped;
    int direction;
    bool walkKept;
    const char* loop;
  };
  // The two turns keep a running walk because they also serve as steps inside one; leftWalk,
  // rightWalk and idle end it. The idle row expects the right facing set beforehand to survive.
  const Case cases[] = {
      {"leftWalk", &VLMirelAnimation::leftWalk, true, 1, false, "mirel_walk"},
      {"rightWalk", &VLMirelAnimation::rightWalk, false, 2, false, "mirel_walk"},
      {"turnLeft", &VLMirelAnimation::turnLeft, true, 1, true, "mirel_walk"},
      {"turnRight", &VLMirelAnimation::turnRight, false, 2, true, "mirel_walk"},
      {"idle", &VLMirelAnimation::idle, false, 2, false, "mirel_idle_roop"},
  };
  for (const Case& c : cases) {
    rabbit->setWalkDirection(2);
    rabbit->setFlipX(false);
    // A plain delay carries the walk's tag without moving the rabbit. At 10 s it far outlasts the
    // three frames below, so if it is gone the operation stopped it.
    auto walk = eng::DelayTime::create(10);
    walk->setTag(VLMirelAnimation::kWalkTag);
    rabbit->runAction(walk.get());
    (rabbit.get()->*c.op)();
    clock.stepFrames(3);
    EXPECT_EQ(rabbit->isFlipX(), c.flipped) << c.what;
    EXPECT_EQ(rabbit->walkDirection(), c.direction) << c.what;
    EXPECT_EQ(rabbit->getActionByTag(VLMirelAnimation::kWalkTag) != nullptr, c.walkKept) << c.what;
    EXPECT_TRUE(rabbit->getActionByTag(VLMirelAnimation::kLoopTag)) << c.what;
    EXPECT_TRUE(showsFrameOf(rabbit.get(), c.loop)) << c.what;
    // Clears the loop as well, so the next row can't pass on an action left by this one.
    rabbit->stopAllActions();
  }
}

TEST_F(RabbitTest, StandPlaysIdleOnceThenLoopsIdle) {
  rabbit->setWalkDirection(1);
  rabbit->stand();
  EXPECT_TRUE(rabbit->isFlipX());
  clock.stepFrames(3);
  EXPECT_EQ(rabbit->displayFrame(), eng::FrameCache::shared().spriteFrameByName("idle01.png"));
  // 14 frames of 0.15 s take 2.1 s. With the three frames already run this reaches about 2.35 s, a
  // quarter of a second into the loop.
  advance(14 * 0.15 + 0.2);  // past "mirel_idle"
  EXPECT_TRUE(dynamic_cast<eng::RepeatForever*>(rabbit->getActionByTag(VLMirelAnimation::kLoopTag)));
  EXPECT_TRUE(showsFrameOf(rabbit.get(), "mirel_idle_roop"));
  for (int i = 1; i <= 4; ++i)  // the loop starts at frame 5
    EXPECT_NE(rabbit->displayFrame(), eng::FrameCache::shared().spriteFrameByName("idle0" + std::to_string(i) + ".png"));
}

TEST_F(RabbitTest, PlowPlantsSparklesSoundsIdlesAndReportsOnce) {
  int plowed = 0;
  rabbit->setPlowedHandler([&] { ++plowed; });
  rabbit->setWalkDirection(1);
  rabbit->plow();
  EXPECT_TRUE(rabbit->isFlipX());
  advance(1.0);
  EXPECT_EQ(plowed, 0);
  EXPECT_TRUE(showsFrameOf(rabbit.get(), "mirel_plant"));
  // Twelve frames of 0.12 s last 1.44 s. One second has passed, so this adds 0.44 s and two
  // frames, just enough for the end to be handled while the sparkle is still showing.
  advance(12 * 0.12 - 1.0 + 2.0 / 60);  // the end of "mirel_plant"
  EXPECT_EQ(plowed, 1);
  const auto effects = audio->playedEffects();
  EXPECT_NE(std::find(effects.begin(), effects.end(), "bean_plant.caf"), effects.end());
  // The sparkle stands left of the centre while facing left, above the middle, over the rabbit.
  eng::Node* sparkle = nullptr;
  for (auto& c : rabbit->children())
    if (c->zOrder() == 777) sparkle = c.get();
  ASSERT_TRUE(sparkle);
  const eng::Size s = rabbit->contentSize();
  // For a width of 100 this is 50 - 35 = 15. The right-hand place is 70, not the mirrored 85, so
  // the two sides can't be derived from each other.
  EXPECT_FLOAT_EQ(sparkle->position().x, 0.5f * s.width - 0.35f * s.width);
  EXPECT_FLOAT_EQ(sparkle->position().y, 0.48f * s.height);
  EXPECT_TRUE(dynamic_cast<eng::RepeatForever*>(rabbit->getActionByTag(VLMirelAnimation::kLoopTag)));
  advance(0.6);  // "plant_kirakira" is 5 x 0.1 s, then the sparkle goes
  for (auto& c : rabbit->children()) EXPECT_NE(c->zOrder(), 777);
  advance(3);
  EXPECT_EQ(plowed, 1);
  EXPECT_TRUE(showsFrameOf(rabbit.get(), "mirel_idle_roop"));
}

TEST_F(RabbitTest, SparkleFacingRightStandsRightOfCentre) {
  rabbit->setWalkDirection(2);
  rabbit->setFlipX(false);
  // Called without the planting animation and with no frame run: the sparkle is added at once, as
  // the last child.
  rabbit->plowSound();
  ASSERT_FALSE(rabbit->children().empty());
  const eng::Size s = rabbit->contentSize();
  // With a width of zero the position check below would compare 0 with 0 and prove nothing.
  EXPECT_GT(s.width, 0);
  EXPECT_FLOAT_EQ(rabbit->children().back()->position().x, 0.7f * s.width);
}

TEST_F(RabbitTest, PluckThenStands) {
  rabbit->setWalkDirection(2);
  rabbit->pluck();
  EXPECT_FALSE(rabbit->isFlipX());
  advance(0.5);
  EXPECT_TRUE(showsFrameOf(rabbit.get(), "mirel_pluck"));
  // Two seconds in all: the 1.5 s pluck is over and the 2.1 s "mirel_idle" is still in its single
  // run, before the loop.
  advance(15 * 0.1);
  EXPECT_TRUE(showsFrameOf(rabbit.get(), "mirel_idle"));
}

TEST_F(RabbitTest, ChangeDirectionFlipsMirrorAndFacing) {
  rabbit->setFlipX(true);
  rabbit->setWalkDirection(1);
  rabbit->changeDirection();
  EXPECT_FALSE(rabbit->isFlipX());
  EXPECT_EQ(rabbit->walkDirection(), 2);
  rabbit->changeDirection();
  EXPECT_TRUE(rabbit->isFlipX());
  EXPECT_EQ(rabbit->walkDirection(), 1);
}

TEST_F(RabbitTest, LoadCharacterPutsTheStandingRabbitOnTheMap) {
  // This is a second rabbit, separate from the fixture's. The pointer is the map's own child,
  // found again by its tag.
  VLMirelAnimation* r = mapU->loadCharacter();
  ASSERT_TRUE(r);
  EXPECT_EQ(map->getChildByTag(mapU->rabbitTag(100)), r);
  EXPECT_EQ(mapU->rabbitTag(100), 271);
  EXPECT_EQ(r->zOrder(), 641);
  EXPECT_FLOAT_EQ(r->scale(), 0.86f);
  EXPECT_EQ(r->anchorPoint(), eng::Vec2(0.5f, 0.1f));
  EXPECT_EQ(r->position(), mapU->positionAt({36, 31}));
  EXPECT_EQ(r->walkDirection(), VLMirelAnimation::kFacingLeft);
  EXPECT_TRUE(r->isFlipX());
  EXPECT_TRUE(r->getActionByTag(VLMirelAnimation::kLoopTag));
}
