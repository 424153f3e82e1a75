// The cross-breeding decoration on the farm map: its progress ring while a cross-breeding runs and
// its bubble in the map's bubble menu.
#include <algorithm>
#include <memory>

#include "Farm/FarmBubbleTaps.h"
#include "Farm/VLMapUtility.h"
#include "User.h"
#include "engine/Actions.h"
#include "engine/Menu.h"
#include "engine/ProgressNode.h"

namespace {
constexpr const char* kRingFull = "hybrid_loading_bubble_full.png";
constexpr const char* kRingBack = "hybrid_loading_bubble.png";
constexpr const char* kBeanBubble = "hybrid_bean_bubble.png";
constexpr const char* kIdleBubble = "speech_bubble_hybrid02.png";

// Sets a node bobbing up and down for ever, drawn a whole point at a time.
void bob(eng::Node* node) {
  auto up = eng::EaseSineInOut::create(eng::MoveBy::create(0.7f, {0, 8}));
  fnd::RefPtr<eng::ActionInterval> down = fnd::RefPtr<eng::ActionInterval>(
      dynamic_cast<eng::ActionInterval*>(up->reverse().get()));
  node->setDrawnAtWholePoints(true);
  node->runAction(eng::RepeatForever::create(down ? eng::Sequence::create({up, down}) : eng::Sequence::create({up})).get());
}
}  // namespace

bool VLMapUtility::isHybridizationDeco(const TileData& t) const {
  if (!isDecoration(t.GID())) return false;
  return t.ID() == kHybridItemId || tables_->itemInt(t.ID(), "effect_code") == 33;
}

void VLMapUtility::putHybridizationBubble(TileData& r, AnimationDeco* s, const char* picture, bool bobs) {
  eng::Node* menu = bubbleMenu();
  const eng::Vec2 t{float(r.x()), float(r.y())};
  const int tag = int(tileTagByTilePosition(t));
  removeBubbleItem(tag);
  fnd::RefPtr<eng::MenuItem> item;
  const int x = r.x(), y = r.y();
  auto tap = lifetime_.guard([this, x, y](eng::MenuItem*) {
    TileData* rec = tileDataByTilePosition({float(x), float(y)});
    if (!rec) return;
    // The farm scene answers the tap unless someone else listens for it.
    if (onHybridizationBubbleClick) onHybridizationBubbleClick(*rec);
    else if (mainScene_) mainScene_->hybridizationBubbleClick(*rec);
  });
  auto picture1 = AnimationDeco::animationDecoWithFile(picture);
  if (bobs) {
    auto picture2 = AnimationDeco::animationDecoWithFile(picture);
    item = eng::ImageMenuItem::create(picture1.get(), picture2.get(), tap);
  } else {
    // Invisible: only the bean bubble's size, to catch the tap over the ring.
    item = eng::MenuItem::create(tap);
    item->setContentSize(picture1->contentSize());
  }
  // Above the tile by 140 points plus the sprite's own offset from its tile point.
  const eng::Vec2 at = positionAt(t);
  item->setPosition(at.x, s->position().y + 140);
  menu->addChild(item.get(), calcDepth(t), tag);
  if (bobs) bob(item.get());
}

void VLMapUtility::hybridizationDecoCheck(AnimationDeco* s) {
  if (!s) return;
  TileData* rec = recordOf(s);
  UserData* st = status();
  if (!rec || !bubbleMenu() || !st || visiting()) return;
  const double elapsed = fnd::Date::now() - st->LastFormulaSpent().value_or(fnd::Date::fromUnix(0));
  const bool running = st->hybridizationItem1() != 0 && st->hybridizationItem2() != 0;
  if (running && elapsed < kHybridSeconds) {
    eng::ProgressNode* ring = dynamic_cast<eng::ProgressNode*>(s->getChildByTag(kHybridRingTag));
    if (!ring) {
      auto full = AnimationDeco::animationDecoWithFile(kRingFull);
      auto made = eng::ProgressNode::create(full.get());
      made->setType(eng::ProgressNode::Type::Radial);
      made->setPosition(80, 160);
      made->setScale(0.6f);
      auto back = AnimationDeco::animationDecoWithFile(kRingBack);
      back->setPosition(made->contentSize().width / 2, made->contentSize().height / 2);
      made->addChild(back.get(), -1);
      s->addChild(made.get(), 20, kHybridRingTag);
      bob(made.get());
      putHybridizationBubble(*rec, s, kBeanBubble, false);
      ring = made.get();
    }
    const float percent = float(std::max(0.0, elapsed) / kHybridSeconds * 100.0);
    ring->setPercentage(percent);
    // Re-armed by each check: a wait, then the next check.
    if (!s->getActionByTag(kHybridCheckTag)) {
      auto seq = eng::Sequence::create({eng::DelayTime::create(percent < 1 ? 5.0f : 600.0f),
                                        eng::CallFuncN::create(lifetime_.guard([this](eng::Node* n) {
                                          n->stopActionByTag(kHybridCheckTag);
                                          hybridizationDecoCheck(static_cast<AnimationDeco*>(n));
                                        }))});
      seq->setTag(kHybridCheckTag);
      s->runAction(seq.get());
    }
    return;
  }
  while (s->getChildByTag(kHybridRingTag)) s->removeChildByTag(kHybridRingTag);
  putHybridizationBubble(*rec, s, running ? kBeanBubble : kIdleBubble, true);
}
