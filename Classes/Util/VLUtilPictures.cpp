// VLUtil: item, market, face and card pictures, the "new" icon, the tutorial arrow, the farm icon
// and the labelled yellow button.
#include <algorithm>
#include <array>

#include "Data/DataTableSource.h"
#include "Data/UserLanguage.h"
#include "User.h"
#include "Util/AnimationDeco.h"
#include "Util/VLUtil.h"
#include "engine/Actions.h"
#include "engine/SpriteFrame.h"
#include "engine/Texture.h"
#include "engine/TextLabel.h"
#include "foundation/Bundle.h"
#include "foundation/Log.h"

namespace {
constexpr const char* kTag = "VLUtil";
constexpr const char* kPlaceholder = "0.png";

// Shows the whole texture on the sprite.
void showTexture(eng::Sprite* sprite, eng::Texture* texture) {
  sprite->setTexture(texture);
  sprite->setTextureRect(eng::Rect({0, 0}, texture->contentSize()));
}

// The row with that id in a table, or nothing.
std::optional<fnd::Value> rowWithId(const fnd::Array& rows, int id) {
  for (const auto& row : rows)
    if (row.isDict() && row.get("id").intValue() == id) return row;
  return std::nullopt;
}

// The characters' table: the one the player holds, else the table store's (the player's copy is
// filled by whichever screen needs it first, so a lookup before that still finds the character).
fnd::Array charaRows() {
  if (User* user = VLUtil::sharedUser())
    if (const fnd::Array* rows = user->charaArrayPlist().array(); rows && !rows->empty()) return *rows;
  if (DataTableSource* plist = VLUtil::sharedPlist()) return plist->getPlistArray("CharaMirel");
  return {};
}

void loadSheetFor(std::string_view frame, const char* plist, const char* texture) {
  if (eng::FrameCache::shared().spriteFrameByName(frame)) return;
  if (!eng::FrameCache::shared().addSpriteFramesWithFile(plist, texture))
    fnd::logWarning(kTag, "sheet ", plist, " cannot be loaded");
}
}  // namespace

fnd::RefPtr<AnimationDeco> VLUtil::animationDecoWithFile(std::string_view name) {
  const std::string source = spriteSourceOf(name);
  if (source == "frame") return AnimationDeco::animationDecoWithFile(name);
  if (source == "pic" || source == "package") {
    std::string file = std::string(name);
    if (source == "pic")
      if (auto downloaded = downloadedPicture(name)) file = downloaded->string();
    if (eng::Texture* texture = eng::TextureCache::shared().addImage(file)) {
      auto deco = AnimationDeco::animationDecoWithFile(name);
      showTexture(deco.get(), texture);
      return deco;
    }
  } else if (AnimationDeco::hasFrameAnimation(name)) {
    // Neither a frame nor a file: a decoration's looping frames "<name>_1.png", "<name>_2.png" ...
    return AnimationDeco::initWithFileName(name);
  }
  if (!name.empty()) fnd::logWarning(kTag, "no picture \"", name, "\"; showing the placeholder");
  auto deco = AnimationDeco::animationDecoWithFile(kPlaceholder);
  if (!deco->texture())
    if (eng::Texture* texture = eng::TextureCache::shared().addImage(kPlaceholder)) showTexture(deco.get(), texture);
  return deco;
}

fnd::RefPtr<eng::Sprite> VLUtil::newMark() {
  auto icon = ccSpriteDirectWithFile("new_icon_v1.png");
  // The tag's word, white on its red, fitted inside it: the tag alone is a blank red band.
  const eng::Size s = icon->contentSize();
  if (s.width > 4 && s.height > 4) {
    auto word = eng::TextLabel::create(fnd::localized("new_mark"), defaultFontName(), 11);
    word->setColor({255, 255, 255});
    word->fitInto({s.width - 4, s.height - 4});
    word->setPosition({s.width / 2, s.height / 2});
    icon->addChild(word, 1);
  }
  return icon;
}

fnd::RefPtr<eng::Sprite> VLUtil::createNewIconWithAction() {
  auto icon = newMark();
  icon->runAction(eng::RepeatForever::create(eng::Sequence::create(
                                                 {eng::FadeTo::create(0.5f, 0), eng::DelayTime::create(0.2f),
                                                  eng::FadeTo::create(0.5f, 255)}))
                      .get());
  return icon;
}

fnd::RefPtr<eng::Sprite> VLUtil::arrowSpriteWithAction(bool vertical, bool leftDirection) {
  auto arrow = ccSpriteDirectWithFile("tutorial_arrow.png");
  arrow->setScale(1.0f);
  if (!leftDirection) arrow->setRotation(180);
  eng::Vec2 move = vertical ? eng::Vec2{0, 20} : eng::Vec2{20, 0};
  arrow->runAction(eng::RepeatForever::create(eng::Sequence::create(
                                                  {eng::MoveBy::create(0.5f, move), eng::MoveBy::create(0.5f, {-move.x, -move.y})}))
                       .get());
  return arrow;
}

void VLUtil::tutorialArrowOnButton(eng::Node& button) {
  constexpr int kArrowZ = 777;
  auto arrow = arrowSpriteWithAction(true, true);
  if (!arrow) return;
  arrow->setPosition({23, 50});
  arrow->setScale(0.556f);
  arrow->setRotation(270);
  button.addChild(arrow.get(), kArrowZ);
}

fnd::RefPtr<eng::Sprite> VLUtil::farmIconSprite(int, int iconSize) {
  auto icon = ccSpriteWithFile("mirel_icon.png");
  if (!icon) return nullptr;
  eng::Size s = icon->contentSize();
  if (s.width > 0) icon->setScaleX(1.15f * iconSize / s.width);
  if (s.height > 0) icon->setScaleY(1.15f * iconSize / s.height);
  return icon;
}

fnd::RefPtr<eng::Sprite> VLUtil::marketSprite(int itemId) {
  DataTableSource* plist = sharedPlist();
  if (!plist) return nullptr;
  auto row = rowWithId(plist->getPlistArray("MarketSdMirel"), itemId);
  if (!row) return nullptr;
  const int kind = row->get("sd_type").intValue();
  const std::string thumb = row->get("thmb_file").stringValue();
  if (kind == 5) {
    if (!existCheck(thumb)) return nullptr;
    auto deco = animationDecoWithFile(thumb);
    deco->setScale(0.8f);
    deco->setPosition({42, 45});
    return deco;
  }
  fnd::RefPtr<AnimationDeco> deco;
  if (kind == 4) {
    if (!existCheck(thumb)) return nullptr;
    deco = animationDecoWithFile(thumb);
  } else {
    deco = animationDecoWithFile(row->get("anime3_file").stringValue());
  }
  switch (row->get("size_type").intValue()) {
    case 0: deco->setScale(1.0f), deco->setPosition({45, 50}); break;
    case 1: deco->setScale(0.85f), deco->setPosition({45, 50}); break;
    case 2: deco->setScale(0.6f), deco->setPosition({40, 50}); break;
    case 3: deco->setScale(0.5f), deco->setPosition({40, 50}); break;
    default: fnd::logWarning(kTag, "item ", itemId, " has an unknown size type"); break;
  }
  return deco;
}

fnd::RefPtr<eng::Sprite> VLUtil::marketImage(int index) {
  static const std::array<const char*, 8> kFrames = {
      "marketAndFog.png",       "market_marchhare.png", "market_rabbithouse.png", "market_duchess.png",
      "market_queenscourtyard.png", "market_dodo.png",  "market_mockturtle.png",  "market_marchhare.png"};
  if (index < 0 || index >= int(kFrames.size())) {
    fnd::logWarning(kTag, "no market picture for index ", index);
    return nullptr;
  }
  if (index == 0)
    loadSheetFor(kFrames[0], "mirel_fogs.plist", "mirel_fogs.pvr.ccz");
  else
    loadSheetFor(kFrames[index], "mirel_market_place.plist", "mirel_market_place.pvr.ccz");
  auto sprite = ccSpriteDirectWithFile(kFrames[index]);
  if (index == 0) sprite->setScale(sprite->scale() * 2);
  return sprite;
}

fnd::RefPtr<eng::Sprite> VLUtil::marketDiscoveringSpriteAndAction() {
  auto& cache = eng::FrameCache::shared();
  if (!cache.addSpriteFramesWithFile("mirel_fogs.plist", "mirel_fogs.pvr.ccz"))
    fnd::logWarning(kTag, "sheet mirel_fogs.plist cannot be loaded");
  auto sprite = ccSpriteDirectWithFile("expandable.png");
  std::vector<eng::SpriteFrame*> frames;
  for (const char* name : {"market_poof01.png", "market_poof02.png", "market_poof03.png", "market_poof04.png"})
    if (eng::SpriteFrame* f = cache.spriteFrameByName(name)) frames.push_back(f);
  // The frames are dropped from the cache before the sprite leaves; the animation and the sprite
  // hold the ones they show.
  sprite->runAction(eng::Sequence::create({eng::Spawn::create({eng::Animate::create(frames, 0.12f), eng::FadeOut::create(0.48f)}),
                                           eng::CallFunc::create([] {
                                             eng::FrameCache::shared().removeSpriteFramesFromFile("mirel_fogs.plist");
                                           }),
                                           eng::RemoveSelf::create(true)})
                        .get());
  return sprite;
}

fnd::RefPtr<eng::Sprite> VLUtil::faceImage(int charaId, std::string* name) {
  auto row = rowWithId(charaRows(), charaId);
  if (!row) return nullptr;
  if (name) {
    std::string column = "name_en";
    if (User* user = sharedUser(); user && user->language()) column = user->language()->name();
    *name = row->get(column).stringValue();
  }
  std::string picture;
  switch (charaId) {
    case 512: picture = "head_card.png"; break;
    case 597: picture = "head_whiterabbit2.png"; break;
    case 598: picture = "head_caterpillar.png"; break;
    case 599: picture = "head_dinah.png"; break;
    default:
      picture = row->get("card_sprite_file").stringValue();
      if (auto at = picture.find("card_"); at != std::string::npos) picture.replace(at, 5, "head_");
      break;
  }
  return ccSpriteWithFile(picture);
}

fnd::RefPtr<eng::Sprite> VLUtil::cardImage(int charaId) {
  auto row = rowWithId(charaRows(), charaId);
  if (!row) return nullptr;
  return ccSpriteDirectWithFile(row->get("card_sprite_file").stringValue());
}

void VLUtil::writeCardName(eng::Node& card, int charaId) {
  std::string name;
  if (!faceImage(charaId, &name) || name.empty()) return;
  writeOnCardStrip(card, name);
}

void VLUtil::writeOnCardStrip(eng::Node& card, const std::string& text) {
  if (text.empty()) return;
  const eng::Size c = card.contentSize();
  // The strip: 80 % of the card's width, 15 % of its height, its middle 16.5 % above the bottom.
  // The strip is a shade of the card's own colour, pale on a gold or cream card: the white text
  // gets a dark border so that it reads on every card.
  constexpr float kFontSize = 12;
  auto label = borderingText(text, {255, 255, 255}, kInkColor, kFontSize);
  // A card shown smaller keeps a border as wide on screen as a card at full size has.
  const float shown = card.scaleX() > 0 && card.scaleX() < 1 ? card.scaleX() : 1;
  if (shown < 1)
    for (const auto& border : label->children()) border->setPosition(border->position() * (1 / shown));
  // One line on the strip while the text reads at 7 points on screen or more; a longer text takes
  // two lines over the strip and round it (below the card's picture) before it shrinks further.
  constexpr float kReadable = 7;
  const float floor = std::min(kFontSize, kReadable / shown);
  const float width = c.width * 0.74f;
  label->fitInto({width, c.height * 0.13f}, floor);
  if (label->textCut()) label->fitInto({width, c.height * 0.26f}, floor);
  if (label->textCut()) label->fitInto({width, c.height * 0.26f});
  label->setPosition({c.width / 2, c.height * 0.165f});
  card.addChild(label.get(), 2);
}

fnd::RefPtr<eng::Node> VLUtil::createSpriteWithLabel(const std::string& text) {
  auto node = eng::Node::create();
  node->setAnchorPoint({0, 0});
  node->setPosition({0, 0});
  auto image = ccSpriteDirectWithFile("button_yellow_x.png");
  auto label = eng::TextLabel::create(text, defaultFontName(), 16);
  label->setColor({64, 55, 34});
  image->setScale(0.9f);
  eng::Size imageSize = image->contentSize();
  if (imageSize.width > 0) image->setScaleX(1.2f * label->contentSize().width / imageSize.width);
  node->setContentSize(imageSize);
  image->setPosition({imageSize.width / 2, imageSize.height / 2});
  label->setPosition({imageSize.width / 2, imageSize.height / 2});
  node->addChild(image, 1, 1);
  node->addChild(label, 2);
  return node;
}
