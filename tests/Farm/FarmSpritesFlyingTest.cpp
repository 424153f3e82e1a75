// Flying decorations: their free tile, their diagonal steps, the movement of each kind, a
// decoration boxed in on every side, and putting, loading and removing them on the map.
#include <cmath>

#include "Farm/FarmSprites.h"
#include "SpritesFixture.h"

namespace {

// Checks how VLMapUtility moves flying decorations and how it puts, loads and removes them. The
// set-up registers one picture and table rows that use it; flyer() places a sprite by hand, and
// animationDecoAI starts its first movement, after which each movement starts the next and the
// tests just step the clock. Directions, times and tiles come from the shared random generator, so
// one test seeds it and predicts the draws, and the others check bounds that hold for any draw.
class FlyingDecos : public SpritesFixture {
 protected:
  void SetUp() override {
    SpritesFixture::SetUp();
    addFrames("testfly", 2, 50, 50);
    fnd::Array rows;
    for (int id : {762, 763, 764, 765, 766, 767, 768, 769, 999})
      rows.push_back(fnd::Value::dict({{"id", id}, {"sd_type", 5}, {"size", 11}, {"thmb_file", "testfly"}}));
    // No frame is registered for this picture, which gives the loading test an entry that has to
    // be skipped.
    rows.push_back(fnd::Value::dict({{"id", 770}, {"sd_type", 5}, {"size", 11}, {"thmb_file", "missing_fly.png"}}));
    *tables = FarmTables(rows, fnd::Array{});
  }
  void fillCells(int x0, int y0, int x1, int y1, int value) {
    // Both corners are included: 36 to 44 covers nine cells each way. In these tests 4 blocks a
    // cell and 0 frees it.
    for (int x = x0; x <= x1; ++x)
      for (int y = y0; y <= y1; ++y) mapU->setCell(x, y, value);
  }
  fnd::RefPtr<AnimationDeco> flyer(int id, eng::Vec2 tile) {
    auto s = AnimationDeco::initWithFileName("testfly");
    // The id picks the kind of movement. Nothing moves yet; the caller starts it with
    // animationDecoAI.
    s->setID(id);
    s->setPosition(mapU->positionAt(tile));
    map->addChild(s.get(), VLMapUtility::kFlyingDecoZ);
    return s;
  }
  static constexpr eng::Vec2 kAt{40, 40};
};

}  // namespace

TEST_F(FlyingDecos, BoxedInDecorationStandsStillAndKeepsRetrying) {
  fillCells(36, 36, 44, 44, 4);
  // Just the middle cell is free, so each of the four diagonal steps ends on a blocked one.
  mapU->setCell(40, 40, 0);
  const eng::Vec2 start = mapU->positionAt(kAt);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(mapU->randomWalk(start, 4), eng::Vec2(0, 0));
  for (int id : {764, 765}) {  // a glide and a hop
    auto s = flyer(id, kAt);
    mapU->animationDecoAI(s.get());
    for (int second = 1; second <= 40; ++second) {
      advance(1);
      EXPECT_FLOAT_EQ(s->position().x, start.x) << id << " at " << second << " s";
      // 765 still hops 3 high on the spot, so y may differ by that much plus a little rounding.
      EXPECT_LE(std::fabs(s->position().y - start.y), 3.01f) << id << " at " << second << " s";
      // Its frame loop and its next (still) movement: it retries after every movement.
      EXPECT_EQ(s->numberOfRunningActions(), 2u) << id << " at " << second << " s";
    }
    s->removeFromParent();
  }
}

TEST_F(FlyingDecos, EachKindMovesOneDiagonalStepByItsPattern) {
  struct Case {
    int id;
    bool glide;
    int factor;
    float height;
    int jumpsNum, jumpsDen;
  };
  // A movement lasts factor * g seconds and has jumpsNum * g / jumpsDen hops, rounded down. For
  // 766 with g = 5 that is 10 s and 15 / 4 = 3 hops.
  const Case cases[] = {{765, false, 1, 3, 1, 4},  {767, true, 4, 0, 0, 1},  {766, false, 2, 15, 3, 4},
                        {768, false, 2, 15, 3, 4}, {764, true, 1, 0, 0, 1},  {769, true, 1, 0, 0, 1},
                        {763, false, 1, 6, 9, 5},  {762, false, 2, 6, 3, 4}, {999, false, 1, 6, 3, 4}};
  const eng::Vec2 kSteps[4] = {{80, 40}, {80, -40}, {-80, 40}, {-80, -40}};
  uint64_t seed = 11;
  for (const Case& c : cases) {
    for (int round = 0; round < 2; ++round, ++seed) {
      cry::Random::shared().seed(seed);
      // The twin repeats the shared generator's draws in the same order, direction first and then
      // g from 3 to 7. Anything else drawing from the shared one before animationDecoAI would put
      // the two out of step.
      cry::Random twin(seed);
      const eng::Vec2 step = kSteps[int(4 * twin.randomUnit())];
      const int g = int(3 + 5 * twin.randomUnit());
      const float seconds = float(c.factor * g);
      const int jumps = c.jumpsNum * g / c.jumpsDen;
      auto s = flyer(c.id, kAt);
      const eng::Vec2 start = s->position();
      mapU->animationDecoAI(s.get());
      const int frames = int(std::lround(seconds * 60));
      float peak = 0, prev = 0, prev2 = 0;
      int hops = 0;
      for (int f = 1; f <= frames; ++f) {
        clock.stepFrames(1);
        // The first frame only starts the movement, so time runs one frame behind: with 180
        // frames, frame 91 is half-way. Lift is the height above the straight line to the target.
        const float t = float(f - 1) / float(frames);
        const float lift = s->position().y - (start.y + step.y * t);
        peak = std::max(peak, lift);
        // A top is a sample above the one before and not below the one after, so two equal samples
        // count once. The half-height limit keeps rounding ripples out.
        if (f > 2 && prev > prev2 && prev >= lift && prev > c.height / 2) ++hops;
        prev2 = prev;
        prev = lift;
      }
      clock.stepFrames(1);  // the movement ends and the next one starts from here
      const std::string what = std::to_string(c.id) + " g " + std::to_string(g);
      EXPECT_FLOAT_EQ(s->position().x, start.x + step.x) << what;
      EXPECT_FLOAT_EQ(s->position().y, start.y + step.y) << what;
      EXPECT_EQ(s->isFlipX(), step.x > 0) << what;
      // A short hop movement can have no hop at all: 765 with g = 3 gives 3 / 4 = 0 and must keep
      // to the line like a glide.
      if (c.glide || jumps == 0) {
        EXPECT_LT(peak, 0.5f) << what;
      } else {
        EXPECT_NEAR(peak, c.height, 0.5f) << what;
        EXPECT_EQ(hops, jumps) << what;
      }
      s->removeFromParent();
    }
  }
}

TEST_F(FlyingDecos, RandomPointIsFreeAndGivesUpOnAFullMap) {
  fillCells(0, 0, 79, 79, 4);
  EXPECT_FALSE(mapU->randomPoint());
  // With no free tile nothing is put, and the tag stays unused.
  mapU->putAnimationDeco(765, 0);
  EXPECT_FALSE(map->getChildByTag(VLMapUtility::animDecoTag(0)));
  fillCells(38, 38, 43, 43, 0);
  for (int i = 0; i < 20; ++i) {
    const std::optional<eng::Vec2> t = mapU->randomPoint();
    ASSERT_TRUE(t);
    const eng::Vec2 below = mapU->positionAt(*t) + eng::Vec2(0, -20);
    EXPECT_TRUE(mapU->barrierTileCheck(mapU->nodeSpacePositionToCenterTilePosition(below), 11));
    // The footprint is tested at a point 20 below the tile's own, so the tile itself may lie one
    // outside the cleared 38 to 43.
    EXPECT_GE(t->x, 37);
    EXPECT_LE(t->x, 44);
  }
}

TEST_F(FlyingDecos, LoadPutsTheListedDecorationsAndDeleteRemovesThem) {
  // Ids may be text or numbers; both forms have to load.
  fnd::Array listed{fnd::Value("765"), fnd::Value(767), fnd::Value(770), fnd::Value(764)};
  user->setAnimationDecos(&listed);
  mapU->loadAnimDecos();
  struct Expect {
    int index, id;
  };
  std::vector<eng::Vec2> starts;
  for (Expect e : {Expect{0, 765}, Expect{1, 767}, Expect{3, 764}}) {
    auto* s = dynamic_cast<AnimationDeco*>(map->getChildByTag(9999 + e.index));
    ASSERT_TRUE(s) << e.index;
    EXPECT_EQ(s->ID(), e.id);
    EXPECT_EQ(s->tileSize(), 11);
    EXPECT_EQ(s->zOrder(), 10000);
    const eng::Vec2 tile = mapU->convertNodeSpaceToTilePosition2(s->position());
    // Going to a tile and back gives the same point, so the decoration stands exactly on a tile's
    // position.
    EXPECT_EQ(mapU->positionAt({std::floor(tile.x), std::floor(tile.y)}), s->position());
    starts.push_back(s->position());
  }
  // The decoration without a picture is left out; its place in the list keeps its tag unused.
  EXPECT_FALSE(map->getChildByTag(10001));
  // Each waits less than 2 s, then wanders for ever.
  advance(1.9);
  int moved = 0;
  for (int i = 0; i < 3; ++i) {
    advance(10);
    // The third one looked at is list index 3, since index 2 was skipped.
    auto* s = map->getChildByTag(9999 + (i == 2 ? 3 : i));
    moved += s->position() != starts[size_t(i)];
  }
  // Two of three are enough, because random steps can bring one back to its start at the moment it
  // is looked at.
  EXPECT_GE(moved, 2);
  mapU->deleteAnimationDecos();
  for (int tag = 9999; tag < 9999 + 4; ++tag) EXPECT_FALSE(map->getChildByTag(tag)) << tag;
  // The list was passed by address and ends with this test.
  user->setAnimationDecos(nullptr);
}
