// Picking mushrooms: the rabbit walks to the tapped mushroom (one walk at a time), the pick fills
// the satchel up to its capacity and pays coins once it is full, shows the gain, and frees the
// cell; a tap restarts the 20 s pop period.
#include "FarmMushroomFixture.h"
#include "Farm/VLMirelAnimation.h"
#include "User.h"

namespace {

// Stops the search for free cells and empties their register before each test, so that no mushroom
// pops by chance while time is advanced and the counts change only through the pick under test. A
// test that wants a pop registers cells itself.
class FarmMushroomPickTest : public FarmMushroomFixture {
 protected:
  void SetUp() override {
    FarmMushroomFixture::SetUp();
    farm->unschedule("findEmptySpace");
    user->emptySpaces1x1().clear();
  }
};

struct SatchelCase {
  // before and after are the satchel's content around one pick; coins is the gold the same pick
  // pays, 0 as long as at least one mushroom still fits.
  int before, capacity, kind;  // kinds 0, 1, 2 give 1, 3, 5 mushrooms
  int after;
  int64_t coins;
  const char* shown;
  const char* icon;
};

class FarmMushroomSatchelTest : public FarmMushroomPickTest, public ::testing::WithParamInterface<SatchelCase> {};

TEST_P(FarmMushroomSatchelTest, APickFillsTheSatchelOrPaysCoins) {
  const SatchelCase c = GetParam();
  user->setSatchelCapacity(c.capacity);
  data().setMushroomMirel(c.before);
  data().setPoppedMushrooms(1);
  // Both coin counters are compared as differences, so the player's starting balance does not
  // matter.
  const int64_t gold = data().Gold(), gained = data().total_coin_gained();
  auto m = makeMushroom(38, 38, c.kind);
  ASSERT_TRUE(m);

  farm->harvestMushroomAction(m.get());
  EXPECT_EQ(data().mushroomMirel(), c.after);
  EXPECT_EQ(data().Gold() - gold, c.coins);
  EXPECT_EQ(data().total_coin_gained() - gained, c.coins);
  EXPECT_EQ(data().poppedMushrooms(), 0);
  // The tile record and the cell grid are looked up separately, and the pick has to clear both.
  EXPECT_EQ(mapU().tileDataByTilePosition({38, 38}), nullptr);
  EXPECT_EQ(mapU().cell(38, 38), 0) << "the picked mushroom leaves free land";

  std::vector<Gain> shown = gains();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, c.shown);
  EXPECT_EQ(shown[0].icon, c.icon);
  // 1.1 s hidden plus 2 s of rising end at 3.1 s, so 4 s leave a margin.
  advance(4);
  EXPECT_TRUE(gains().empty()) << "the gain rises for 2 s after 1.1 s and leaves";
}

// With 8 of 10 in the satchel, kind 1 gives 3 but only 2 fit: the gain reads "+2" and the third
// mushroom is not turned into coins. With 10 of 10 the same kind pays all 3 as coins. One pick
// therefore yields mushrooms or coins, not a mix.
INSTANTIATE_TEST_SUITE_P(
    Satchel, FarmMushroomSatchelTest,
    ::testing::Values(SatchelCase{0, 10, 2, 5, 0, "+5", "mushroom_small.png"},
                      SatchelCase{8, 10, 1, 10, 0, "+2", "mushroom_small.png"},
                      SatchelCase{9, 10, 0, 10, 0, "+1", "mushroom_small.png"},
                      SatchelCase{10, 10, 1, 10, 3, "+3", "coin_small.png"},
                      SatchelCase{20, 20, 2, 20, 5, "+5", "coin_small.png"}));

TEST_F(FarmMushroomPickTest, TheGainShowsAfterTheRabbitsPluck) {
  auto m = makeMushroom(38, 38, 0);
  farm->harvestMushroomAction(m.get());
  std::vector<Gain> shown = gains();
  ASSERT_EQ(shown.size(), 1u);
  eng::Node* node = nullptr;
  // The gain's node is recognised by its z-order of 10 among the farm's children.
  for (const auto& child : farm->children())
    if (child->zOrder() == 10) node = child.get();
  ASSERT_TRUE(node);
  const eng::Vec2 start = node->position();
  EXPECT_FALSE(node->isVisible());
  advance(1.0);
  EXPECT_FALSE(node->isVisible());
  // Now 1.2 s have passed, just over the delay of 1.1 s. The next step reaches 2.2 s, about the
  // middle of the rise, where the node must be higher but not shifted sideways.
  advance(0.2);
  EXPECT_TRUE(node->isVisible());
  advance(1.0);
  EXPECT_GT(node->position().y, start.y);
  EXPECT_FLOAT_EQ(node->position().x, start.x);
}

TEST_F(FarmMushroomPickTest, APickOfAVanishedMushroomDoesNothing) {
  data().setMushroomMirel(3);
  data().setPoppedMushrooms(1);
  auto m = makeMushroom(38, 38, 1);
  // The record is passed to the pick after tileDelete has taken it off the map, so a reference of
  // its own keeps it alive until then.
  fnd::RefPtr<TileData> hold(m);
  mapU().tileDelete(*m);
  farm->harvestMushroomAction(hold.get());
  EXPECT_EQ(data().mushroomMirel(), 3);
  EXPECT_EQ(data().poppedMushrooms(), 1);
  EXPECT_TRUE(gains().empty());
}

TEST_F(FarmMushroomPickTest, AMushroomOnAMarketPathLeavesThePath) {
  mapU().discoverTheMarket(28, 28);
  eng::Vec2 cell;
  // The call writes the path cell it chose into cell, so the later checks use that variable
  // instead of fixed coordinates.
  ASSERT_TRUE(mapU().allocateMushroomPositionInFreeSpace(cell));
  auto m = makeMushroom(int(cell.x), int(cell.y), 0);
  farm->harvestMushroomAction(m.get());
  const TileData* path = mapU().tileDataByTilePosition(cell);
  ASSERT_TRUE(path);
  // A pick on free land leaves no record at all; here a record with GID 26 at level 1 must stand
  // on the cell again, or the path would have a hole.
  EXPECT_EQ(path->GID(), 26);
  EXPECT_EQ(path->level(), 1);
  EXPECT_EQ(data().mushroomMirel(), 1);
}

TEST_F(FarmMushroomPickTest, TheRabbitWalksOverAndPicksOneMushroomAtATime) {
  data().setMushroomMirel(0);
  auto first = makeMushroom(38, 38, 0);
  auto second = makeMushroom(41, 37, 0);
  farm->harvestMushroom(first.get());
  // The pointer is kept so that the second tap can be checked against it: the same action must
  // still be running, neither replaced nor stopped.
  eng::Action* walk = farm->mirel()->getActionByTag(VLTileBaseClass::kPickWalkTag);
  ASSERT_TRUE(walk) << "the rabbit sets off";
  farm->harvestMushroom(second.get());
  EXPECT_EQ(farm->mirel()->getActionByTag(VLTileBaseClass::kPickWalkTag), walk) << "no second walk while one runs";
  EXPECT_EQ(data().mushroomMirel(), 0) << "nothing is picked before the rabbit arrives";

  advance(15);
  EXPECT_FALSE(farm->mirel()->getActionByTag(VLTileBaseClass::kPickWalkTag));
  EXPECT_EQ(data().mushroomMirel(), 1);
  EXPECT_EQ(mapU().tileDataByTilePosition({38, 38}), nullptr);
  ASSERT_TRUE(mapU().tileDataByTilePosition({41, 37}));
  EXPECT_EQ(mapU().tileDataByTilePosition({41, 37})->GID(), 25) << "the refused tap left its mushroom";
  // The rabbit stops beside the mushroom, so its end point is checked only to within 40 units on
  // each axis.
  const eng::Vec2 target = mapU().positionAt({38, 38}) + eng::Vec2(-5, -13);
  EXPECT_LT(std::abs(farm->mirel()->position().x - target.x), 40);
  EXPECT_LT(std::abs(farm->mirel()->position().y - target.y), 40);
}

TEST_F(FarmMushroomPickTest, ABusyRabbitDoesNotSetOff) {
  auto m = makeMushroom(38, 38, 0);
  // The job's date lies 600 s ahead, so the rabbit still has work in the cue when the tap comes
  // and must refuse the walk.
  data().plowCue().push_back(fnd::Value::array({fnd::Value(fnd::Point{100, 100}), fnd::Value(4), fnd::Value(fnd::Date::now() + 600)}));
  farm->harvestMushroom(m.get());
  EXPECT_FALSE(farm->mirel()->getActionByTag(VLTileBaseClass::kPickWalkTag));
  data().plowCue().clear();
}

TEST_F(FarmMushroomPickTest, ATapRestartsThePopPeriod) {
  // SetUp emptied the register, so the pop expected at the end needs cells to go to.
  ASSERT_TRUE(farm->addEmptySpace({37, 37}));
  ASSERT_TRUE(farm->addEmptySpace({37, 38}));
  advance(15);
  auto m = makeMushroom(41, 37, 10);  // a big mushroom's: not counted among the regular ones
  farm->harvestMushroom(m.get());
  // Had the tap not restarted the period, a mushroom would have popped at 20 s and be counted
  // here. With the restart at 15 s the pop is due at 35 s, and the last check looks at 35.5 s.
  advance(10);  // 25 s after the start, 10 s after the tap
  EXPECT_EQ(regularMushrooms(), 0u) << "the 20 s period began again at the tap";
  advance(10.5);
  EXPECT_EQ(regularMushrooms(), 1u);
}

}  // namespace

namespace {

// The satchel counter of the status window (window tag 20, label 61); one is made on the farm
// when the status window is not built.
eng::TextLabel* satchelCounter(eng::Node* farm) {
  // Searches the tree level by level, from the farm's children down to their grandchildren. A node
  // tagged 20 without a text label tagged 61 is no match and is searched further like the others.
  std::vector<eng::Node*> level{farm};
  for (int depth = 0; depth < 3; ++depth) {
    std::vector<eng::Node*> next;
    for (eng::Node* n : level)
      for (const auto& c : n->children()) {
        if (c->tag() == 20)
          if (auto* label = dynamic_cast<eng::TextLabel*>(c->getChildByTag(61))) return label;
        next.push_back(c.get());
      }
    level = std::move(next);
  }
  auto window = eng::Node::create();
  auto label = eng::TextLabel::create("0/0", "Cochin", 10);
  label->setPosition({100, 50});
  window->addChild(label.get(), 1, 61);
  farm->addChild(window.get(), 111, 20);
  // The plain pointer stays valid because the farm holds the window and the window holds the
  // label.
  return label.get();
}

TEST_F(FarmMushroomPickTest, TheSatchelCounterPulsesWithTheNewCount) {
  eng::TextLabel* counter = satchelCounter(farm.get());
  ASSERT_TRUE(counter);
  user->setSatchelCapacity(10);
  data().setMushroomMirel(3);
  counter->setString("3/10");
  const eng::Vec2 home = counter->position();
  auto m = makeMushroom(38, 38, 1);
  farm->harvestMushroomAction(m.get());
  // The pick raises the stored count at once, but the label follows later: at 0.95 s it still
  // reads 3, at 1.05 s it reads 3 + 3 = 6 and is enlarged and moved 20 to the left, and by 1.45 s
  // it is back in size and place.
  advance(0.95);
  EXPECT_EQ(counter->string(), "3/10") << "the count changes when the pluck is over";
  EXPECT_FLOAT_EQ(counter->scale(), 1.0f);
  advance(0.1);
  EXPECT_EQ(counter->string(), "6/10");
  EXPECT_FLOAT_EQ(counter->scale(), 1.1f);
  EXPECT_FLOAT_EQ(counter->position().x, home.x - 20);
  advance(0.4);
  EXPECT_FLOAT_EQ(counter->scale(), 1.0f);
  EXPECT_EQ(counter->position(), home);
}

}  // namespace
