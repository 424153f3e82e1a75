// The farm's tutorial script: the first-play chain of stories, arrows and one-quest steps (harvest
// the tree, open land, plant, speed a crop up, the quest list, the first level-up), the first
// market's episode (bake sale and mini-game introduction) and the cross-breeding introduction at
// level 6. Each story's close starts the next operation; a step that waits for its quest moves on
// when the quest's banner closes (questCompleteCancel). Every arrow of the script carries the tag
// kTutorialArrowTag and is taken away by the step after it.
#include <algorithm>
#include <filesystem>

#include "Data/UserData.h"
#include "Farm/FarmDoors.h"
#include "Farm/FarmWindows.h"
#include "Farm/PopupSelector.h"
#include "Farm/VLMapUtility.h"
#include "Farm/VLMirelAnimation.h"
#include "Farm/VLTileBaseClass.h"
#include "User.h"
#include "Util/VLUtil.h"
#include "Util/VLUtilRules.h"
#include "VLEvent.h"
#include "VLEventManager.h"
#include "engine/Actions.h"
#include "engine/AudioEngine.h"
#include "engine/Menu.h"
#include "engine/Sprite.h"
#include "engine/TextLabel.h"
#include "engine/TileMap.h"
#include "foundation/Bundle.h"
#include "foundation/Log.h"

namespace {

constexpr const char* kLogTag = "tutorial";
constexpr int kMoveMode = 32;
constexpr int kQuestListTag = 35;
constexpr int kHudMenuZ = 3;
constexpr float kArrowScale = 0.556f;
constexpr int kCrossBreedingItem = 404;
constexpr int kCrossBreedingWindowZ = 1999, kCrossBreedingWindowTag = 89;
constexpr int kMarketStoryZ = 1999;
constexpr int kDiscoverMarketQuest = 9;
// The seed placement's line: its plaque (a panel picture scaled to this width), its text.
constexpr const char* kHintPlaque = "crop_status.png";
constexpr float kHintPlaqueWidth = 300, kHintPlaqueHeight = 56, kHintFontSize = 13;
constexpr const char* kTreeArrowKey = "tutorialTreeArrow";
constexpr float kTreeArrowCheck = 0.5f;

// The tutorial's steps (UserData.tutorialStatus).
constexpr int32_t kStepStart = 1, kStepFinished = 9;

// A pointing arrow of the script: horizontal (vertical NO) or vertical motion, pointing left or right.
fnd::RefPtr<eng::Sprite> arrow(bool vertical, bool left) {
  fnd::RefPtr<eng::Sprite> a = VLUtil::arrowSpriteWithAction(vertical, left);
  if (!a) fnd::logWarning(kLogTag, "the tutorial arrow has no picture");
  return a;
}

// A button of one picture: the selected image the same picture scaled 1.1 more, shifted (-2, -2).
fnd::RefPtr<eng::ImageMenuItem> tutorialButton(const char* name, float scale, eng::MenuItem::Callback tap) {
  auto normal = VLUtil::ccSpriteWithFile(name);
  auto selected = VLUtil::ccSpriteWithFile(name);
  if (!normal) normal = eng::Sprite::create();
  if (!selected) selected = eng::Sprite::create();
  normal->setScale(scale);
  selected->setScale(scale * 1.1f);
  selected->setPosition(-2, -2);
  auto item = eng::ImageMenuItem::create(normal.get(), selected.get(), std::move(tap));
  item->setContentSize({normal->contentSize().width * scale, normal->contentSize().height * scale});
  return item;
}

// Copies the fields that name the player and the device's choices from the played record into the
// record the tutorial starts again from.
void keepIdentity(const UserData& from, UserData& to) {
  to.setUUID(from.UUID());
  to.setUserCode(from.userCode());
  to.setAppvermemory(from.appvermemory());
  to.setStartTime(from.StartTime());
  to.setStatus_tap(from.status_tap());
  to.setFb_id(from.fb_id());
  to.setFb_name(from.fb_name());
  to.setMusicOFF(from.MusicOFF());
  to.setSoundOFF(from.SoundOFF());
  to.setSwapSongs(from.SwapSongs());
  to.setNotificationCrops(from.NotificationCrops());
  to.setNotificationOthers(from.NotificationOthers());
  to.setCheckSalesDate(from.checkSalesDate());
  to.setLocalPlistDebug(from.LocalPlistDebug());
  to.setDebugMode(from.DebugMode());
  to.setMinigameDebug(from.minigameDebug());
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The record the tutorial plays on

void VLTileBaseClass::restartTutorialRecord() {
  if (!ctx_.user_ || !ctx_.user_->status()) return;
  UserData& played = *ctx_.user_->status();
  if (played.tutorialFinished() || !played.isInitializedMap()) return;
  const std::filesystem::path path = User::savePathForSlot(ctx_.user_->saveSlot());
  std::error_code ec;
  fnd::RefPtr<UserData> saved = std::filesystem::exists(path, ec) ? ctx_.user_->loadSettingsFromFile(path) : nullptr;
  if (saved && saved->tutorialFinished()) {
    // The file holds a finished game: the record played here is not that game's, so the tutorial
    // goes on from a new one rather than from a finished farm.
    saved = nullptr;
  }
  if (!saved) {
    saved = fnd::makeRef<UserData>();
    keepIdentity(played, *saved);
  }
  fnd::logInfo(kLogTag, "the farm is built again during the tutorial: the tutorial starts over from the ",
               std::filesystem::exists(path, ec) ? "saved" : "new", " record");
  ctx_.user_->setStatus(saved);
  ctx_.user_->setTiles(&saved->Tiles());
  ctx_.user_->setAnimationDecos(&saved->AnimationDecos());
}

// ---------------------------------------------------------------------------------------------
// Helpers of the chain

namespace {

// A story of the tutorial's table over the farm at z 255; its close runs `next` (at once when the
// story has no rows).
void tutorialStory(VLTileBaseClass& farm, int storyId, void (VLTileBaseClass::*next)(), int z) {
  FarmWindowRequest r;
  r.kind = FarmWindow::Story;
  r.opener = &farm;
  r.storyId = storyId;
  r.storyType = 0;
  fnd::RefPtr<VLUILayer> story = openFarmWindow(r);
  if (!story) {
    fnd::logWarning(kLogTag, "tutorial story ", storyId, " has no rows; the tutorial goes on");
    farm.setIsInputEnabled(true);
    (farm.*next)();
    return;
  }
  story->setCallback(&farm, next);
  farm.addChild(story.get(), z);
}

// The HUD menu (tag 76) at the origin, made when missing.
eng::Menu* tutorialHud(VLTileBaseClass& farm) {
  eng::Menu* menu = farm.hudMenu();
  if (menu) {
    menu->setPosition(0, 0);
    return menu;
  }
  auto m = eng::Menu::create();
  m->setPosition(0, 0);
  m->setAnchorPoint({0, 0});
  farm.addChild(m.get(), kHudMenuZ, VLTileBaseClass::kHudMenuTag);
  return m.get();
}

// Where the expansion step's arrow points: just above the middle of the block that holds the
// default expansion piece, where its sign stands, so that the arrow is on the block and not on the
// corner where blocks meet. The block's picture draws the block's diamond along its bottom edge
// (as every picture on the map draws its footprint). Without the block's picture, the piece's place.
eng::Vec2 expansionArrowTip(const VLMapUtility& u) {
  constexpr float kOverTheSign = 40;
  const eng::Vec2 piece = VLMapUtility::defaultExpandablePosition();
  TileData* record = u.tileDataByTilePosition(piece);
  TileData* centre = record ? u.centerTileBlock6x6(record) : nullptr;
  const eng::Node* block =
      centre ? u.mapChild(int(u.tileTagByTilePosition({float(centre->x()), float(centre->y())}))) : nullptr;
  const eng::Node* ground = block ? block->parent() : nullptr;
  if (!block || !ground || block->contentSize().width <= 0) return u.wakuGap(u.positionAt(piece), 22);
  const eng::Size c = block->contentSize();
  const eng::Vec2 middle = ground->convertToNodeSpace(block->convertToWorldSpace({c.width / 2, c.width / 4}));
  return {middle.x, middle.y + kOverTheSign};
}

// A button of the tutorial on the HUD menu (made when missing) and an arrow on the scene pointing
// at it (scaled 0.556, z 255).
void tutorialButtonWithArrow(VLTileBaseClass& farm, int tag, const char* picture, float scale, eng::Vec2 at,
                             eng::MenuItem::Callback tap, eng::Vec2 arrowAt, bool arrowLeft) {
  eng::Menu* hud = tutorialHud(farm);
  if (!hud->getChildByTag(tag)) {
    auto button = tutorialButton(picture, scale, std::move(tap));
    button->setPosition(at);
    hud->addChild(button.get(), kHudMenuZ, tag);
  }
  if (auto a = arrow(false, arrowLeft)) {
    a->setScale(kArrowScale);
    a->setPosition(arrowAt);
    farm.addChild(a.get(), VLTileBaseClass::kTutorialStoryZ, VLTileBaseClass::kTutorialArrowTag);
  }
}

}  // namespace

void VLTileBaseClass::registerFarmScriptCallbacks() {
  struct Named {
    const char* name;
    void (VLTileBaseClass::*op)();
  };
  static const Named kNamed[] = {
      {"tutorialEventFirstHarvest1", &VLTileBaseClass::tutorialEventFirstHarvest1},
      {"tutorialEventFirstHarvest1_1", &VLTileBaseClass::tutorialEventFirstHarvest1_1},
      {"tutorialEventFirstHarvest2", &VLTileBaseClass::tutorialEventFirstHarvest2},
      {"tutorialEventFirstHarvest3", &VLTileBaseClass::tutorialEventFirstHarvest3},
      {"tutorialEventExpansion1", &VLTileBaseClass::tutorialEventExpansion1},
      {"tutorialEventExpansion2", &VLTileBaseClass::tutorialEventExpansion2},
      {"tutorialEventPlant1", &VLTileBaseClass::tutorialEventPlant1},
      {"tutorialEventPlant2", &VLTileBaseClass::tutorialEventPlant2},
      {"tutorialEventSpeedUp1", &VLTileBaseClass::tutorialEventSpeedUp1},
      {"tutorialEventSpeedUp2", &VLTileBaseClass::tutorialEventSpeedUp2},
      {"tutorialEventQuestList1", &VLTileBaseClass::tutorialEventQuestList1},
      {"tutorialEventQuestList2", &VLTileBaseClass::tutorialEventQuestList2},
      {"tutorialQuestListStory", &VLTileBaseClass::tutorialQuestListStory},
      {"tutorialEventLevelUp", &VLTileBaseClass::tutorialEventLevelUp},
      {"tutorialEventCaterpillarTalk1", &VLTileBaseClass::tutorialEventCaterpillarTalk1},
      {"tutorialEnd", &VLTileBaseClass::tutorialEnd},
      {"tutorialEventBakeSale1", &VLTileBaseClass::tutorialEventBakeSale1},
      {"tutorialEventBakeSale2", &VLTileBaseClass::tutorialEventBakeSale2},
      {"miniGameIntroTutorial", &VLTileBaseClass::miniGameIntroTutorial},
      {"deferredMarketStory", &VLTileBaseClass::deferredMarketStory},
      {"finishStoryforQuest", &VLTileBaseClass::finishStoryforQuest},
      {"tutorialCrossBreedingEnd", &VLTileBaseClass::tutorialCrossBreedingEnd},
      {"tutorialCrossBreedingEnd2", &VLTileBaseClass::tutorialCrossBreedingEnd2},
      {"tutorialCrossBreedingEnd3", &VLTileBaseClass::tutorialCrossBreedingEnd3},
      {"tutorialCrossBreedingEnd4", &VLTileBaseClass::tutorialCrossBreedingEnd4},
      {"miniGameCallback", &VLTileBaseClass::miniGameCallback},
      {"eventPlayFromTileBase", &VLTileBaseClass::eventPlayFromTileBase},
      {"eventPlayFromTileBase2", &VLTileBaseClass::eventPlayFromTileBase2},
      {"remoteSwap", &VLTileBaseClass::remoteSwap},
      {"mailCallback", &VLTileBaseClass::mailCallback},
      {"beginScheduleActivityUpdate", &VLTileBaseClass::beginScheduleActivityUpdate},
      {"webNotificationEvent", &VLTileBaseClass::webNotificationEvent},
  };
  for (const Named& n : kNamed) registerEventCallback(n.name, n.op);
  // The activity event carries the count of new entries; it is added on the main thread.
  registerEventCallback("updateNewActivityCount", [](VLTileBaseClass& farm) {
    VLEvent* event = farm.handlingEvent();
    farm._newActivityCount += event ? event->eventValue : 0;
    farm.updateNewActivityCount();
  });
}

// ---------------------------------------------------------------------------------------------
// The main chain

void VLTileBaseClass::tutorialEventFirstHarvest1() {
  allWindowDelete();
  tutorialStory(*this, 1, &VLTileBaseClass::tutorialEventFirstHarvest1_1, kTutorialStoryZ);
}

void VLTileBaseClass::tutorialEventFirstHarvest1_1() {
  setIsInputEnabled(false);
  // Move mode holds the growth timers while the next story comes.
  ctx_.user_->setActionMode(kMoveMode);
  runAction(eng::Sequence::create({eng::DelayTime::create(0.02f), eng::CallFunc::create(lifetime_.guard([this] {
                                     tutorialEventFirstHarvest2();
                                   }))}).get());
}

void VLTileBaseClass::tutorialEventFirstHarvest2() {
  allWindowDelete();
  ctx_.user_->setActionMode(0);
  UserData& data = *ctx_.user_->status();
  data.questUnlock().clear();
  data.harvestQuestUnlock().clear();
  if (std::optional<fnd::Value> quest = VLUtil::questInfo(1)) {
    if (fnd::Dict* row = quest->mutableDict())
      for (const char* slot : {"slot1_number_now", "slot2_number_now", "slot3_number_now"}) row->set(fnd::Value(slot), fnd::Value(0));
    data.harvestQuestUnlock().push_back(std::move(*quest));
  } else {
    fnd::logError(kLogTag, "the quest table has no quest 1: the tutorial's first step has no quest");
  }
  tutorialStory(*this, 2, &VLTileBaseClass::tutorialEventFirstHarvest3, kTutorialStoryZ);
}

void VLTileBaseClass::tutorialEventFirstHarvest3() {
  eng::TileMap* m = map();
  eng::Node* tree = m && ctx_.mapU_ ? m->getChildByTag(int(ctx_.mapU_->tileTagByTilePosition(VLMapUtility::defaultTreePosition())))
                               : nullptr;
  if (!tree) {
    fnd::logInfo(kLogTag, "no tree at the default tree position: the first step shows no arrow");
    return;
  }
  if (!tree->getChildByTag(kTutorialArrowTag))
    if (auto a = arrow(false, true)) {
      const eng::Size s = tree->contentSize();
      a->setPosition({s.width * 0.875f, s.height * 0.42f});
      tree->addChild(a.get(), 9999, kTutorialArrowTag);
    }
  // The map draws the tree again when it ripens; while the first step waits its arrow follows.
  if (!isScheduled(kTreeArrowKey))
    schedule(kTreeArrowKey, lifetime_.guard([this](float) {
               if (ctx_.user_->status()->tutorialFinished() || ctx_.user_->status()->tutorialStatus() != kStepStart) {
                 unschedule(kTreeArrowKey);
                 return;
               }
               tutorialEventFirstHarvest3();
             }),
             kTreeArrowCheck);
}

void VLTileBaseClass::tutorialEventExpansion1() {
  unschedule(kTreeArrowKey);
  removeChildByTag(kBakeSaleTag);
  if (eng::TileMap* m = map()) {
    m->removeChildByTag(kTutorialArrowTag);
    // The first step's arrow stands on the tree itself.
    if (ctx_.mapU_)
      if (eng::Node* tree = m->getChildByTag(int(ctx_.mapU_->tileTagByTilePosition(VLMapUtility::defaultTreePosition()))))
        tree->removeChildByTag(kTutorialArrowTag);
  }
  allWindowDelete();
  tutorialStory(*this, 3, &VLTileBaseClass::tutorialEventExpansion2, kTutorialStoryZ);
}

void VLTileBaseClass::tutorialEventExpansion2() {
  allWindowDelete();
  setIsInputEnabled(true);
  eng::TileMap* m = map();
  if (!m || !ctx_.mapU_) return;
  if (auto a = arrow(true, true)) {
    a->setRotation(270);
    // Turned a quarter, the arrow's length stands upright; at rest its tip touches the top of the
    // sign of the block to open, and it sways upwards from there.
    const float half = a->contentSize().width * a->scale() / 2;
    const eng::Vec2 tip = expansionArrowTip(*ctx_.mapU_);
    a->setPosition({tip.x, tip.y + half});
    m->addChild(a.get(), VLMapUtility::calcDepth({800, 800}), kTutorialArrowTag);
  }
}

void VLTileBaseClass::tutorialEventPlant1() {
  if (eng::TileMap* m = map()) m->removeChildByTag(kTutorialArrowTag);
  allWindowDelete();
  tutorialStory(*this, 4, &VLTileBaseClass::tutorialEventPlant2, kTutorialStoryZ);
}

void VLTileBaseClass::tutorialEventPlant2() {
  setIsInputEnabled(true);
  const eng::Size win = VLUtil::winSize();
  tutorialButtonWithArrow(*this, kTutorialShopButtonTag, "shop_icon.png", 1.0f, {win.width - 28, 28},
                          lifetime_.guard([this](eng::MenuItem*) { shopCallBack(nullptr); }), {win.width - 100, 30}, false);
  // The market opens on its crops.
  ctx_.user_->setSelectedList(1);
}

void VLTileBaseClass::tutorialPlacementHint() {
  tutorialPlacementHintEnd();
  const eng::Size win = VLUtil::winSize();
  // The line on a plaque at the top of the screen, so that it reads over whatever part of the
  // farm lies under it; a language's longer line wraps or shrinks inside the plaque.
  auto hint = eng::Node::create();
  eng::Size face{std::min(kHintPlaqueWidth, win.width - 24), kHintPlaqueHeight};
  if (auto plaque = VLUtil::ccSpriteWithFile(kHintPlaque); plaque && plaque->contentSize().width > 0) {
    const float scale = face.width / plaque->contentSize().width;
    plaque->setScale(scale);
    plaque->setAnchorPoint({0.5f, 1});
    plaque->setPosition({win.width / 2, win.height - 6});
    hint->addChild(plaque.get(), 0);
    face.height = plaque->contentSize().height * scale;
  }
  const eng::Size room{face.width - 28, face.height - 12};
  auto line = eng::TextLabel::create(fnd::localized("tutorial_place"), room, eng::HAlign::Center, eng::VAlign::Center,
                                     VLUtil::defaultFontName(), kHintFontSize);
  line->setColor(VLUtil::kInkColor);
  line->fitInto(room);
  line->setPosition({win.width / 2, win.height - 6 - face.height / 2});
  hint->addChild(line.get(), 1, kTutorialHintLineTag);
  addChild(hint.get(), kTutorialStoryZ, kTutorialHintTag);
  PopupSelector* bar = popup();
  auto* accept = bar && bar->accepts() ? dynamic_cast<eng::MenuItem*>(bar->accepts()->getChildByTag(PopupSelector::kAccept)) : nullptr;
  if (!accept || !accept->parent()) return;
  if (auto a = arrow(true, true)) {
    // Above the button, pointing down at it (turned a quarter, its length stands upright), clear
    // of the tool bar's other buttons; it sways up and back.
    a->setScale(kArrowScale);
    a->setRotation(270);
    const float gap = accept->contentSize().height / 2 + a->contentSize().width * kArrowScale / 2;
    a->setPosition({accept->position().x, accept->position().y + gap});
    accept->parent()->addChild(a.get(), 10, kTutorialArrowTag);
  }
}

void VLTileBaseClass::tutorialPlacementHintEnd() {
  removeChildByTag(kTutorialHintTag);
  if (PopupSelector* bar = popup())
    if (eng::Menu* menu = bar->accepts()) menu->removeChildByTag(kTutorialArrowTag);
}

void VLTileBaseClass::tutorialEventSpeedUp1() {
  removeChildByTag(kTutorialArrowTag);
  allWindowDelete();
  if (ctx_._mirel && ctx_.mapU_) {
    const eng::Vec2 at = ctx_._mirel->position();
    tempSpot = {at.x + 14, at.y + 60};
    // The rabbit steps aside (two cells down, else two to the right) so that the crop it planted
    // shows under the arrow; the walk is not taken while it still works (fufuMove).
    const eng::Vec2 tile = ctx_.mapU_->convertNodeSpaceToTilePosition2(at);
    auto emptyAt = [&](eng::Vec2 t) { return ctx_.mapU_->stateOn(t) == TileState::Empty; };
    const eng::Vec2 below{tile.x, tile.y + 2}, right{tile.x + 2, tile.y};
    if (emptyAt(below)) fufuMove(ctx_.mapU_->positionAt(below));
    else if (emptyAt(right)) fufuMove(ctx_.mapU_->positionAt(right));
  }
  tutorialStory(*this, 5, &VLTileBaseClass::tutorialEventSpeedUp2, kTutorialStoryZ);
}

void VLTileBaseClass::tutorialEventSpeedUp2() {
  setIsInputEnabled(true);
  eng::TileMap* m = map();
  if (!m) return;
  if (auto a = arrow(true, true)) {
    a->setRotation(270);
    a->setPosition(tempSpot);
    m->addChild(a.get(), VLMapUtility::calcDepth({80, 80}), kTutorialArrowTag);
  }
}

void VLTileBaseClass::tutorialEventQuestList1() {
  if (eng::TileMap* m = map()) m->removeChildByTag(kTutorialArrowTag);
  allWindowDelete();
  tutorialStory(*this, 6, &VLTileBaseClass::tutorialEventQuestList2, kTutorialStoryZ);
}

void VLTileBaseClass::tutorialEventQuestList2() {
  setIsInputEnabled(true);
  const eng::Size win = VLUtil::winSize();
  tutorialButtonWithArrow(*this, kTutorialQuestButtonTag, "quest_icon.png", 1.15f,
                          {win.width * 0.0625f, win.height * 0.625f},
                          lifetime_.guard([this](eng::MenuItem*) { questWindowMake(nullptr); }),
                          {win.width * 0.15f, win.height * 0.625f}, true);
}

void VLTileBaseClass::tutorialQuestListStory() {
  eng::Node* list = getChildByTag(kQuestListTag);
  const auto& tell = farmDoors().questListTutorialStory;
  if (!list || !tell) {
    fnd::logWarning(kLogTag, "no quest list to tell the tutorial's quest-list story");
    return;
  }
  tell(list);
}

void VLTileBaseClass::tutorialEventLevelUp() {
  removeChildByTag(kTutorialArrowTag);
  removeChildByTag(kQuestListTag);
  setIsInputEnabled(true);
}

void VLTileBaseClass::tutorialEventCaterpillarTalk1() {
  allWindowDelete();
  tutorialStory(*this, 8, &VLTileBaseClass::tutorialEnd, kTutorialStoryZ);
}

void VLTileBaseClass::tutorialEnd() {
  UserData& data = *ctx_.user_->status();
  data.setTutorialStatus(kStepFinished);
  data.setTutorialFinished(true);
  setIsInputEnabled(true);
  // The tutorial's own quest and shop buttons give way to the HUD's.
  if (eng::Menu* hud = hudMenu()) {
    hud->removeChildByTag(kTutorialQuestButtonTag);
    hud->removeChildByTag(kTutorialShopButtonTag);
  }
  removeChildByTag(kTutorialArrowTag);
  windowMake();
  beginFindingEmptySpace();
  scheduleMushroomPopup();
  // Saved at once: until now nothing was, and a game closed before the next save would play the
  // whole tutorial again.
  if (!ctx_.user_->saveSettings()) fnd::logError(kLogTag, "the finished tutorial could not be saved");
}

// ---------------------------------------------------------------------------------------------
// The first market

void VLTileBaseClass::deferredMarketStory() {
  const int n = int(ctx_.user_->status()->discoveredMarket().size());
  FarmWindowRequest r;
  r.kind = FarmWindow::Story;
  r.opener = this;
  r.storyId = n;
  r.storyType = 1;
  fnd::RefPtr<VLUILayer> story = openFarmWindow(r);
  if (!story) {
    setIsInputEnabled(true);
    finishStoryforQuest();
    return;
  }
  if (eng::TileMap* m = map()) m->removeChildByTag(kTutorialArrowTag);
  story->setCallback(this, n <= 1 ? &VLTileBaseClass::tutorialEventBakeSale1 : &VLTileBaseClass::finishStoryforQuest);
  addChild(story.get(), kMarketStoryZ);
  allWindowDelete();
}

void VLTileBaseClass::finishStoryforQuest() {
  const int n = int(ctx_.user_->status()->discoveredMarket().size());
  for (int i = 1; i <= n; ++i) VLUtil::questCheck(i, kDiscoverMarketQuest);
  windowMake();
}

void VLTileBaseClass::tutorialEventBakeSale1() {
  if (eng::TileMap* m = map()) m->removeChildByTag(kTutorialArrowTag);
  tutorialStory(*this, 9, &VLTileBaseClass::tutorialEventBakeSale2, kTutorialStoryZ);
  runAction(eng::Sequence::create({eng::DelayTime::create(0.4f), eng::CallFunc::create(lifetime_.guard([this] {
                                     allWindowDelete();
                                   }))}).get());
}

void VLTileBaseClass::tutorialEventBakeSale2() {
  finishStoryforQuest();
  setIsInputEnabled(true);
  eng::TileMap* m = map();
  if (!m || !ctx_.mapU_) return;
  if (auto a = arrow(false, false)) {
    const fnd::Point market = ctx_.user_->lastMarketPosition();
    const eng::Vec2 at = ctx_.mapU_->positionAt({float(market.x), float(market.y)});
    a->setPosition({at.x - 110, at.y + 80});
    m->addChild(a.get(), VLMapUtility::calcDepth({160, 160}), kTutorialArrowTag);
  }
}

void VLTileBaseClass::miniGameIntroTutorial() {
  highlightMiniGameIcon();
  ctx_.user_->status()->setFirstMarketDiscover(true);
  setIsInputEnabled(false);
  tutorialStory(*this, 10, &VLTileBaseClass::windowMake, kTutorialStoryZ);
}

// ---------------------------------------------------------------------------------------------
// The cross-breeding introduction

void VLTileBaseClass::tutorialCrossBreedingEnd() {
  ctx_._isCrossBreedingTutorial = true;
  // The level-up left the input off; the gift's event waits for it.
  setIsInputEnabled(true);
  VLEventManager::farmEventManager().pushEvent(
      VLEvent::eventWithValue(kCrossBreedingItem, EventPriority::Normal, "handlePresentDecoPop"));
}

void VLTileBaseClass::tutorialCrossBreedingEnd2() {
  allWindowDelete();
  presentFarmWindow(openFarmWindow(FarmWindow::HybridizationTutorial, this), kCrossBreedingWindowZ,
                    kCrossBreedingWindowTag, &VLTileBaseClass::tutorialCrossBreedingEnd3);
}

void VLTileBaseClass::tutorialCrossBreedingEnd3() {
  FarmWindowRequest r;
  r.kind = FarmWindow::Story;
  r.opener = this;
  r.storyId = 13;
  fnd::RefPtr<VLUILayer> story = openFarmWindow(r);
  if (!story) {
    // Without the closing story the HUD must still come back.
    tutorialCrossBreedingEnd4();
    return;
  }
  setIsInputEnabled(false);
  allWindowDelete();
  eng::AudioEngine::shared().stopBackgroundMusic();
  story->setCallback(this, &VLTileBaseClass::tutorialCrossBreedingEnd4);
  addChild(story.get(), 100);
}

void VLTileBaseClass::tutorialCrossBreedingEnd4() {
  changeDefaultMode();
  windowMake();
}
