// Mushrooms on the farm (see FarmMushrooms.h).
#include "Farm/FarmMushrooms.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Data/BalanceSum.h"
#include "Data/UserData.h"
#include "Farm/FarmContext.h"
#include "Farm/FarmHud.h"
#include "Farm/FarmWindows.h"
#include "Farm/SelectorAnimations.h"
#include "Farm/VLMapUtility.h"
#include "Farm/VLMirelAnimation.h"
#include "Farm/VLTileBaseClass.h"
#include "UILayers/VLUIConfirmLayer.h"
#include "User.h"
#include "Util/VLUtil.h"
#include "crypto/Random.h"
#include "engine/Actions.h"
#include "engine/TextLabel.h"
#include "engine/TileMap.h"
#include "foundation/Bundle.h"
#include "foundation/Date.h"
#include "foundation/Log.h"
#include "foundation/Str.h"
#include "tessaly/NetworkClass.h"

namespace {

constexpr const char* kLogTag = "Mushrooms";
constexpr const char* kFindKey = "findEmptySpace";
constexpr const char* kPopKey = "scheduleMushroomPopupN";
constexpr float kFindInterval = 0.1f;
constexpr float kFastPopDelay = 2.0f;
constexpr int kRegisterLimit = 20;
constexpr int kFindTries = 30;
constexpr int kMapWidth = 80;
constexpr int kMushroomGID = toInt(TileState::Mushroom);
constexpr int kFirstBigKind = 10;  // fast pops carry ids 10-12, regular ones 0-2
constexpr double kAwayMinimum = 1200;   // seconds away before anything is credited
constexpr double kAwayPerDraw = 800;    // one kind drawn per started 800 s away
constexpr double kCreditedSlack = 60;   // a credit this close after going away was for this absence
constexpr int64_t kMostAwayDraws = 365 * 24 * 3600 / 800;  // a year away: more than any satchel holds

bool isMoveMode(int mode) { return mode == 64 || mode == toInt(ActionMode::Move); }
int random31() { return cry::Random::shared().random(); }

}  // namespace

FarmMushrooms::FarmMushrooms(FarmContext& ctx) : ctx_(ctx) {}

// ---------------------------------------------------------------------------------------------
// Kinds

// The "Shrooms" row of a kind (ids 1-3 for kinds 0-2), null when missing.
static const fnd::Value& kindRow(User& user, int kind) {
  static const fnd::Value none;
  for (const auto& [id, row] : user.mushroomPopFrequency())
    if (id.intValue() == kind + 1) return row;
  return none;
}

int FarmMushrooms::drawMushroomKind() {
  const int p1 = kindRow(*ctx_.user_, 0).get("pop_proportion").intValue();
  const int p2 = kindRow(*ctx_.user_, 1).get("pop_proportion").intValue();
  const int r = int(double(random31()) / 2147483648.0 * 100);
  if (r < p1) return 0;
  if (r < p1 + p2) return 1;
  return 2;
}

int FarmMushrooms::mushroomsGiven(int kind) { return kindRow(*ctx_.user_, kind).get("shrooms_given").intValue(); }

int FarmMushrooms::mushroomCap() const {
  const UserData* d = ctx_.user_ ? ctx_.user_->status() : nullptr;
  return d ? (d->expandedByHeart() + d->expandedByDia()) * 2 + 2 : 2;
}

// ---------------------------------------------------------------------------------------------
// The register of free cells

void FarmMushrooms::beginFindingEmptySpace() {
  ctx_.scene->schedule(kFindKey, ctx_.scene->lifetime().guard([this](float) { findEmptySpace(); }), kFindInterval);
}

bool FarmMushrooms::addEmptySpace(eng::Vec2 tile) {
  if (!ctx_.user_ || !ctx_.mapU_) return false;
  fnd::Dict& spaces = ctx_.user_->emptySpaces1x1();
  if (spaces.size() > size_t(kRegisterLimit - 1)) return false;
  if (!ctx_.mapU_->AreaEmptyCheck(tile, 11)) return false;
  spaces.set(fnd::Value(int(tile.x + kMapWidth * tile.y)), fnd::Value());
  return true;
}

void FarmMushrooms::findEmptySpace() {
  if (!ctx_.user_ || !ctx_.mapU_ || ctx_.user_->emptySpaces1x1().size() > size_t(kRegisterLimit)) return;
  bool found = true;
  int x = 0, y = 0;
  for (int i = 0; i < kFindTries; ++i) {
    if (found) {
      x = random31() % 29 + 25;
      y = random31() % 29 + 25;
    } else if (x < y) {
      x = x > 54 ? 25 : x + 1;
    } else {
      y = y > 54 ? 25 : y + 1;
    }
    found = addEmptySpace({float(x), float(y)});
  }
}

void FarmMushrooms::validateEmptySpaces() {
  if (!ctx_.user_ || !ctx_.mapU_) return;
  fnd::Dict& spaces = ctx_.user_->emptySpaces1x1();
  for (const fnd::Value& key : spaces.keys()) {
    const int k = key.intValue();
    if (ctx_.mapU_->AreaEmptyCheck({float(k % kMapWidth), float(k / kMapWidth)}, 11)) continue;
    spaces.erase(key);
    return;
  }
}

// ---------------------------------------------------------------------------------------------
// The regular schedule

void FarmMushrooms::scheduleMushroomPopup() {
  validateEmptySpaces();
  ctx_.scene->unschedule(kPopKey);
  const int popped = ctx_.user_ && ctx_.user_->status() ? ctx_.user_->status()->poppedMushrooms() : 0;
  ctx_.scene->schedule(kPopKey, ctx_.scene->lifetime().guard([this](float) { scheduleMushroomPopupN(); }),
           VLUtil::getNextPopUppingInteval(mushroomCap(), popped));
}

bool FarmMushrooms::popMushroomAt(eng::Vec2 tile, int kind) {
  const bool flip = random31() % 2 != 0;
  return ctx_.mapU_->tileMake(ctx_.mapU_->positionAt(tile), kMushroomGID, kind, flip) != nullptr;
}

void FarmMushrooms::scheduleMushroomPopupN() {
  if (!ctx_.user_ || !ctx_.user_->status() || !ctx_.mapU_) return;
  UserData& data = *ctx_.user_->status();
  const int cap = mushroomCap();
  if (data.poppedMushrooms() >= cap) return;
  // The interval may change with the count; the timer keeps running in any case.
  ctx_.scene->schedule(kPopKey, ctx_.scene->lifetime().guard([this](float) { scheduleMushroomPopupN(); }),
           VLUtil::getNextPopUppingInteval(cap, data.poppedMushrooms()));
  if (isMoveMode(ctx_.user_->actionMode())) return;
  validateEmptySpaces();
  const int kind = drawMushroomKind();

  fnd::Dict& spaces = ctx_.user_->emptySpaces1x1();
  const fnd::Array keys = spaces.keys();
  for (auto it = keys.rbegin(); it != keys.rend(); ++it) {
    const int k = it->intValue();
    const eng::Vec2 cell{float(k % kMapWidth), float(k / kMapWidth)};
    if (!ctx_.mapU_->AreaEmptyCheck(cell, 11)) continue;
    if (popMushroomAt(cell, kind)) data.setPoppedMushrooms(data.poppedMushrooms() + 1);
    spaces.erase(*it);
    return;
  }
  eng::Vec2 pathCell;
  if (ctx_.mapU_->allocateMushroomPositionInFreeSpace(pathCell) && popMushroomAt(pathCell, kind))
    data.setPoppedMushrooms(data.poppedMushrooms() + 1);
}

// ---------------------------------------------------------------------------------------------
// Fast pops around a charged big mushroom

void FarmMushrooms::mushroomActivationEvent() {
  if (!ctx_._handlingEvent || !ctx_.user_ || !ctx_.user_->status()) return;
  const fnd::Value& v = ctx_.user_->status()->Tiles().get(fnd::Value(std::to_string(ctx_._handlingEvent->eventValue)));
  TileData* big = v.objectAs<TileData>();
  if (!big || !isBigMushroom(big->GID())) return;
  runFastMushroomPopup(big);
}

void FarmMushrooms::runFastMushroomPopup(TileData* big) {
  VLTileBaseClass& farm = *ctx_.scene;
  farm.stopActionByTag(VLTileBaseClass::kFastPopTag);
  fnd::RefPtr<TileData> keep(big);
  auto chain = eng::Sequence::create({eng::DelayTime::create(kFastPopDelay), eng::CallFunc::create(farm.lifetime().guard([this, keep] {
                                        fastMushroomPopup(keep.get());
                                      }))});
  chain->setTag(VLTileBaseClass::kFastPopTag);
  farm.runAction(chain.get());
}

void FarmMushrooms::fastMushroomPopup(TileData* given) {
  if (!given || !ctx_.mapU_ || !ctx_.user_) return;
  const int x = given->x(), y = given->y();
  TileData* big = ctx_.mapU_->tileDataByTilePosition({float(x), float(y)});
  if (!big || !isBigMushroom(big->GID())) return;

  // The share of the charge still left; a charge without a length (no "seconds") is over.
  const double S = ctx_.mapU_->tables().itemInt(big->ID(), "seconds");
  const double R = big->Time() ? big->Time()->timeIntervalSinceNow() : 0.0;
  const double p = S > 0 ? 100 - (S - R) / S * 100 : 0;
  if (!(p > 0 && p <= 100)) {
    if (S <= 0) fnd::logWarning(kLogTag, "big mushroom ", big->ID(), " has no charge length; its pops stop");
    ctx_.mapU_->stopBigMushroomActivationAction(*big);
    return;
  }

  const int reach = p >= 50 ? 3 : 2;
  std::vector<eng::Vec2> candidates;
  for (int cx = x - reach; cx <= x + reach - 1; ++cx) {
    for (int cy = y - reach; cy <= y + reach - 1; ++cy) {
      const bool own = (cx == x || cx == x - 1) && (cy == y || cy == y - 1);
      if (own) continue;
      if (ctx_.mapU_->AreaEmptyCheck({float(cx), float(cy)}, 11)) candidates.push_back({float(cx), float(cy)});
    }
  }
  if (isMoveMode(ctx_.user_->actionMode())) return;
  if (!candidates.empty()) {
    cry::Random& rng = cry::Random::shared();
    const eng::Vec2 cell = candidates[size_t(rng.rand()) % candidates.size()];
    const int id = rng.rand() % 3 + kFirstBigKind;
    const bool flip = rng.random() % 2 != 0;
    ctx_.mapU_->tileMake(ctx_.mapU_->positionAt(cell), kMushroomGID, id, flip);
  }
  runFastMushroomPopup(big);
}

// ---------------------------------------------------------------------------------------------
// Picking

void FarmMushrooms::harvestMushroom(TileData* mushroom) {
  scheduleMushroomPopup();
  if (!mushroom || !ctx_._mirel || !ctx_.mapU_ || !ctx_.user_ || !ctx_.user_->status()) return;
  if (ctx_._mirel->getActionByTag(VLTileBaseClass::kPickWalkTag) || ctx_.plantLock || !ctx_.user_->status()->plowCue().empty()) return;

  fnd::RefPtr<TileData> keep(mushroom);
  if (ctx_.waku_) mushroom->setTmpPoint({ctx_.waku_->position().x, ctx_.waku_->position().y});
  const eng::Vec2 at = ctx_.mapU_->positionAt({float(mushroom->x()), float(mushroom->y())});
  const eng::Vec2 target = at + eng::Vec2(-5, -13);
  const eng::Vec2 rabbit = ctx_._mirel->position();

  std::vector<eng::ActionPtr> steps;
  if (rabbit.x > target.x) {
    ctx_._mirel->leftWalk();
    if (rabbit.x <= at.x) {
      VLMirelAnimation* m = ctx_._mirel;
      steps.push_back(eng::CallFunc::create([m] { m->changeDirection(); }));
    }
  } else {
    ctx_._mirel->rightWalk();
  }

  const eng::Vec2 from = ctx_.mapU_->convertNodeSpaceToTilePosition2(rabbit);
  const eng::Vec2 to = ctx_.mapU_->convertNodeSpaceToTilePosition2(target);
  fnd::RefPtr<eng::Action> route;
  if (auto tags = ctx_.mapU_->findPath(from, to)) route = ctx_._mirel->walkAnimation(*tags, ctx_.mapU_->hatakeLayer(), nullptr, {-20, -15});
  if (auto* walk = dynamic_cast<eng::FiniteTimeAction*>(route.get())) {
    steps.push_back(eng::ActionPtr(walk));
  } else {
    const float d = std::hypot(target.x - rabbit.x, target.y - rabbit.y);
    steps.push_back(eng::MoveTo::create(d / 150, target));
  }
  steps.push_back(eng::CallFunc::create(ctx_.scene->lifetime().guard([this, keep] {
    harvestMushroomAction(keep.get());
  })));
  auto walk = eng::Sequence::create(std::move(steps));
  walk->setTag(VLTileBaseClass::kPickWalkTag);
  ctx_._mirel->runAction(walk.get());
}

void FarmMushrooms::harvestMushroomAction(TileData* picked) {
  if (!picked || !ctx_.mapU_ || !ctx_.user_ || !ctx_.user_->status()) return;
  // The mushroom standing on the cell now (the one tapped may have been moved or picked meanwhile).
  fnd::RefPtr<TileData> mushroom(ctx_.mapU_->tileDataByTilePosition({float(picked->x()), float(picked->y())}));
  if (!mushroom || mushroom->GID() != kMushroomGID) return;
  UserData& data = *ctx_.user_->status();
  const int given = mushroomsGiven(mushroom->ID() % 10);
  const int capacity = ctx_.user_->satchelCapacity();
  const fnd::Point at = picked->tmpPoint();

  if (data.mushroomMirel() < capacity) {
    const int gain = data.mushroomMirel() + given < capacity ? given : capacity - data.mushroomMirel();
    data.setMushroomMirel(data.mushroomMirel() + gain);
    pulseSatchelCounter();
    showMushroomGain({float(at.x), float(at.y)}, gain, false);
  } else {
    // A full satchel pays the mushrooms' worth in coins, counted with the coins ever gained; the
    // status window shows them once the pluck is over.
    data.setGold(balance::sum(data.Gold(), given, "the coin balance"));
    if (given > 0) data.setTotal_coin_gained(balance::sum(data.total_coin_gained(), given, "the coins gained"));
    showMushroomGain({float(at.x), float(at.y)}, given, true);
    VLTileBaseClass& farm = *ctx_.scene;
    farm.runAction(eng::Sequence::create({eng::DelayTime::create(1.1f), eng::CallFunc::create(farm.lifetime().guard([scene = &farm] {
                                            scene->statusUp2();
                                          }))}).get());
  }

  if (ctx_._mirel) {
    ctx_._mirel->rightWalk();
    ctx_._mirel->pluck();
  }
  // Only regular mushrooms count towards the cap; those popped around a big mushroom never did.
  if (mushroom->ID() < kFirstBigKind) data.setPoppedMushrooms(std::max(0, data.poppedMushrooms() - 1));
  ctx_.mapU_->mushroomDelete(*mushroom);
  VLUtil::collectMushroomQuestCheck(data.mushroomMirel());
}

void FarmMushrooms::pulseSatchelCounter() {
  eng::Node* window = ctx_.hud->statusWindow();
  if (!window) window = ctx_.scene->getChildByTag(VLTileBaseClass::kStatusWindowTag);
  auto* label = window ? dynamic_cast<eng::TextLabel*>(window->getChildByTag(VLTileBaseClass::kStatusMushroomLabelTag)) : nullptr;
  if (!label) return;
  label->stopAllActions();
  const std::string text = fnd::str::format("%d/%d", {ctx_.user_->status()->mushroomMirel(), ctx_.user_->satchelCapacity()});
  label->runAction(eng::Sequence::create({eng::DelayTime::create(1.0f), eng::CallFuncN::create([text](eng::Node* n) {
                                            n->setScale(1.1f);
                                            n->setPosition(n->position() - eng::Vec2(20, 0));
                                            auto* l = static_cast<eng::TextLabel*>(n);
                                            if (l->string() != text) l->setString(text);
                                          }),
                                          eng::DelayTime::create(0.2f),
                                          eng::Spawn::create({eng::ScaleTo::create(0.1f, 1.0f),
                                                              eng::MoveBy::create(0.1f, {20, 0})})})
                       .get());
}

void FarmMushrooms::showMushroomGain(eng::Vec2 mapPoint, int gain, bool coins) {
  eng::Node* mapNode = ctx_.scene->getChildByTag(VLTileBaseClass::kMapTag);
  const eng::Vec2 world = mapNode ? mapNode->convertToWorldSpace(mapPoint) : mapPoint;
  auto node = eng::Node::create();
  node->setPosition(world + eng::Vec2(0, 40));
  node->setVisible(false);
  ctx_.scene->addChild(node.get(), VLTileBaseClass::kGainZ);

  auto fade = [] { return eng::Sequence::create({eng::DelayTime::create(1.1f), eng::FadeOut::create(2.0f)}); };
  if (auto icon = VLUtil::ccSpriteWithFile(coins ? "coin_small.png" : "mushroom_small.png")) {
    icon->setScale(1.5f);
    icon->setPosition({-20, 30});
    node->addChild(icon.get());
    icon->runAction(fade().get());
  }
  const std::string text = fnd::str::format("+%d", {gain});
  const std::string font = ctx_.user_->defaultFontName();
  auto white = eng::TextLabel::create(text, font, 28);
  white->setColor({255, 255, 255});
  white->setAnchorPoint({0, 0.5f});
  white->setPosition({0, 30});
  node->addChild(white.get(), 1);
  auto black = eng::TextLabel::create(text, font, 28);
  black->setColor({0, 0, 0});
  black->setAnchorPoint({0, 0.5f});
  black->setPosition({1, 29});
  node->addChild(black.get(), 0);
  white->runAction(fade().get());
  black->runAction(fade().get());
  node->runAction(eng::Sequence::create({eng::DelayTime::create(1.1f), eng::Show::create(),
                                         eng::MoveBy::create(2.0f, {0, 64}), eng::RemoveSelf::create(true)})
                      .get());
}

// ---------------------------------------------------------------------------------------------
// Mushrooms grown while away

void FarmMushrooms::checkPoppedMushroomInBackGround() {
  if (!ctx_.user_ || !ctx_.user_->status()) return;
  UserData& data = *ctx_.user_->status();
  if (!data.tutorialFinished() || !ctx_.user_->validForAutoCollectMushrooms()) return;
  ctx_.user_->setValidForAutoCollectMushrooms(false);
  if (!data.backgroundTime()) return;
  const fnd::Date away = *data.backgroundTime();
  if (data.harvestMushroomDate() && data.harvestMushroomDate()->timeIntervalSince(away) > kCreditedSlack) return;
  const double seconds = fnd::Date::now().timeIntervalSince(away);
  if (seconds < kAwayMinimum) return;
  data.setHarvestMushroomDate(away);

  // One draw per started 800 s away, but no more than can be paid: the draws stop once the satchel's
  // room is filled (what a draw gives beyond it is never paid), and a save that says it went away
  // ages ago (or a table whose kinds give nothing) draws at most a year's worth.
  const int64_t draws = int64_t(std::min(std::ceil(seconds / kAwayPerDraw), double(kMostAwayDraws)));
  const int64_t room = int64_t(ctx_.user_->satchelCapacity()) - data.mushroomMirel();
  int64_t total = 0;
  for (int64_t i = 0; i < draws && total < room; ++i) total += std::max(0, mushroomsGiven(drawMushroomKind()));
  if (total == 0) return;
  if (!ctx_.scene->getChildByTag(VLTileBaseClass::kDialogTag) && ctx_.scene->isInputEnabled()) {
    backgroundHarvest(int(total));
  } else {
    VLEventManager::farmEventManager().pushEvent(
        VLEvent::eventWithValue(int32_t(total), EventPriority::Normal, "handleBackgroundHarvest"));
  }
}

void FarmMushrooms::handleBackgroundHarvest() {
  if (ctx_._handlingEvent) backgroundHarvest(ctx_._handlingEvent->eventValue);
}

void FarmMushrooms::backgroundHarvest(int n) {
  if (!ctx_.user_ || !ctx_.user_->status()) return;
  UserData& data = *ctx_.user_->status();
  const int capacity = ctx_.user_->satchelCapacity();
  if (data.mushroomMirel() + n > capacity) {
    n = capacity - data.mushroomMirel();
    data.setMushroomMirel(std::max(data.mushroomMirel(), capacity));
  } else {
    data.setMushroomMirel(data.mushroomMirel() + n);
  }
  if (n <= 0) return;
  auto dialog = VLUIConfirmLayer::layerWithLayer(ctx_.scene, fnd::localized("shroom05"),
                                                 fnd::str::format(fnd::localized("shroom06"), {n}));
  if (dialog) {
    dialog->setOKCallback(VLSelector());
    ctx_.scene->addChild(dialog.get(), VLTileBaseClass::kDialogZ, VLTileBaseClass::kDialogTag);
  }
  ctx_.hud->updateCropText();
}

// ---------------------------------------------------------------------------------------------
// Shop confirmations

void FarmMushrooms::confirmToGoJewelShop() { confirmToGoShop("n81title", "n81content", "s_popupw5_need_jewel"); }
void FarmMushrooms::confirmToGoCoinShop() { confirmToGoShop("n80title", "n80content", "s_popupw4_need_coin"); }

void FarmMushrooms::confirmToGoShop(const char* titleKey, const char* contentKey, const char* logName) {
  auto dialog = VLUIConfirmLayer::layerWithLayer(ctx_.scene, fnd::localized(titleKey), fnd::localized(contentKey));
  if (dialog) {
    dialog->setSwapOkCancelPosition(true);
    dialog->setIsYesNoLabel(true);
    // The dialog keeps the farm scene, and so its mushrooms, alive while it holds the choice.
    dialog->setOkCancelCallback(
        VLSelector([farm = fnd::RefPtr<VLTileBaseClass>(ctx_.scene), this] { mushroomJewelShop(); }), VLSelector());
    ctx_.scene->addChild(dialog.get(), VLTileBaseClass::kDialogZ, VLTileBaseClass::kDialogTag);
  }
  if (ctx_.network_) ctx_.network_->logEvent(logName);
  else VLUtil::logEvent(logName);
}

// The jewel shop over the farm, when the store can show it.
void FarmMushrooms::mushroomJewelShop() { ctx_.scene->jewelWindowMake2(nullptr); }
