#pragma once
// What the jewel shop, the sale popup and the first-purchase offer build alike: centred labels in
// the player's font, pictures that keep their place when missing, image buttons, and the hand-over
// from a popup to the jewel shop.
#include <string>
#include <string_view>

#include "UILayers/ScrollHintGuard.h"
#include "UILayers/VLUILayer.h"
#include "engine/Menu.h"
#include "engine/ScrollView.h"
#include "engine/Sprite.h"
#include "engine/TextLabel.h"

namespace storewin {

// A label of the text in a box, centred (anchor 0.5, 0.5), in the player's font.
fnd::RefPtr<eng::TextLabel> label(const std::string& text, eng::Size box, float fontSize, eng::Color3B color,
                                  eng::HAlign align = eng::HAlign::Center);
// A shop card's price, count or capacity: the text left-aligned at `at` (anchor 0, 0.5) after its
// icon, black, in the player's font, kept inside the card row's `box`.
fnd::RefPtr<eng::TextLabel> rowText(const std::string& text, float fontSize, eng::Vec2 at, eng::Size box);
// A shop card's row icon centred at `at`, added to the card at z.
void addRowIcon(eng::Node& card, std::string_view file, eng::Vec2 at, int z, float scale = 1);
// A locked card's level or unlock price: white 10-point text bordered in black, centred at `at`,
// kept inside 80 x 14, added to the card at z.
void addOutlined(eng::Node& card, const std::string& text, eng::Vec2 at, int z);
// A locked card's picture row at height `rowY` on a card `width` wide: the card's picture (already
// on the card) fitted to `fit` points at the row's right, the level text and, when `jewels` is not
// 0, the jewels that unlock it at the row's left, and the lock at the picture's lower corner. No
// text is written across the picture.
void addLockedRow(eng::Node& card, eng::Sprite& picture, const std::string& level, int jewels, float width, float rowY, int fit);
// A mark on a card (a tick for the one in use, a cross for one passed): the picture small at `at`,
// a badge beside the card's picture rather than over it.
void addBadge(eng::Node& card, std::string_view file, eng::Vec2 at, int z);
// A shop tab's sale mark: the price tag at half the tab's width on the tab's lower right corner,
// on the tab's own face, clear of the tabs beside it however large the chosen tab is drawn.
void addTabSaleBadge(eng::Sprite& tab, int z);
// A card's sale ball's words ("20% off !"): fitted into the middle of the ball, so that turned as
// the tag hangs they stay inside its rim, and added to the ball at z.
void addSaleBallWords(eng::Sprite& ball, eng::TextLabel& words, int z);
// The windows' name for VLUtil::pictureOrEmpty: the picture, or an empty sprite when it is found
// nowhere (logged by the resolver).
fnd::RefPtr<eng::Sprite> picture(std::string_view name);
// A sprite looping a cached animation from its first frame (a plain sprite when the animation is
// missing).
fnd::RefPtr<eng::Sprite> looping(const char* animation);
// A button of one picture: normal at `normalScale`, pressed at `selectedScale` about its centre.
fnd::RefPtr<eng::ImageMenuItem> button(std::string_view file, float normalScale, float selectedScale,
                                       eng::MenuItem::Callback tap);
// The shop frame the market, the basket shop and the jewel shop draw around their windows: the
// left and right borders standing at the frame's lower corners, the top and bottom ones stretched
// between them, all at z on the layer. Gives the widths of the left and right borders, which
// the shops' tables keep clear of.
struct ShopBorders {
  float left = 0, right = 0;
};
ShopBorders addShopBorders(eng::Node& layer, eng::Vec2 origin, eng::Size frame, int z);
// The window the jewel shop and the roulettes share: across the window a dimming on a pad or a
// plain cream on a phone at z 0; at z 1 (with the tag) the page the window's content stands on,
// the size of "shop_background.jpg" at the window's centre, holding that picture, which covers
// the whole window on a phone of any width; and the shop frame at z 4, around the page on a pad
// and along the window's edges on a phone.
struct ShopWindow {
  fnd::RefPtr<eng::Node> background;
  eng::Vec2 origin;  // the frame's lower-left corner on the layer
  eng::Size frame;
  ShopBorders borders;
};
ShopWindow addShopWindow(eng::Node& layer, int backgroundTag = -1);
// Where a window's exit button (anchor 1, 1) stands on its page: just inside the frame's top-right
// corner, clear of the frame drawn over the page.
eng::Vec2 exitCorner(const ShopWindow& window);
// The market picture of an item ("thmb_file"), its longer side fitted to `fit` points; an empty
// sprite for an unknown item.
fnd::RefPtr<eng::Sprite> itemPicture(int itemId, int fit);
// Moves `dx` sideways and back, 0.5 s each way (sine in and out), forever: the scroll hints.
void sway(eng::Node* node, float dx);
// A shop's row of cards between the frame's side borders (from `left` to `right` on the window):
// as many whole cards of `cellWidth` as fit with room at each side for a scroll hint, the row
// centred between the borders. A card is never cut at the row's edge at rest (the far end of the
// row is a whole number of cards away) and the hints stand beside the row, not over its cards.
struct CardRow {
  float x = 0, width = 0;  // the row's left edge on the window, its width
  float room = 0;          // the room at each side, between the row and the border
  int cards = 0;           // the whole cards it shows
};
constexpr float kHintRoom = 30;
CardRow cardRow(float left, float right, float cellWidth);
// A shop's scroll hints: "back01.png" (hidden) and "next01.png" in the room at the row's left and
// right at height `y`, fitted to it, swaying, children of `window` at z, and the guard that keeps
// a tap on one from the card beneath it.
struct ScrollHints {
  fnd::RefPtr<eng::Sprite> left, right;
  fnd::RefPtr<ScrollHintGuard> guard;
};
ScrollHints addScrollHints(eng::Node& window, const CardRow& row, float y, int z);
// Lets a horizontal row of cards `cellWidth` apart come to rest on whole cards: once a drag and its
// glide are over, the row slides to the nearest card's edge (within its ends), so that no card's
// words stand cut at its edge.
void restOnWholeCards(eng::ScrollView& row, float cellWidth);
// The hints a row of cards `cellWidth` apart shows where it lies: the left one when more than a
// tenth of a card lies to the left, the right one when as much lies to the right.
void showScrollHints(eng::Node* left, eng::Node* right, const eng::ScrollView& table, float cellWidth);
// A popup's way to the jewel shop: the farm's HUD is cleared, the shop is built over the popup's
// opener and, when it shows, added there at z and tag with the popup's finish callback, and the
// popup goes. Without prices the popup stays and says so over itself.
void handOverToJewelShop(VLUILayer& popup, int z, int tag);

}  // namespace storewin
