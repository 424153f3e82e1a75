// Harvest on the farm (see FarmHarvest.h).
#include "Farm/FarmHarvest.h"

#include <cmath>

#include "Farm/FarmContext.h"
#include "Farm/FarmHud.h"
#include "Farm/FarmInput.h"
#include "Farm/FarmPlacement.h"
#include "Farm/LimitedEventSale.h"
#include "Farm/SelectorAnimations.h"
#include "Farm/VLMapUtility.h"
#include "Farm/VLTileBaseClass.h"
#include "User.h"
#include "Util/VLUtil.h"
#include "crypto/Random.h"
#include "engine/Actions.h"
#include "engine/Animation.h"
#include "engine/AudioEngine.h"
#include "engine/Director.h"
#include "engine/TileMap.h"
#include "foundation/Log.h"
#include "tessaly/NetworkClass.h"

namespace {

constexpr const char* kTag = "harvest";

// The modes in which a bubble tap does nothing: every placement mode and Move.
bool placingOrMoving(int mode) { return isPlacementMode(mode) || mode == toInt(ActionMode::Move); }

int tileTagOf(const VLMapUtility& mapU, const TileData& t) {
  return int(mapU.tileTagByTilePosition({float(t.x()), float(t.y())}));
}

// A character stands on one cell.
constexpr int kCharacterSize = 11;

}  // namespace

FarmHarvest::FarmHarvest(FarmContext& ctx) : ctx_(ctx) {}

// ---- crops ----------------------------------------------------------------------------------

int FarmHarvest::harvestYield(const TileData& field) {
  int base = 0;
  const fnd::Value& rows = ctx_.user_->cropUpGradeBaseLine();
  if (const fnd::Array* list = rows.array()) {
    for (const fnd::Value& row : *list) {
      if (row.get("id").intValue() != field.level()) continue;
      const int64_t lo = row.get("min_harvest").intValue();
      int64_t hi = row.get("max_harvest").intValue();
      if (hi < lo) {
        // A row whose range is empty yields its minimum.
        fnd::logWarning(kTag, "crop level " + std::to_string(field.level()) + " has max_harvest below min_harvest");
        hi = lo;
      }
      const uint64_t span = uint64_t(hi - lo) + 1;
      base = int(lo + int64_t(uint64_t(cry::Random::shared().arc4random()) % span));
      break;
    }
  }
  const int bonus = ctx_.mapU_->checkEffetArea(field, 12, 2);
  return int(std::trunc(float(base) * (1.0f + float(bonus) / 1000.0f)));
}

void FarmHarvest::harvestSparkle(const TileData& field) {
  eng::Node* sprite = ctx_.mapU_->mapChild(tileTagOf(*ctx_.mapU_, field));
  if (!sprite) return;
  auto sparkle = eng::Sprite::create();
  const eng::Size c = sprite->contentSize();
  const int id = field.ID();
  float fy = 0.3f;
  if (id >= 100 && id <= 199) fy = 0.6f;
  else if (id >= 200 && id <= 299) fy = 0.4f;
  sparkle->setPosition(0.5f * c.width, fy * c.height);
  sprite->addChild(sparkle.get(), 1, VLTileBaseClass::kHarvestSparkleTag);
  std::vector<eng::ActionPtr> parts;
  if (eng::Animation* anim = eng::AnimationCache::shared().animationByName("harvest_effect")) {
    anim->setRestoreOriginalFrame(false);
    parts.push_back(eng::Animate::create(anim));
  }
  // Without the farm any more, the sparkle still leaves its parent.
  parts.push_back(eng::CallFuncN::create([farm = fnd::WeakRef<VLTileBaseClass>(ctx_.scene)](eng::Node* n) {
    if (VLTileBaseClass* f = farm.get()) f->removeSelf(n);
    else n->removeFromParent();
  }));
  sparkle->runAction(eng::Sequence::create(std::move(parts)).get());
}

void FarmHarvest::harvestCrop(TileData* field) {
  if (!field || !ctx_.user_ || !ctx_.user_->status() || !ctx_.mapU_) {
    ctx_.bubbleClicked = false;
    return;
  }
  fnd::RefPtr<TileData> hold(field);
  // A bubble's tap reaches the farm's tap end after this harvest, which must not act on the map
  // again; a tap on the field itself is that tap end already, so nothing is left to hold back.
  const bool fromBubble = ctx_.bubbleClicked;
  UserData* st = ctx_.user_->status();
  const FarmTables& tables = ctx_.mapU_->tables();
  const int id = field->ID();
  if (tables.itemInt(id, "sell_flag") == 2) {
    // An event crop is harvested only while its event runs and it is the event's special crop.
    if (!LimitedEventSale::isExistSale(st) || LimitedEventSale::specialFavoriteFood(st) != id) {
      // The refused tap releases the bubble latch so later bubbles still work.
      ctx_.bubbleClicked = false;
      return;
    }
  }
  ctx_.placement->changeDefaultMode();
  const int xp = tables.itemInt(id, "xp");
  const int yield = harvestYield(*field);
  const std::string key = std::to_string(id);
  st->foodPossession().set(fnd::Value(key), fnd::Value(st->foodPossession().get(fnd::Value(key)).intValue() + yield));
  ctx_.hud->statusUpMirel(yield, xp, field);
  st->setTotal_harvest(st->total_harvest() + 1);
  st->setTotal_harvest_sec(st->total_harvest_sec() + tables.itemInt(id, "seconds"));
  if (ctx_.network_) ctx_.network_->logEventWithID("f_harvest", id);
  eng::AudioEngine::shared().playEffect("collect_food.caf");
  VLUtil::collectSnackQuestCheck(id, yield);
  const int mature = tables.itemInt(id, "mature_time");
  field->setTimeCrops(fnd::Date::now() + mature);
  field->setTimeLeftCrops(mature);
  ctx_.mapU_->tileUpdate(*field, toInt(TileState::Grown), id);
  ctx_.hud->statusUp2();
  harvestSparkle(*field);
  if (fromBubble) ctx_._harvestTouch = true;
  ctx_.bubbleClicked = false;
}

TileData* FarmHarvest::bubbleTile(eng::MenuItem* item) const {
  if (!ctx_.scene->isInputEnabled()) return nullptr;
  if (ctx_.user_ && placingOrMoving(ctx_.user_->actionMode())) return nullptr;
  if (!item) return nullptr;
  return dynamic_cast<TileData*>(item->userObject());
}

void FarmHarvest::harvestCropCallback(eng::MenuItem* item) {
  if (ctx_.bubbleClicked) return;
  TileData* field = bubbleTile(item);
  if (!field || !ctx_.mapU_) return;
  fnd::RefPtr<TileData> hold(field);
  ctx_.bubbleClicked = true;
  if (ctx_.waku_) ctx_.waku_->setPosition(ctx_.mapU_->positionAt({float(field->x()), float(field->y())}));
  harvestCrop(field);
}

// ---- decorations ----------------------------------------------------------------------------

void FarmHarvest::harvestDeco(TileData* tile) {
  if (!tile || !ctx_.mapU_ || !ctx_.user_ || !ctx_.user_->status()) return;
  fnd::RefPtr<TileData> hold(tile);
  if (tile->GID() == toInt(TileState::Decoration) || tile->GID() == toInt(TileState::AnimatedDecoration)) {
    // Its info window pays it or opens.
    ctx_.scene->functionDecoCheck(tile);
    ctx_._harvestTouch = true;
    return;
  }
  UserData* st = ctx_.user_->status();
  const FarmTables& tables = ctx_.mapU_->tables();
  const int id = tile->ID();
  ctx_.placement->changeDefaultMode();
  ctx_.hud->statusUp(0, tables.itemInt(id, "regular_coin"));
  st->setTotal_harvest(st->total_harvest() + 1);
  st->setTotal_harvest_sec(st->total_harvest_sec() + tables.itemInt(id, "seconds"));
  eng::AudioEngine::shared().playEffect("sell_object.caf");
  // The next period: Time = now + "seconds"; the sprite's watch shows the bubble again then, and
  // the bubble of this period goes.
  ctx_.mapU_->functionDecoClick(*tile);
  ctx_._harvestTouch = true;
}

void FarmHarvest::harvestDecoCallback(eng::MenuItem* item) {
  TileData* tile = bubbleTile(item);
  if (!tile || !ctx_.mapU_) return;
  fnd::RefPtr<TileData> hold(tile);
  if (ctx_.waku_) ctx_.waku_->setPosition(ctx_.mapU_->positionAt({float(tile->x()), float(tile->y())}));
  harvestDeco(tile);
}

void FarmHarvest::removeSelf(eng::Node* node) {
  if (node) node->removeFromParent();
}

// ---- a character to place -------------------------------------------------------------------

void FarmHarvest::placeCharaCallBackTest(const fnd::Dict& chara) {
  if (!ctx_.user_ || !ctx_.mapU_) return;
  // From normal mode the cursor starts on the free place nearest the screen's centre, as every
  // placement does; its grid is the character's one cell.
  if (ctx_.user_->actionMode() == toInt(ActionMode::Normal)) {
    if (ctx_.waku_) ctx_.waku_->setScaleMode(kCharacterSize);
    ctx_.input->cursorToScreenCentre(kCharacterSize);
  }
  ctx_.user_->setActionMode(toInt(ActionMode::PlaceCharacter));
  ctx_.user_->setSelectedID(chara.get(fnd::Value("id")).intValue());
  if (ctx_.waku_) ctx_.waku_->setCharaDecoMode(chara.get(fnd::Value("chara_sprite_file")).stringValue());
  ctx_.hud->allWindowDeleteForPresent();
  if (ctx_.waku_) ctx_.waku_->setOK(ctx_.mapU_->AreaEmptyCheck(ctx_.mapU_->tilePoint, kCharacterSize));
  ctx_.hud->allWindowDeleteForCharaDeco();
  ctx_.input->moveSelectorMenu();
}
