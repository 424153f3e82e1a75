/*
 * Builds the pieces that shop windows and popups are put together from, and moves the player from
 * a popup to the jewel shop. The helpers keep no state of their own. For a scrolling shop, cardRow
 * measures the row first, addScrollHints places the arrows in the room it leaves, and
 * restOnWholeCards and showScrollHints then work from the scroll offset, which runs from 0 down to
 * a negative end. A missing picture comes as an empty sprite, so picture widths are checked here
 * before anything is divided by them.
 */
#include "UILayers/StoreWindowSupport.h"

#include <algorithm>
#include <cmath>

#include "Data/DataTableSource.h"
#include "Data/UserData.h"
#include "UILayers/VLUIjewelLayer.h"
#include "UILayers/VLUImessageWindowLayer.h"
#include "User.h"
#include "Util/AnimationDeco.h"
#include "Util/VLUtil.h"
#include "VLEvent.h"
#include "VLEventManager.h"
#include "engine/Actions.h"
#include "engine/Animation.h"
#include "engine/ColorLayer.h"
#include "foundation/Bundle.h"

namespace storewin {

fnd::RefPtr<eng::TextLabel> label(const std::string& text, eng::Size box, float fontSize, eng::Color3B color,
                                  eng::HAlign align) {
  auto l = eng::TextLabel::create(text, box, align, eng::VAlign::Center, VLUtil::defaultFontName(), fontSize);
  l->setAnchorPoint({0.5f, 0.5f});
  l->setColor(color);
  return l;
}

fnd::RefPtr<eng::Sprite> picture(std::string_view name) { return VLUtil::pictureOrEmpty(name); }

fnd::RefPtr<eng::Sprite> looping(const char* animation) {
  auto sprite = eng::Sprite::create();
  if (eng::Animation* a = eng::AnimationCache::shared().animationByName(animation)) {
    // This replaces the sprite, so it must come before runAction; the first frame gives it a
    // picture before the animation's first step.
    if (!a->frames().empty()) sprite = eng::Sprite::createWithSpriteFrame(a->frames().front());
    sprite->runAction(eng::RepeatForever::create(eng::Animate::create(a)));
  }
  return sprite;
}

fnd::RefPtr<eng::TextLabel> rowText(const std::string& text, float fontSize, eng::Vec2 at, eng::Size box) {
  auto l = eng::TextLabel::create(text, VLUtil::defaultFontName(), fontSize);
  l->setColor({0, 0, 0});
  l->setAnchorPoint({0, 0.5f});
  l->setPosition(at);
  l->fitInto(box);
  return l;
}

void addRowIcon(eng::Node& card, std::string_view file, eng::Vec2 at, int z, float scale) {
  auto icon = picture(file);
  icon->setScale(scale);
  icon->setPosition(at);
  card.addChild(icon, z);
}

void addOutlined(eng::Node& card, const std::string& text, eng::Vec2 at, int z) {
  if (auto l = VLUtil::borderingText(text, {255, 255, 255}, {0, 0, 0}, 10)) {
    l->setPosition(at);
    l->fitInto({80, 14});
    card.addChild(l, z);
  }
}

void addLockedRow(eng::Node& card, eng::Sprite& picture, const std::string& level, int jewels, float width, float rowY, int fit) {
  const float mid = width / 2;
  picture.setScale(VLUtil::autoScaleSprite(&picture, fit));
  picture.setPosition({mid + 20, rowY});
  // With width 120, fit 40 and rowY 60, the picture is centred at (80, 60), the level text at (38,
  // 68), the heart at (26, 51), the price at (46, 51) and the lock at (100, 40), the lower right
  // corner of the fitted square.
  const float left = mid - 22;
  addOutlined(card, level, {left, rowY + 8}, 3);
  if (jewels != 0) {
    addRowIcon(card, "heart_small.png", {left - 12, rowY - 9}, 3);
    addOutlined(card, std::to_string(jewels), {left + 8, rowY - 9}, 3);
  }
  // The namespace is spelled out because the parameter named picture hides the function.
  auto lock = storewin::picture("lock.png");
  lock->setScale(0.35f);
  lock->setRotation(342);
  lock->setPosition({mid + 20 + fit / 2.0f, rowY - fit / 2.0f});
  card.addChild(lock, 3);
}

void addBadge(eng::Node& card, std::string_view file, eng::Vec2 at, int z) {
  auto mark = picture(file);
  mark->setScale(0.35f);
  mark->setPosition(at);
  card.addChild(mark, z);
}

void addTabSaleBadge(eng::Sprite& tab, int z) {
  auto mark = picture("sale_icon.png");
  const eng::Size face = tab.contentSize(), size = mark->contentSize();
  // Half the tab's width whatever the picture's own size: a 50-point mark on an 80-point tab is
  // scaled by 0.8 to 40 points.
  if (size.width > 0) mark->setScale(0.5f * face.width / size.width);
  mark->setPosition({0.85f * face.width, 0.2f * face.height});
  tab.addChild(mark, z);
}

void addSaleBallWords(eng::Sprite& ball, eng::TextLabel& words, int z) {
  // Within 0.6 of the ball across and up, the turned words' corners keep under 0.85 of its radius.
  const eng::Size face = ball.contentSize();
  // On a round ball the corners of this box lie about 0.42 of the width from the centre, against a
  // radius of 0.5, and turning about the centre does not change that distance.
  words.fitInto({0.6f * face.width, 0.6f * face.height});
  words.setRotation(-35);
  words.setPosition({face.width / 2, face.height / 2});
  ball.addChild(&words, z);
}

ShopBorders addShopBorders(eng::Node& layer, eng::Vec2 origin, eng::Size frame, int z) {
  auto left = picture("border_left.png");
  left->setAnchorPoint({0, 0});
  left->setPosition(origin);
  layer.addChild(left, z);
  auto right = picture("border_right.png");
  right->setAnchorPoint({1, 0});
  right->setPosition({origin.x + frame.width, origin.y});
  layer.addChild(right, z);
  const float lw = left->contentSize().width, rw = right->contentSize().width;
  for (bool top : {true, false}) {
    auto b = picture(top ? "border_top.png" : "border_bottom.png");
    b->setAnchorPoint({0, top ? 1.0f : 0.0f});
    b->setPosition({origin.x + lw, origin.y + (top ? frame.height : 0)});
    // Only the width is stretched, so the band keeps its thickness: a 44-point picture between two
    // 20-point sides of a 480-point frame is scaled by 10 to 440.
    if (b->contentSize().width > 0) b->setScaleX((frame.width - lw - rw) / b->contentSize().width);
    layer.addChild(b, z);
  }
  return {lw, rw};
}

fnd::RefPtr<eng::ImageMenuItem> button(std::string_view file, float normalScale, float selectedScale,
                                       eng::MenuItem::Callback tap) {
  auto normal = picture(file);
  auto selected = picture(file);
  normal->setScale(normalScale);
  selected->setScale(selectedScale);
  auto item = eng::ImageMenuItem::create(normal.get(), selected.get(), std::move(tap));
  // The pressed picture grows about the button's centre.
  const eng::Size n = normal->contentSize();
  // Scaling alone would grow the picture from its corner. A 100 x 40 picture going from 1 to 1.2
  // is moved by (-10, -4), half of what it gains.
  selected->setPosition({-(selectedScale - normalScale) * n.width / 2, -(selectedScale - normalScale) * n.height / 2});
  return item;
}

ShopWindow addShopWindow(eng::Node& layer, int backgroundTag) {
  const eng::Size win = VLUtil::winSize();
  const bool pad = VLUtil::isPad();
  layer.addChild(eng::ColorLayer::create(pad ? eng::Color4B{0, 0, 0, 135} : eng::Color4B{234, 240, 206, 255}), 0);
  ShopWindow w;
  auto backdrop = picture("shop_background.jpg");
  const eng::Size bs = backdrop->contentSize();
  w.background = eng::Node::create();
  w.background->setContentSize(bs);
  w.background->setAnchorPoint({0.5f, 0.5f});
  w.background->setPosition({win.width / 2, win.height / 2});
  backdrop->setPosition({bs.width / 2, bs.height / 2});
  // Only the picture is enlarged to cover a phone's window. The page node keeps the picture's own
  // size, so places on the page do not depend on the window's width.
  if (!pad) VLUtil::coverWindow(*backdrop);
  w.background->addChild(backdrop, 0);
  if (backgroundTag >= 0) layer.addChild(w.background, 1, backgroundTag);
  else layer.addChild(w.background, 1);
  w.frame = pad ? bs : win;
  w.origin = pad ? eng::Vec2(win.width / 2 - bs.width / 2, win.height / 2 - bs.height / 2) : eng::Vec2();
  w.borders = addShopBorders(layer, w.origin, w.frame, 4);
  return w;
}

eng::Vec2 exitCorner(const ShopWindow& window) {
  // The page's lower-left corner on the layer, which holds because the page is anchored at its
  // centre and unscaled. A 570-point page in a 480-point window starts at -45, so with a band of
  // 10 the button's x on the page is 480 - 10 + 45 = 515.
  const eng::Vec2 page = window.background->position() - eng::Vec2{window.background->contentSize().width / 2,
                                                                   window.background->contentSize().height / 2};
  // The frame's top band is as thick as its side bands.
  const float band = window.borders.right + 2;
  return {window.origin.x + window.frame.width - band - page.x, window.origin.y + window.frame.height - band - page.y};
}

fnd::RefPtr<eng::Sprite> itemPicture(int itemId, int fit) {
  DataTableSource* tables = VLUtil::sharedPlist();
  fnd::RefPtr<eng::Sprite> pic =
      VLUtil::animationDecoWithFile(tables ? tables->getMarketkeyvalueByID(itemId, "thmb_file").stringValue() : "");
  if (!pic) return eng::Sprite::create();
  pic->setScale(VLUtil::autoScaleSprite(pic.get(), fit));
  return pic;
}

void sway(eng::Node* node, float dx) {
  // The moves are relative and cancel out, so the node must already stand at its resting place
  // when this is called.
  node->runAction(eng::RepeatForever::create(eng::Sequence::create(
      {eng::EaseSineInOut::create(eng::MoveBy::create(0.5f, {dx, 0})),
       eng::EaseSineInOut::create(eng::MoveBy::create(0.5f, {-dx, 0}))})));
}

CardRow cardRow(float left, float right, float cellWidth) {
  CardRow row;
  const float across = std::max(0.0f, right - left);
  // Room for both hints is taken off before counting. From 20 to 460 with 120-point cells, 440 -
  // 60 holds 3 whole cards, so the row is 360 wide, the room 40 each side and x is 60. At least
  // one card is counted even when none fits, and the width is then cut to the space there is.
  row.cards = std::max(1, int(std::floor((across - 2 * kHintRoom) / cellWidth)));
  row.width = std::min(across, float(row.cards) * cellWidth);
  row.room = (across - row.width) / 2;
  row.x = left + row.room;
  return row;
}

ScrollHints addScrollHints(eng::Node& window, const CardRow& row, float y, int z) {
  ScrollHints hints{picture("back01.png"), picture("next01.png"), nullptr};
  // The arrow fills its room, less its sway and a hair either side.
  constexpr float kSway = 4;
  for (eng::Sprite* hint : {hints.left.get(), hints.right.get()}) {
    const float w = hint->contentSize().width;
    // With 40 points of room, 30 are left for the arrow, so a 45-point picture is scaled by 2/3; a
    // smaller one is never enlarged.
    if (w > 0) hint->setScale(std::min(1.0f, (row.room - 2 * kSway - 2) / w));
  }
  hints.left->setPosition({row.x - row.room / 2, y});
  hints.left->setVisible(false);
  window.addChild(hints.left, z);
  sway(hints.left.get(), -kSway);
  hints.right->setPosition({row.x + row.width + row.room / 2, y});
  window.addChild(hints.right, z);
  sway(hints.right.get(), kSway);
  hints.guard = ScrollHintGuard::create({hints.left.get(), hints.right.get()});
  window.addChild(hints.guard);
  return hints;
}

void restOnWholeCards(eng::ScrollView& row, float cellWidth) {
  if (cellWidth <= 0) return;
  eng::ScrollView* view = &row;
  row.schedule("restOnWholeCards", [view, cellWidth](float) {
    if (view->isDragging() || view->isDecelerating() || view->isAnimating()) return;
    // When the cards are narrower than the view the minimum offset can be above 0; capping it
    // keeps the clamp's lower bound from passing its upper one, which std::clamp does not allow.
    const float x = view->contentOffset().x, end = std::min(0.0f, view->minContainerOffset().x);
    // With 120-point cells an offset of -170 rounds to -120 and one of -190 to -240, unless the
    // row ends sooner.
    const float rest = std::clamp(std::round(x / cellWidth) * cellWidth, end, 0.0f);
    // The half-point tolerance keeps a row already at rest from starting a new slide on every
    // tick.
    if (std::abs(rest - x) > 0.5f) view->setContentOffset({rest, view->contentOffset().y}, true);
  });
}

void showScrollHints(eng::Node* left, eng::Node* right, const eng::ScrollView& table, float cellWidth) {
  if (!left || !right) return;
  // With 120-point cells the slack is 12: at -10 the left hint stays hidden, and with the end at
  // -360 the right one goes once the offset reaches -348.
  const float x = table.contentOffset().x, end = std::min(0.0f, table.minContainerOffset().x), slack = 0.1f * cellWidth;
  left->setVisible(x < -slack);
  right->setVisible(x > end + slack);
}

void handOverToJewelShop(VLUILayer& popup, int z, int tag) {
  VLUILayer* opener = popup.sendLayer();
  User* user = VLUtil::sharedUser();
  UserData* d = user ? user->status() : nullptr;
  if (!opener || !d) return;
  if (d->priceList().empty()) {
    // The shop has no prices to show: the popup keeps the player, and the message holds it.
    if (!VLUImessageWindowLayer::isShowing(&popup))
      popup.addChild(VLUImessageWindowLayer::messageWithLayer(&popup, fnd::localized("n137title"),
                                                              fnd::localized("n137content")).get(),
                     VLUImessageWindowLayer::kZOrder, VLUImessageWindowLayer::kPanelTag);
    return;
  }
  VLEventManager::farmEventManager().pushEventAndExecute(
      VLEvent::eventWithValue(0, EventPriority::Immediate, "allWindowDelete"));
  fnd::RefPtr<VLUIjewelLayer> shop = VLUIjewelLayer::layerWithLayer(opener);
  // The flag is read after the shop is built. When it is off, the shop is dropped unshown and the
  // popup keeps its opener and callback.
  if (!user->jewelwindowFlag()) return;
  opener->addChild(shop.get(), z, tag);
  if (popup.hasCallback()) shop->setCallback(popup.finishCallback());
  popup.setIsInputEnabled(false);
  // The shop now carries the finish callback, so the popup lets go of its opener and its own
  // callback before it is removed; otherwise its leaving could act on an opener that the shop now
  // covers.
  popup.setSendLayer(nullptr);
  popup.setCallback(std::function<void()>{});
  // The parent may hold the last reference; this one keeps the popup alive until the function
  // returns.
  fnd::RefPtr<VLUILayer> hold(&popup);
  popup.removeFromParentAndCleanup(true);
}

}  // namespace storewin
