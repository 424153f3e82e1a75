// Tiles of the farm map: making, redrawing, moving and deleting them, the load-time catch-up, the
// foreground refresh and the growth and reward timers on their sprites.
#include <algorithm>
#include <cmath>

#include "Farm/VLMapUtility.h"

#include "Farm/LimitedEventSale.h"
#include "User.h"
#include "Util/VLUtil.h"
#include "engine/Actions.h"
#include "engine/Animation.h"
#include "engine/Director.h"
#include "engine/Menu.h"
#include "foundation/Log.h"

namespace {
// These tags name children of a tile's own sprite, so they share one number space with the plain
// bubble below and must stay distinct from it.
constexpr int kGlowTag = 103;
constexpr int kSporeBottomTag = 87532;
constexpr int kSporeTopTag = 765146;
// Must equal the constant of the same name in VLMapSprites.cpp: putPlainBubble hangs the bubble
// under this tag, and functionDecoGrowed and functionDecoClick here find it by the same number.
constexpr int kBubbleChildTag = 0;

// Records are stored under the decimal text of their tile tag. A tile's sprite carries the same
// number as its node tag, which is how recordOf gets from a sprite to its record.
std::string keyOf(int tag) { return std::to_string(tag); }
// Negative once the date has passed. A missing date gives 0, which the callers treat as due now.
double secondsUntil(const std::optional<fnd::Date>& d) { return d ? d->timeIntervalSinceNow() : 0.0; }
// A missing date becomes the present moment, so a timer started from it is due at once.
fnd::Date dateOr(const std::optional<fnd::Date>& d) { return d ? *d : fnd::Date::now(); }

// A tile's sprite for its state and picture name: an animated decoration loops its frames, a
// character its own animation; every other state shows the frame or file of the name.
fnd::RefPtr<AnimationDeco> tilePicture(TileState state, const std::string& name) {
  switch (state) {
    case TileState::AnimatedDecoration: return AnimationDeco::initWithFileName(name);
    case TileState::CharacterDecoration: return AnimationDeco::initCharacterAnimationWithFileName(name);
    default: return AnimationDeco::animationDecoWithFile(name);
  }
}

// Whether tilePicture has something to show for a stored tile: an animated decoration's frames or
// still picture, any other state's picture.
bool tilePictureExists(TileState state, const std::string& name) {
  // Only an animated decoration with real frames is looked up as an animation; one with a still
  // picture falls through to the plain file check.
  if (state == TileState::AnimatedDecoration && !AnimationDeco::isStillPicture(name))
    return AnimationDeco::hasFrameAnimation(name);
  return VLUtil::existCheck(name);
}
}  // namespace

// Maps a state to a picture name, either fixed or from a column of the item's table row. States
// not listed give an empty name.
std::string VLMapUtility::fileNameFromID(int id, TileState state) const {
  auto col = [&](const char* key) { return tables_->itemString(id, key); };
  switch (state) {
    case TileState::Cleared: return "clear.png";
    case TileState::Planted: return "shared.png";
    case TileState::Growing1: return col("anime1_file");
    case TileState::Growing2: return col("anime2_file");
    case TileState::Grown: return col("anime3_file");
    // A plot waiting for the rabbit shows the tilled soil it will plant in, never the grown crop
    // (or mushroom) the placement showed: that picture would stand over the plot until the
    // rabbit plants the seeds, then jump back to them.
    case TileState::Plowed:
    case TileState::Reserved: return "hatake1.png";
    case TileState::Decoration: return col("anime3_file");
    case TileState::Withered: return "hatake6.png";
    case TileState::AnimatedDecoration: return col("thmb_file");
    case TileState::Road: return col("anime3_file");
    case TileState::CropsGrowing1:
    case TileState::CropsGrowing2:
    case TileState::CropsReady: {
      const char* normal = state == TileState::CropsReady ? "anime5_file" : "anime4_file";
      // Items with another sell_flag use the column chosen above. Flag 2 marks an event crop,
      // which needs the further test below.
      if (tables_->itemInt(id, "sell_flag") != 2) return col(normal);
      // An event crop shows its ripe plant unless its event runs with it as the special food.
      const bool special = id != 0 && LimitedEventSale::specialFavoriteFood(status()) == id;
      // Without its event the crop keeps the anime3_file picture through both growing stages and
      // when ready, so only the picture stands still; the state goes on changing.
      return special ? col(normal) : col("anime3_file");
    }
    case TileState::BigMushroomActive1:
    case TileState::BigMushroomActive2:
    case TileState::BigMushroomActive3:
    case TileState::BigMushroomIdle: return col("anime3_file");
    case TileState::CharacterDecoration: return tables_->charaSpriteFile(id);
    case TileState::ExpansionBlock: return "expandable.png";
    case TileState::Market: return "0.png";
    default: return {};
  }
}

// Looks up the map child under the tag of the record's tile. The result is null when the tile has
// no sprite or the child is of another class, so callers test it.
AnimationDeco* VLMapUtility::tileSprite(const TileData& t) const {
  return dynamic_cast<AnimationDeco*>(mapChild(int(tileTagByTilePosition({float(t.x()), float(t.y())}))));
}

// Two states have the fixed size type 3 whatever the item; the others read it from the table.
int VLMapUtility::sizeType(const TileData& t) const {
  return (stateOf(t) == TileState::Planted || stateOf(t) == TileState::CharacterDecoration) ? 3 : tables_->itemInt(t.ID(), "size_type");
}

// Codes whose decorations run a reward timer. tileMake splits them again: 1 to 4 and 13 to 16 wait
// a full period first, 30 to 32 are due at once.
bool VLMapUtility::isTimedEffect(int e) const { return (e >= 1 && e <= 4) || (e >= 13 && e <= 16) || (e >= 30 && e <= 32); }

// Loops because several items could stand under one tag, and a single removal would leave the rest
// tappable.
void VLMapUtility::removeBubbleItem(int tag) {
  if (eng::Node* menu = bubbleMenu())
    while (menu->getChildByTag(tag)) menu->removeChildByTag(tag);
}

// A 2 x 2 object is anchored at its highest x and y and reaches one cell back on both axes.
// Anchored at (10, 10) it covers (9, 9), (9, 10) and (10, 9); the anchor cell itself is written by
// the caller.
void VLMapUtility::writeCovers(int x, int y) {
  setCell(x - 1, y - 1, TileState::CoverCell1);
  setCell(x - 1, y, TileState::CoverCell2);
  setCell(x, y - 1, TileState::CoverCell3);
}

// The same footprint as writeCovers plus the anchor. A size other than 22 changes the anchor cell
// alone.
void VLMapUtility::costCells(int x, int y, int size, uint16_t cost) {
  pathFinder_->changeCost(cost, x, y);
  if (size == 22) {
    pathFinder_->changeCost(cost, x - 1, y);
    pathFinder_->changeCost(cost, x, y - 1);
    pathFinder_->changeCost(cost, x - 1, y - 1);
  }
}

// Derives the walking cost from the record's state and item, so both must be up to date before the
// call. An ID of 0 outside the special states means free land, which tileDelete relies on.
void VLMapUtility::setupPathCost(const TileData& t) {
  uint16_t cost = RouteCost::FreeLand;
  int size = t.size();
  if (stateOf(t) == TileState::ExpansionBlock || stateOf(t) == TileState::Market) {
    // Blocks and market pieces close four cells whatever size their record holds.
    cost = RouteCost::Blocked;
    size = 22;
  } else if (t.ID() != 0) {
    switch (sdType(t.ID())) {
      case 7: cost = RouteCost::Road; break;
      case 13: cost = RouteCost::Carpet; break;
      case 14: cost = RouteCost::Ground; break;
      default: cost = RouteCost::Blocked; break;
    }
  }
  if (stateOf(t) == TileState::MarketPath) cost = RouteCost::Road;  // a market path cell stays a road after a reload
  costCells(t.x(), t.y(), size, cost);
}

// Gives no route both when start and goal are the same point (within 0.1 on each axis) and when
// the path finder fails, so a caller can't tell the two apart from the result.
std::optional<fnd::Array> VLMapUtility::findPath(eng::Vec2 s, eng::Vec2 d) {
  if (std::fabs(s.x - d.x) <= 0.1f && std::fabs(s.y - d.y) <= 0.1f) return std::nullopt;
  fnd::Array route;
  route.reserve(32);
  if (!pathFinder_->findPath({s.x, s.y}, {d.x, d.y}, route)) return std::nullopt;
  return route;
}

// ---- timers ---------------------------------------------------------------------------------

TileData* VLMapUtility::recordOf(AnimationDeco* s) const {
  // Null for a null sprite or when the tile's record is gone. The timer steps end quietly in that
  // case.
  return s ? tiles().get(keyOf(s->tag())).objectAs<TileData>() : nullptr;
}

// Runs one step on the sprite after a delay. A sprite holds one pending timer at a time, under
// kTimerTag; runDeferredSteps also reads that tag to see whether something else has taken the tile
// on.
void VLMapUtility::runTimer(AnimationDeco* s, float delay, void (VLMapUtility::*step)(AnimationDeco*)) {
  if (!s) return;
  // Without this, a restarted timer would leave the earlier wait running and the stage could step
  // twice.
  s->stopActionByTag(kTimerTag);
  auto seq = eng::Sequence::create({eng::DelayTime::create(std::max(0.0f, delay)),
                                    eng::CallFuncN::create([this, step](eng::Node* n) {
                                      (this->*step)(static_cast<AnimationDeco*>(n));
                                    })});
  seq->setTag(kTimerTag);
  s->runAction(seq.get());
}

void VLMapUtility::startPlantTimer(AnimationDeco* s, fnd::Date next) {
  // The due time is stored on the sprite before polling, since the poll reads it from there. The
  // other start methods keep the same order.
  s->setNextTime(next);
  plantPoll(s);
}
void VLMapUtility::startCropTimer(AnimationDeco* s, fnd::Date next) {
  s->setNextTime(next);
  cropPoll(s);
}
void VLMapUtility::startBigMushroomTimer(AnimationDeco* s, fnd::Date next) {
  s->setNextTime(next);
  bigMushroomPoll(s);
}
void VLMapUtility::startDecoTimer(AnimationDeco* s, fnd::Date next) {
  s->setNextTime(next);
  functionDecoCallback(s);
}

// Far from due: look again in 180 s. In the last 180 s: one exact wait (at least 0.05 s), then the
// step. Nothing changes while an object is being moved.
bool VLMapUtility::pollWindow(AnimationDeco* s, float& wait) const {
  // With 400 s left and a 180 s window this returns false; the caller looks again after 180 s (220
  // left) and 180 s more (40 left), then gets an exact wait of 40 s. An overdue time of -5 gives
  // the 0.05 s floor. On false, wait is left untouched.
  const double r = secondsUntil(s->nextTime());
  if (user_->actionMode() == toInt(ActionMode::Move) || r > kPollSeconds) return false;
  wait = float(std::max(r, double(kPollFloor)));
  return true;
}

void VLMapUtility::plantPoll(AnimationDeco* s) {
  // On a visited farm no timer is armed, so its plants keep the stage they were drawn with.
  if (visiting()) return;
  float wait = 0;
  if (pollWindow(s, wait)) runTimer(s, wait, &VLMapUtility::plantDue);
  else runTimer(s, kPollSeconds, &VLMapUtility::plantPoll);
}

// A move that began during the last wait holds the stage until it ends.
bool VLMapUtility::movingNow() const { return user_->actionMode() == toInt(ActionMode::Move); }

// Over this frame's share of sprite rebuilds: the same step in the next frame.
bool VLMapUtility::takeRebuild() {
  // The frame number tells whether the count is stale, so nothing has to reset it at the start of
  // a frame. Growth steps and the foreground refresh draw on the same share.
  const unsigned long frame = eng::Director::shared().frameCount();
  if (frame != rebuildFrame_) {
    rebuildFrame_ = frame;
    rebuilds_ = 0;
  }
  if (rebuilds_ >= kRebuildsPerFrame) return false;
  ++rebuilds_;
  return true;
}

// Asks without spending. runDeferredSteps needs this form because the steps it calls take their
// own share through takeRebuild; taking it in the loop as well would count each one twice.
bool VLMapUtility::rebuildsLeft() const {
  return eng::Director::shared().frameCount() != rebuildFrame_ || rebuilds_ < kRebuildsPerFrame;
}

void VLMapUtility::deferStep(AnimationDeco* s, void (VLMapUtility::*step)(AnimationDeco*)) {
  // The queue holds a reference to the sprite, so it stays alive until the step runs even if it
  // leaves the map first.
  deferredSteps_.push_back({fnd::RefPtr<AnimationDeco>(s), step});
  // The first entry schedules the runner, and later ones just join the queue.
  if (deferredSteps_.size() > 1 || !map_) return;
  map_->schedule("deferredSteps", lifetime_.guard([this](float) { runDeferredSteps(); }));
}

// A step is dropped when its sprite has left the map or runs a timer again (something else took
// the tile on meanwhile).
void VLMapUtility::runDeferredSteps() {
  std::vector<DeferredStep> work;
  // The steps may call deferStep and so push to deferredSteps_, which would upset a loop running
  // over that same vector. The work is therefore swapped out first.
  work.swap(deferredSteps_);
  size_t done = 0;
  while (done < work.size() && rebuildsLeft()) {
    const DeferredStep& d = work[done++];
    AnimationDeco* s = d.sprite.get();
    if (s->parent() != map_.get() || s->getActionByTag(kTimerTag)) continue;
    (this->*d.step)(s);
  }
  // Steps not reached this frame go ahead of any queued during the loop, so the oldest wait is
  // served first.
  deferredSteps_.insert(deferredSteps_.begin(), work.begin() + ptrdiff_t(done), work.end());
  if (deferredSteps_.empty() && map_) map_->unschedule("deferredSteps");
}

// Moves a plant on by one stage. The checks run from cheap to costly, and the rebuild share is
// taken last so that a step that ends early spends none of it.
void VLMapUtility::plantDue(AnimationDeco* s) {
  if (awaitsRefresh(s)) return;  // its new sprite takes over
  if (visiting()) return;
  if (movingNow()) return plantPoll(s);
  TileData* r = recordOf(s);
  if (!r) return;
  if (!takeRebuild()) return deferStep(s, &VLMapUtility::plantDue);
  // stepTo ends in tileUpdate, which makes a new sprite with a timer for the next stage; that is
  // how the chain from Planted to Grown goes on.
  switch (stateOf(*r)) {
    case TileState::Planted: stepTo(s, TileState::Growing1); break;
    case TileState::Growing1: stepTo(s, TileState::Growing2); break;
    case TileState::Growing2:
      // The plant is grown: its crop timer starts from here.
      r->setTime(fnd::Date::now());
      r->setTimeLeft(tables_->itemInt(r->ID(), "mature_time"));
      stepTo(s, TileState::Grown);
      break;
    // A plant timer that finds the plot already grown hands the sprite over to the crop timer.
    case TileState::Grown: cropPoll(s); break;
    default: plantPoll(s); break;
  }
}

// Unlike the plant and big mushroom polls, this one has no visiting check, so crops go on ripening
// on a visited farm. The ready callback is held back there by tileUpdate.
void VLMapUtility::cropPoll(AnimationDeco* s) {
  float wait = 0;
  if (pollWindow(s, wait)) runTimer(s, wait, &VLMapUtility::cropDue);
  else runTimer(s, kPollSeconds, &VLMapUtility::cropPoll);
}

void VLMapUtility::cropDue(AnimationDeco* s) {
  if (awaitsRefresh(s)) return;  // its new sprite takes over
  if (movingNow()) return cropPoll(s);
  TileData* r = recordOf(s);
  if (!r) return;
  if (!takeRebuild()) return deferStep(s, &VLMapUtility::cropDue);
  switch (stateOf(*r)) {
    case TileState::Grown: stepTo(s, TileState::CropsGrowing1); break;
    case TileState::CropsGrowing1: stepTo(s, TileState::CropsGrowing2); break;
    case TileState::CropsGrowing2:
    // A ready crop steps to its own state: tileUpdate redraws it and reports it through
    // onCropReady. That branch arms no new timer, so the chain ends here. putTile and
    // refreshSprite use this too when they start a timer on a crop that is already ready.
    case TileState::CropsReady: stepTo(s, TileState::CropsReady); break;
    default: break;
  }
}

void VLMapUtility::bigMushroomPoll(AnimationDeco* s) {
  if (visiting()) return;
  float wait = 0;
  if (pollWindow(s, wait)) runTimer(s, wait, &VLMapUtility::bigMushroomDue);
  else runTimer(s, kPollSeconds, &VLMapUtility::bigMushroomPoll);
}

// Works as plantDue does, through the three active states to idle.
void VLMapUtility::bigMushroomDue(AnimationDeco* s) {
  if (awaitsRefresh(s)) return;  // its new sprite takes over
  if (visiting()) return;
  if (movingNow()) return bigMushroomPoll(s);
  TileData* r = recordOf(s);
  if (!r) return;
  if (!takeRebuild()) return deferStep(s, &VLMapUtility::bigMushroomDue);
  switch (stateOf(*r)) {
    case TileState::BigMushroomActive1: stepTo(s, TileState::BigMushroomActive2); break;
    case TileState::BigMushroomActive2: stepTo(s, TileState::BigMushroomActive3); break;
    case TileState::BigMushroomActive3: stepTo(s, TileState::BigMushroomIdle); break;
    default: bigMushroomPoll(s); break;
  }
}

// Changes the state and keeps the item. tileUpdate takes the old sprite off the map, so a caller
// must not go on using s as the tile's sprite afterwards.
void VLMapUtility::stepTo(AnimationDeco* s, TileState state) {
  if (TileData* r = recordOf(s)) {
    // Keeps the record alive through tileUpdate, whose callbacks might drop it from the tile
    // dictionary.
    fnd::RefPtr<TileData> hold(r);
    tileUpdate(*r, state, r->ID());
  }
}

// The reward timer waits in the same 180 s pieces as growth, but takes no notice of move mode and
// has no minimum wait.
void VLMapUtility::functionDecoCallback(AnimationDeco* s) {
  const double r = secondsUntil(s->nextTime());
  if (r > kPollSeconds) runTimer(s, kPollSeconds, &VLMapUtility::functionDecoCallback);
  else runTimer(s, float(std::max(r, 0.0)), &VLMapUtility::functionDecoGrowed);
}

void VLMapUtility::functionDecoGrowed(AnimationDeco* s) {
  if (visiting()) return;
  TileData* rec = recordOf(s);
  if (!rec) return;
  // A decoration without an effect has no reward, so its timer ends here. Characters pass without
  // a look at the table.
  if (stateOf(*rec) != TileState::CharacterDecoration && tables_->itemInt(rec->ID(), "effect_code") == 0) return;
  const double r = secondsUntil(s->nextTime());
  // The due time is read afresh, since it may lie ahead again when the wait ends. The one-second
  // minimum keeps a tiny remainder from firing every frame.
  if (r > 0) {
    runTimer(s, float(std::max(r, 1.0)), &VLMapUtility::functionDecoGrowed);
    return;
  }
  // A plain bubble already on the sprite means the reward has been announced. No timer is armed
  // after this; functionDecoClick starts the next round.
  if (!s->getChildByTag(kBubbleChildTag) && onRewardDue) onRewardDue(*rec, s);
}

// Starts the next reward period. With a table value of 3600 seconds the record becomes due an hour
// from now. TimeLeft is set first because the due date is computed from it.
void VLMapUtility::functionDecoClick(TileData& t) {
  AnimationDeco* s = tileSprite(t);
  t.setTimeLeft(tables_->itemInt(t.ID(), "seconds"));
  t.setTime(fnd::Date::now() + t.TimeLeft());
  // The record has its new dates by now, so a decoration without a sprite still counts down and is
  // picked up when it is next drawn.
  if (!s) return;
  s->setNextTime(t.Time());
  while (s->getChildByTag(kBubbleChildTag)) s->removeChildByTag(kBubbleChildTag);
  // A bubble is either a child of the sprite or an item of the bubble menu, so both places are
  // emptied. A leftover child would also stop functionDecoGrowed from announcing the next reward.
  removeBubbleItem(s->tag());
  functionDecoCallback(s);
}

// ---- making and changing tiles --------------------------------------------------------------

fnd::RefPtr<TileData> VLMapUtility::tileMake(eng::Vec2 p, TileState g, int id, bool flip) {
  // These two states are not placed through here, so callers must expect a null result.
  if (g == TileState::ExpansionBlock || g == TileState::MarketPath) return nullptr;
  const eng::Vec2 t = convertNodeSpaceToTilePosition2(p);
  const int tag = int(tileTagByTilePosition(t));
  const int sd = sdType(id);
  auto rec = fnd::makeRef<TileData>();
  rec->setID(id);
  rec->setFlip(flip);
  rec->setX(int(t.x));
  rec->setY(int(t.y));
  // Mushrooms and markets have fixed sizes and other items take theirs from the table. The next
  // line turns a missing or unknown size into a single cell, so a record made here has size 11 or
  // 22.
  rec->setSize(g == TileState::Mushroom ? 11 : g == TileState::Market ? 22 : tables_->itemInt(id, "size"));
  if (rec->size() != 22) rec->setSize(11);
  fnd::RefPtr<AnimationDeco> s;
  if (g == TileState::Mushroom) {
    s = VLPoppingMushroom::mushroomWithType(id);
    // Lowered by half the picture's height from the tile point. The early return further down
    // keeps this position, since standOnFootprint would set another.
    s->setPosition(positionAt(t) - eng::Vec2(0, s->contentSize().height / 2));
  } else {
    s = tilePicture(g, fileNameFromID(id, g));
  }
  s->setFlipX(rec->flip());
  setupPathCost(*rec);
  if (rec->size() == 22) writeCovers(rec->x(), rec->y());
  setTileState(*rec, g);
  addToMap(s.get(), tileDepth(t, sd), tag);
  // A reserved plot is shown about half transparent (124 of 255) until its state changes.
  s->setOpacity(g == TileState::Reserved ? 124 : 255);
  // Stored before the timers start, because their steps find the record through this dictionary by
  // the sprite's tag.
  tiles().set(keyOf(tag), fnd::Value(rec));
  const fnd::Date now = fnd::Date::now();
  if (isPlant(g)) {
    rec->setLevel(1);
    // Growth goes in thirds: with a TimeLeft of 300 s the first step is due after 100 s.
    startPlantTimer(s.get(), now + rec->TimeLeft() / 3.0);
  } else if (isRipening(g)) {
    startCropTimer(s.get(), now + rec->TimeLeftCrops() / 3.0);
    setGlow(s.get(), *rec);
  } else if (isBigMushroom(g)) {
    startBigMushroomTimer(s.get(), now + rec->TimeLeftCrops() / 3.0);
  } else if (isDecoration(g) || g == TileState::CharacterDecoration) {
    // A character counts as effect 1, so it gets the first kind of timer below without having an
    // effect code in the table.
    const int e = g == TileState::CharacterDecoration ? 1 : tables_->itemInt(id, "effect_code");
    if ((e >= 1 && e <= 4) || (e >= 13 && e <= 16)) {
      rec->setTimeLeft(tables_->itemInt(id, "seconds"));
      rec->setTime(now + rec->TimeLeft());
      startDecoTimer(s.get(), now + rec->TimeLeft());
    } else if (e >= 30 && e <= 32) {
      rec->setTimeLeft(tables_->itemInt(id, "seconds"));
      // Due from the start: the first reward of these codes needs no waiting, while the codes
      // above wait a whole period.
      rec->setTime(now);
      startDecoTimer(s.get(), now);
    }
  } else if (g == TileState::CropsReady) {
    setGlow(s.get(), *rec);
  }
  if (g == TileState::Mushroom) return rec;
  standOnFootprint(*s, *rec, p);
  // Comes last because the check finds the record by the sprite's tag and places its bubble from
  // the sprite's final position.
  if (isHybridizationDeco(*rec)) hybridizationDecoCheck(s.get());
  return rec;
}

void VLMapUtility::tileMakeAndUpdate(eng::Vec2 p, TileState g, int id, bool flip) {
  // A tile that already has a record is changed in place and keeps its own flip; the flip passed
  // in matters just for a new tile.
  if (TileData* r = tileDataByTilePosition(convertNodeSpaceToTilePosition2(p))) {
    fnd::RefPtr<TileData> hold(r);
    tileUpdate(*r, g, id);
  } else {
    tileMake(p, g, id, flip);
  }
}

// Puts a record into a new state and replaces its sprite, timer and bubble to match. The ID and
// state are written first, since the steps below read them back from the record.
void VLMapUtility::tileUpdate(TileData& r, TileState g, int id) {
  r.setID(id);
  setTileState(r, g);
  const eng::Vec2 t{float(r.x()), float(r.y())};
  const int tag = int(tileTagByTilePosition(t));
  fnd::RefPtr<eng::Node> old(mapChild(tag));
  // Any bubble belongs to the state being left. If the new state needs one, the callbacks or
  // timers put it up again.
  removeBubbleItem(tag);
  // These two states have no sprite of their own, so the old one goes and no timer is started.
  if (g == TileState::Plowed || g == TileState::Cleared) {
    if (old) old->removeFromParent();
    return;
  }
  auto s = tilePicture(g, fileNameFromID(id, g));
  s->setOpacity(g == TileState::Reserved ? 124 : 255);
  if (g == TileState::ExpansionBlock) s->setScale(s->scale() * 2);
  // Removed before the new sprite is added, as both use the same tag and a lookup by tag must find
  // the new one.
  if (old) old->removeFromParent();
  standOnFootprint(*s, r, positionAt(t));
  s->setFlipX(r.flip());
  addToMap(s.get(), tileDepth(t, sdType(id)), tag);
  const fnd::Date now = fnd::Date::now();
  if (isPlant(g)) {
    startPlantTimer(s.get(), now + r.TimeLeft() / 3.0);
  } else if (isRipening(g)) {
    fnd::Date next = now + r.TimeLeftCrops() / 3.0;
    if (r.ifFromGrowBack()) {
      // Regrowth after an upgrade: resume at the stage the elapsed time has reached.
      const double T = r.TimeLeftCrops();
      // The time already grown, from the total and what is left. With T = 300 and 170 s left, e is
      // 130, so the candidates are -30, 70 and 170: the first third is over, the stage is
      // CropsGrowing1 and the next step comes in 70 s.
      const double e = T - secondsUntil(r.TimeCrops());
      const double cand[3] = {T / 3 - e, 2 * T / 3 - e, T - e};
      const TileState stage[3] = {TileState::Grown, TileState::CropsGrowing1, TileState::CropsGrowing2};
      // Stops at the first candidate not yet past. If all are past it stays at the last stage with
      // a time behind now, which the poll treats as due.
      int k = 0;
      while (k < 2 && cand[k] < 0) ++k;
      next = now + cand[k];
      setTileState(r, stage[k]);
      // Cleared so that later stages use the plain third again instead of being worked out anew.
      r.setIfFromGrowBack(false);
    }
    startCropTimer(s.get(), next);
    setGlow(s.get(), r);
  } else if (isDecoration(g)) {
    if (isTimedEffect(tables_->itemInt(id, "effect_code"))) startDecoTimer(s.get(), now + r.TimeLeft());
  } else if (g == TileState::CropsReady) {
    // The callback gets the new sprite, already on the map, so a bubble can be hung on it.
    if (!visiting() && onCropReady) onCropReady(r, s.get());
    // The range test relies on the three active states being numbered in a row.
    setGlow(s.get(), r);
  } else if (g >= TileState::BigMushroomActive1 && g <= TileState::BigMushroomActive3) {
    startBigMushroomTimer(s.get(), now + r.TimeLeft() / 3.0);
    addSpores(s.get());
  } else if (g == TileState::BigMushroomIdle) {
    removeSpores(s.get());
  } else if (g == TileState::CharacterDecoration) {
    startDecoTimer(s.get(), now + r.TimeLeft());
  }
}

// Clears the cells, the ground picture, the path cost, the sprite and the record. The hold keeps
// the record usable after the dictionary lets go of it at the end.
void VLMapUtility::tileDelete(TileData& r) {
  fnd::RefPtr<TileData> hold(&r);
  const int x = r.x(), y = r.y();
  setCell(x, y, TileState::Empty);
  // The ground layer is shifted against the grid: cell (10, 10) has its ground at (9, 12). The
  // test keeps the shifted position inside the layer. putTile paints with the same shift.
  if (land_ && x >= 1 && y + 2 < int(ls_.height)) land_->setTileGID(0, {float(x - 1), float(y + 2)});
  if (r.size() == 22) {
    setCell(x - 1, y - 1, TileState::Empty);
    setCell(x - 1, y, TileState::Empty);
    setCell(x, y - 1, TileState::Empty);
  }
  // Zeroed before the path cost is set, so that setupPathCost no longer sees the item's type.
  r.setID(0);
  setupPathCost(r);
  const int tag = int(tileTagByTilePosition({float(x), float(y)}));
  // A mushroom's sprite is left standing here. Callers that need it gone at once, such as putTile
  // and tileMove, remove it themselves.
  if (mapChild(tag) && stateOf(r) != TileState::Mushroom) {
    while (eng::Node* n = mapChild(tag)) n->removeFromParent();
    removeBubbleItem(tag);
  }
  tiles().erase(keyOf(tag));
}

// Marks a 2 x 2 place as taken without making a record or a sprite; only the state cells change.
void VLMapUtility::tileBlock(eng::Vec2 p) {
  const eng::Vec2 t = convertNodeSpaceToTilePosition2(p);
  const int x = int(t.x), y = int(t.y);
  writeCovers(x, y);
  setCell(x, y, TileState::Reserved);
}

// Expects the record to carry its new position already. Clears that footprint, stores the record
// under the new key and lets putTile draw it, with timers taken up from the saved dates.
void VLMapUtility::tileMove(TileData* r) {
  if (!r) return;
  fnd::RefPtr<TileData> hold(r);
  const int x = r->x(), y = r->y();
  std::vector<std::pair<int, int>> cells{{x, y}};
  if (r->size() == 22) cells.insert(cells.end(), {{x - 1, y - 1}, {x - 1, y}, {x, y - 1}});
  for (auto [cx, cy] : cells) {
    // The comparison with r keeps the moved record from deleting itself.
    if (auto m = recordAt(cx, cy); m && stateOf(*m) == TileState::Mushroom && m.get() != r) {
      // A regular mushroom crushed under the moved object no longer counts as popped.
      if (m->ID() < 10 && status()) status()->setPoppedMushrooms(status()->poppedMushrooms() - 1);
      tileDelete(*m);
    }
    // Clears sprites from the whole footprint, so putTile adds its own to a tag that is free.
    const int tag = int(tileTagByTilePosition({float(cx), float(cy)}));
    while (eng::Node* n = mapChild(tag)) n->removeFromParent();
  }
  tiles().set(keyOf(int(tileTagByTilePosition({float(x), float(y)}))), fnd::Value(hold));
  putTile(*r);
}

// ---- drawing stored tiles -------------------------------------------------------------------

void VLMapUtility::putTile(TileData& r) {
  // Draws a record from its saved data, at load or after a move: it first catches the stage up
  // with the clock, then picks a picture and starts the timer for what remains.
  setupPathCost(r);
  const int x = r.x(), y = r.y();
  const eng::Vec2 t{float(x), float(y)};
  const int tag = int(tileTagByTilePosition(t));
  // Counted to the saved end of growth, so time spent away from the farm is included.
  const double remaining = secondsUntil(r.Time());
  if (r.size() == 22) {
    // A mushroom under the object is crushed: no picking animation takes its sprite away here,
    // so the sprite goes with its record (drawn already when its record came first).
    for (auto [cx, cy] : {std::pair{x - 1, y - 1}, {x - 1, y}, {x, y - 1}})
      if (auto m = recordAt(cx, cy); m && stateOf(*m) == TileState::Mushroom) {
        tileDelete(*m);
        const int crushed = int(tileTagByTilePosition({float(cx), float(cy)}));
        while (eng::Node* n = mapChild(crushed)) n->removeFromParent();
      }
    writeCovers(x, y);
  }
  TileState g = stateOf(r);
  // Plants catch up (a withered plant stays withered).
  if (isPlant(g)) {
    // With T = 300, a plant with 250 s left keeps its stage, 200 s gives Growing1, 150 s gives
    // Growing2 and 0 gives Grown. The smallest remainder is tested first because it would meet the
    // later conditions too.
    r.setTimeLeft(tables_->itemInt(r.ID(), "seconds"));
    const double T = r.TimeLeft();
    if (remaining <= 0) g = TileState::Grown;
    else if (remaining <= T * 0.5) g = TileState::Growing2;
    else if (remaining <= 2 * T / 3) g = TileState::Growing1;
  }
  // Tests g as caught up above, not the stored state, so one load can carry a record through both
  // growth and ripening. A missing crop date reads as 0 s left and makes the crop ready.
  if (isRipening(g)) {
    r.setTimeLeftCrops(tables_->itemInt(r.ID(), "mature_time"));
    const double T = r.TimeLeftCrops(), rc = secondsUntil(r.TimeCrops());
    if (rc <= 0) g = TileState::CropsReady;
    else if (rc <= T * 0.5) g = TileState::CropsGrowing2;
    else if (rc <= 2 * T / 3) g = TileState::CropsGrowing1;
  }
  if (g >= TileState::BigMushroomActive1 && g <= TileState::BigMushroomActive3) {
    r.setTimeLeft(tables_->itemInt(r.ID(), "seconds"));
    const double T = r.TimeLeft();
    if (remaining <= 0) g = TileState::BigMushroomIdle;
    else if (remaining <= T * 0.5) g = TileState::BigMushroomActive3;
    else if (remaining <= 2 * T / 3) g = TileState::BigMushroomActive2;
  }
  // The caught-up stage is written back before the early returns below, so the record is right
  // even when nothing is drawn.
  setTileState(r, g);
  // The cells of a market stand whatever its picture; pieces beyond the picture table are not drawn.
  if (g == TileState::Market && r.ID() > 6) return;
  if (g == TileState::MarketPath) return;
  if (g == TileState::Cleared) {
    if (land_) {
      const eng::TileSet* ts = map_->tilesetForGID(33);
      // Zero means not found. The tileset named "land" is preferred, and the one that holds tile
      // 33 stands in for it.
      uint32_t first = 0;
      for (auto& set : map_->tilesets())
        if (set->name == "land") first = set->firstGid;
      if (!first && ts) first = ts->firstGid;
      if (first && x >= 1) land_->setTileGID(first, {float(x - 1), float(y + 2)});
    }
    return;
  }
  if (g == TileState::Reserved) {
    // A plot reserved when the farm was saved comes back as a cleared cell; its record keeps the
    // reservation.
    setCell(x, y, TileState::Cleared);
    return;
  }
  std::string name;
  // Blocks and mushrooms are left without a name, as they choose their pictures below.
  if (g != TileState::ExpansionBlock && g != TileState::Mushroom) name = fileNameFromID(r.ID(), g);
  // A picture the package lacks leaves the record undrawn (it keeps its cells): no sprite, so no
  // timer or bubble over an empty cell. Characters are drawn whatever their picture; blocks,
  // markets and mushrooms draw pictures of their own.
  if (g != TileState::CharacterDecoration && g != TileState::ExpansionBlock && g != TileState::Mushroom &&
      g != TileState::Market && !tilePictureExists(g, name)) {
    fnd::logWarning("VLMapUtility", "tile (", x, ", ", y, ") of item ", r.ID(), " in state ", toInt(g), ": no picture \"",
                    name, "\"; not drawn");
    return;
  }
  fnd::RefPtr<AnimationDeco> s;
  if (g == TileState::Mushroom) {
    s = VLPoppingMushroom::mushroomWithType(r.ID(), false);
  } else if (g == TileState::Market) {
    s = marketPicture(r.ID());
    // ID 0 is an undiscovered market, whose picture is drawn at twice its size.
    if (r.ID() == 0) s->setScale(2);
  } else if (g == TileState::ExpansionBlock) {
    s = AnimationDeco::animationDecoWithFile("expandable.png");
  } else {
    s = tilePicture(g, name);
  }
  if (g == TileState::ExpansionBlock) {
    // A block with a level other than 0 keeps its record and blocked cells but gets no sprite.
    if (r.level() != 0) return;
    s->setFlipX(r.flip());
    s->setPosition(positionAt({t.x - 3, t.y - 3}) + eng::Vec2(0, 40));
    addToMap(s.get(), calcDepth({t.x, t.y - 1}), tag);
    return;
  }
  if (g == TileState::Market) {
    if (r.level() != 0) return;
    // Both pictures cover the market's 6 x 6 block from the tile three up and left of the piece
    // (the discovered market's piece is M, one tile below its block's centre); the fog stands 40
    // points higher.
    const bool discovered = r.ID() != 0;
    eng::Vec2 pos = positionAt({t.x - 3, t.y - 3});
    if (!discovered) pos = pos + eng::Vec2(0, 40);
    // A market on the side where x is less than y is mirrored, and the record remembers that.
    if (x - y < 0) {
      r.setFlip(true);
      s->setFlipX(true);
    }
    s->setPosition(pos);
    addToMap(s.get(), discovered ? marketDepth(t) : calcUnknownMarketDepth(t), tag);
    return;
  }
  if (g == TileState::Mushroom) {
    s->setPosition(positionAt(t) - eng::Vec2(0, s->contentSize().height / 2));
    addToMap(s.get(), calcDepth(t), tag);
    return;
  }
  addToMap(s.get(), tileDepth(t, sdType(r.ID())), tag);
  // The saved dates mark the end of all growth, so the next stage is found by counting back. With
  // T = 300 and 280 s left, a Planted tile is due at the end minus 200 s, which is in 80 s;
  // Growing1 counts back 100 s and Growing2 runs to the end itself.
  const auto due = dateOr(r.Time()), dueCrops = dateOr(r.TimeCrops());
  const double T = r.TimeLeft(), TC = r.TimeLeftCrops();
  switch (g) {
    case TileState::Planted: startPlantTimer(s.get(), due - 2 * T / 3); break;
    case TileState::Growing1: startPlantTimer(s.get(), due - T / 3); break;
    case TileState::Growing2: startPlantTimer(s.get(), due); break;
    case TileState::Grown: startCropTimer(s.get(), dueCrops - 2 * TC / 3); break;
    case TileState::CropsGrowing1: startCropTimer(s.get(), dueCrops - TC / 3); break;
    case TileState::CropsGrowing2:
    // A ready crop gets a date already past, so cropDue soon steps it to the same state and has it
    // reported again.
    case TileState::CropsReady: startCropTimer(s.get(), dueCrops); break;
    case TileState::BigMushroomActive1: startBigMushroomTimer(s.get(), due - 2 * T / 3); break;
    case TileState::BigMushroomActive2: startBigMushroomTimer(s.get(), due - T / 3); break;
    case TileState::BigMushroomActive3: startBigMushroomTimer(s.get(), due); break;
    case TileState::CharacterDecoration: startDecoTimer(s.get(), due); break;
    case TileState::Decoration:
    case TileState::AnimatedDecoration:
      if (isTimedEffect(tables_->itemInt(r.ID(), "effect_code"))) startDecoTimer(s.get(), due);
      break;
    default: break;
  }
  if (isRipening(g)) setGlow(s.get(), r);
  s->setPosition(positionAt(t));
  s->setFlipX(r.flip());
  if (g == TileState::CropsReady) {
    if (!visiting() && onCropReady) onCropReady(r, s.get());
    setGlow(s.get(), r);
  }
  // Comes after the picture, flip and position are set, and before the hybridization check, which
  // reads the sprite's position.
  standOnFootprint(*s, r, positionAt(t));
  if (isHybridizationDeco(r) && !s->getChildByTag(kBubbleChildTag)) hybridizationDecoCheck(s.get());
}

void VLMapUtility::loadTiles() {
  fnd::Dict counts;
  // The records are copied out first because putTile may delete crushed mushrooms, and erasing
  // from the dictionary while walking it would break the loop.
  std::vector<std::pair<fnd::Value, fnd::RefPtr<TileData>>> records;
  for (auto& [key, value] : tiles()) {
    if (key.intValue() == 0) continue;
    // Coordinates start at 1, since a 2 x 2 object also uses the cells at x - 1 and y - 1.
    if (auto* r = value.objectAs<TileData>(); r && r->x() >= 1 && r->y() >= 1) records.emplace_back(key, r);
  }
  for (auto& [key, r] : records) {
    // A record crushed under an object drawn before it (a mushroom) is gone from the farm.
    if (tiles().get(key).objectAs<TileData>() != r.get()) continue;
    putTile(*r);
    // Recounts the limited items from what stands on the farm, so a limit follows the placed tiles
    // and not a saved total.
    if (tables_->itemInt(r->ID(), "purchase_limit") >= 1) {
      fnd::Value& c = counts[fnd::Value(r->ID())];
      c = fnd::Value(c.intValue() + 1);
    }
  }
  if (status())
    for (auto& [key, value] : status()->purchaseNumber()) {
      const int sd = sdType(key.intValue());
      // For these three types the saved number replaces the count taken from the tiles.
      if (sd == 6 || sd == 10 || sd == 11) counts.set(fnd::Value(key.intValue()), value);
    }
  user_->setPurchaseNumber(fnd::Value(std::move(counts)));
}

void VLMapUtility::updateTiles() {
  // References are held in a list of their own, because the callbacks of a refresh may change the
  // dictionary meanwhile.
  std::vector<fnd::RefPtr<TileData>> records;
  for (auto& [key, value] : tiles())
    if (auto* r = value.objectAs<TileData>()) records.emplace_back(r);
  // A refresh still going on from before is overtaken by this one.
  pendingRefresh_.clear();
  refreshing_.clear();
  for (auto& rp : records) refreshRecord(*rp);
  // The frame's share may have covered all of it; a scheduled run is needed only for sprites left
  // over.
  if (pendingRefresh_.empty() || !map_) return;
  map_->schedule("refreshTiles", lifetime_.guard([this](float) { refreshPending(); }));
}

void VLMapUtility::refreshRecord(TileData& r) {
  const TileState g = stateOf(r);
  std::optional<TileState> ng;
  std::optional<fnd::Date> due;
  if (isPlant(g)) {
    // The refresh knows two outcomes, not the thirds putTile uses: with time left the tile goes to
    // the last stage before the end, otherwise to the finished one. Crops and big mushrooms below
    // work alike.
    ng = secondsUntil(r.Time()) > 0 ? TileState::Growing2 : TileState::Grown;
    due = r.Time();
  } else if (isRipening(g) || g == TileState::CropsReady) {
    ng = secondsUntil(r.TimeCrops()) > 0 ? TileState::CropsGrowing2 : TileState::CropsReady;
    due = r.TimeCrops();
  } else if (isBigMushroom(g)) {
    r.setTimeLeft(tables_->itemInt(r.ID(), "seconds"));
    ng = secondsUntil(r.Time()) > 0 ? TileState::BigMushroomActive3 : TileState::BigMushroomIdle;
    due = r.Time();
  }
  if (ng) {
    // The state changes at once even if the sprite has to wait, so game logic sees the right stage
    // in the meantime.
    setTileState(r, *ng);
    if (takeRebuild()) {
      refreshSprite(r, *ng, due);
    } else {
      // Its sprite follows in a later frame; till then the old one's timer must not step the new stage.
      fnd::RefPtr<eng::Node> old(tileSprite(r));
      // Marks the old sprite as waiting, which makes its due steps return early. The queue entry
      // keeps the sprite alive, so the raw pointer in the set stays valid.
      if (old) refreshing_.insert(old.get());
      pendingRefresh_.push_back({fnd::RefPtr<TileData>(&r), *ng, due, old});
    }
    return;
  }
  // Timed decorations keep their sprite, as their picture doesn't change with time; just the timer
  // is started again from the saved date.
  if (g == TileState::CharacterDecoration || (isDecoration(g) && isTimedEffect(tables_->itemInt(r.ID(), "effect_code")))) {
    r.setTimeLeft(tables_->itemInt(r.ID(), "seconds"));
    if (AnimationDeco* s = tileSprite(r)) startDecoTimer(s, dateOr(r.Time()));
  }
}

void VLMapUtility::refreshSprite(TileData& r, TileState ng, std::optional<fnd::Date> due) {
  const eng::Vec2 t{float(r.x()), float(r.y())};
  const int tag = int(tileTagByTilePosition(t));
  if (eng::Node* old = mapChild(tag)) old->removeFromParent();
  auto s = AnimationDeco::animationDecoWithFile(fileNameFromID(r.ID(), ng));
  s->setOpacity(255);
  standOnFootprint(*s, r, positionAt(t));
  s->setFlipX(r.flip());
  addToMap(s.get(), calcDepth(t), tag);
  const fnd::Date next = dateOr(due);
  if (ng == TileState::Growing2 || ng == TileState::Grown) {
    // A grown plant is now waiting for its crop, so its timer takes the crop date and not the
    // plant date passed in.
    if (ng == TileState::Grown) startCropTimer(s.get(), dateOr(r.TimeCrops()));
    else startPlantTimer(s.get(), next);
  } else if (ng == TileState::CropsGrowing2 || ng == TileState::CropsReady) {
    startCropTimer(s.get(), next);
    setGlow(s.get(), r);
    if (ng == TileState::CropsReady && !visiting() && onCropReady) onCropReady(r, s.get());
  } else {
    startBigMushroomTimer(s.get(), next);
  }
}

// The refresh's sprites left over, a frame's share at a time. A record changed or gone since is
// left to whatever changed it.
void VLMapUtility::refreshPending() {
  std::vector<PendingRefresh> work;
  work.swap(pendingRefresh_);
  size_t done = 0;
  // The size is tested first, so no share is spent once the work is done. refreshSprite takes none
  // itself, so it is taken here for each entry, dropped ones included.
  while (done < work.size() && takeRebuild()) {
    const PendingRefresh& p = work[done++];
    // Lifted before the checks, so that an entry dropped below doesn't leave its old sprite
    // blocked.
    if (p.old) refreshing_.erase(p.old.get());
    TileData& r = *p.record;
    const int tag = int(tileTagByTilePosition({float(r.x()), float(r.y())}));
    // Drops the entry if another record now holds the tile or the stage has moved on, since
    // redrawing would overwrite the newer sprite.
    if (tiles().get(keyOf(tag)).objectAs<TileData>() != &r || stateOf(r) != p.stage) continue;
    refreshSprite(r, p.stage, p.due);
  }
  // What is left goes before anything queued meanwhile.
  pendingRefresh_.insert(pendingRefresh_.begin(), work.begin() + ptrdiff_t(done), work.end());
  if (pendingRefresh_.empty()) {
    refreshing_.clear();
    if (map_) map_->unschedule("refreshTiles");
  }
}

// ---- effects, glow, spores ------------------------------------------------------------------

int VLMapUtility::checkEffetArea(const TileData& r, int type, int d) const {
  // The square grows by one cell towards lower x and y for a 2 x 2 object, to match its footprint.
  // With d = 2 a single cell looks from -2 to 2 (5 x 5 cells), a larger object from -3 to 2 (6 x
  // 6).
  const int c = tables_->itemInt(r.ID(), "size") != 11 ? -d - 1 : -d;
  int sum = 0;
  for (int i = c; i <= d; ++i)
    for (int j = c; j <= d; ++j) {
      const TileState v = stateAt(r.x() + i, r.y() + j);
      if (!isDecoration(v)) continue;
      const TileData* deco = tileDataByTilePosition({float(r.x() + i), float(r.y() + j)});
      if (!deco) continue;
      // Type 12 adds up the percentages of decorations with effect 12. Any other type is compared
      // with decoration_type and adds up regular_xp, so the unit of the result depends on the
      // type.
      if (type == 12) {
        if (tables_->itemInt(deco->ID(), "effect_code") == 12) sum += tables_->itemInt(deco->ID(), "whole_effect_percentage");
      } else if (tables_->itemInt(deco->ID(), "decoration_type") == type) {
        sum += tables_->itemInt(deco->ID(), "regular_xp");
      }
    }
  return sum;
}

void VLMapUtility::setGlow(eng::Sprite* s, const TileData& r) {
  // The glow begins at level 10 and turns from white to yellow at level 20.
  if (!s || r.level() <= 9) return;
  // Replaces an earlier glow, so repeated calls don't stack several on one sprite.
  s->removeChildByTag(kGlowTag);
  auto glow = eng::Sprite::create();
  if (auto* anim = eng::AnimationCache::shared().animationByName("sparkle"))
    glow->runAction(eng::RepeatForever::create(eng::Animate::create(anim)).get());
  glow->setColor(r.level() >= 20 ? eng::Color3B{255, 255, 102} : eng::Color3B{255, 255, 255});
  const eng::Size c = s->contentSize();
  const int id = r.ID();
  // The glow's height and size follow the crop's id range, as a share of the picture's size, so it
  // sits on the plant whatever the picture measures.
  if (id >= 100 && id <= 199) {
    glow->setPosition(0.5f * c.width, 0.68f * c.height);
  } else if (id >= 200 && id <= 299) {
    glow->setPosition(0.5f * c.width, 0.5f * c.height);
    glow->setScale(0.9f);
  } else {
    glow->setPosition(0.5f * c.width, 0.4f * c.height);
    glow->setScale(0.7f);
  }
  s->addChild(glow.get(), 0, kGlowTag);
}

void VLMapUtility::addSpores(eng::Sprite* s) {
  // Two layers, one behind the sprite's other children (-10) and one in front (10), play the same
  // cycle: show, animate once, hide, wait 5 s.
  for (auto [name, tag, z] : {std::tuple{"spore_bottom", kSporeBottomTag, -10}, {"spore_top", kSporeTopTag, 10}}) {
    s->removeChildByTag(tag);
    auto spore = eng::Sprite::create();
    spore->setScale(1.5f);
    spore->setPosition(s->contentSize().width / 2, s->contentSize().height / 2);
    std::vector<eng::ActionPtr> parts{eng::Show::create()};
    // If the animation isn't in the cache the cycle runs without it, and the other steps keep
    // their order.
    if (auto* anim = eng::AnimationCache::shared().animationByName(name)) parts.push_back(eng::Animate::create(anim));
    parts.push_back(eng::Hide::create());
    parts.push_back(eng::DelayTime::create(5.0f));
    spore->runAction(eng::RepeatForever::create(eng::Sequence::create(parts)).get());
    s->addChild(spore.get(), z, tag);
  }
}

void VLMapUtility::removeSpores(eng::Sprite* s) {
  s->removeChildByTag(kSporeBottomTag);
  s->removeChildByTag(kSporeTopTag);
}

// Takes away just the spores; the growth timer on the sprite keeps running.
void VLMapUtility::stopBigMushroomActivationAction(const TileData& t) {
  if (!isBigMushroom(stateOf(t))) return;
  if (AnimationDeco* s = tileSprite(t)) removeSpores(s);
}
