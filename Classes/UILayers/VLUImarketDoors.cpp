// The market's ways to other windows: the buttons under the cards (the function-decoration help
// page, the flying-decoration inventory), the picture book over the market, the roulette hub on the
// farm, and the basket shop opened without stopping the market.
#include <algorithm>

#include "Data/UserData.h"
#include "Farm/FarmWindows.h"
#include "Farm/VLTileBaseClass.h"
#include "UILayers/StoreWindowSupport.h"
#include "UILayers/VLUIBookSelectionLayer.h"
#include "UILayers/VLUImarketLayer.h"
#include "UILayers/VLWebViewLayer.h"
#include "UILayers/WebNotice.h"
#include "User.h"
#include "Util/VLUtil.h"
#include "foundation/Bundle.h"
#include "foundation/Log.h"
#include "foundation/Str.h"

namespace {

constexpr const char* kLogTag = "market";
const eng::Color3B kBlack{0, 0, 0};
// The jewel shop's button stands this far in from the frame's right edge (its left side).
constexpr float kJewelButtonRoom = 55;

// A bar button of "description_bar.png" at (sx, sy), its pressed picture 1.1 times larger and moved
// by (-8, -2), as large as its scaled bar, with a caption fitted into the bar.
fnd::RefPtr<eng::MenuItem> barButton(float sx, float sy, const std::string& caption, float fontSize,
                                     eng::MenuItem::Callback tap) {
  auto normal = storewin::picture("description_bar.png");
  normal->setScaleX(sx);
  normal->setScaleY(sy);
  auto pressed = storewin::picture("description_bar.png");
  pressed->setScaleX(1.1f * sx);
  pressed->setScaleY(1.1f * sy);
  pressed->setPosition({-8, -2});
  auto item = eng::ImageMenuItem::create(normal.get(), pressed.get(), std::move(tap));
  const eng::Size bar{normal->contentSize().width * sx, normal->contentSize().height * sy};
  item->setContentSize(bar);
  auto text = eng::TextLabel::create(caption, VLUtil::defaultFontName(), fontSize);
  text->setAnchorPoint({0.5f, 0.5f});
  text->setColor(kBlack);
  text->setPosition({bar.width / 2, bar.height / 2});
  // A caption longer than the bar is made smaller to stay on it, on one line.
  text->fitInto({std::max(bar.width - 12, 1.0f), std::min(bar.height, fontSize * 1.5f)});
  item->addChild(text.get(), 20);
  return item;
}

}  // namespace

void VLUImarketLayer::addFunctionButtons() {
  UserData* d = VLUtil::sharedUserData();
  if (!d || !d->tutorialFinished()) return;
  auto menu = eng::Menu::create();
  menu->setPosition({0, 0});
  addChild(menu, 5, kFunctionMenuTag);
  functionButton_ =
      barButton(0.8f, 1.0f, fnd::localized("function_description"), 12, [this](eng::MenuItem*) { functionCallback(); });
  functionButton_->setPosition({origin_.x + frame_.width / 2, origin_.y + 0.1125f * frame_.height});
  menu->addChild(functionButton_.get(), 0, kFunctionButtonTag);
  // The flying decorations over the farm: their inventory opens from a smaller bar of its own,
  // in the room between the help button and the jewel shop's.
  const float from = functionButton_->position().x + functionButton_->contentSize().width / 2;
  const float to = origin_.x + frame_.width - kJewelButtonRoom;
  const float barWidth = storewin::picture("description_bar.png")->contentSize().width;
  const float width = std::clamp(to - from - 8, 40.0f, 110.0f);
  flyingButton_ = barButton(barWidth > 0 ? width / barWidth : 0.5f, 0.8f, fnd::localized("n143title"), 11,
                            [this](eng::MenuItem*) { flyingDecoLayerMake(); });
  flyingButton_->setPosition({(from + to) / 2, origin_.y + 0.1125f * frame_.height});
  menu->addChild(flyingButton_.get(), 0, kFlyingButtonTag);
}

std::string VLUImarketLayer::functionPageURL(bool debugMode) {
  return fnd::str::format("%@/web_%@/others/function_deco.html",
                          {fnd::Value(webnotice::noticeFolder(debugMode)),
                           fnd::Value(webnotice::noticeLanguage(webnotice::firstPreferredLanguage()))});
}

void VLUImarketLayer::functionCallback() {
  if (!isInputEnabled() || getChildByTag(kWebPageTag)) return;
  UserData* d = VLUtil::sharedUserData();
  // The page opens whatever the network: the web view tells a failed load.
  auto page = VLWebViewLayer::layerWithLayer(this, functionPageURL(d && d->DebugMode()));
  if (!page) return;
  addChild(page.get(), kWebPageZ, kWebPageTag);
}

void VLUImarketLayer::openPictureBook(eng::Node*) {
  VLTileBaseClass* farm = mainFarmScene();
  if (farm) farm->setIsInputEnabled(false);
  setIsInputEnabled(false);
  stopAllActions();
  if (getChildByTag(VLUIBookSelectionLayer::kTag)) return;
  auto book = VLUIBookSelectionLayer::layerWithLayer(this);
  if (!book) {
    setIsInputEnabled(true);
    return;
  }
  book->setMainFarmScene(farm);
  addChild(book.get(), VLUIBookSelectionLayer::kZ, VLUIBookSelectionLayer::kTag);
}

void VLUImarketLayer::closeForFarmWindow() {
  setIsInputEnabled(false);
  stopAllActions();
  memoryList();
  VLTileBaseClass* farm = mainFarmScene();
  fnd::RefPtr<VLUImarketLayer> hold(this);
  removeFromParentAndCleanup(true);
  if (farm) {
    farm->setIsInputEnabled(true);
    farm->changeDefaultMode();
    farm->windowMake();
  }
}

void VLUImarketLayer::saleWindowMake(eng::Node*) {
  if (!isInputEnabled()) return;
  VLTileBaseClass* farm = mainFarmScene();
  if (!farm) {
    fnd::logError(kLogTag, "the market has no farm to open the roulette on");
    return;
  }
  fnd::RefPtr<VLTileBaseClass> keep(farm);
  closeForFarmWindow();
  farm->rouletteWindowMake();
}

void VLUImarketLayer::pushBasketLayer() { openBasket(false); }

void VLUImarketLayer::openBasket(bool stopActions) {
  if (!isInputEnabled()) return;
  FarmWindowRequest request;
  request.kind = FarmWindow::Basket;
  request.opener = this;
  fnd::RefPtr<VLUILayer> basket = openFarmWindow(request);
  if (!basket) return;
  if (VLTileBaseClass* farm = mainFarmScene()) farm->setIsInputEnabled(false);
  setIsInputEnabled(false);
  if (tableView_) tableView_->setTouchEnabled(false);
  if (stopActions) stopAllActions();
  basket->setCallback(this, &VLUImarketLayer::finishBasketLayer);
  addChild(basket.get(), kBasketZ, kBasketTag);
}

void VLUImarketLayer::closeMarketLayer() { marketCancelCallback(nullptr); }

void VLUImarketLayer::jewelWindowCancel() { statusUpdate(); }
