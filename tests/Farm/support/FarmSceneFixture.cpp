/*
 * Builds the game's surroundings in a fixed order, puts a farm in a running scene and takes it all
 * down again. Director, clock, package and tables come first, then the player, then prepare(), so
 * a derived test edits the record just before the layer's init(). First farms, rebuilt farms and
 * subclassed layers all go through runFarm(). Queued taps take effect only when stepFrames() runs
 * the frames that deliver them.
 */
#include "FarmSceneFixture.h"

#include "InAppPurchaseClient.h"
#include "HeadlessGame.h"
#include "HeadlessScene.h"
#include "TestGameContext.h"
#include "Util/VLUtil.h"
#include "engine/Director.h"
#include "engine/EngineView.h"
#include "engine/Touch.h"
#include "foundation/Bundle.h"

void FarmSceneFixture::SetUp() {
  testsupport::resetDirector(device());
  clock.emplace();
  audio = testsupport::useBuiltPackage();
  VLEventManager::destroyFarmEventManager();
  testsupport::gameContext().inappp = &storeClient;
  store = std::make_shared<svc::FakeStore>();
  svc::Store::setShared(store);

  plist = testsupport::installBuiltTables();
  // The launch registers the sprite sheets and animations the farm plays (the rabbit, mushrooms).
  plist->animationCashMake();

  // A new player's farm is named in the player's language, as the game's launch arranges.
  UserData::Environment environment;
  environment.defaultFarmName = [] { return fnd::localized("fa1_text2"); };
  UserData::setEnvironment(std::move(environment));
  user = User::initForRestart();
  user->status()->setTutorialFinished(tutorialFinished());
  testsupport::gameContext().user = user;
  prepare(*user->status());
  buildFarm();
}

void FarmSceneFixture::buildFarm() { runFarm(fnd::makeRef<VLTileBaseClass>()); }

void FarmSceneFixture::runFarm(fnd::RefPtr<VLTileBaseClass> layer) {
  // The old farm is let go before the new one is built. If init() fails, both members stay null,
  // and the assertion leaves only this function, so callers carry on unless they check for a fatal
  // failure.
  farm = nullptr;
  scene = nullptr;
  ASSERT_TRUE(layer->init()) << "the farm scene could not be built";
  farm = std::move(layer);
  scene = eng::Scene::create();
  scene->addChild(farm.get(), 0);
  eng::Director& director = eng::Director::shared();
  // A scene can be replaced only if one is running; after a director reset the first farm has to
  // start it.
  if (director.runningScene()) director.replaceScene(scene.get());
  else director.runWithScene(scene.get());
  stepFrames(1);
}

void FarmSceneFixture::rebuildFarm() { buildFarm(); }

void FarmSceneFixture::TearDown() {
  // The farm is released while the director, tables and player are still in place; the clock goes
  // last.
  farm = nullptr;
  scene = nullptr;
  eng::Director::shared().reset();
  VLEventManager::destroyFarmEventManager();
  testsupport::gameContext().inappp = nullptr;
  testsupport::uninstallTables();
  testsupport::resetGameContext();
  VLUtil::usePackageFolders({});
  svc::Store::setShared(nullptr);
  user = nullptr;
  UserData::setEnvironment({});
  plist = nullptr;
  clock.reset();
}

// Rounds to the nearest frame: 0.01 s gives one frame, 0.008 s gives none.
void FarmSceneFixture::advance(double seconds) { stepFrames(int(seconds * 60 + 0.5)); }
void FarmSceneFixture::stepFrames(int frames) { clock->stepFrames(frames); }

void FarmSceneFixture::tapAt(eng::Vec2 world) {
  eng::Director& d = eng::Director::shared();
  d.view().queueTouch(eng::TouchPhase::Began, 1, d.engineToView(world));
  d.view().queueTouch(eng::TouchPhase::Ended, 1, d.engineToView(world));
  stepFrames(2);
}

void FarmSceneFixture::tap(eng::Node* node) {
  tapAt(node->convertToWorldSpace({node->contentSize().width / 2, node->contentSize().height / 2}));
}

void FarmSceneFixture::openQuietly(UserData& data) {
  data.setLastFirstPaidSaleDate(fnd::Date::now());
  // The last row is taken as the newest and must hold a date in "updated_at". An empty table
  // leaves the sale date untouched.
  if (const fnd::Array rows = plist->getPlistArray("Sales"); !rows.empty())
    data.setSaleDate(*rows.back().get("updated_at").date());
  data.versionUpBonusFlags().set(fnd::Value(VLTileBaseClass::versionBonusKey()), fnd::Value(true));
}

void FarmSceneFixture::pushEvent(int value, int priority, const std::string& callback) {
  queue().pushEvent(VLEvent::eventWithValue(value, priority, callback));
}
