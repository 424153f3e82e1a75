/*
 * Builds a full-screen reader over the opening layer and shows a chapter's texts two at a time.
 * Initialisation loads the texts and creates the fixed parts once, then reloadPage fills in
 * whatever depends on the current spread. A tap's end picks a direction, and the turning methods
 * either move the spread index and reload, or leave through quitLayer at either end.
 */
#include "UILayers/VLUIBookLayer.h"

#include <algorithm>

#include "UILayers/PictureBookPages.h"
#include "UILayers/StoreWindowSupport.h"
#include "Util/VLUtil.h"
#include "engine/AudioEngine.h"
#include "engine/ColorLayer.h"
#include "engine/Menu.h"
#include "engine/Touch.h"
#include "foundation/Str.h"

namespace {
const eng::Color3B kInk{51, 51, 51};
// A page's text box: 230 x 360 where the screen holds it. Its top stands where a 360-point box
// anchored three quarters up at the middle of the screen would put it; on a phone the box is
// narrower, to keep a margin from the screen's edge and the spine, and ends above the page
// numbers, and a text longer than that shrinks to fit it.
constexpr float kPageWidth = 230, kPageHeight = 360, kPageMargin = 16;
// kNumberY is a fraction of the screen height, while the height and the gap are in points.
constexpr float kNumberHeight = 20, kNumberY = 0.0625f, kNumberGap = 4;

// On a 480 x 320 screen the top is 160 + 90 = 250 and the width min(230, 240 - 32) = 208. The
// bottom is 20 + 10 + 4 = 34, so the height is min(360, 216) = 216.
eng::Rect pageBox(float centreX) {
  const eng::Size win = VLUtil::winSize();
  const float top = 0.5f * win.height + 0.25f * kPageHeight;
  const float width = std::min(kPageWidth, win.width / 2 - 2 * kPageMargin);
  const float bottom = kNumberY * win.height + kNumberHeight / 2 + kNumberGap;
  const float height = std::min(kPageHeight, top - bottom);
  return {{centreX - width / 2, top - height}, {width, height}};
}
}  // namespace

fnd::RefPtr<VLUIBookLayer> VLUIBookLayer::layerWithLayer(VLUILayer* opener, int chapter) {
  auto layer = fnd::makeRef<VLUIBookLayer>();
  if (!layer->initWithLayer(opener, chapter)) return nullptr;
  return layer;
}

bool VLUIBookLayer::initWithLayer(VLUILayer* opener, int chapter) {
  if (!VLUILayer::init()) return false;
  openOver(opener);
  setTouchEnabled(true);
  textData_ = picturebook::chapterTexts(chapter);
  const eng::Size win = VLUtil::winSize();
  const float W = win.width, H = win.height;
  addChild(eng::ColorLayer::create({255, 255, 255, 255}, win), 5);
  auto strip = eng::ColorLayer::create({255, 255, 255, 255}, {4, H});
  strip->setPosition({W / 2, H / 2});
  addChild(strip, 8);
  // The "00" is only a placeholder; reloadPage below sets the real numbers.
  for (auto [slot, x] : {std::pair{&labelLeft_, 0.25f}, std::pair{&labelRight_, 0.75f}}) {
    *slot = eng::TextLabel::create("00", {50, kNumberHeight}, eng::HAlign::Center, eng::VAlign::Center,
                                   VLUtil::defaultFontName(), 18);
    (*slot)->setColor(kInk);
    (*slot)->setPosition({x * W, kNumberY * H});
    addChild(*slot, 256);
  }
  auto normal = storewin::picture("exit_button.png");
  auto pressed = storewin::picture("exit_button.png");
  pressed->setScale(1.05f);
  pressed->setPosition({-2, -2});
  // The layer owns the menu that holds this callback, so a strong reference here would form a
  // cycle and keep the layer alive.
  fnd::WeakRef<VLUIBookLayer> self(this);
  auto close = eng::ImageMenuItem::create(normal.get(), pressed.get(), [self](eng::MenuItem*) {
    if (VLUIBookLayer* book = self.get()) book->quitLayer();
  });
  close->setAnchorPoint({1, 1});
  close->setPosition({W - 2, H - 2});
  auto menu = eng::Menu::create({close.get()});
  menu->setPosition({0, 0});
  addChild(menu, 300);
  maxPageIndex_ = picturebook::maxPageIndex(int(textData_.size()));
  currentPage_ = 0;
  reloadPage();
  return true;
}

// Rounds up so that an odd last page gets its own spread: 4 texts give 1, 5 give 2. Without the
// empty case the formula would yield -1.
int VLUIBookLayer::lastSpread() const { return textData_.empty() ? 0 : (int(textData_.size()) + 1) / 2 - 1; }

// Even indices go left and odd ones right. The label hangs from its top left corner, so text
// starts at the top of the box.
fnd::RefPtr<eng::TextLabel> VLUIBookLayer::createTextPage(int index) {
  if (index < 0 || size_t(index) >= textData_.size()) return nullptr;
  const float W = VLUtil::winSize().width;
  const eng::Rect box = pageBox(index % 2 == 0 ? 0.25f * W : 0.75f * W);
  auto label = eng::TextLabel::create(textData_[size_t(index)], box.size, eng::HAlign::Left, eng::VAlign::Top,
                                      VLUtil::defaultFontName(), 11);
  label->setColor(kInk);
  label->setAnchorPoint({0, 1});
  label->setPosition({box.minX(), box.maxY()});
  label->fitInto(box.size);
  return label;
}

void VLUIBookLayer::reloadPage() {
  // Both pages hang under one tagged node, so this single removal clears the old spread; otherwise
  // labels would pile up.
  removeChildByTag(kPageLayerTag, true);
  const int s = currentPage_;
  // Printed numbers count from 1: spread 1 holds indices 2 and 3 and shows 3 and 4. A blank right
  // page still gets its number.
  labelLeft_->setString(std::to_string(2 * s + 1));
  labelRight_->setString(std::to_string(2 * s + 2));
  auto pages = eng::Node::create();
  addChild(pages, 45, kPageLayerTag);
  if (auto left = createTextPage(2 * s)) pages->addChild(left, 15, kLeftPageTag);
  if (auto right = createTextPage(2 * s + 1)) pages->addChild(right, 15, kRightPageTag);
}

void VLUIBookLayer::nextPage() {
  if (currentPage_ >= lastSpread()) return quitLayer();
  ++currentPage_;
  reloadPage();
}

void VLUIBookLayer::previousPage() {
  if (currentPage_ <= 0) return quitLayer();
  --currentPage_;
  reloadPage();
}

void VLUIBookLayer::quitLayer() {
  if (!isInputEnabled()) return;
  eng::AudioEngine::shared().playEffect("button_tap2.caf");
  // Removal may release the parent's reference, perhaps the last one; this keeps the object alive
  // until the method returns.
  fnd::RefPtr<VLUIBookLayer> hold(this);
  removeFromParentAndCleanup(true);
}

void VLUIBookLayer::registerWithTouchDispatcher() { registerTargeted(touchPriority(), true); }

bool VLUIBookLayer::onTouchBegan(eng::Touch&) { return isInputEnabled(); }

// Where the finger lifts decides, not where it landed. With a width of 480, x from 260 to 480
// turns on and 0 to 220 turns back.
void VLUIBookLayer::onTouchEnded(eng::Touch& touch) {
  const float W = VLUtil::winSize().width;
  const float x = touch.location().x;
  if (x >= W / 2 + kDeadBand && x <= W) nextPage();
  else if (x >= 0 && x <= W / 2 - kDeadBand) previousPage();
}

void VLUIBookLayer::onExit() {
  restoreOpenerInput();
  setTouchEnabled(false);
  VLUILayer::onExit();
}
