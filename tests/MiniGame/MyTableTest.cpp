// The play table: the foods it serves by round type, its first layout, the greying and counting
// of used-up plates after a touch, and the stock labels.
#include "MiniGameFixture.h"
#include "engine/TextLabel.h"

namespace {

// Each test prepares the player's stock, event or food selection first and then calls table(),
// which builds the roster from that state. The table hangs from a bare layer in a running scene
// with no round around it, so the tests call updateFoodPosition() themselves.
class MyTableTest : public MiniGameFixture {
 protected:
  void SetUp() override {
    MiniGameFixture::SetUp();
    scene = eng::Scene::create();
    layer = eng::Node::create();
    scene->addChild(layer.get());
    eng::Director::shared().runWithScene(scene.get());
    frames(1);
  }
  // The game type is set before adapterForPlist, whose choice of foods depends on it; any type but
  // 0 builds the roster for an event. `answer` receives adapterForPlist's result, which is -1 when
  // it fails.
  fnd::RefPtr<MyTable> table(int type, int* answer = nullptr) {
    MiniGameRoster::build(user.get(), type != 0);
    fnd::RefPtr<MyTable> t = MyTable::init(layer.get());
    t->setGameType(type);
    const eng::Vec2 seats[3] = {{80, 240}, {240, 240}, {400, 240}};
    const int a = t->adapterForPlist(seats);
    if (answer) *answer = a;
    // Two foods take entries 1 and 2, three foods take entries 3 to 5: n foods start at n(n-1)/2.
    const eng::Vec2 plates[6] = {{240, 0}, {160, 0}, {320, 0}, {144, 35}, {240, 35}, {336, 35}};
    t->setParameter(plates);
    return t;
  }
  fnd::RefPtr<eng::Node> layer;
};

}  // namespace

// Plate 1 has no stock from the start, yet the first layout leaves it white and uncounted, with
// only its label reading 0. The greying and the count come with updateFoodPosition().
TEST_F(MyTableTest, UsedUpPlatesAreGreyedAndCountedAfterATouch) {
  st()->foodPossession().set(fnd::Value("101"), fnd::Value(5));
  st()->foodPossession().set(fnd::Value("201"), fnd::Value(0));
  st()->foodPossession().set(fnd::Value("301"), fnd::Value(2));
  fnd::RefPtr<MyTable> t = table(0);
  ASSERT_EQ(t->foodArray().size(), 3u);
  EXPECT_EQ(t->foodArray()[0]->position(), (eng::Vec2{144, 35}));
  EXPECT_EQ(t->foodArray()[2]->position(), (eng::Vec2{336, 35}));
  for (const auto& f : t->foodArray()) EXPECT_EQ(f->color(), (eng::Color3B{255, 255, 255}));
  EXPECT_EQ(t->numOfFoodRunOut(), 0);
  EXPECT_EQ(t->amountLabel(1)->string(), "0");
  t->updateFoodPosition();
  EXPECT_EQ(t->foodArray()[1]->color(), (eng::Color3B{80, 80, 80}));
  EXPECT_EQ(t->foodArray()[0]->color(), (eng::Color3B{255, 255, 255}));
  EXPECT_EQ(t->numOfFoodRunOut(), 1);
  EXPECT_EQ(t->amountLabel(0)->string(), "5");
  // The player's own food objects are on the table.
  bool shared = false;
  // Compares addresses, not ids, so a copy of the same food would not pass.
  for (const auto& s : user->allFood()) shared |= s.get() == t->foodArray()[0].get();
  EXPECT_TRUE(shared);
}

TEST_F(MyTableTest, PaidModeServesThreePlatesOfTheSpecialFood) {
  useEvent();
  fnd::RefPtr<MyTable> t = table(2);
  ASSERT_EQ(t->foodArray().size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(t->foodArray()[i]->foodId(), 106);
    EXPECT_EQ(t->amountLabel(i)->string(), "999");
  }
  // The label here follows the food's own musoCount, starting at 999.
  t->foodArray()[1]->setMusoCount(998);
  t->updateFoodPosition();
  EXPECT_EQ(t->amountLabel(1)->string(), "998");
  // The plates share one food id but are counted one by one, hence 3.
  for (auto& f : t->foodArray()) f->setMusoCount(0);
  t->updateFoodPosition();
  EXPECT_EQ(t->numOfFoodRunOut(), 3);
}

TEST_F(MyTableTest, PaidTutorialNeverCountsUsedUpPlates) {
  useEvent();
  fnd::RefPtr<MyTable> t = table(3);
  // The same empty plates give a count of 3 in type 2.
  for (auto& f : t->foodArray()) f->setMusoCount(0);
  t->updateFoodPosition();
  EXPECT_EQ(t->numOfFoodRunOut(), 0);
}

TEST_F(MyTableTest, PaidModeWithoutTheSpecialFoodIsAnError) {
  useEvent();
  fnd::Value record = st()->limitedEventInfo().front();
  record.mutableDict()->set("special_favorite_food", 398);
  st()->setLimitedEventInfo(fnd::Array{record});
  // Starts at 0, so the -1 can only have come from adapterForPlist.
  int answer = 0;
  fnd::RefPtr<MyTable> t = table(2, &answer);
  EXPECT_EQ(answer, -1);
  EXPECT_TRUE(t->foodArray().empty());
}

TEST_F(MyTableTest, TwoFoodsUseTheTwoPlatePositions) {
  user->setSelectedFood(fnd::Value::array({101, 201}));
  fnd::RefPtr<MyTable> t = table(0);
  ASSERT_EQ(t->foodArray().size(), 2u);
  EXPECT_EQ(t->foodArray()[0]->position(), (eng::Vec2{160, 0}));
  EXPECT_EQ(t->foodArray()[1]->position(), (eng::Vec2{320, 0}));
}
