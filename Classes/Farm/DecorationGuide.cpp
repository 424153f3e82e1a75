/*
 * Builds a short-lived plaque of one or two text lines for a tapped tile and finds a free place
 * for it. showFor first asks isPlain and mayShow, then removes the previous plaque, measures the
 * labels, and tries spots above and below the object against the boxes of the HUD. Once added, the
 * plaque belongs to the scene and runs its own fade, rise and removal. No pointer to it is kept
 * here, so its tag is the only way to find it again.
 */
#include "Farm/DecorationGuide.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "Data/TileData.h"
#include "Data/UserData.h"
#include "Data/UserLanguage.h"
#include "Farm/FarmContext.h"
#include "Farm/FarmHud.h"
#include "Farm/FarmSprites.h"
#include "Farm/FarmTables.h"
#include "Farm/TileState.h"
#include "Farm/VLMapUtility.h"
#include "Farm/VLTileBaseClass.h"
#include "User.h"
#include "Util/VLUtil.h"
#include "engine/Actions.h"
#include "engine/ColorLayer.h"
#include "engine/TextLabel.h"
#include "engine/TileMap.h"
#include "foundation/Bundle.h"

namespace {

// The hint of the long press the game already gives: "Long press to move, flip or store things."
constexpr const char* kHoldToMoveKey = "minigame_hint_16";
constexpr eng::Color3B kNameColor{255, 255, 255}, kHintColor{255, 236, 190};

// Two opposite corners are converted, and min and abs put them in order, so a mirrored node still
// gives a positive box: corners at x 100 and 40 become left 40, width 60.
eng::Rect worldBox(const eng::Node& node) {
  const eng::Vec2 a = node.convertToWorldSpace({0, 0});
  const eng::Vec2 b = node.convertToWorldSpace({node.contentSize().width, node.contentSize().height});
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
}

// What the guide must not cover: the status window and the HUD's buttons.
std::vector<eng::Rect> hudBoxes(const FarmContext& ctx) {
  std::vector<eng::Rect> boxes;
  if (ctx.hud)
    if (eng::Node* status = ctx.hud->statusWindow()) boxes.push_back(worldBox(*status));
  if (eng::Node* menu = ctx.scene->getChildByTag(VLTileBaseClass::kHudMenuTag))
    for (const auto& item : menu->children())
      if (item->isVisible()) boxes.push_back(worldBox(*item));
  return boxes;
}

// Every picture and label of the guide fades from its own opacity (a node's opacity does not pass
// to its children).
void fadeAll(eng::Node& node) {
  if (dynamic_cast<eng::Tintable*>(&node)) {
    // The wait of 1.6 s and the fade of 0.8 s add up to the 2.4 s that showFor gives the rise, so
    // the text is gone just as the plaque is removed.
    node.runAction(eng::Sequence::create({eng::DelayTime::create(DecorationGuide::kShownSeconds),
                                          eng::FadeTo::create(DecorationGuide::kFadeSeconds, 0)})
                       .get());
  }
  for (const auto& child : node.children()) fadeAll(*child);
}

}  // namespace

bool DecorationGuide::isPlain(const FarmContext& ctx, const TileData& tile) {
  const int gid = tile.GID();
  if (gid != toInt(TileState::Decoration) && gid != toInt(TileState::AnimatedDecoration)) return false;
  // Without map tables the effect cannot be looked up, and the tile counts as not plain. showFor
  // relies on this when it uses mapU_ unchecked.
  return ctx.mapU_ && ctx.mapU_->tables().itemInt(tile.ID(), "effect_code") == 0;
}

bool DecorationGuide::mayShow(const FarmContext& ctx) {
  if (!ctx.user_ || !ctx.user_->status() || !ctx.scene) return false;
  return ctx.user_->status()->tutorialFinished() && ctx.user_->actionMode() == toInt(ActionMode::Normal) &&
         ctx.enableMoveTool_ && !ctx.moveFlag;
}

bool DecorationGuide::showFor(FarmContext& ctx, const TileData& tile) {
  if (!isPlain(ctx, tile) || !mayShow(ctx)) return false;
  VLTileBaseClass& farm = *ctx.scene;
  eng::TileMap* map = farm.map();
  if (!map) return false;
  // Done only after all the checks, so a refused call leaves a plaque that is still showing alone.
  remove(farm);

  // The name (when the item has one in the player's language) over the hint.
  std::string name;
  if (ctx.user_->language()) name = ctx.mapU_->tables().itemString(tile.ID(), ctx.user_->language()->name());
  const std::string font = VLUtil::defaultFontName();
  auto hint = eng::TextLabel::create(fnd::localized(kHoldToMoveKey), font, kHintSize);
  hint->setColor(kHintColor);
  fnd::RefPtr<eng::TextLabel> title = name.empty() ? nullptr : eng::TextLabel::create(name, font, kNameSize);
  if (title) title->setColor(kNameColor);
  const eng::Size win = VLUtil::winSize();
  // Shrunk, when a language's line is long, to the screen's width.
  const float room = win.width - 2 * (kMargin + kPadding);
  for (eng::TextLabel* label : {hint.get(), title.get()})
    if (label && label->contentSize().width > room) label->setScale(room / label->contentSize().width);
  // contentSize leaves out the label's own scale, so it is multiplied in here. A missing title
  // measures zero and adds nothing to the plaque.
  auto drawn = [](const eng::TextLabel* l) {
    return l ? eng::Size{l->contentSize().width * l->scale(), l->contentSize().height * l->scale()} : eng::Size{};
  };
  const eng::Size h = drawn(hint.get()), t = drawn(title.get());
  // For example, a 200 by 14 hint and an 80 by 18 title give a plaque of 210 by 42.
  const eng::Size plaque{std::max(h.width, t.width) + 2 * kPadding, h.height + t.height + 2 * kPadding};
  const eng::Color3B ink = VLUtil::kInkColor;
  auto line = eng::ColorLayer::create({ink.r, ink.g, ink.b, kPlaqueOpacity}, plaque);
  hint->setAnchorPoint({0.5f, 0});
  hint->setPosition({plaque.width / 2, kPadding});
  line->addChild(hint.get());
  if (title) {
    title->setAnchorPoint({0.5f, 0});
    title->setPosition({plaque.width / 2, kPadding + h.height});
    line->addChild(title.get());
  }

  // Over the object's picture, else under it, where it covers none of the HUD during its rise
  // (moved aside, past a button in the way, when centred it would); always on the screen.
  eng::Rect object;
  if (const AnimationDeco* sprite = ctx.mapU_->tileSprite(tile)) {
    object = worldBox(*sprite);
  } else {
    // A tile without a sprite is treated as a box of no size at its map position, so the gaps
    // below are measured from that point.
    const eng::Vec2 at = map->convertToWorldSpace(ctx.mapU_->positionAt({float(tile.x()), float(tile.y())}));
    object = {at.x, at.y, 0, 0};
  }
  // Clamps a wished position to the screen and returns the area swept by the whole rise, not just
  // the plaque. On a screen 320 high, a plaque of 42 starts no higher than 262, so its top ends at
  // 314, inside the margin of 6. The inner max keeps the upper bound from falling below the lower
  // one, which std::clamp does not allow, when the plaque is larger than the screen.
  auto placed = [&](float left, float bottom) {
    const float x = std::clamp(left, kMargin, std::max(kMargin, win.width - kMargin - plaque.width));
    const float y = std::clamp(bottom, kMargin, std::max(kMargin, win.height - kMargin - kRise - plaque.height));
    return eng::Rect{x, y, plaque.width, plaque.height + kRise};
  };
  const std::vector<eng::Rect> hud = hudBoxes(ctx);
  auto clear = [&](const eng::Rect& r) {
    return std::none_of(hud.begin(), hud.end(), [&](const eng::Rect& b) { return b.intersects(r); });
  };
  const float centred = object.midX() - plaque.width / 2;
  auto firstClear = [&]() -> std::optional<eng::Rect> {
    // Above the object comes first. The spot below also subtracts the rise, so the plaque ends its
    // climb one gap under the object: with minY 100 and height 42 it starts at 44 and its top
    // stops at 96.
    for (float bottom : {object.maxY() + kGap, object.minY() - kGap - plaque.height - kRise}) {
      std::vector<eng::Rect> tries{placed(centred, bottom)};
      // Each HUD box that the centred spot touches offers two more, just past its right and its
      // left edge. Clamping can push these back onto a button, or they can meet another one, so
      // every candidate is tested again below.
      for (const eng::Rect& b : hud)
        if (b.intersects(tries.front())) {
          tries.push_back(placed(b.maxX() + kMargin, bottom));
          tries.push_back(placed(b.minX() - kMargin - plaque.width, bottom));
        }
      for (const eng::Rect& r : tries)
        if (clear(r)) return r;
    }
    return std::nullopt;
  };
  // If no candidate is free, the centred spot above the object is used even though it covers part
  // of the HUD. Only the origin is taken, because the rectangle's height includes the rise.
  line->setPosition(firstClear().value_or(placed(centred, object.maxY() + kGap)).origin);
  farm.addChild(line.get(), kZ, kTag);
  fadeAll(*line);
  // RemoveSelf runs after the move, so an undisturbed plaque leaves the scene by itself without a
  // call to remove.
  line->runAction(eng::Sequence::create({eng::MoveBy::create(kShownSeconds + kFadeSeconds, {0, kRise}),
                                         eng::RemoveSelf::create(true)})
                      .get());
  return true;
}

// Loops until no child carries the tag, so it does nothing when no plaque is showing and also
// clears several.
void DecorationGuide::remove(VLTileBaseClass& farm) {
  while (farm.getChildByTag(kTag)) farm.removeChildByTag(kTag);
}
