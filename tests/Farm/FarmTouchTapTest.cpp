// The tap dispatch: what a tap on each state of a tile does, the rabbit's walk to bare ground, the
// expansion block with the map's glide, and taps in a placement mode.
#include <algorithm>
#include <cmath>

#include "Farm/VLMirelAnimation.h"
#include "TestGameContext.h"
#include "Util/VLUtil.h"
#include "services/Analytics.h"
#include "support/FarmTouchFixture.h"
#include "engine/Menu.h"
#include "engine/TextLabel.h"
#include "tessaly/NetworkClass.h"

namespace {

using eng::Vec2;

constexpr int kCrop = 101;
constexpr int kStatue = 428;     // no effect: no window
constexpr int kTeaTable = 403;   // effect 2 (coins over time): its info window
constexpr int kBigMushroom = 422;
constexpr int kCharacter = 500;
constexpr int kRoad = 418;       // a 1 x 1 road piece

class FarmTouchTap : public FarmTouchFixture {
 protected:
  void prepare(UserData& d) override {
    FarmTouchFixture::prepare(d);
    network = fnd::makeRef<NetworkClass>(NetworkClass::Config{}, nullptr);
    network->usageLog().setAnalytics(&analytics);
    testsupport::gameContext().network = network;
  }
  void SetUp() override {
    FarmTouchFixture::SetUp();
    for (FarmWindow k : {FarmWindow::CropInfo, FarmWindow::BigMushroomInfo, FarmWindow::FunctionDecoInfo,
                         FarmWindow::CharaDecoInfo, FarmWindow::ExpandInfo, FarmWindow::BakeSale})
      recordWindow(k);
  }
  std::vector<std::string> events() {
    std::vector<std::string> names;
    for (const auto& e : analytics.events()) names.push_back(e.name);
    return names;
  }
  bool logged(const std::string& name) {
    const auto all = events();
    return std::find(all.begin(), all.end(), name) != all.end();
  }
  bool played(const std::string& name) {
    const auto all = audio->playedEffects();
    return std::find(all.begin(), all.end(), name) != all.end();
  }
  bool rabbitWalks() { return farm->mirel() && farm->mirel()->getActionByTag(VLTileBaseClass::kFufuMoveTag); }

  svc::RecordingAnalytics analytics;
  fnd::RefPtr<NetworkClass> network;
};

TEST_F(FarmTouchTap, EachStateDoesItsOwnThing) {
  const FarmWindow none = FarmWindow::Count;
  struct Case {
    int gid, id;
    FarmWindow window;    // the window opened, or none
    int gidAfter;         // the state of the tile after the tap
    const char* log;      // a usage event of the tap, or null
    const char* sound;    // a sound of the tap, or null
  } cases[] = {
      {5, kCrop, FarmWindow::CropInfo, 5, "f_crop1", nullptr},
      {6, kCrop, FarmWindow::CropInfo, 6, "f_crop2", nullptr},
      {7, kCrop, FarmWindow::CropInfo, 7, "f_crop3", nullptr},
      {8, kCrop, FarmWindow::CropInfo, 8, nullptr, nullptr},
      {15, kCrop, FarmWindow::CropInfo, 15, nullptr, nullptr},
      {16, kCrop, FarmWindow::CropInfo, 16, nullptr, nullptr},
      {9, 0, none, 4, nullptr, "set_down.caf"},
      {12, kCrop, none, 4, "f_wither_tap", "collect_food.caf"},
      {10, kTeaTable, FarmWindow::FunctionDecoInfo, 10, nullptr, nullptr},
      {10, kStatue, none, 10, nullptr, nullptr},
      {18, kBigMushroom, FarmWindow::BigMushroomInfo, 18, "f_crop1", nullptr},
      {21, kBigMushroom, FarmWindow::BigMushroomInfo, 21, "f_crop1", nullptr},
      {22, kCharacter, FarmWindow::CharaDecoInfo, 22, nullptr, nullptr},
      {4, 0, none, 4, nullptr, nullptr},
      {11, kStatue, none, 11, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "gid " << c.gid << " id " << c.id);
    const Vec2 t = spot();
    TileData* tile = place(t, c.gid, c.id);
    ASSERT_TRUE(tile);
    // No timer of the tile falls due around the tap.
    tile->setTime(fnd::Date::now() + 600);
    tile->setTimeCrops(fnd::Date::now() + 600);
    opened.clear();
    openedTiles.clear();
    const size_t logsBefore = analytics.events().size();
    const size_t soundsBefore = audio->playedEffects().size();
    tap(t);
    if (c.window == none) {
      EXPECT_TRUE(opened.empty());
    } else {
      ASSERT_EQ(opened.size(), 1u);
      EXPECT_EQ(opened[0], c.window);
      EXPECT_EQ(openedTiles[0], mapU().tileDataByTilePosition(t));
    }
    EXPECT_EQ(gidAt(t), c.gidAfter);
    TileData* after = mapU().tileDataByTilePosition(t);
    ASSERT_TRUE(after);
    if (c.gidAfter == 4 && c.gid != 4) {
      EXPECT_EQ(after->ID(), 0);
    }
    const auto logs = events();
    const std::vector<std::string> newLogs(logs.begin() + long(logsBefore), logs.end());
    if (c.log) {
      EXPECT_NE(std::find(newLogs.begin(), newLogs.end(), c.log), newLogs.end());
    }
    const auto sounds = audio->playedEffects();
    const std::vector<std::string> newSounds(sounds.begin() + long(soundsBefore), sounds.end());
    if (c.sound) {
      EXPECT_NE(std::find(newSounds.begin(), newSounds.end(), c.sound), newSounds.end());
    }
    EXPECT_FALSE(rabbitWalks());
    // Windows a tap opened are closed again; the farm is back in Normal mode.
    for (int tag : {VLTileBaseClass::kInfoWindowTag, VLTileBaseClass::kBigMushroomInfoTag})
      while (farm->getChildByTag(tag)) farm->removeChildByTag(tag);
    farm->setIsInputEnabled(true);
    mapU().tileDelete(*after);
    stepFrames(1);
  }
}

TEST_F(FarmTouchTap, ACropAboutToChangeStageOpensNothing) {
  struct Case {
    double dueIn;
    bool opens;
  } cases[] = {{0.5, false}, {-0.5, false}, {1.05, false}, {1.2, true}, {-1.5, true}, {60, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dueIn);
    const Vec2 t = spot();
    TileData* field = place(t, 6, kCrop);
    ASSERT_TRUE(field);
    field->setTime(fnd::Date::now() + c.dueIn);
    opened.clear();
    tap(t);
    EXPECT_EQ(!opened.empty(), c.opens);
    while (farm->getChildByTag(VLTileBaseClass::kInfoWindowTag)) farm->removeChildByTag(VLTileBaseClass::kInfoWindowTag);
    if (TileData* left = mapU().tileDataByTilePosition(t)) mapU().tileDelete(*left);
  }
}

TEST_F(FarmTouchTap, ReadyCropsAreHarvestedAndTheNextTapStillCounts) {
  const Vec2 t = spot();
  const Vec2 field{t.x + 3, t.y - 3};
  ASSERT_TRUE(place(t, 17, kCrop));
  ASSERT_TRUE(place(field, 9, 0));
  tap(t);
  EXPECT_EQ(gidAt(t), 8);
  EXPECT_TRUE(logged("f_harvest"));
  EXPECT_TRUE(opened.empty());
  // The harvest was this tap's own: the next tap acts on the map.
  EXPECT_FALSE(farm->harvestTouch());
  tap(field);
  EXPECT_EQ(gidAt(field), 4);
}

TEST_F(FarmTouchTap, TheTapThatHarvestedABubbleDoesNotActOnTheMap) {
  const Vec2 t = spot();
  const Vec2 field{t.x + 3, t.y - 3};
  TileData* crops = place(t, 17, kCrop);
  ASSERT_TRUE(crops);
  ASSERT_TRUE(place(field, 9, 0));
  // The crop bubble's menu sees the touch before the farm and harvests.
  auto bubble = eng::MenuItem::create();
  bubble->setUserObject(fnd::RefPtr<fnd::Ref>(crops));
  farm->harvestCropCallback(bubble.get());
  ASSERT_TRUE(farm->harvestTouch());
  tap(field);
  EXPECT_EQ(gidAt(field), 9);
  EXPECT_FALSE(farm->harvestTouch());
  tap(field);
  EXPECT_EQ(gidAt(field), 4);
}

// A bubble drawn over another object takes the finger alone: the Bean Pot's bubble stands over a
// Tea Table, and a tap on the bubble opens the cross-breeding screen, never the table's window.
TEST_F(FarmTouchTap, ATapOnABubbleOverAnotherObjectReachesOnlyTheBubble) {
  recordWindow(FarmWindow::Hybridization);
  const Vec2 pot = spot();
  ASSERT_TRUE(place(pot, toInt(TileState::Decoration), VLMapUtility::kHybridItemId));
  // The pot lower on the screen, so that its bubble stands clear of the HUD.
  map().setPosition(map().position() + Vec2{0, -120});
  stepFrames(1);
  auto* item = dynamic_cast<eng::MenuItem*>(mapU().bubbleMenu()->getChildByTag(int(mapU().tileTagByTilePosition(pot))));
  ASSERT_TRUE(item);
  const Vec2 world = item->convertToWorldSpace({item->contentSize().width / 2, item->contentSize().height / 2});
  const Vec2 p = eng::Director::shared().engineToView(world);
  // The Tea Table stands on the cells under the bubble.
  ASSERT_NE(tileUnder(p), pot);
  TileData* table = placeUnder(p, toInt(TileState::Decoration), kTeaTable);
  ASSERT_TRUE(table);
  table->setTime(fnd::Date::now() + 600);
  down(p);
  up(p);
  advance(1);
  EXPECT_EQ(std::count(opened.begin(), opened.end(), FarmWindow::FunctionDecoInfo), 0);
  EXPECT_EQ(std::count(opened.begin(), opened.end(), FarmWindow::Hybridization), 1);
}

TEST_F(FarmTouchTap, BareGroundSendsTheRabbitUnlessItWorks) {
  const Vec2 t = spot();
  ASSERT_EQ(gidAt(t), 0);
  {
    std::lock_guard<std::recursive_mutex> lock(data().plowCueLock());
    data().plowCue().push_back(fnd::Value(1));
  }
  tap(t);
  EXPECT_FALSE(rabbitWalks());
  {
    std::lock_guard<std::recursive_mutex> lock(data().plowCueLock());
    data().plowCue().clear();
  }
  tap(t);
  EXPECT_TRUE(rabbitWalks());
}

TEST_F(FarmTouchTap, RoadsAndGroundCoversAreWalkedOn) {
  const Vec2 t = spot();
  ASSERT_TRUE(place(t, 14, kRoad));
  tap(t);
  EXPECT_TRUE(rabbitWalks());
  EXPECT_TRUE(opened.empty());
}

TEST_F(FarmTouchTap, AnExpansionBlockOpensItsWindowAndTheMapGlidesToIt) {
  // A block of the new farm's layout that may be bought now.
  TileData* block = nullptr;
  for (const auto& [key, value] : data().Tiles()) {
    auto* r = dynamic_cast<TileData*>(value.object());
    if (r && r->GID() == 23 && mapU().checkExpandable(*r)) {
      block = r;
      break;
    }
  }
  ASSERT_TRUE(block) << "the new farm has an expansion block to buy";
  const Vec2 bt{float(block->x()), float(block->y())};
  // Bring it on the screen, a little off the centre.
  const Vec2 screenAt = map().convertToWorldSpace(mapU().positionAt(bt));
  map().setPosition(map().position() + (Vec2{200, 140} - screenAt));
  auto distanceToCentre = [&] {
    TileData* centre = mapU().centerTileBlock6x6(block);
    const TileData& c = centre ? *centre : *block;
    const Vec2 p = map().convertToWorldSpace(mapU().positionAt({float(c.x()), float(c.y())}));
    return std::hypot(p.x - 240, p.y - 160);
  };
  const float before = distanceToCentre();
  tap(bt);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], FarmWindow::ExpandInfo);
  EXPECT_TRUE(mapU().isExpandableAreaselected());
  advance(0.6);
  EXPECT_LT(distanceToCentre(), before);
}

TEST_F(FarmTouchTap, InAPlacementModeATapOnTheCursorAccepts) {
  // A 1 x 1 road being placed: a tap one tile off accepts nothing, a tap on the cursor does.
  const Vec2 t = spot();
  user->setActionMode(toInt(ActionMode::PlaceRoad));
  user->setSelectedID(kRoad);
  data().setGold(1000);
  farm->waku()->setScaleMode(11);
  farm->waku()->setPosition(mapU().wakuGap(mapU().positionAt(t), 11));
  mapU().selectedTilePoint = t;
  mapU().selectedFixedPoint = mapU().positionAt(t);
  farm->waku()->setOK(true);
  tap({t.x + 1, t.y - 1});  // beside it (above the cursor, away from the tool bar)
  EXPECT_EQ(mapU().tileDataByTilePosition(t), nullptr);
  EXPECT_EQ(user->actionMode(), toInt(ActionMode::PlaceRoad));
  EXPECT_FALSE(logged("f_done"));
  tap(t);
  EXPECT_TRUE(logged("f_done"));
  TileData* road = mapU().tileDataByTilePosition(t);
  ASSERT_TRUE(road);
  EXPECT_EQ(road->ID(), kRoad);
}

TEST_F(FarmTouchTap, ADragFromTheCursorMovesItAndNeverScrolls) {
  const Vec2 t = spot();
  user->setActionMode(toInt(ActionMode::PlaceDecoration));
  user->setSelectedID(kStatue);
  farm->waku()->setScaleMode(22);
  farm->waku()->setPosition(mapU().wakuGap(mapU().positionAt(t), 22));
  const Vec2 mapAt = map().position();
  const Vec2 to{t.x - 2, t.y - 2};
  drag(viewPointOf(t), viewPointOf(to) - viewPointOf(t), 3);
  EXPECT_EQ(map().position(), mapAt);
  EXPECT_EQ(mapU().selectedTilePoint, to);
  // The same drag from elsewhere scrolls the map and leaves the cursor.
  const Vec2 far{to.x + 5, to.y + 5};
  drag(viewPointOf(far), {25, 0}, 3);
  EXPECT_NE(map().position(), mapAt);
  EXPECT_EQ(mapU().selectedTilePoint, to);
}

TEST_F(FarmTouchTap, ATapOnAnyCellOfA2x2CursorAccepts) {
  struct Case {
    int dx, dy;
    bool accepts;
  } cases[] = {{0, 0, true}, {-1, 0, true}, {0, -1, true}, {-1, -1, true},
               {1, 0, false}, {0, 1, false}, {-2, 0, false}, {0, -2, false}};
  const Vec2 t = spot();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy);
    user->setActionMode(toInt(ActionMode::PlaceDecoration));
    user->setSelectedID(kStatue);
    farm->setIsInputEnabled(true);
    farm->waku()->setScaleMode(22);
    farm->waku()->setPosition(mapU().wakuGap(mapU().positionAt(t), 22));
    mapU().selectedTilePoint = t;
    mapU().selectedFixedPoint = mapU().positionAt(t);
    const auto all = events();
    const auto doneBefore = std::count(all.begin(), all.end(), std::string("f_done"));
    tap({t.x + c.dx, t.y + c.dy});
    const auto now = events();
    EXPECT_EQ(std::count(now.begin(), now.end(), std::string("f_done")) - doneBefore, c.accepts ? 1 : 0);
    if (TileData* placed = mapU().tileDataByTilePosition(t)) mapU().tileDelete(*placed);
    for (int tag : {17, VLTileBaseClass::kInfoWindowTag})
      while (farm->getChildByTag(tag)) farm->removeChildByTag(tag);
  }
}

}  // namespace

namespace {

class FarmTouchMushroom : public FarmTouchTap {};

TEST_F(FarmTouchMushroom, ATapOrALongPressPicksAMushroom) {
  for (bool longPress : {false, true}) {
    SCOPED_TRACE(longPress ? "long press" : "tap");
    const Vec2 t = spot();
    ASSERT_TRUE(place(t, 25, 1));
    if (longPress) {
      down(viewPointOf(t));
      advance(0.35);
      EXPECT_FALSE(farm->isMoving());
      up(viewPointOf(t));
      stepFrames(1);
    } else {
      tap(t);
    }
    // The rabbit walks over and picks it.
    EXPECT_TRUE(farm->mirel()->getActionByTag(VLTileBaseClass::kPickWalkTag));
    advance(15);
    TileData* left = mapU().tileDataByTilePosition(t);
    EXPECT_TRUE(!left || left->GID() != 25);
    EXPECT_NE(gidAt(t), 25);
  }
}

}  // namespace

namespace {

TEST_F(FarmTouchTap, TheMapDebugLabelsNameTheTappedObject) {
  auto idLabel = eng::TextLabel::create("", "Cochin", 10);
  auto tileLabel = eng::TextLabel::create("", "Cochin", 10);
  farm->addChild(idLabel.get(), 50, 2);
  farm->addChild(tileLabel.get(), 50, 3);
  const Vec2 t = spot();
  ASSERT_TRUE(place(t, 10, kStatue));
  tap(t);
  EXPECT_EQ(idLabel->string(), "") << "only with the map debug switch";
  data().setMapDebug(true);
  tap(t);
  const int cost = mapU().pathFinder().nodeCost(int(t.x), int(t.y));
  EXPECT_EQ(idLabel->string(), "ID 428:Cost[" + std::to_string(cost) + "]");
  EXPECT_EQ(tileLabel->string(), "Tile: " + std::to_string(int(t.x)) + " , " + std::to_string(int(t.y)));
}

}  // namespace
