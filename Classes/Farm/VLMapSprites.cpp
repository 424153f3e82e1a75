// The living things of the farm map: the rabbit's place, the flying decorations that wander the
// map on their own, and the bubbles over ripe fields and due decorations (items of the bubble menu
// the farm scene receives taps from, or plain pictures on the tile's sprite).
#include <memory>
#include <string>

#include "Farm/FarmBubbleTaps.h"
#include "Farm/FarmSprites.h"
#include "Farm/LimitedEventSale.h"
#include "Farm/VLMapUtility.h"
#include "Farm/VLMirelAnimation.h"
#include "User.h"
#include "Util/VLUtil.h"
#include "crypto/Random.h"
#include "engine/Actions.h"
#include "engine/Menu.h"
#include "foundation/Log.h"

namespace {

constexpr int kBubbleChildTag = 0;  // a plain bubble on a tile's sprite
constexpr int kBubbleChildZ = 1;
constexpr float kCropPictureScale = 0.42f;
constexpr const char* kBubblePicture = "speech_bubble.png";
const eng::Vec2 kBubbleOnField{80, 64};
const eng::Vec2 kRabbitTile{36, 31};

double unit() { return cry::Random::shared().randomUnit(); }

// Sets a bubble bobbing: up by 8 points over 0.7 s and back, eased, for ever, drawn a whole point
// at a time.
void bob(eng::Node* bubble) {
  auto up = eng::EaseSineInOut::create(eng::MoveBy::create(0.7f, {0, 8}));
  auto down = eng::EaseSineInOut::create(eng::MoveBy::create(0.7f, {0, -8}));
  bubble->setDrawnAtWholePoints(true);
  bubble->runAction(eng::RepeatForever::create(eng::Sequence::create({up, down})).get());
}

// How high a crop's bubble stands above its field, by the crop's id range.
float cropBubbleRise(int id) {
  if (id >= 100 && id <= 199) return 24;
  if (id >= 200 && id <= 299) return 122;
  if (id >= 300 && id <= 399) return 92;
  return 140;
}

// The speech bubble with a picture centred in it at a scale; null without the bubble or picture.
fnd::RefPtr<eng::Sprite> bubbleWith(const std::string& picture, float scale) {
  auto bubble = VLUtil::ccSpriteWithFile(kBubblePicture);
  auto icon = VLUtil::ccSpriteWithFile(picture);
  if (!bubble || !icon) return nullptr;
  const eng::Size b = bubble->contentSize();
  icon->setPosition(b.width / 2, b.height / 2);
  icon->setScale(scale);
  bubble->addChild(icon.get());
  return bubble;
}

// A plain bubble on a tile's sprite (replacing one shown before), bobbing; taps go to the tile.
void putPlainBubble(AnimationDeco* sprite, eng::Sprite* bubble, eng::Vec2 at) {
  if (!sprite || !bubble) return;
  while (sprite->getChildByTag(kBubbleChildTag)) sprite->removeChildByTag(kBubbleChildTag);
  bubble->setPosition(at);
  sprite->addChild(bubble, kBubbleChildZ, kBubbleChildTag);
  bob(bubble);
}

// A flying decoration's movement pattern by item id: a glide (a straight move) or hops; the
// duration is `factor` x g seconds and the hops jumpsNum x g / jumpsDen (integer division).
struct Wander {
  bool glide;
  int factor;
  float height;
  int jumpsNum, jumpsDen;
};

Wander wanderOf(int id) {
  switch (id) {
    case 765: return {false, 1, 3, 1, 4};
    case 767: return {true, 4, 0, 0, 1};
    case 766:
    case 768: return {false, 2, 15, 3, 4};
    case 764:
    case 769: return {true, 1, 0, 0, 1};
    case 763: return {false, 1, 6, 9, 5};
    case 762: return {false, 2, 6, 3, 4};
    default: return {false, 1, 6, 3, 4};
  }
}

}  // namespace

// ---- flying decorations ---------------------------------------------------------------------

std::optional<eng::Vec2> VLMapUtility::randomPoint() const {
  const int w = int(ls_.width), h = int(ls_.height);
  if (w <= 0 || h <= 0) return std::nullopt;
  for (int n = 0; n < kRandomPointDraws; ++n) {
    const eng::Vec2 tile{float(int(w * unit())), float(int(h * unit()))};
    const eng::Vec2 p = positionAt(tile) + eng::Vec2(0, -20);
    if (barrierTileCheck(nodeSpacePositionToCenterTilePosition(p), 11)) return tile;
  }
  return std::nullopt;
}

eng::Vec2 VLMapUtility::randomWalk(eng::Vec2 point, int) const {
  static const eng::Vec2 kSteps[4] = {{80, 40}, {80, -40}, {-80, 40}, {-80, -40}};
  const int d = int(4 * unit());
  for (int k = 0; k < 4; ++k) {
    const eng::Vec2 s = kSteps[(d + k) % 4];
    const eng::Vec2 half{point.x + s.x * 0.5f, point.y + s.y * 0.5f - 20};
    const eng::Vec2 full{point.x + s.x, point.y + s.y - 20};
    if (barrierTileCheck(convertNodeSpaceToTilePosition2(half), 22) &&
        barrierTileCheck(convertNodeSpaceToTilePosition2(full), 22))
      return s;
  }
  return {0, 0};
}

void VLMapUtility::animationDecoAI(AnimationDeco* sprite) {
  if (!sprite) return;
  const eng::Vec2 step = randomWalk(sprite->position(), 4);
  if (step.x > 0) sprite->rightWalk();
  else sprite->leftWalk();
  const int g = int(3 + 5 * unit());
  const Wander w = wanderOf(sprite->ID());
  const float seconds = float(w.factor * g);
  eng::ActionPtr move;
  if (w.glide) move = eng::MoveBy::create(seconds, step);
  else move = eng::JumpBy::create(seconds, step, w.height, w.jumpsNum * g / w.jumpsDen);
  auto again = eng::CallFuncN::create(lifetime_.guard([this](eng::Node* n) {
    animationDecoAI(dynamic_cast<AnimationDeco*>(n));
  }));
  sprite->runAction(eng::Sequence::create({move, again}).get());
}

void VLMapUtility::putAnimationDeco(int itemId, int tagId) {
  const std::string thumb = tables_->itemString(itemId, "thmb_file");
  if (!VLUtil::existCheck(thumb)) {
    fnd::logWarning("VLMapUtility", "flying decoration " + std::to_string(itemId) + " has no picture; not shown");
    return;
  }
  const std::optional<eng::Vec2> tile = randomPoint();
  if (!tile) {
    fnd::logWarning("VLMapUtility", "no free tile for flying decoration " + std::to_string(itemId) + "; not shown");
    return;
  }
  auto s = AnimationDeco::initWithFileName(thumb);
  s->setPosition(positionAt(*tile));
  s->setTileSize(tables_->itemInt(itemId, "size"));
  s->setID(itemId);
  auto start = eng::CallFuncN::create(lifetime_.guard([this](eng::Node* n) {
    animationDecoAI(dynamic_cast<AnimationDeco*>(n));
  }));
  s->runAction(eng::Sequence::create({eng::DelayTime::create(float(2 * unit())), start}).get());
  addToMap(s.get(), kFlyingDecoZ, animDecoTag(tagId));
  map_->sortAllChildren();
}

void VLMapUtility::loadAnimDecos() {
  const fnd::Array* decos = user_->AnimationDecos();
  if (!decos) return;
  for (size_t i = 0; i < decos->size(); ++i) putAnimationDeco((*decos)[i].intValue(), int(i));
}

void VLMapUtility::deleteAnimationDecos() {
  const fnd::Array* decos = user_->AnimationDecos();
  const int count = decos ? int(decos->size()) : 0;
  for (int i = 0; i < count; ++i)
    while (mapChild(animDecoTag(i))) removeMapChild(animDecoTag(i));
}

// ---- bubbles --------------------------------------------------------------------------------

void VLMapUtility::setBubblesShown(bool shown) {
  if (eng::Node* menu = bubbleMenu()) menu->setVisible(shown);
  if (!map_) return;
  // A tile's sprite holds its plain bubble under that tag; nothing else of the map is touched.
  for (const auto& node : map_->children())
    if (auto* sprite = dynamic_cast<AnimationDeco*>(node.get()))
      if (eng::Node* bubble = sprite->getChildByTag(kBubbleChildTag)) bubble->setVisible(shown);
}

void VLMapUtility::addBubbleItem(TileData& tile, eng::Node* normal, eng::Node* pressed, float rise, bool crop) {
  eng::Node* menu = bubbleMenu();
  if (!menu || !normal) return;
  const eng::Vec2 t = tileOf(tile);
  const int tag = int(tileTagByTilePosition(t));
  removeBubbleItem(tag);
  auto tap = lifetime_.guard([this, crop](eng::MenuItem* item) {
    if (!mainScene_) return;
    if (crop) mainScene_->harvestCropCallback(item);
    else mainScene_->harvestDecoCallback(item);
  });
  auto item = eng::ImageMenuItem::create(normal, pressed, tap);
  item->setUserObject(fnd::RefPtr<fnd::Ref>(&tile));
  item->setPosition(positionAt(t) + eng::Vec2(0, rise));
  menu->addChild(item.get(), calcDepth(t), tag);
  bob(item.get());
}

void VLMapUtility::cropBubble(TileData& field, AnimationDeco* sprite) {
  if (visiting()) return;
  const int id = field.ID();
  if (tables_->itemInt(id, "sell_flag") == 2 && LimitedEventSale::specialFavoriteFood(status()) != id) return;
  const fnd::Value& foods = user_->foodArrayPlist();
  std::string picture;
  if (const fnd::Array* rows = foods.array()) {
    for (const fnd::Value& row : *rows)
      if (row.get(fnd::Value("id")).intValue() == id) {
        picture = row.get(fnd::Value("sprite_file")).stringValue();
        break;
      }
  }
  if (picture.empty()) {
    fnd::logWarning("VLMapUtility", "crop " + std::to_string(id) + " has no food picture; no bubble");
    return;
  }
  auto bubble = bubbleWith(picture, kCropPictureScale);
  if (!bubble) return;
  const float rise = cropBubbleRise(id);
  const bool cake = id >= 100 && id <= 199;
  if (mainScene_ && !cake && bubbleMenu()) {
    addBubbleItem(field, bubble.get(), bubbleWith(picture, kCropPictureScale).get(), rise, true);
  } else {
    putPlainBubble(sprite, bubble.get(), mainScene_ ? kBubbleOnField : eng::Vec2(80, rise));
  }
}

void VLMapUtility::decoBubble(TileData& tile, AnimationDeco* sprite) {
  if (visiting()) return;
  const int code = tables_->itemInt(tile.ID(), "effect_code");
  std::string icon = "coin_large.png";
  float normalScale = 0.86f, pressedScale = 0.86f;
  if (tile.GID() != toInt(TileState::CharacterDecoration) && code == 1) {
    icon = "xp_small.png";
    normalScale = pressedScale = 2.0f;
  } else if (tile.GID() != toInt(TileState::CharacterDecoration) && code != 2 && code != 3) {
    pressedScale = 0.42f;
  }
  if (!mainScene_) {
    // Shown without the farm scene: a bubble nobody collects, with the placeholder as its icon.
    putPlainBubble(sprite, bubbleWith("", 0.86f).get(), {80, float(kBubbleRise)});
    return;
  }
  if (!bubbleMenu()) return;
  auto normal = bubbleWith(icon, normalScale);
  auto pressed = bubbleWith(icon, pressedScale);
  addBubbleItem(tile, normal.get(), pressed.get(), float(kBubbleRise), false);
}

// ---- the rabbit -----------------------------------------------------------------------------

VLMirelAnimation* VLMapUtility::loadCharacter() {
  auto rabbit = VLMirelAnimation::mirel();
  rabbit->setScale(0.86f);
  rabbit->setPosition(positionAt(kRabbitTile));
  rabbit->setAnchorPoint({0.5f, 0.1f});
  addToMap(rabbit.get(), calcDepth({ls_.width, ls_.height}) + 1, rabbitTag(100));
  return rabbit.get();
}
