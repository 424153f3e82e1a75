// The rabbit's work queue and cultivation on the farm (see FarmWork.h).
#include "Farm/FarmWork.h"

#include <cmath>
#include <mutex>

#include "Farm/FarmContext.h"
#include "Farm/PopupSelector.h"
#include "Farm/SelectorAnimations.h"
#include "Farm/VLMapUtility.h"
#include "Farm/VLMirelAnimation.h"
#include "Farm/VLTileBaseClass.h"
#include "User.h"
#include "Util/VLUtil.h"
#include "engine/Actions.h"
#include "engine/AudioEngine.h"
#include "engine/TileMap.h"
#include "foundation/Log.h"
#include "tessaly/NetworkClass.h"

namespace {

constexpr const char* kTag = "cultivation";
constexpr int kPlantMode = toInt(ActionMode::Plant);

// The parts of one job; a short or malformed job reads as no point, mode 0, no due date.
std::optional<eng::Vec2> jobPoint(const fnd::Value& job) {
  if (!job.isArray() || job.count() < 1) return std::nullopt;
  const fnd::Point* p = job.at(0).point();
  if (!p) return std::nullopt;
  return eng::Vec2{float(p->x), float(p->y)};
}
int jobMode(const fnd::Value& job) { return job.isArray() && job.count() >= 2 ? job.at(1).intValue() : 0; }
std::optional<fnd::Date> jobDue(const fnd::Value& job) {
  if (!job.isArray() || job.count() < 3) return std::nullopt;
  if (const fnd::Date* d = job.at(2).date()) return *d;
  return std::nullopt;
}

void playSound(const char* name) { eng::AudioEngine::shared().playEffect(name); }

// An action as a part of a sequence (every action made here has a finite time).
eng::ActionPtr finite(const fnd::RefPtr<eng::Action>& a) {
  return eng::ActionPtr(dynamic_cast<eng::FiniteTimeAction*>(a.get()));
}

// Pays for the market item `id` about to be planted: in coins when it has a coin price, else in
// jewels. The check reports the purchase ("purchase_market") once when it lets it through; the
// price is then taken and the sale sound plays. False when the player cannot pay.
bool paySelected(VLTileBaseClass& farm, const FarmTables& tables, int id) {
  const int coin = tables.itemInt(id, "cost_coin");
  const bool byCoins = coin >= 1;
  const int price = byCoins ? coin : tables.itemInt(id, "cost_jewel");
  if (!(byCoins ? farm.moneyCheck(price, id, "MarketSdMirel") : farm.jewelCheck(price, id, "MarketSdMirel")))
    return false;
  if (byCoins) farm.statusUp(0, -price);
  else farm.statusJewel(0, -price);
  playSound("sell_object.caf");
  return true;
}

}  // namespace

FarmWork::FarmWork(FarmContext& ctx) : ctx_(ctx) {}

// ---- paying ---------------------------------------------------------------------------------

void FarmWork::plantTry(eng::Vec2 point) {
  if (!ctx_.user_ || !ctx_.mapU_) return;
  ctx_.user_->setActionMode(kPlantMode);
  if (ctx_.waku_) ctx_.waku_->hide();
  if (ctx_.popup_) ctx_.popup_->setPosition(1600, 1600);
  if (!paySelected(*ctx_.scene, ctx_.mapU_->tables(), ctx_.user_->selectedID())) return;
  plowStock(point);
  if (UserData* st = ctx_.user_->status()) st->setTotal_plant(st->total_plant() + 1);
}

void FarmWork::diaTry(eng::Vec2 point) {
  if (!ctx_.user_ || !ctx_.mapU_) return;
  ctx_.user_->setActionMode(toInt(ActionMode::PlantBigMushroom));
  if (ctx_.waku_) ctx_.waku_->hide();
  if (ctx_.popup_) ctx_.popup_->setPosition(1600, 1600);
  const int id = ctx_.user_->selectedID();
  if (!paySelected(*ctx_.scene, ctx_.mapU_->tables(), id)) return;
  if (TileData* r = ctx_.mapU_->tileDataByTilePosition(ctx_.mapU_->convertNodeSpaceToTilePosition2(point))) r->setID(id);
  diaStock(point);
}

bool FarmWork::plowCheck(eng::Vec2 tilePoint, int) {
  if (!ctx_.mapU_) return false;
  const bool ok = ctx_.mapU_->AreaEmptyCheck(tilePoint, ctx_.waku_ ? ctx_.waku_->tileSize() : 22);
  if (ctx_.waku_) ctx_.waku_->setOK(ok);
  return ok;
}

// ---- the work queue -------------------------------------------------------------------------

fnd::Date FarmWork::nextPlowDue() const {
  const fnd::Date now = fnd::Date::now();
  UserData* st = ctx_.user_ ? ctx_.user_->status() : nullptr;
  if (!st || st->plowCue().empty()) return now + VLTileBaseClass::kPlowJobSeconds;
  if (auto last = jobDue(st->plowCue().back())) return *last + VLTileBaseClass::kPlowJobSeconds;
  // A last job without a due date (an older save): the new job is due as if the queue were empty.
  return now + VLTileBaseClass::kPlowJobSeconds;
}

void FarmWork::stockJob(eng::Vec2 point, int id) {
  UserData* st = ctx_.user_->status();
  ctx_.plantLock = true;
  ctx_.mapU_->tileBlock(point);
  ctx_.mapU_->tileMakeAndUpdate(point, toInt(TileState::Reserved), id, ctx_.waku_ && ctx_.waku_->flipOn());
  const fnd::Date due = nextPlowDue();
  st->plowCue().push_back(
      fnd::Value::array({fnd::Value(fnd::Point{point.x, point.y}), fnd::Value(ctx_.user_->actionMode()), fnd::Value(due)}));
  if (st->plowCue().size() == 1) plowMove(point);
}

void FarmWork::plowStock(eng::Vec2 point) {
  if (!ctx_.user_ || !ctx_.user_->status() || !ctx_.mapU_) return;
  ctx_.user_->status()->setHatake_num(ctx_.user_->status()->hatake_num() + 1);
  stockJob(point, ctx_.user_->selectedID());
}

void FarmWork::constructionStock(eng::Vec2 point) {
  if (!ctx_.user_ || !ctx_.user_->status() || !ctx_.mapU_) return;
  const TileData* r = ctx_.mapU_->tileDataByTilePosition(ctx_.mapU_->convertNodeSpaceToTilePosition2(point));
  stockJob(point, r ? r->ID() : ctx_.user_->selectedID());
}

void FarmWork::diaStock(eng::Vec2 point) {
  if (!ctx_.user_ || !ctx_.mapU_) return;
  ctx_.mapU_->tileBlock(point);
  ctx_.mapU_->tileMakeAndUpdate(point, toInt(TileState::Reserved), ctx_.user_->selectedID(), ctx_.waku_ && ctx_.waku_->flipOn());
  playSound("bean_plant.caf");
  if (ctx_.network_) ctx_.network_->logEvent("f_plant");
  TileData* r = ctx_.mapU_->tileDataByTilePosition(ctx_.mapU_->convertNodeSpaceToTilePosition2(point));
  if (!r) {
    fnd::logError(kTag, "the big mushroom's record is missing after it was made");
    return;
  }
  fnd::RefPtr<TileData> hold(r);
  r->setTime(fnd::Date::now());
  r->setTimeLeft(ctx_.mapU_->tables().itemInt(r->ID(), "seconds"));
  ctx_.mapU_->tileUpdate(*r, toInt(TileState::BigMushroomIdle), r->ID());
}

// ---- the rabbit's walks ---------------------------------------------------------------------

fnd::RefPtr<eng::Action> FarmWork::rabbitWalk(eng::Vec2 s, fnd::RefPtr<eng::Action> then, eng::Vec2 offset,
                                                     bool withOffset) {
  const bool skip = ctx_.user_ && ctx_.user_->status() && ctx_.user_->status()->AnimationSkip();
  std::vector<eng::ActionPtr> parts;
  if (skip) {
    parts.push_back(eng::MoveTo::create(0.1f, s));
  } else {
    std::optional<fnd::Array> route;
    if (ctx_.mapU_)
      route = ctx_.mapU_->findPath(ctx_.mapU_->convertNodeSpaceToTilePosition2(ctx_._mirel->position()),
                              ctx_.mapU_->convertNodeSpaceToTilePosition2(s));
    fnd::RefPtr<eng::Action> walk;
    if (route && !route->empty()) {
      // A walk to a job ends with its arrival step; a walk to a tapped spot has none of its own.
      walk = withOffset ? ctx_._mirel->walkAnimation(*route, ctx_.mapU_->hatakeLayer(), then, offset)
                        : ctx_._mirel->walkAnimation(*route, ctx_.mapU_->hatakeLayer(), nullptr);
      if (walk && withOffset) return walk;
    }
    if (auto part = finite(walk)) {
      parts.push_back(part);
    } else {
      const eng::Vec2 d = s - ctx_._mirel->position();
      parts.push_back(eng::MoveTo::create(std::sqrt(d.x * d.x + d.y * d.y) / VLTileBaseClass::kStraightWalkSpeed, s));
    }
  }
  if (auto part = finite(then)) parts.push_back(part);
  return eng::Sequence::create(std::move(parts));
}

fnd::RefPtr<eng::Action> FarmWork::plowArrival(bool turnAbout) {
  const bool skip = ctx_.user_->status()->AnimationSkip();
  const fnd::Array& cue = ctx_.user_->status()->plowCue();
  const int mode = cue.empty() ? 0 : jobMode(cue.front());
  const int send = plowSendId_;
  auto current = ctx_.scene->lifetime().guard([this, send] { return send == plowSendId_; });
  if (mode == kPlantMode && !skip) {
    std::vector<eng::ActionPtr> parts;
    parts.push_back(eng::CallFunc::create([this, current] {
      if (current()) plowAction();
    }));
    if (turnAbout)
      parts.push_back(eng::CallFunc::create([this, current] {
        if (current()) ctx_._mirel->changeDirection();
      }));
    return eng::Sequence::create(std::move(parts));
  }
  return eng::CallFunc::create([this, current] {
    if (current()) plowed();
  });
}

void FarmWork::plowMove(eng::Vec2 p) {
  if (!ctx_._mirel || !ctx_.user_ || !ctx_.user_->status()) {
    fnd::logWarning(kTag, "the rabbit cannot be sent to a job: no rabbit on the map");
    return;
  }
  ++plowSendId_;
  // Whatever the rabbit was doing for an earlier send stops here.
  ctx_._mirel->stopAllActions();
  const eng::Vec2 at = ctx_._mirel->position();
  const eng::Vec2 s{at.x <= p.x ? p.x - 15 : p.x + 15, p.y - 4};
  bool turnAbout;
  if (at.x > s.x) {
    ctx_._mirel->leftWalk();
    turnAbout = ctx_._mirel->position().x <= p.x;
  } else {
    ctx_._mirel->rightWalk();
    turnAbout = ctx_._mirel->position().x > p.x;
  }
  fnd::RefPtr<eng::Action> arrival = plowArrival(turnAbout);
  fnd::RefPtr<eng::Action> walk = rabbitWalk(s, arrival, {s.x - p.x, s.y - p.y}, true);
  plowPhase_ = PlowPhase::Walk;
  plowJobAction_ = walk;
  ctx_._mirel->runAction(walk.get());
}

void FarmWork::plowAction() {
  if (!ctx_._mirel) return plowed();
  playSound("set_down.caf");
  const int send = plowSendId_;
  ctx_._mirel->setPlowedHandler(ctx_.scene->lifetime().guard([this, send] {
    if (send == plowSendId_) plowed();
  }));
  ctx_._mirel->plow();
  // The planting animation is the rabbit's looping-tag action until it calls back.
  if (plowPhase_ != PlowPhase::None) {
    eng::Action* planting = ctx_._mirel->getActionByTag(VLMirelAnimation::kLoopTag);
    plowPhase_ = planting ? PlowPhase::Plant : PlowPhase::None;
    plowJobAction_ = fnd::RefPtr<fnd::Ref>(planting);
  }
}

void FarmWork::constructAction() {
  playSound("set_down.caf");
  const int send = plowSendId_;
  VLTileBaseClass& farm = *ctx_.scene;
  farm.runAction(eng::Sequence::create({eng::DelayTime::create(1.5f), eng::CallFunc::create(farm.lifetime().guard([this, send] {
                                          if (send == plowSendId_) plowed();
                                        }))})
                     .get());
}

void FarmWork::waterAction(eng::Node*) {
  if (ctx_._mirel) ctx_._mirel->water();
  const int send = plowSendId_;
  VLTileBaseClass& farm = *ctx_.scene;
  farm.runAction(eng::Sequence::create({eng::DelayTime::create(4.5f), eng::CallFunc::create(farm.lifetime().guard([this, send] {
                                          if (send == plowSendId_) plowed();
                                        }))})
                     .get());
}

// ---- a job's end and the catch-up -----------------------------------------------------------

void FarmWork::plowed() {
  plowPhase_ = PlowPhase::None;
  plowJobAction_ = nullptr;
  if (ctx_._mirel) ctx_._mirel->stand();
  playSound("set_down.caf");
  UserData* st = ctx_.user_ ? ctx_.user_->status() : nullptr;
  if (!st || !ctx_.mapU_) return;
  fnd::Array& cue = st->plowCue();
  if (!cue.empty() && cue.front().isArray() && cue.front().count() >= 2) {
    const fnd::Value job = cue.front();
    const auto p = jobPoint(job);
    TileData* tile = p ? ctx_.mapU_->tileDataByTilePosition(ctx_.mapU_->convertNodeSpaceToTilePosition2(*p)) : nullptr;
    if (!tile) {
      // The field was cleared meanwhile: the job is dropped, the rabbit goes on with the next.
      fnd::logWarning(kTag, "a queued job has no field any more; it is dropped");
    } else if (jobMode(job) == kPlantMode) {
      fnd::RefPtr<TileData> hold(tile);
      if (ctx_.network_) ctx_.network_->logEvent("f_plant");
      const int id = tile->ID();
      const int s = ctx_.mapU_->tables().itemInt(id, "seconds");
      const int m = ctx_.mapU_->tables().itemInt(id, "mature_time");
      const fnd::Date now = fnd::Date::now();
      tile->setTime(now + s);
      tile->setTimeLeft(s);
      tile->setTimeCrops(now + s + m);
      tile->setTimeLeftCrops(m);
      tile->setLevel(1);
      ctx_.mapU_->tileUpdate(*tile, toInt(TileState::Planted), id);
      VLUtil::questCheck(id, 1);
    }
    // The handlers above may have changed the queue; the job done is the one that was first.
    if (!cue.empty() && cue.front() == job) cue.erase(cue.begin());
  } else if (!cue.empty()) {
    fnd::logWarning(kTag, "a malformed job at the head of the queue is dropped");
    cue.erase(cue.begin());
  }
  if (!cue.empty()) {
    if (auto next = jobPoint(cue.front())) return plowMove(*next);
    fnd::logWarning(kTag, "the next job has no field point; the rabbit stops");
  }
  ctx_.plantLock = false;
}

void FarmWork::updatePlant() {
  UserData* st = ctx_.user_ ? ctx_.user_->status() : nullptr;
  if (!st || !ctx_.mapU_) return;
  std::lock_guard<std::recursive_mutex> lock(st->plowCueLock());
  fnd::Array& cue = st->plowCue();
  const fnd::Date now = fnd::Date::now();
  std::vector<bool> done(cue.size(), false);
  for (size_t i = 0; i < cue.size(); ++i) {
    const fnd::Value& job = cue[i];
    const auto due = jobDue(job);
    if (!due || now - *due <= 0) continue;
    const auto p = jobPoint(job);
    TileData* tile = p ? ctx_.mapU_->tileDataByTilePosition(ctx_.mapU_->convertNodeSpaceToTilePosition2(*p)) : nullptr;
    ctx_.scene->stopAllActions();
    if (jobMode(job) == kPlantMode) {
      if (!tile) {
        fnd::logWarning(kTag, "an overdue job has no field any more; it is dropped");
      } else {
        fnd::RefPtr<TileData> hold(tile);
        const int id = tile->ID();
        if (ctx_.network_) ctx_.network_->logEventWithID("f_plant", id);
        VLUtil::questCheck(id, 1);
        const int s = ctx_.mapU_->tables().itemInt(id, "seconds");
        const int m = ctx_.mapU_->tables().itemInt(id, "mature_time");
        const fnd::Date time = *due + s;
        tile->setTime(time);
        tile->setTimeLeft(int(time - now));
        // The crops ripen "mature_time" after the plant is grown, as for a field the rabbit
        // planted while the farm was shown.
        tile->setTimeCrops(time + m);
        tile->setTimeLeftCrops(m);
        const double left = tile->TimeLeft();
        int stage = toInt(TileState::Planted);
        if (left <= 0) stage = toInt(TileState::Grown);
        else if (left <= s / 3.0) stage = toInt(TileState::Growing2);
        else if (left <= 2.0 * s / 3.0) stage = toInt(TileState::Growing1);
        ctx_.mapU_->tileUpdate(*tile, stage, id);
        tile->setLevel(1);
      }
    }
    done[i] = true;
  }
  fnd::Array rest;
  for (size_t i = 0; i < cue.size(); ++i)
    if (!done[i]) rest.push_back(cue[i]);
  cue = std::move(rest);
  if (!cue.empty() && cue.front().isArray() && cue.front().count() > 0) {
    // Resumes the first job (the rabbit's walk towards it may have been stopped meanwhile).
    if (auto p = jobPoint(cue.front())) return plowMove(*p);
  }
  ++plowSendId_;
  plowPhase_ = PlowPhase::None;
  plowJobAction_ = nullptr;
  if (ctx_._mirel) {
    ctx_._mirel->stopAllActions();
    ctx_._mirel->stand();
  }
  ctx_.plantLock = false;
}

void FarmWork::resumeInterruptedJob() {
  if (plowPhase_ == PlowPhase::None || !plowJobAction_) return;
  if (!static_cast<eng::Action*>(plowJobAction_.get())->isStopped()) return;
  plowPhase_ = PlowPhase::None;
  plowJobAction_ = nullptr;
  UserData* st = ctx_.user_ ? ctx_.user_->status() : nullptr;
  if (!st || st->plowCue().empty()) return;
  if (auto p = jobPoint(st->plowCue().front())) {
    fnd::logInfo(kTag, "the rabbit's work was interrupted; it goes back to its job");
    plowMove(*p);
  }
}

// ---- the rabbit on the map ------------------------------------------------------------------

void FarmWork::fufuMove(eng::Vec2 t) {
  if (!ctx_._mirel) return;
  // While the rabbit works through the queue a walk elsewhere would stop its job for good.
  if (ctx_.plantLock || (ctx_.user_ && ctx_.user_->status() && !ctx_.user_->status()->plowCue().empty())) {
    fnd::logInfo(kTag, "the rabbit is working; the walk to the tapped spot is not taken");
    return;
  }
  if (!ctx_._mirel->getActionByTag(VLTileBaseClass::kFufuMoveTag)) {
    if (ctx_._mirel->position().x > t.x) ctx_._mirel->leftWalk();
    else ctx_._mirel->rightWalk();
  }
  ctx_._mirel->stopActionByTag(VLTileBaseClass::kFufuMoveTag);
  auto arrived = eng::CallFunc::create(ctx_.scene->lifetime().guard([this] {
    fufuMoved();
  }));
  fnd::RefPtr<eng::Action> walk = rabbitWalk(t, arrived, {0, 0}, false);
  walk->setTag(VLTileBaseClass::kFufuMoveTag);
  ctx_._mirel->runAction(walk.get());
}

void FarmWork::fufuMoved() {
  if (ctx_._mirel) ctx_._mirel->stand();
}

void FarmWork::repositionSprite(float) {
  if (!ctx_._mirel || !ctx_.mapU_ || !ctx_._mirel->parent()) return;
  resumeInterruptedJob();
  const eng::Vec2 tile = ctx_.mapU_->convertNodeSpaceToTilePosition2(ctx_._mirel->position());
  ctx_._mirel->parent()->reorderChild(ctx_._mirel, VLMapUtility::calcDepth(tile) - 1);
}
