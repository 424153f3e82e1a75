// Harvest on a running farm: the yield of a ripe field by its level and the bonus decorations
// around it, the next crop, the bubbles and their refusals, event crops, character decorations
// and the hand-off that starts placing a character.
#include <map>
#include <set>
#include <vector>

#include "FarmCultivationFixture.h"
#include "Farm/SelectorAnimations.h"
#include "engine/Director.h"
#include "engine/EngineView.h"
#include "Farm/FarmWindows.h"
#include "engine/Menu.h"

namespace {

class FarmHarvest : public CultivationFarm {
 protected:
  static constexpr int kScone = 201;      // 240 s to grow, crops every 600 s
  static constexpr int kEventCake = 106;  // an event crop (sell_flag 2)
  static constexpr int kBonusDeco = 408;  // a harvest bonus of 100 (tenths of a percent)

  void SetUp() override {
    CultivationFarm::SetUp();
    openAndSettle();
    // The tree of a new farm stands in the middle of the free land; the tests use that land.
    if (TileData* tree = at(40, 40)) mapU().tileDelete(*tree);
    fnd::Array rows;
    for (auto [level, lo, hi] : {std::tuple{1, 5, 5}, {2, 10, 10}, {3, 5, 4}, {4, 3, 5}})
      rows.push_back(fnd::Value::dict({{"id", level}, {"min_harvest", lo}, {"max_harvest", hi}}));
    user->setCropUpGradeBaseLine(fnd::Value(rows));
  }
  // A field of a crop at a tile with its crops ready; with a bubble when the map gives it one.
  TileData* ripeField(int id, int x, int y, int level = 1) {
    mapU().tileMake(fieldPoint(x, y), toInt(TileState::Grown), id, false);
    TileData* t = at(x, y);
    t->setLevel(level);
    mapU().tileUpdate(*t, toInt(TileState::CropsReady), id);
    return t;
  }
  int food(int id) { return data().foodPossession().get(fnd::Value(std::to_string(id))).intValue(); }
  eng::MenuItem* bubbleOf(int x, int y) {
    eng::Node* menu = mapU().bubbleMenu();
    return menu ? dynamic_cast<eng::MenuItem*>(menu->getChildByTag(int(TileData::tileTag(x, y)))) : nullptr;
  }
};

TEST_F(FarmHarvest, YieldByFieldLevelAndNearbyBonusDecorations) {
  struct Case {
    int level;
    std::vector<std::pair<int, int>> decos;  // offsets of bonus decorations from the field
    int snacks;
  } cases[] = {
      {1, {}, 5},
      {1, {{2, 2}}, 5},             // 5 x 1.1 = 5.5
      {2, {{-2, 0}}, 11},           // 10 x 1.1
      {2, {{2, 0}, {0, -2}}, 12},   // 10 x 1.2
      {2, {{-3, -3}}, 11},          // a 2 x 2 field's square starts one cell further up and left
      {2, {{3, 0}}, 10},            // three cells away in +x: out of range
      {2, {{0, 3}}, 10},            // three cells away in +y: out of range
      {3, {}, 5},                   // a row whose max is below its min yields its min
      {9, {}, 0},                   // no row for the level: no snacks, the rest still happens
  };
  for (const Case& c : cases) {
    std::vector<TileData*> decos;
    for (auto [dx, dy] : c.decos) {
      mapU().tileMake(fieldPoint(40 + dx, 40 + dy), toInt(TileState::Decoration), kBonusDeco, false);
      decos.push_back(at(40 + dx, 40 + dy));
    }
    TileData* field = ripeField(kScone, 40, 40, c.level);
    const int before = food(kScone);
    const int harvests = data().total_harvest();
    const int64_t seconds = data().total_harvest_sec();
    const int logged = eventCount("f_harvest");
    const int sounds = played("collect_food.caf");
    const int64_t xp = data().XP();
    farm->harvestCrop(field);
    EXPECT_EQ(data().XP(), xp + 2);  // the crop's "xp"
    EXPECT_EQ(played("collect_food.caf"), sounds + 1);
    EXPECT_EQ(food(kScone) - before, c.snacks) << "level " << c.level << ", " << c.decos.size() << " decorations";
    EXPECT_EQ(field->GID(), toInt(TileState::Grown));
    EXPECT_EQ(mapU().cell(40, 40), toInt(TileState::Grown));
    EXPECT_DOUBLE_EQ(*field->TimeCrops() - fnd::Date::now(), 600);
    EXPECT_EQ(field->TimeLeftCrops(), 600);
    EXPECT_EQ(data().total_harvest(), harvests + 1);
    EXPECT_EQ(data().total_harvest_sec(), seconds + 240);
    EXPECT_EQ(eventCount("f_harvest"), logged + 1);
    for (TileData* d : decos) mapU().tileDelete(*d);
    mapU().tileDelete(*field);
  }
}

TEST_F(FarmHarvest, ARangedYieldDrawsEveryValueOfTheRangeAndNoOther) {
  std::set<int> seen;
  TileData* field = ripeField(kScone, 40, 40, 4);  // 3 to 5 snacks
  for (int i = 0; i < 60; ++i) {
    mapU().tileUpdate(*field, toInt(TileState::CropsReady), kScone);
    const int before = food(kScone);
    farm->harvestCrop(field);
    seen.insert(food(kScone) - before);
  }
  EXPECT_EQ(seen, (std::set<int>{3, 4, 5}));
}

TEST_F(FarmHarvest, TheHarvestedFieldGrowsItsNextCropOnItsTimer) {
  TileData* field = ripeField(kScone, 40, 40);
  farm->harvestCrop(field);
  advance(601);
  EXPECT_EQ(at(40, 40)->GID(), toInt(TileState::CropsReady));
  EXPECT_TRUE(bubbleOf(40, 40));
}

TEST_F(FarmHarvest, TheSparkleSitsOnTheFieldByTheCropsKind) {
  struct Case {
    int id;
    float fy;
  } cases[] = {{102, 0.6f}, {kScone, 0.4f}, {301, 0.3f}};
  for (const Case& c : cases) {
    TileData* field = ripeField(c.id, 40, 40);
    farm->harvestCrop(field);
    eng::Node* sprite = mapU().mapChild(int(TileData::tileTag(40, 40)));
    ASSERT_TRUE(sprite);
    eng::Node* sparkle = sprite->getChildByTag(VLTileBaseClass::kHarvestSparkleTag);
    ASSERT_TRUE(sparkle) << c.id;
    EXPECT_EQ(sparkle->zOrder(), 1);
    EXPECT_FLOAT_EQ(sparkle->position().x, 0.5f * sprite->contentSize().width);
    EXPECT_FLOAT_EQ(sparkle->position().y, c.fy * sprite->contentSize().height) << c.id;
    // It goes when its animation has played.
    advance(3);
    EXPECT_FALSE(sprite->getChildByTag(VLTileBaseClass::kHarvestSparkleTag));
    mapU().tileDelete(*field);
  }
}

TEST_F(FarmHarvest, ARefusedEventCropDoesNotBlockLaterBubbleTaps) {
  // The event crop's bubble was made while its event ran; the event has ended since.
  TileData* cake = ripeField(kEventCake, 38, 38);
  auto stale = eng::MenuItem::create([this](eng::MenuItem* item) { farm->harvestCropCallback(item); });
  stale->setUserObject(fnd::RefPtr<fnd::Ref>(cake));
  stale->activate();
  EXPECT_EQ(food(kEventCake), 0);
  EXPECT_EQ(cake->GID(), toInt(TileState::CropsReady));
  EXPECT_FALSE(farm->isBubbleClicked());

  ripeField(kScone, 42, 42);
  eng::MenuItem* bubble = bubbleOf(42, 42);
  ASSERT_TRUE(bubble);
  bubble->activate();
  EXPECT_EQ(food(kScone), 5);
  EXPECT_EQ(at(42, 42)->GID(), toInt(TileState::Grown));
  EXPECT_FALSE(bubbleOf(42, 42));
}

TEST_F(FarmHarvest, AnEventCropIsHarvestedOnlyWhileItsEventRunsWithItAsTheSpecialCrop) {
  struct Case {
    double startsIn, endsIn;
    int special;
    bool harvested;
  } cases[] = {
      {-60, 3600, kEventCake, true},
      {-60, 3600, 107, false},       // another event's crop
      {-7200, -60, kEventCake, false},  // the event is over
      {60, 3600, kEventCake, false},    // not begun
  };
  for (const Case& c : cases) {
    const fnd::Date now = fnd::Date::now();
    data().setLimitedEventInfo(fnd::Array{fnd::Value::dict({{"start_date", fnd::Value(now + c.startsIn)},
                                                            {"end_date", fnd::Value(now + c.endsIn)},
                                                            {"special_favorite_food", c.special}})});
    TileData* cake = ripeField(kEventCake, 38, 38);
    const int before = food(kEventCake);
    farm->harvestCrop(cake);
    EXPECT_EQ(food(kEventCake) > before, c.harvested) << c.startsIn << " " << c.special;
    EXPECT_EQ(cake->GID(), c.harvested ? toInt(TileState::Grown) : toInt(TileState::CropsReady));
    mapU().tileDelete(*cake);
  }
}

TEST_F(FarmHarvest, BubbleTapsWaitWhilePlacingOrWithInputOff) {
  ripeField(kScone, 42, 42);
  eng::MenuItem* bubble = bubbleOf(42, 42);
  ASSERT_TRUE(bubble);
  for (ActionMode mode : {ActionMode::PlaceDecoration, ActionMode::Plant, ActionMode::Move, ActionMode::PlaceCharacter,
                          ActionMode::PlantBigMushroom, ActionMode::PlaceRoad, ActionMode::PlaceAnimatedDecoration,
                          ActionMode::PlaceSdType15}) {
    user->setActionMode(toInt(mode));
    bubble->activate();
    EXPECT_EQ(food(kScone), 0) << toInt(mode);
  }
  user->setActionMode(0);
  farm->setIsInputEnabled(false);
  bubble->activate();
  EXPECT_EQ(food(kScone), 0);
  // Back to normal: the next tap harvests.
  farm->setIsInputEnabled(true);
  bubble->activate();
  EXPECT_EQ(food(kScone), 5);
  // The cursor went to the field so that the gains rise from it.
  EXPECT_EQ(farm->waku()->position(), mapU().positionAt({42, 42}));
}

TEST_F(FarmHarvest, ACharacterPaysItsPeriodAndShowsItsBubbleAgainAfterIt) {
  mapU().tileMake(fieldPoint(38, 38), toInt(TileState::CharacterDecoration), 500, false);
  TileData* chara = at(38, 38);
  ASSERT_TRUE(chara);
  // Its period is over.
  chara->setTime(fnd::Date::now() - 1);
  mapU().updateTiles();
  advance(0.5);
  eng::MenuItem* bubble = bubbleOf(38, 38);
  ASSERT_TRUE(bubble);
  const int harvests = data().total_harvest();
  const int sounds = played("sell_object.caf");
  const int64_t gold = data().Gold();
  bubble->activate();
  EXPECT_EQ(data().Gold(), gold + 10);  // its "regular_coin"
  EXPECT_EQ(played("sell_object.caf"), sounds + 1);
  EXPECT_FALSE(bubbleOf(38, 38));
  EXPECT_EQ(data().total_harvest(), harvests + 1);
  EXPECT_EQ(data().total_harvest_sec(), 3600);
  EXPECT_DOUBLE_EQ(*chara->Time() - fnd::Date::now(), 3600);
  EXPECT_EQ(chara->TimeLeft(), 3600);
  EXPECT_TRUE(farm->harvestTouch());
  advance(3590);
  EXPECT_FALSE(bubbleOf(38, 38));
  advance(20);
  EXPECT_TRUE(bubbleOf(38, 38));
}

TEST_F(FarmHarvest, PlacingAWonCharacterStartsFromTheScreenCentreOnlyInNormalMode) {
  const fnd::Dict chara{{"id", 503}, {"chara_sprite_file", "chara503"}};
  farm->waku()->setPosition(123, 45);
  user->setActionMode(toInt(ActionMode::PlaceDecoration));
  farm->placeCharaCallBackTest(chara);
  EXPECT_EQ(user->actionMode(), toInt(ActionMode::PlaceCharacter));
  EXPECT_EQ(user->selectedID(), 503);
  EXPECT_EQ(farm->waku()->position(), eng::Vec2(123, 45));

  user->setActionMode(0);
  farm->placeCharaCallBackTest(chara);
  EXPECT_EQ(user->actionMode(), toInt(ActionMode::PlaceCharacter));
  eng::Node* m = farm->getChildByTag(VLTileBaseClass::kMapTag);
  ASSERT_TRUE(m);
  const eng::Size w = eng::Director::shared().winSize();
  const eng::Vec2 centre{m->contentSize().width * m->anchorPoint().x + (w.width / 2 - m->position().x) / m->scale(),
                         m->contentSize().height * m->anchorPoint().y + (w.height / 2 - m->position().y) / m->scale()};
  const eng::Vec2 tile = mapU().convertNodeSpaceToTilePosition2(centre);
  EXPECT_EQ(mapU().tilePoint, tile);
  EXPECT_EQ(farm->waku()->position(), mapU().wakuGap(mapU().positionAt(tile), farm->waku()->tileSize()));
}

TEST_F(FarmHarvest, AFingerOnACropBubbleHarvestsTheField) {
  ripeField(kScone, 42, 42);
  advance(0.1);
  eng::MenuItem* bubble = bubbleOf(42, 42);
  ASSERT_TRUE(bubble);
  const eng::Size size = bubble->contentSize();
  const eng::Vec2 gl = bubble->convertToWorldSpace({size.width / 2, size.height / 2});
  const eng::Vec2 view = eng::Director::shared().engineToView(gl);
  eng::EngineView& screen = eng::Director::shared().view();
  screen.queueTouch(eng::TouchPhase::Began, 1, view);
  stepFrames(2);
  screen.queueTouch(eng::TouchPhase::Ended, 1, view);
  stepFrames(2);
  EXPECT_EQ(food(kScone), 5);
  EXPECT_EQ(at(42, 42)->GID(), toInt(TileState::Grown));
  EXPECT_FALSE(bubbleOf(42, 42));
  // The tap that harvested does nothing else on the map: the rabbit does not walk there.
  EXPECT_FALSE(farm->harvestTouch());
  EXPECT_FALSE(rabbit().getActionByTag(VLTileBaseClass::kFufuMoveTag));
  // The same spot tapped again, now without a bubble, is a tap on the ground there: the rabbit goes.
  screen.queueTouch(eng::TouchPhase::Began, 1, view);
  stepFrames(2);
  screen.queueTouch(eng::TouchPhase::Ended, 1, view);
  stepFrames(1);
  EXPECT_TRUE(rabbit().getActionByTag(VLTileBaseClass::kFufuMoveTag));
}

TEST_F(FarmHarvest, ADueFunctionDecorationGoesToItsInfoWindow) {
  constexpr int kCoinDeco = 403;  // pays 30 coins every hour
  mapU().tileMake(fieldPoint(38, 38), toInt(TileState::Decoration), kCoinDeco, false);
  TileData* deco = at(38, 38);
  ASSERT_TRUE(deco);
  TileData* asked = nullptr;
  registerFarmWindow(FarmWindow::FunctionDecoInfo, [&](const FarmWindowRequest& r) -> fnd::RefPtr<VLUILayer> {
    asked = r.tile;
    return nullptr;
  });
  const int64_t gold = data().Gold();
  const int harvests = data().total_harvest();
  farm->harvestDeco(deco);
  registerFarmWindow(FarmWindow::FunctionDecoInfo, {});
  EXPECT_EQ(asked, deco);
  // Nothing of the character payout runs for it.
  EXPECT_EQ(data().Gold(), gold);
  EXPECT_EQ(data().total_harvest(), harvests);
  EXPECT_TRUE(farm->harvestTouch());
}

TEST_F(FarmHarvest, ATapOnARipeFieldHarvestsItAndTheNextTapActsOnTheMap) {
  ripeField(kScone, 42, 42);
  advance(0.1);
  auto tapAt = [this](eng::Vec2 mapPoint) {
    const eng::Vec2 view = eng::Director::shared().engineToView(farm->map()->convertToWorldSpace(mapPoint));
    eng::EngineView& screen = eng::Director::shared().view();
    screen.queueTouch(eng::TouchPhase::Began, 1, view);
    stepFrames(2);
    screen.queueTouch(eng::TouchPhase::Ended, 1, view);
    stepFrames(2);
  };
  tapAt(fieldPoint(42, 42));
  EXPECT_EQ(food(kScone), 5);
  EXPECT_EQ(at(42, 42)->GID(), toInt(TileState::Grown));
  EXPECT_FALSE(rabbit().getActionByTag(VLTileBaseClass::kFufuMoveTag));
  // The next tap, on free ground, is not swallowed: the rabbit walks there.
  tapAt(fieldPoint(39, 39));
  EXPECT_TRUE(rabbit().getActionByTag(VLTileBaseClass::kFufuMoveTag));
}

}  // namespace
