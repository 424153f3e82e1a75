#pragma once
// A farm scene layer wired by hand for the placement tests: the 80 x 80 farm map as its child tag 1,
// the map model with a small item table, the cursor on the map (tag 14), the tool bar (tag 45), the
// market helper, and a game-server client whose usage and purchase logs land in a recording
// analytics sink. The player has finished the tutorial and holds known coins and jewels.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Data/UserData.h"
#include "Farm/FarmWindows.h"
#include "Farm/PopupSelector.h"
#include "Farm/SelectorAnimations.h"
#include "Farm/VLMapUtility.h"
#include "Farm/VLTileBaseClass.h"
#include "Farm/VLWindowUtility.h"
#include "FarmFixture.h"
#include "HeadlessGame.h"
#include "TestGameContext.h"
#include "User.h"
#include "Util/VLUtil.h"
#include "services/Analytics.h"
#include "tessaly/NetworkClass.h"

// The scene with its placement state open to the tests.
class PlacementFarm : public VLTileBaseClass {
 public:
  void wire(User* user, fnd::RefPtr<VLMapUtility> mapU, fnd::RefPtr<SelectorAnimations> waku,
            fnd::RefPtr<PopupSelector> popup, std::unique_ptr<VLWindowUtility> winU, NetworkClass* network) {
    ctx_.user_ = user;
    ctx_.mapU_ = std::move(mapU);
    ctx_.waku_ = std::move(waku);
    ctx_.popup_ = std::move(popup);
    ctx_.winU_ = std::move(winU);
    ctx_.network_ = network;
  }
  // Drops the tool bar's hold on the scene (the two hold each other).
  void unwire() {
    if (ctx_.popup_) ctx_.popup_->setMainFarmScene(nullptr);
  }
  fnd::RefPtr<TileData>& moving() { return ctx_.movingtile; }
  bool& moving_flag() { return ctx_.moveFlag; }
  bool& crossBreedingTutorial() { return ctx_._isCrossBreedingTutorial; }
};

class PlacementTables : public DataTableSource {
 public:
  fnd::Array getPlistArray(std::string_view name) override { return name == "MarketSdMirel" ? market : fnd::Array{}; }
  fnd::Array market;
};

// An item row of the test table: the map fields of itemRow with the placement fields added.
inline fnd::Value placementItem(int id, int sd, int size, int coin, int jewel,
                                std::initializer_list<std::pair<const char*, fnd::Value>> extra = {}) {
  fnd::Value row = itemRow(id, sd, size, 60, 300, 1);
  fnd::Dict* d = row.mutableDict();
  d->set("cost_coin", coin);
  d->set("cost_jewel", jewel);
  d->set("xp", 5);
  d->set("group_code", 7);
  d->set("purchase_limit", 0);
  d->set("sell_flag", 1);
  d->set("effect_code", 0);
  for (const auto& [k, v] : extra) d->set(k, v);
  return row;
}

class FarmPlacementTest : public ::testing::Test {
 protected:
  // Item ids of the table.
  static constexpr int kDeco = 300;        // a 2 x 2 decoration for 100 coins
  static constexpr int kJewelDeco = 301;   // a decoration for 3 jewels
  static constexpr int kRoad = 302;        // a road piece for 10 coins
  static constexpr int kLimited = 303;     // a decoration sold at most twice
  static constexpr int kSort15 = 304;      // an item of sort 15
  static constexpr int kAnimated = 305;    // an animated decoration
  static constexpr int kOddPrice = 306;    // a decoration for 101 coins
  static constexpr int kInfoDeco = 307;    // a decoration with an info window (effect 30)
  static constexpr int kFlying = 308;      // a flying decoration
  static constexpr int kLimitedCrop = 120; // a crop sold at most five times
  static constexpr int kQueen = 515;       // the queen, a character
  static constexpr int kDinah = 599;       // the secret character

  void SetUp() override {
    testsupport::resetPhoneDirector();
    audio = testsupport::useBuiltPackage();
    user = User::initForRestart();
    user->setTiles(&user->status()->Tiles());
    data().setTutorialFinished(true);
    data().setGold(1000);
    data().setJewel(10);

    fnd::Array rows{placementItem(kDeco, 2, 22, 100, 0),
                    placementItem(kJewelDeco, 2, 11, 0, 3),
                    placementItem(kRoad, 7, 11, 10, 0),
                    placementItem(kLimited, 2, 11, 50, 0, {{"purchase_limit", 2}}),
                    placementItem(kSort15, 15, 11, 10, 0),
                    placementItem(kAnimated, 4, 11, 20, 0),
                    placementItem(kOddPrice, 2, 11, 101, 0),
                    placementItem(kInfoDeco, 2, 11, 40, 0, {{"effect_code", 30}}),
                    placementItem(kFlying, 5, 11, 0, 2, {{"thmb_file", "0.png"}}),
                    placementItem(kLimitedCrop, 1, 22, 20, 0, {{"purchase_limit", 5}}),
                    placementItem(kQueen, 0, 11, 0, 0, {{"sell_flag", 0}}),
                    placementItem(kDinah, 0, 11, 0, 0, {{"sell_flag", 0}})};
    tableSource.market = rows;
    tables = std::make_shared<FarmTables>(rows, fnd::Array{});

    map = eng::TileMap::createWithXML(farmTmx());
    ASSERT_TRUE(map);
    mapU = VLMapUtility::initWithMap(map.get(), user.get(), tables);
    ASSERT_TRUE(mapU);

    network = fnd::makeRef<NetworkClass>(NetworkClass::Config{}, nullptr);
    network->usageLog().setAnalytics(&analytics);
    network->usageLog().setUserSource([this] { return user.get(); });

    farm = fnd::makeRef<PlacementFarm>();
    farm->VLUILayer::init();
    auto waku = SelectorAnimations::create();
    auto popup = PopupSelector::initWithMapLayer(farm->toolBarActions());
    farm->wire(user.get(), mapU, waku, popup, std::make_unique<VLWindowUtility>(user.get(), &tableSource),
               network.get());
    farm->addChild(map.get(), 0, VLTileBaseClass::kMapTag);
    mapU->addToMap(waku.get(), 10000, VLMapUtility::kCursorTag);
    farm->addChild(popup.get(), 2, VLTileBaseClass::kPopupTag);
    scene = eng::Scene::create();
    scene->addChild(farm.get());
    testsupport::runScene(scene);
    farm->setIsInputEnabled(true);
    audio->clearCalls();
  }

  void TearDown() override {
    farm->unwire();
    farm = nullptr;
    mapU = nullptr;
    eng::Director::shared().reset();
    testsupport::resetGameContext();
  }

  UserData& data() { return *user->status(); }
  PopupSelector& popup() { return *farm->popup(); }
  SelectorAnimations& waku() { return *farm->waku(); }

  // Starts placing an item as the market does: selected, mode set, the cursor on a tile, the tool
  // bar in the market's mode.
  void select(int id, ActionMode mode, eng::Vec2 tile, int toolBarMode = 1) {
    user->setSelectedID(id);
    user->setActionMode(toInt(mode));
    popup().setPopupMode(toolBarMode);
    moveCursor(tile);
  }
  void moveCursor(eng::Vec2 tile) {
    mapU->selectedTilePoint = tile;
    mapU->selectedFixedPoint = mapU->positionAt(tile);
  }
  // Picks up the object standing at a tile as the long press does: Move mode with a copy of its
  // record, the object off the map.
  void pickUp(eng::Vec2 tile) {
    TileData* rec = mapU->tileDataByTilePosition(tile);
    ASSERT_NE(rec, nullptr);
    fnd::RefPtr<TileData> hold(rec);
    user->setActionMode(toInt(ActionMode::Move));
    user->setSelectedID(rec->ID());
    farm->moving_flag() = true;
    waku().setInitialFlip(rec->flip());
    farm->moving() = TileData::initWithTileData(*rec);
    mapU->tileDelete(*rec);
  }
  int cell(eng::Vec2 tile) const { return mapU->cell(int(tile.x), int(tile.y)); }

  // Forgets the events logged so far.
  void clearLogs() { logMark = analytics.events().size(); }
  // The analytics events since the last clearLogs (of one name, or all), in order.
  std::vector<svc::Analytics::Parameters> events(const std::string& name = "") const {
    std::vector<svc::Analytics::Parameters> out;
    const auto all = analytics.events();
    for (size_t i = logMark; i < all.size(); ++i)
      if (name.empty() || all[i].name == name) out.push_back(all[i].parameters);
    return out;
  }
  bool played(const std::string& sound) const {
    for (const auto& s : audio->playedEffects())
      if (s == sound) return true;
    return false;
  }
  // The kind of the scene's dialog (tag 17), or "".
  std::string dialogKind() const {
    eng::Node* n = farm->getChildByTag(17);
    return n ? n->kindName() : "";
  }

  eng::RecordingAudioBackend* audio = nullptr;
  fnd::RefPtr<User> user;
  PlacementTables tableSource;
  std::shared_ptr<FarmTables> tables;
  fnd::RefPtr<eng::TileMap> map;
  fnd::RefPtr<VLMapUtility> mapU;
  svc::RecordingAnalytics analytics;
  size_t logMark = 0;
  fnd::RefPtr<NetworkClass> network;
  fnd::RefPtr<PlacementFarm> farm;
  fnd::RefPtr<eng::Scene> scene;
};
