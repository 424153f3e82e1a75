// The farm scene's construction, tear-down, application hooks, "updatetiles" refresh, character
// repair and version bonus.
#include "Farm/VLTileBaseClass.h"
#include "GameContext.h"
#include "InAppPurchaseClient.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <mutex>

#include "Data/UserData.h"
#include "Farm/FarmCampaigns.h"
#include "Farm/FarmHarvest.h"
#include "Farm/FarmMushrooms.h"
#include "Farm/FarmWork.h"
#include "Farm/FarmInput.h"
#include "Farm/FarmPlacement.h"
#include "Farm/FarmEventLoop.h"
#include "Farm/FarmHud.h"
#include "Farm/LimitedEventSale.h"
#include "Farm/PopupSelector.h"
#include "Farm/SelectorAnimations.h"
#include "Farm/VLMapUtility.h"
#include "Farm/VLMirelAnimation.h"
#include "Farm/VLWindowUtility.h"
#include "UILayers/VLUIConfirmLayer.h"
#include "User.h"
#include "Util/GameHost.h"
#include "Util/VLUtil.h"
#include "VLPlistClass.h"
#include "engine/Actions.h"
#include "engine/Animation.h"
#include "engine/ColorLayer.h"
#include "engine/Director.h"
#include "engine/EngineView.h"
#include "engine/SpriteFrame.h"
#include "engine/TextLabel.h"
#include "engine/TileMap.h"
#include "engine/Touch.h"
#include "foundation/Bundle.h"
#include "foundation/Log.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Settings.h"
#include "foundation/Str.h"
#include "services/Application.h"

namespace {

constexpr const char* kLogTag = "farm";

// The sprite sheets of the farm, in the order they are loaded. A stem alone stands for
// stem.plist with stem.pvr.ccz.
struct Sheet {
  const char* plist;
  const char* texture;
};
constexpr Sheet kSheets[] = {
    {"mirel_common", nullptr},        {"mirel_cake", nullptr},         {"mirel_expandable", nullptr},
    {"mirel_decos", nullptr},         {"mirel_decos2", nullptr},       {"mirel_roads_fences.plist", "mirel_roads_fences.png"},
    {"mirel_satchel", nullptr},       {"mirel_popup", nullptr},        {"mirel_sparkles", nullptr},
    {"mirel_sweet_beans_01", nullptr}, {"mirel_snacks", nullptr},      {"mirel_social", nullptr},
    {"mirel_butt@2x", nullptr},       {"mirel_head_01", nullptr},      {"mirel_characters", nullptr},
    {"mirel_char_set04", nullptr},    {"animationDecoLow", nullptr},   {"animationDecoLow2", nullptr},
};
// The farm's map.
constexpr const char* kFarmMap = "square.tmx";
// The map also draws markets and their fog from these sheets.
constexpr const char* kMapSheets[] = {"mirel_fogs", "mirel_market_place"};

struct BlinkAnimation {
  const char* name;
  std::vector<const char*> frames;
  float delay;
};
const BlinkAnimation kAnimations[] = {
    {"quest_blink", {"quest_icon.png", "quest_icon_x.png"}, 0.5f},
    {"minigame_blink", {"mini_game.png", "mini_game_x.png"}, 0.5f},
    {"eventicon_blink", {"event_icon.png", "event_icon_light.png"}, 0.5f},
    {"status_blink", {"main_status_270.png", "main_status_270_x.png"}, 0.5f},
    {"status_blink_stop", {"main_status_270.png"}, 0.1f},
    {"roulette_blink", {"roulette_icon.png", "roulette_icon_x.png"}, 0.5f},
};

constexpr eng::Vec2 kRabbitStart{39.8f, 41.8f};
constexpr int kVersionBonusJewels = 3;

// A sheet's frame list and texture file.
std::pair<std::string, std::string> sheetFiles(const Sheet& s) {
  // A null texture marks a stem: "mirel_cake" gives "mirel_cake.plist" and "mirel_cake.pvr.ccz",
  // while the roads and fences entry passes through with both its names.
  return {s.texture ? s.plist : std::string(s.plist) + ".plist", s.texture ? s.texture : std::string(s.plist) + ".pvr.ccz"};
}

// A sheet that fails to load is logged and the loop goes on, so one missing file does not stop the
// farm from being built. The map's sheets are loaded by frame list alone.
void loadSheets() {
  eng::FrameCache& cache = eng::FrameCache::shared();
  for (const Sheet& s : kSheets) {
    const auto [plist, texture] = sheetFiles(s);
    if (!cache.addSpriteFramesWithFile(plist, texture)) fnd::logWarning(kLogTag, "sprite sheet \"", plist, "\" missing");
  }
  for (const char* stem : kMapSheets) cache.addSpriteFramesWithFile(std::string(stem) + ".plist");
}

void addAnimations() {
  for (const BlinkAnimation& a : kAnimations) {
    auto animation = eng::Animation::create({}, a.delay);
    for (const char* frame : a.frames) animation->addSpriteFrameWithName(frame);
    eng::AnimationCache::shared().addAnimation(animation.get(), a.name);
  }
}

// A missing table source and an empty table both give null. init() reads a table only while the
// player's cached value is null, so an empty result is asked for again by the next farm scene.
fnd::Value tableOrNull(DataTableSource* tables, std::string_view name) {
  if (!tables) return {};
  fnd::Array rows = tables->getPlistArray(name);
  if (rows.empty()) return {};
  return fnd::Value(std::move(rows));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Construction

void VLTileBaseClass::prefetchSheets() {
  // Gathers the same file names that loadSheets() uses later, through the same sheetFiles(), so a
  // sheet added to kSheets is covered by both. For the map's sheets only the frame lists are named
  // here; the tileset pictures are asked for through the map file.
  std::vector<std::string> lists, textures;
  for (const Sheet& s : kSheets) {
    auto [plist, texture] = sheetFiles(s);
    lists.push_back(std::move(plist));
    textures.push_back(std::move(texture));
  }
  for (const char* stem : kMapSheets) lists.push_back(std::string(stem) + ".plist");
  eng::FrameCache::shared().prefetch(lists);
  eng::TextureCache::shared().prefetch(textures);
  eng::TileMap::prefetchTilesetPictures(kFarmMap);
}

const std::vector<std::string>& VLTileBaseClass::tablesReadOnConstruction() {
  // Built on the first call and kept for the life of the program, so the returned reference stays
  // valid. init() itself reads CharaMirel, FoodMirel and CropEvoMirel from this list by name.
  static const std::vector<std::string> names = {"CharaMirel",   "FoodMirel",   "CropEvoMirel", "XpLvMirel",
                                                 "Satchel",      "DecoRoulette", "MarketSdMirel", "HeartsMirel",
                                                 "event"};
  return names;
}

// Builds the farm in stages that depend on each other, each closed by step() with its name: the
// player's record before the tables, the sheets before the animations, the map before its model,
// the model before the tiles and the rabbit. A missing base layer, record, map or map model ends
// it with false, and node() then returns null.
bool VLTileBaseClass::init() {
  constructionLog_.clear();
  if (!VLUILayer::init()) return false;
  ctx_._harvestTouch = false;
  ctx_.bubbleClicked = false;
  step("base");

  // A white cover goes over the scene in the first stages; the action that fades it out is started
  // near the end, when the farm beneath it has been built.
  auto fade = eng::ColorLayer::create({255, 255, 255, 255});
  entryFade_ = fade;
  addChild(fade.get(), kEntryFadeZ);
  step("entryFade");

  if (GameContext* game = GameContext::running()) {
    appDelegate_ = game->host;
    ctx_.user_ = game->user.get();
    ctx_.network_ = game->network.get();
    tables_ = game->plist;
    // The cast gives null when the table source is of another class; tables_ still serves such a
    // source through the general interface.
    ctx_.plist_ = dynamic_cast<VLPlistClass*>(tables_);
  }
  // The record is dereferenced without further tests from here on, so a scene without one must
  // stop now.
  if (!ctx_.user_ || !ctx_.user_->status()) {
    fnd::logError(kLogTag, "the farm scene needs a player object with a record");
    return false;
  }
  static std::once_flag scriptRegistered;
  // The registration is made once per process, however many farm scenes are constructed after the
  // first.
  std::call_once(scriptRegistered, &VLTileBaseClass::registerFarmScriptCallbacks);
  restartTutorialRecord();
  UserData& data = *ctx_.user_->status();
  step("sharedObjects");

  // Written at every construction, whatever state the record held for this character. The key is
  // the text "500", not the number.
  data.charaUnlockStatus().set(fnd::Value("500"), fnd::Value(int(CharaUnlockState::Unlocked)));
  step("character500");

  VLUtil::globalAudioMethodForMainMusic();
  step("music");

  // These tables are cached in the player object and not in the scene, so a later farm scene with
  // the same player finds them filled and skips the reading and sorting.
  if (ctx_.user_->charaArrayPlist().isNull()) ctx_.user_->setCharaArrayPlist(tableOrNull(tables_, "CharaMirel"));
  if (ctx_.user_->foodArrayPlist().isNull()) {
    fnd::Value foods = tableOrNull(tables_, "FoodMirel");
    // A null table has no rows to sort. The sort is stable, so foods with equal "orders" keep the
    // order of the table.
    if (fnd::Array* rows = foods.mutableArray())
      std::stable_sort(rows->begin(), rows->end(), [](const fnd::Value& a, const fnd::Value& b) {
        return a.get("orders").intValue() < b.get("orders").intValue();
      });
    ctx_.user_->setFoodArrayPlist(std::move(foods));
  }
  if (ctx_.user_->cropUpGradeBaseLine().isNull()) ctx_.user_->setCropUpGradeBaseLine(tableOrNull(tables_, "CropEvoMirel"));
  step("tableCaches");

  InAppPurchaseClient* store = GameContext::runningStore();
  if (store) {
    store->startTransactionObserver();
    // The store now holds a pointer to this scene, which the destructor has to take back.
    store->setIAPdelegate(this);
  }
  step("storeObserver");

  loadSheets();
  step("spriteSheets");

  ctx_.user_->setPurchasingFlag(true);
  ctx_.enableMoveTool_ = true;
  ctx_._isMovableMapAtEditMode = false;
  step("flags");

  ctx_.winU_ = std::make_unique<VLWindowUtility>(ctx_.user_, tables_);
  ctx_.user_->setXp_to_next_level(VLUtil::nextXP());
  ctx_.user_->setNow_xp(VLUtil::nowXP());
  step("windowUtility");

  {
    const fnd::Value& row = ctx_.user_->mushroomSatchel().get(fnd::Value::int64(data.satchel()));
    int capacity = row.get("shroom_limit").intValue();
    // A limit that reads as 0 becomes 10, so the satchel never gets a capacity of 0.
    ctx_.user_->setSatchelCapacity(capacity == 0 ? 10 : capacity);
  }
  step("satchelCapacity");

  // Has to follow loadSheets(): the animations find their frames by name in the frame cache.
  addAnimations();
  step("animations");

  windowMake();
  ctx_.winU_->initMarketArray();
  ctx_.winU_->initJewelMarketArray();
  if (store) store->checkPrices();
  step("windowMake");

  ctx_.popup_ = PopupSelector::initWithMapLayer(placement_.get());
  if (ctx_.popup_) {
    addChild(ctx_.popup_.get(), 2, kPopupTag);
    ctx_.popup_->setPosition({1600, 1600});
  }
  step("popup");

  auto background = eng::ColorLayer::create({186, 205, 101, 255});
  addChild(background.get(), -1, kBackgroundTag);
  step("background");

  addApplicationObservers();
  step("observers");

  auto map = eng::TileMap::create(kFarmMap);
  if (!map) {
    fnd::logError(kLogTag, "the farm map \"", kFarmMap, "\" could not be loaded");
    return false;
  }
  map->setAnchorPoint({0.5f, 0.5f});
  addChild(map.get(), 0, kMapTag);
  if (eng::Director::shared().isPad()) {
    map->setPosition({552, 360});
    map->setScale(1);
  } else {
    // 50 points right of the window's middle on every phone: the farm opens centred on a wider one.
    map->setPosition({eng::Director::shared().winSize().width / 2 + 50, 175});
    map->setScale(0.65f);
  }
  step("map");

  // The cursor is a child of the map, so it moves and scales with the tiles. It starts hidden and
  // invisible.
  ctx_.waku_ = SelectorAnimations::create();
  ctx_.waku_->hide();
  ctx_.waku_->setVisible(false);
  map->addChild(ctx_.waku_.get(), kCursorZ, VLMapUtility::kCursorTag);
  step("cursor");

  ctx_.mapU_ = VLMapUtility::initWithMap(map.get(), ctx_.user_, std::make_shared<FarmTables>(tables_));
  if (!ctx_.mapU_) {
    fnd::logError(kLogTag, "the farm map has no model");
    return false;
  }
  // The model is given a pointer back to this scene; onExit() clears it when the scene leaves the
  // stage.
  ctx_.mapU_->setMainScene(this);
  // The picture the cursor carries is drawn half-transparent: the bubbles stand aside meanwhile.
  ctx_.waku_->onCarrying = lifetime_.guard([this](bool carrying) {
    // setMapU() can replace or clear the model after this callback is made, so it is tested at
    // each call.
    if (ctx_.mapU_) ctx_.mapU_->setBubblesShown(!carrying);
  });
  // A bought expansion block advances the land-expansion quests.
  ctx_.mapU_->onLandExpanded = [] { VLUtil::questCheck(0, QuestType::ExpandLand); };
  step("mapModel");

  // The player's own farm is selected before the model loads anything. The player object gets
  // pointers into the record, not copies, so the record has to outlive their use.
  ctx_.user_->setFriendsMode(false);
  ctx_.user_->setTiles(&data.Tiles());
  ctx_.user_->setAnimationDecos(&data.AnimationDecos());
  step("ownFarm");

  ctx_.mapU_->loadTiles();
  ctx_.mapU_->loadCharacter();
  ctx_.mapU_->loadAnimDecos();
  step("loadTiles");

  // Three cases: a record whose map was never set up gets the default expansion tiles and trees;
  // one with only the first flag gets its expansion tiles updated; one with both flags is left as
  // loaded.
  if (!data.isInitializedMap()) {
    ctx_.mapU_->defaultExpandableTile();
    ctx_.mapU_->setupDefaultTree();
    step("defaultLayout");
  } else if (!data.isInitializedMap2()) {
    ctx_.mapU_->updateExpandableTile();
    step("updateLayout");
  }

  ctx_.user_->setExpandLevel(1);
  ctx_.mapU_->setupMapBoundary();
  step("mapBoundary");

  schedule("repositionSprite", lifetime_.guard([this](float dt) { repositionSprite(dt); }), 0.1f);
  step("repositionSchedule");

  ensureRabbit();
  step("rabbit");

  // The methods are bound by name, so renaming one has to be matched here. The binding comes
  // before versionBonusCheck(), which may push an event.
  VLEventManager::farmEventManager().setRecieverRef(this, "startEventRoop", "checkEvent", "handleEvent:");
  step("eventBinding");

  versionBonusCheck();
  step("versionBonus");

  updatePlant();
  step("updatePlant");

  if (!data.friendData().empty()) VLUtil::friendQuestCheck(int32_t(data.friendData().size()));
  step("friendQuests");

  // Taken from the map itself, 1 on a pad and 0.65 otherwise, before the pinch recognizer is
  // registered, so that the stored scale agrees with the one on screen.
  ctx_.currentScale = map->scale();
  pinchRecognizer = fnd::makeRef<eng::PinchGestureRecognizer>(lifetime_.guard([this](eng::PinchGestureRecognizer& r) {
    makepinch(r);
  }));
  // The recognizer is registered with the director's view, which outlives the scene, so onExit()
  // and the destructor both remove it.
  eng::Director::shared().view().addGestureRecognizer(pinchRecognizer.get());
  step("pinch");

  // The flag is only read here. It stays set until setInputEnalded() runs at the end of the fade,
  // clears it and skips its usual start.
  if (ctx_.user_->eventMenuBack()) {
    eventPlayFromTileBase2();
    step("eventPages");
  }

  // One second of fading and 0.6 s of stillness: setInputEnalded() is called about 1.6 s after the
  // action starts.
  fade->runAction(eng::Sequence::create({eng::FadeOut::create(1.0f), eng::DelayTime::create(0.6f),
                                         eng::CallFunc::create(lifetime_.guard([this] {
                                           setInputEnalded();
                                         }))}).get());
  step("entryFadeRuns");

  goCheckTut();
  step("goCheckTut");

  if (data.tutorialFinished()) {
    beginFindingEmptySpace();
    scheduleMushroomPopup();
    step("mushrooms");
  } else {
    allWindowDelete();
    step("allWindowDelete");
  }

  beginScheduleActivityUpdate();
  step("activityUpdate");

  // The icon is highlighted only between the discovery of the market and the first game played; in
  // every other case the highlight is stopped.
  if (data.firstMarketDiscover() && !data.minigamePlayedOnce()) highlightMiniGameIcon();
  else stopHighlightMiniGameIcon();
  step("miniGameIcon");

  // The repair looks for characters among the player's current tiles, so it must come after the
  // own farm has been selected and loaded.
  unlockDisappearedChara();
  updateEventIconStatusAtStartUp();
  step("characterRepair");
  return true;
}

// The rabbit is the map's child with the rabbit tag; a map without one gets a new rabbit there.
void VLTileBaseClass::ensureRabbit() {
  const int tag = ctx_.mapU_->rabbitTag(100);
  auto* rabbit = dynamic_cast<VLMirelAnimation*>(map()->getChildByTag(tag));
  // A rabbit already on the map is kept, so a repeated call adds no second one and only puts it
  // back at the start position.
  if (!rabbit) {
    auto made = VLMirelAnimation::mirel();
    if (!made) return;
    map()->addChild(made.get(), VLMapUtility::calcDepth(kRabbitStart), tag);
    // The local reference ends with this block; from then on the map, as the parent, keeps the new
    // rabbit alive.
    rabbit = made.get();
  }
  ctx_._mirel = rabbit;
  if (eng::TileMapLayer* hatake = ctx_.mapU_->hatakeLayer()) ctx_._mirel->setPosition(hatake->positionAt(kRabbitStart));
  ctx_._mirel->changeDirection();
}

// ---------------------------------------------------------------------------------------------
// Entry step and the start hooks of other concerns

void VLTileBaseClass::setInputEnalded() {
  // On the way back from the event menu the flag is used up and nothing else happens: the sale
  // checks, the event loop and the touch switch below are all skipped.
  if (ctx_.user_->eventMenuBack()) {
    ctx_.user_->setEventMenuBack(false);
    return;
  }
  if (ctx_.user_->status()->tutorialFinished()) {
    setIsInputEnabled(true);
    // Taps before this moment (the entry's fade and the still moment after it) are ignored.
    fnd::logInfo("farm", "the farm takes taps");
    checkFirstPaidSaleInfo();
    if (ctx_.user_->notificationFlag()) {
      VLEventManager::farmEventManager().pushEvent(VLEvent::eventWithValue(0, EventPriority::Normal, "webNotificationEvent"));
      // Cleared once the event is queued, so that one notification gives one event and the next
      // farm scene does not show it again.
      ctx_.user_->setNotificationFlag(false);
    }
    checkSaleInfo();
    // The limited event of the tables, without the records that have ended.
    farmRefreshLimitedEvent();
    // The order matters: the limited event is refreshed, then the player's record is checked for
    // validity, and only then is the event itself looked at.
    LimitedEventSale::checkValidation(ctx_.user_->status());
    checkLimitedEvent();
    // Started after the checks above. During the tutorial this branch is not taken, because
    // goCheckTut() has already started the loop.
    startEventRoop();
  }
  setTouchEnabled(true);
}

// Before the tutorial is finished the event loop runs from the start and the tutorial starts
// over at its first step (VLTileBaseTutorial.cpp).
void VLTileBaseClass::goCheckTut() {
  if (ctx_.user_->status()->tutorialFinished()) return;
  startEventRoop();
  ctx_.user_->status()->setTutorialStatus(1);
  performCallback("tutorialEventFirstHarvest1");
}

// The sale offers are the shops' (registered by name).
void VLTileBaseClass::checkSaleInfo() { performCallback("checkSaleInfo"); }

// ---------------------------------------------------------------------------------------------
// Lifecycle

void VLTileBaseClass::onEnter() {
  VLUILayer::onEnter();
  // init() adds the observers the first time and onExit() removes them, so this serves a scene
  // that returns to the stage. An empty log means that init() has not completed a stage yet.
  if (!constructionLog_.empty() && !observing_) addApplicationObservers();
}

void VLTileBaseClass::onExit() {
  VLEventManager& queue = VLEventManager::farmEventManager();
  // A new farm scene binds itself to the queue in its init(), which can run before this one leaves
  // the stage. Only the scene's own binding is cleared, or the newer scene would get no events.
  if (queue.eventReciever() == this) queue.setEventReciever(nullptr);
  if (pinchRecognizer) eng::Director::shared().view().removeGestureRecognizer(pinchRecognizer.get());
  setTouchEnabled(false);
  if (ctx_.mapU_) ctx_.mapU_->setMainScene(nullptr);
  // A scene that left the stage no longer reacts to the application's notifications: another farm
  // scene may already own the record.
  removeApplicationObservers();
  VLUILayer::onExit();
}

VLTileBaseClass::VLTileBaseClass() {
  // The scene owns the parts; ctx_ holds plain pointers through which they reach the scene and
  // each other. The pointers are set one after another, so a part's constructor must not use a
  // part made later: while FarmWork is constructed, ctx_.harvest is not yet assigned.
  ctx_.scene = this;
  work_ = std::make_unique<FarmWork>(ctx_); ctx_.work = work_.get();
  harvest_ = std::make_unique<FarmHarvest>(ctx_); ctx_.harvest = harvest_.get();
  mushrooms_ = std::make_unique<FarmMushrooms>(ctx_); ctx_.mushrooms = mushrooms_.get();
  input_ = std::make_unique<FarmInput>(ctx_); ctx_.input = input_.get();
  placement_ = std::make_unique<FarmPlacement>(ctx_); ctx_.placement = placement_.get();
  hud_ = std::make_unique<FarmHud>(ctx_); ctx_.hud = hud_.get();
  eventLoop_ = std::make_unique<FarmEventLoop>(ctx_); ctx_.eventLoop = eventLoop_.get();
}

VLTileBaseClass::~VLTileBaseClass() {
  // Ended before anything else is torn down, since the callbacks wrapped by lifetime_.guard()
  // capture this scene's pointer and may still be held by the view, the notification centre or an
  // action.
  lifetime_.end();
  removeApplicationObservers();
  VLEventManager& queue = VLEventManager::farmEventManager();
  // Repeated from onExit(), because a scene that was constructed but never put on the stage is
  // destroyed without leaving it.
  if (queue.eventReciever() == this) queue.setEventReciever(nullptr);
  InAppPurchaseClient* store = GameContext::runningStore();
  // Another farm scene may have become the delegate meanwhile, and its transaction observer has to
  // keep running. The cast gives the address of the delegate base, which is what the store was
  // handed.
  if (store && store->IAPdelegate() == static_cast<InAppPurchaseDelegate*>(this)) {
    store->stopTransactionObserver();
    store->setIAPdelegate(nullptr);
  }
  if (pinchRecognizer) eng::Director::shared().view().removeGestureRecognizer(pinchRecognizer.get());
}

fnd::RefPtr<VLTileBaseClass> VLTileBaseClass::node() {
  auto layer = fnd::makeRef<VLTileBaseClass>();
  if (!layer->init()) return nullptr;
  return layer;
}

fnd::RefPtr<eng::Scene> VLTileBaseClass::scene() {
  auto s = eng::Scene::create();
  // When init() fails the scene is still returned, but without a farm layer. Callers therefore get
  // a scene in either case, and onStage() gives null for the empty one.
  if (auto layer = node()) s->addChild(layer.get(), 0);
  return s;
}

void VLTileBaseClass::addApplicationObservers() {
  // Both init() and onEnter() call this; without the flag each notification would run its handler
  // twice.
  if (observing_) return;
  observing_ = true;
  fnd::NotificationCenter& center = fnd::NotificationCenter::defaultCenter();
  // Turns a member function into a notification handler. Each observer below is registered with
  // this scene as its owner, so removeApplicationObservers() can drop all four in one call.
  auto hook = [this](void (VLTileBaseClass::*op)()) {
    return lifetime_.guard([this, op](const fnd::Notification&) {
      (this->*op)();
    });
  };
  center.addObserver("updatetiles", nullptr, hook(&VLTileBaseClass::updateTiles), this);
  center.addObserver(svc::Application::kDidEnterBackgroundNotification, nullptr,
                     hook(&VLTileBaseClass::applicationDidEnterBackground), this);
  center.addObserver(svc::Application::kWillEnterForegroundNotification, nullptr,
                     hook(&VLTileBaseClass::applicationWillEnterForeground), this);
  center.addObserver(svc::Application::kWillTerminateNotification, nullptr,
                     hook(&VLTileBaseClass::applicationWillTerminate), this);
}

void VLTileBaseClass::removeApplicationObservers() {
  if (!observing_) return;
  observing_ = false;
  fnd::NotificationCenter::defaultCenter().removeObserversOwnedBy(this);
}

// ---------------------------------------------------------------------------------------------
// Refresh, repair, version bonus

void VLTileBaseClass::updateTiles() {
  updatePlant();
  updateTiles2();
}

void VLTileBaseClass::updateTiles2() {
  // The observers are added in init() before the map model exists, so a refresh may arrive when
  // there is nothing to update.
  if (!ctx_.mapU_ || !ctx_.user_ || !ctx_.user_->status()) return;
  // The refresh holds the rabbit's work queue, as the queue's own operations do.
  std::lock_guard<std::recursive_mutex> lock(ctx_.user_->status()->plowCueLock());
  // The mutex is recursive, so a thread that already holds the work queue can call this refresh
  // without blocking itself.
  ctx_.mapU_->updateTiles();
}

// A character marked as on the farm must have a tile with its number. If "512" is marked OnFarm
// and no tile has ID 512, it goes back to Unlocked; other states are left alone.
void VLTileBaseClass::unlockDisappearedChara() {
  UserData* data = ctx_.user_ ? ctx_.user_->status() : nullptr;
  if (!data) return;
  for (auto& [key, state] : data->charaUnlockStatus()) {
    if (state.intValue() != int(CharaUnlockState::OnFarm)) continue;
    const int id = std::atoi(key.stringValue().c_str());
    bool onMap = false;
    for (const auto& [tileKey, value] : ctx_.user_->Tiles()) {
      // Values that hold no TileData give null here and are passed over.
      if (auto* tile = value.objectAs<TileData>(); tile && tile->ID() == id) {
        onMap = true;
        break;
      }
    }
    // Assigns through the reference to an existing entry; no key is added or removed while the
    // loop runs over the table.
    if (!onMap) state = fnd::Value(int(CharaUnlockState::Unlocked));
  }
}

int VLTileBaseClass::versionBonusKey(const std::string& bundleVersion) {
  char* end = nullptr;
  const float v = std::strtof(bundleVersion.c_str(), &end);
  // Only logged: the value is then 0 and the key works out as -9.
  if (end == bundleVersion.c_str()) fnd::logError(kLogTag, "the bundle version \"", bundleVersion, "\" is not a number");
  const float minor = (v - 1.0f) * 10.0f;
  // The 0.02 makes up for float rounding before the cut to int: "1.3" gives a minor part of about
  // 2.9999995, which becomes 3, and the key is 3 + 10 = 13. From version 2 on the minor part
  // counts from 1.0 as well: "2.1" gives 11 + 20 = 31. Further digits are lost, so "1.25" and
  // "1.2" share the key 12.
  return int(double(minor) + 0.02) + 10 * int(double(v) + 0.02);
}

int VLTileBaseClass::versionBonusKey() { return versionBonusKey(fnd::Settings::shared().string("bundle_version")); }

void VLTileBaseClass::versionBonusCheck() {
  UserData& data = *ctx_.user_->status();
  const fnd::Value key = fnd::Value::int32(versionBonusKey());
  // The key's presence is what counts, not its value. A player still in the tutorial gets it
  // stored as false, and so is never offered the bonus of this version. For the others it is
  // stored only by apologyOK(), so an offer not accepted is made again by the next farm scene.
  if (data.versionUpBonusFlags().contains(key)) return;
  if (data.tutorialFinished())
    VLEventManager::farmEventManager().pushEvent(VLEvent::eventWithValue(0, EventPriority::Normal, "apologyPopup"));
  else
    data.versionUpBonusFlags().set(key, fnd::Value(false));
}

void VLTileBaseClass::apologyPopup() {
  auto dialog = VLUIConfirmLayer::layerWithLayer(this, fnd::str::format(fnd::localized("to1text3"), {kVersionBonusJewels}),
                                                 fnd::str::format(fnd::localized("to1text4"), {kVersionBonusJewels}));
  if (!dialog) return;
  dialog->setOKCallback(this, &VLTileBaseClass::apologyOK);
  // The tag lets applicationDidEnterBackground() find and remove the dialog.
  addChild(dialog.get(), kDialogZ, kDialogTag);
}

void VLTileBaseClass::apologyOK() {
  const fnd::Value key = fnd::Value::int32(versionBonusKey());
  // Paid once: a second OK (another scene's dialog) finds the flag set.
  if (ctx_.user_->status()->versionUpBonusFlags().get(key).boolValue()) return;
  statusJewel(0, kVersionBonusJewels);
  ctx_.user_->status()->versionUpBonusFlags().set(key, fnd::Value(true));
}

// ---------------------------------------------------------------------------------------------
// Application hooks

void VLTileBaseClass::applicationDidEnterBackground() {
  if (getChildByTag(kDialogTag)) {
    removeChildByTag(kDialogTag);
    // A dialog that held its event (the gift of a decoration) would block the queue for the rest
    // of the scene's life: the event goes back into the queue and is shown again on return.
    if (ctx_._handlingEvent && !ctx_.isEventFinished) {
      // The local reference keeps the event alive while the handling slot is cleared; its value,
      // priority, callback and filter are then copied into a new event.
      fnd::RefPtr<VLEvent> held = ctx_._handlingEvent;
      setHandlingEvent(nullptr);
      auto again = VLEvent::eventWithValue(held->eventValue, held->priority, held->eventCallback);
      again->eventFilter = held->eventFilter;
      VLEventManager::farmEventManager().pushEvent(again);
    }
    // A dialog removed by its tag runs none of its button callbacks, so touch and input are turned
    // on here.
    setTouchEnabled(true);
    setIsInputEnabled(true);
  }
  // Saved only when an object was really in the player's hand; otherwise the record is not written
  // here.
  if (putBackLiftedObject()) ctx_.user_->saveSettings();
  if (InAppPurchaseClient* store = GameContext::runningStore()) store->stopTransactionObserver();
}

// Ends a move in progress and returns whether there was one, so that the caller knows to save. The
// flag alone decides: with no moving tile the windows and the mode are still reset and the result
// is true.
bool VLTileBaseClass::putBackLiftedObject() {
  if (!ctx_.moveFlag) return false;
  if (ctx_.movingtile) {
    // The flip from before the move is restored first, so that tileMove() gets the tile as it was
    // when lifted.
    if (ctx_.waku_) ctx_.movingtile->setFlip(ctx_.waku_->initialFlip());
    if (ctx_.mapU_) ctx_.mapU_->tileMove(ctx_.movingtile.get());
  }
  ctx_.moveFlag = false;
  ctx_.movingtile = nullptr;
  windowMake();
  changeDefaultMode();
  return true;
}

VLTileBaseClass* VLTileBaseClass::onStage() {
  eng::Scene* scene = eng::Director::shared().runningScene();
  if (!scene) return nullptr;
  // Looks only at the scene's direct children, which is where scene() puts the farm layer.
  for (const auto& child : scene->children())
    if (auto* farm = dynamic_cast<VLTileBaseClass*>(child.get())) return farm;
  return nullptr;
}

void VLTileBaseClass::applicationWillEnterForeground() {
  // The counterpart of the stop in applicationDidEnterBackground().
  if (InAppPurchaseClient* store = GameContext::runningStore()) store->startTransactionObserver();
}
void VLTileBaseClass::applicationWillTerminate() {
  // The game's exit puts the object back before it saves; a farm told of the end first saves it itself.
  if (putBackLiftedObject()) ctx_.user_->saveSettings();
  if (InAppPurchaseClient* store = GameContext::runningStore()) store->stopTransactionObserver();
}

// ---------------------------------------------------------------------------------------------
// The blocking notice

void VLTileBaseClass::caution() {
  const eng::Size win = eng::Director::shared().winSize();
  auto back = eng::ColorLayer::create({0, 0, 0, 120});
  addChild(back.get(), 100, kCautionTag);
  if (auto panel = VLUtil::ccSpriteWithFile("notification_menu.png")) {
    panel->setPosition({win.width / 2, win.height / 2});
    back->addChild(panel.get());
  }
  auto text = eng::TextLabel::create(fnd::localized("n47content"), eng::Size{200, 48}, eng::HAlign::Center,
                                     eng::VAlign::Top, VLUtil::defaultFontName(), 12);
  if (text) {
    text->setColor({0, 0, 0});
    text->setPosition({240, 210});
    back->addChild(text.get());
  }
  auto menu = eng::Menu::create();
  // With the menu at the origin, the button's position below is counted in the dark layer's own
  // coordinates.
  menu->setPosition({0, 0});
  back->addChild(menu.get());
  auto normal = VLUtil::ccSpriteWithFile("button_yellow_x.png");
  // A second sprite of the same picture, since the button takes a node for each of its two states.
  auto pressed = VLUtil::ccSpriteWithFile("button_yellow_x.png");
  auto ok = eng::ImageMenuItem::create(normal.get(), pressed.get(), nullptr, lifetime_.guard([this](eng::MenuItem*) {
                                         finishPopup();
                                       }));
  if (ok) {
    if (auto label = eng::TextLabel::create("OK", VLUtil::defaultFontName(), 18)) {
      label->setColor({0, 0, 0});
      const eng::Size s = ok->contentSize();
      label->setPosition({s.width / 2, s.height / 2});
      ok->addChild(label.get());
    }
    ok->setPosition({win.width / 2, 45});
    menu->addChild(ok.get());
  }
  // Nothing turns touch on again afterwards: the only way on from the notice is its OK button, and
  // finishPopup() replaces the whole scene.
  setTouchEnabled(false);
}

void VLTileBaseClass::finishPopup() {
  removeChildByTag(kCautionTag);
  // The application gives the title screen; without one (a farm alone) an empty scene stands in.
  fnd::RefPtr<eng::Scene> title = appDelegate_ ? appDelegate_->titleScene(ctx_.user_) : nullptr;
  if (!title) {
    fnd::logWarning(kLogTag, "no application to give the title screen; showing an empty scene");
    title = eng::Scene::create();
  }
  // The replacement takes this scene off the stage, and onExit() then gives up its event binding,
  // pinch recognizer and observers.
  eng::Director::shared().replaceScene(eng::FadeTransition::create(3.0f, title.get(), {255, 255, 255}).get());
}

void VLTileBaseClass::setMapU(fnd::RefPtr<VLMapUtility> m) { ctx_.mapU_ = std::move(m); }
void VLTileBaseClass::setWaku(fnd::RefPtr<SelectorAnimations> w) { ctx_.waku_ = std::move(w); }
// Null until init() has made the model. ensureRabbit() uses the result without a test, so it must
// not run before that stage.
eng::TileMap* VLTileBaseClass::map() const { return ctx_.mapU_ ? ctx_.mapU_->map() : nullptr; }
