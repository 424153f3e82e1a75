// The farm scene's life around its construction: the version bonus, the repair of character
// states, the application hooks and the tear-down.
#include "support/FarmSceneFixture.h"

#include "Farm/SelectorAnimations.h"
#include "UILayers/VLUIConfirmLayer.h"
#include "foundation/NotificationCenter.h"
#include "engine/Director.h"
#include "foundation/Settings.h"
#include "services/Application.h"

namespace {

TEST(FarmSceneVersionBonus, KeyOfABundleVersion) {
  struct Case {
    const char* version;
    int key;
  } cases[] = {{"1.5", 15}, {"1.4", 14}, {"1.0", 10}, {"1", 10}, {"2.3", 33}, {"1.9", 19},
               // The rule is made for 1.x: two-digit minors collide with one-digit ones and a 2.x
               // version counts its major twice; stored keys rely on it.
               {"1.10", 11}, {"1.5.1", 15}};
  for (const Case& c : cases) EXPECT_EQ(VLTileBaseClass::versionBonusKey(c.version), c.key) << c.version;
  EXPECT_EQ(VLTileBaseClass::versionBonusKey(), VLTileBaseClass::versionBonusKey(fnd::Settings::shared().string("bundle_version")));
}

class FarmVersionBonus : public FarmSceneFixture {
 protected:
  // The opening and the next polls of the event loop.
  void open() { advance(2); }
  fnd::Value key() const { return fnd::Value::int32(VLTileBaseClass::versionBonusKey()); }
  VLUIConfirmLayer* dialog() { return dynamic_cast<VLUIConfirmLayer*>(farm->getChildByTag(VLTileBaseClass::kDialogTag)); }
};

TEST_F(FarmVersionBonus, ShownOnEveryNewFarmUntilOKThenNeverAgain) {
  EXPECT_FALSE(data().versionUpBonusFlags().contains(key()));
  open();
  ASSERT_TRUE(dialog());
  EXPECT_EQ(dialog()->zOrder(), 1999);
  // Left without OK: the next farm scene asks again.
  rebuildFarm();
  open();
  ASSERT_TRUE(dialog());
  const int64_t jewels = data().Jewel();
  dialog()->pushOk();
  EXPECT_TRUE(data().versionUpBonusFlags().get(key()).boolValue());
  EXPECT_EQ(data().Jewel(), jewels + 3);
  // A second OK of a dialog left over pays nothing more.
  farm->apologyOK();
  EXPECT_EQ(data().Jewel(), jewels + 3);
  rebuildFarm();
  open();
  EXPECT_FALSE(dialog());
  EXPECT_EQ(queue().eventCount(), 0);
}

TEST_F(FarmVersionBonus, AnEntryEndsTheCheck) {
  for (bool paid : {false, true}) {
    SCOPED_TRACE(paid);
    data().versionUpBonusFlags().set(key(), fnd::Value(paid));
    queue().removeAllEvents();  // the dialog queued by the first farm, before the entry existed
    rebuildFarm();
    open();
    EXPECT_FALSE(dialog());
    EXPECT_EQ(data().versionUpBonusFlags().get(key()).boolValue(), paid);
  }
}

class FarmVersionBonusNewPlayer : public FarmVersionBonus {
 protected:
  bool tutorialFinished() const override { return false; }
};

TEST_F(FarmVersionBonusNewPlayer, APlayerWhoStartsOnThisVersionGetsNone) {
  ASSERT_TRUE(data().versionUpBonusFlags().contains(key()));
  EXPECT_FALSE(data().versionUpBonusFlags().get(key()).boolValue());
  EXPECT_FALSE(queue().existCheck("apologyPopup"));
  data().setTutorialFinished(true);
  rebuildFarm();
  open();
  EXPECT_FALSE(dialog());
}

class FarmCharacterRepair : public FarmSceneFixture {
 protected:
  void prepare(UserData& d) override {
    d.setIsInitializedMap(true);
    d.setIsInitializedMap2(true);
    d.charaUnlockStatus().set(fnd::Value("500"), fnd::Value(1));
    d.charaUnlockStatus().set(fnd::Value("501"), fnd::Value(3));  // on the farm, decoration gone
    d.charaUnlockStatus().set(fnd::Value("502"), fnd::Value(3));  // on the farm, decoration there
    d.charaUnlockStatus().set(fnd::Value("503"), fnd::Value(1));
    d.charaUnlockStatus().set(fnd::Value("504"), fnd::Value(2));
    auto tile = fnd::makeRef<TileData>();
    tile->setID(502);
    tile->setGID(22);
    tile->setSize(11);
    tile->setX(30);
    tile->setY(30);
    d.Tiles().set(TileData::tileKey(30, 30), fnd::Value(tile));
  }
};

TEST_F(FarmCharacterRepair, CharactersWhoseDecorationIsGoneCanBePlacedAgain) {
  struct Case {
    const char* id;
    int state;
  } cases[] = {{"500", 2}, {"501", 2}, {"502", 3}, {"503", 1}, {"504", 2}};
  for (const Case& c : cases) EXPECT_EQ(data().charaUnlockStatus().get(fnd::Value(c.id)).intValue(), c.state) << c.id;
}

TEST_F(FarmSceneFixture, StoreObservedWhileTheFarmShowsAndInTheForeground) {
  RecordingStoreClient& iap = storeClient;
  EXPECT_TRUE(iap.observing);
  EXPECT_EQ(iap.IAPdelegate(), static_cast<InAppPurchaseDelegate*>(farm.get()));
  // The jewel packs' prices were asked for.
  EXPECT_EQ(iap.priceChecks, 1);
  fnd::NotificationCenter& center = fnd::NotificationCenter::defaultCenter();
  center.post(svc::Application::kDidEnterBackgroundNotification);
  EXPECT_FALSE(iap.observing);
  center.post(svc::Application::kWillEnterForegroundNotification);
  EXPECT_TRUE(iap.observing);
  center.post(svc::Application::kWillTerminateNotification);
  EXPECT_FALSE(iap.observing);
}

TEST_F(FarmSceneFixture, LeavingTheStageUnbindsTheScene) {
  finishOpening();
  VLTileBaseClass* old = farm.get();
  ASSERT_EQ(queue().eventReciever(), old);
  fnd::RefPtr<VLTileBaseClass> keep = farm;  // a window may still hold the scene
  eng::Director::shared().replaceScene(eng::Scene::create().get());
  stepFrames(2);
  EXPECT_EQ(queue().eventReciever(), nullptr);
  EXPECT_FALSE(keep->isTouchEnabled());
  EXPECT_EQ(keep->mapU()->mainScene(), nullptr);
  // The scene that left no longer reacts to the application's notifications.
  pushEvent(0, 57, "apologyPopup");
  fnd::NotificationCenter::defaultCenter().post("updatetiles");
  fnd::NotificationCenter::defaultCenter().post(svc::Application::kWillEnterForegroundNotification);
  advance(1);
  EXPECT_FALSE(keep->getChildByTag(VLTileBaseClass::kDialogTag));
  keep = nullptr;
  farm = nullptr;
  scene = nullptr;
  stepFrames(2);
  EXPECT_EQ(storeClient.IAPdelegate(), nullptr);
}

// A farm scene with an object lifted for moving, as the move tool leaves it.
class LiftingFarm : public VLTileBaseClass {
 public:
  void lift(fnd::RefPtr<TileData> tile) {
    ctx_.moveFlag = true;
    ctx_.movingtile = std::move(tile);
  }
  bool lifted() const { return ctx_.moveFlag || ctx_.movingtile; }
};

// Going to the background, or told that the game ends, the farm puts the object in the hand back.
TEST_F(FarmSceneFixture, GoingToTheBackgroundOrEndingDuringAMovePutsTheObjectBack) {
  auto layer = fnd::makeRef<LiftingFarm>();
  runFarm(layer);
  finishOpening();
  for (const char* notice : {svc::Application::kDidEnterBackgroundNotification, svc::Application::kWillTerminateNotification}) {
    SCOPED_TRACE(notice);
    auto tile = fnd::makeRef<TileData>();
    tile->setID(700);
    tile->setGID(10);
    tile->setSize(11);
    tile->setX(42);
    tile->setY(42);
    tile->setFlip(true);  // flipped while lifted; the cursor started unflipped
    data().Tiles().erase(fnd::Value(TileData::tileKey(42, 42)));
    farm->waku()->setInitialFlip(false);
    layer->lift(tile);
    user->setActionMode(32);
    fnd::NotificationCenter::defaultCenter().post(notice);
    EXPECT_FALSE(layer->lifted());
    EXPECT_FALSE(tile->flip());
    EXPECT_EQ(data().Tiles().get(fnd::Value(TileData::tileKey(42, 42))).objectAs<TileData>(), tile.get());
    EXPECT_EQ(user->actionMode(), 0);
  }
}

TEST_F(FarmSceneFixture, TheBlockingNoticeLeadsBackToTheTitle) {
  finishOpening();
  farm->caution();
  eng::Node* notice = farm->getChildByTag(VLTileBaseClass::kCautionTag);
  ASSERT_TRUE(notice);
  EXPECT_EQ(notice->zOrder(), 100);
  EXPECT_FALSE(farm->isTouchEnabled());
  farm->finishPopup();
  EXPECT_FALSE(farm->getChildByTag(VLTileBaseClass::kCautionTag));
  advance(3.2);
  EXPECT_NE(eng::Director::shared().runningScene(), scene.get());
  EXPECT_EQ(queue().eventReciever(), nullptr);
}

TEST_F(FarmSceneFixture, UpdateTilesRefreshesTheMapFromTheRecords) {
  finishOpening();
  // A field planted 400 s ago with a 300 s plant: the refresh shows it grown.
  const int seconds = 300;
  fnd::RefPtr<TileData> field;
  for (const auto& [key, value] : data().Tiles())
    if (auto* t = value.objectAs<TileData>(); t && t->GID() == 17) field = t;  // the starting tree
  ASSERT_TRUE(field);
  field->setGID(5);
  field->setTimeLeft(seconds);
  field->setTime(fnd::Date::now() - 100);
  fnd::NotificationCenter::defaultCenter().post("updatetiles");
  EXPECT_NE(field->GID(), 5);
}

TEST_F(FarmSceneFixture, ANewFarmSceneTakesTheQueueAndTheStoreFromTheOldOne) {
  fnd::RefPtr<VLTileBaseClass> old = farm;
  rebuildFarm();  // the new scene is built before the old one leaves the stage
  stepFrames(2);
  ASSERT_NE(farm, old);
  EXPECT_EQ(queue().eventReciever(), farm.get());
  EXPECT_EQ(storeClient.IAPdelegate(), static_cast<InAppPurchaseDelegate*>(farm.get()));
  old = nullptr;  // the old scene goes
  stepFrames(2);
  EXPECT_EQ(queue().eventReciever(), farm.get());
  EXPECT_EQ(storeClient.IAPdelegate(), static_cast<InAppPurchaseDelegate*>(farm.get()));
  EXPECT_TRUE(storeClient.observing);
}

}  // namespace
