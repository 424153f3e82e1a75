#include "UILayers/VLUIBookSelectionLayer.h"

#include <algorithm>

#include "Data/UserData.h"
#include "Data/UserLanguage.h"
#include "UILayers/PictureBookPages.h"
#include "UILayers/RootNaviViewController.h"
#include "UILayers/StoreWindowSupport.h"
#include "UILayers/VLBookPageViewController.h"
#include "UILayers/VLUIBookLayer.h"
#include "UILayers/VLUIConfirmLayer.h"
#include "User.h"
#include "Util/VLUtil.h"
#include "Util/VLUtilRules.h"
#include "engine/AudioEngine.h"
#include "engine/ColorLayer.h"
#include "engine/TextLabel.h"
#include "foundation/Bundle.h"
#include "foundation/Log.h"
#include "foundation/Settings.h"
#include "foundation/Str.h"

namespace {

constexpr const char* kLogTag = "book";
// The title is dark with a pale outline: pale letters are lost on the pale sky behind them.
const eng::Color3B kBlack{0, 0, 0}, kTitle{50, 50, 50}, kTitleOutline{235, 235, 225}, kClosed{200, 200, 200};
constexpr float kTitleBoxWidth = 180, kTitleBoxHeight = 32;
// The exit button's distance from the right edge of the screen.
constexpr float kEdgeMargin = 8;

VLUIBookSelectionLayer::WebPageMaker& webPageMaker() {
  static VLUIBookSelectionLayer::WebPageMaker maker;
  return maker;
}

void playEffect(const char* name) { eng::AudioEngine::shared().playEffect(name); }

// A button of one frame: pressed at 1.05 moved by the shift.
fnd::RefPtr<eng::ImageMenuItem> frameButton(const char* frame, eng::Vec2 pressedShift, std::function<void()> tap) {
  auto normal = storewin::picture(frame);
  auto pressed = storewin::picture(frame);
  pressed->setScale(1.05f);
  pressed->setPosition(pressedShift);
  return eng::ImageMenuItem::create(normal.get(), pressed.get(), [tap](eng::MenuItem*) { tap(); });
}

fnd::RefPtr<eng::TextLabel> boxLabel(const std::string& text, eng::Size box, float size, eng::Color3B color) {
  auto l = eng::TextLabel::create(text, box, eng::HAlign::Center, eng::VAlign::Center, VLUtil::defaultFontName(), size);
  l->setColor(color);
  return l;
}

}  // namespace

void VLUIBookSelectionLayer::setWebPageMaker(WebPageMaker maker) { webPageMaker() = std::move(maker); }

std::string VLUIBookSelectionLayer::creditsURL(bool debugMode) {
  const std::string folder =
      fnd::Settings::shared().host("static_host") + (debugMode ? "/notice/mirel/debug" : "/notice/mirel/release");
  return fnd::str::format("%@/web_%@/others/credit.html", {fnd::Value(folder), fnd::Value("ja")});
}

fnd::RefPtr<VLUIBookSelectionLayer> VLUIBookSelectionLayer::layerWithLayer(VLUILayer* opener) {
  auto layer = fnd::makeRef<VLUIBookSelectionLayer>();
  if (!layer->initWithLayer(opener)) return nullptr;
  return layer;
}

bool VLUIBookSelectionLayer::initWithLayer(VLUILayer* opener) {
  if (!VLUILayer::init()) return false;
  openOver(opener);
  mainFarmScene_ = nullptr;
  UserData* d = VLUtil::sharedUserData();
  buildScreen(d ? d->Lv() : 1);
  VLUtilRules::readPictureBookQuestCheck();
  return true;
}

eng::MenuItem* VLUIBookSelectionLayer::chapterButton(int k) const {
  return k >= 0 && k < picturebook::kChapters ? chapters_[k].get() : nullptr;
}

void VLUIBookSelectionLayer::buildScreen(int level) {
  const eng::Size win = VLUtil::winSize();
  const bool pad = VLUtil::isPad();
  addChild(eng::ColorLayer::create({0, 0, 0, uint8_t(pad ? 135 : 0)}), 0);
  auto back = VLUtil::pictureOrEmpty("shop_background.jpg");
  const eng::Size size = pad ? back->contentSize() : win;
  const float w = size.width, h = size.height;
  content_ = eng::Node::create();
  content_->setContentSize(size);
  content_->setAnchorPoint({0.5f, 0.5f});
  content_->setPosition({win.width / 2, win.height / 2});
  addChild(content_, kContentZ);
  back->setPosition({w / 2, h / 2});
  if (!pad) VLUtil::coverWindow(*back);
  content_->addChild(back, 2);
  auto fleuron = storewin::picture("book_fleuron.png");
  fleuron->setPosition({0.5f * w, 0.75f * h});
  content_->addChild(fleuron, 3);

  // The title, outlined by four pale copies behind it; its box grows for a text wider than 180 or
  // a line taller than 32.
  const std::string title = fnd::localized("chapter_select");
  const eng::Size line = eng::TextLabel::create(title, VLUtil::defaultFontName(), 28)->contentSize();
  const eng::Size box{std::max(kTitleBoxWidth, line.width + 8), std::max(kTitleBoxHeight, line.height)};
  auto titleLabel = boxLabel(title, box, 28, kTitle);
  titleLabel->setAnchorPoint({0.5f, 0.5f});
  titleLabel->setPosition({0.5f * w, 0.86f * h});
  content_->addChild(titleLabel, 3);
  for (eng::Vec2 o : {eng::Vec2{1, 1}, eng::Vec2{1, -1}, eng::Vec2{-1, 1}, eng::Vec2{-1, -1}}) {
    auto outline = boxLabel(title, box, 28, kTitleOutline);
    outline->setAnchorPoint({0, 0});
    outline->setPosition(o);
    titleLabel->addChild(outline, -1);
  }

  menu_ = eng::Menu::create();
  menu_->setPosition({0, 0});
  content_->addChild(menu_, 50, kChapterMenuTag);
  fnd::WeakRef<VLUIBookSelectionLayer> self(this);
  for (int k = 0; k < picturebook::kChapters; ++k) {
    const int r = k / 6, c = k - 6 * r;
    const bool open = chapterOpen(k, level);
    auto item = frameButton("book_page.png", {-2, -2}, [self, k, open] {
      VLUIBookSelectionLayer* s = self.get();
      if (!s) return;
      if (open) s->selectPage(k);
      else s->pushInvalidPage();
    });
    item->setPosition({((float(c) - 2.5f) * 0.133f + 0.5f) * w, (0.5625f - 0.275f * float(r)) * h});
    const eng::Size bs = item->contentSize();
    auto numeral = boxLabel(picturebook::chapterNumeral(k), {120, 40}, 14, kBlack);
    numeral->setAnchorPoint({0.5f, 0.5f});
    numeral->setPosition({0.5f * bs.width, 0.65f * bs.height});
    item->addChild(numeral, 100);
    if (!open) {
      item->setColor(kClosed);
      auto lock = storewin::picture("lock.png");
      lock->setPosition({0.26f * bs.width, 0.25f * bs.height});
      lock->setScale(0.75f);
      lock->setRotation(342);
      // The turned lock stays within its book's width: the books of a row stand edge to edge on
      // the narrow phone, so a lock hanging over the left edge would lie on the neighbouring book.
      const eng::Rect turned = lock->boundingBox();
      lock->setPosition(lock->position() + eng::Vec2{std::max(0.0f, -turned.minX()) - std::max(0.0f, turned.maxX() - bs.width), 0});
      item->addChild(lock, 101);
    }
    menu_->addChild(item.get(), 55);
    chapters_[k] = item;
  }
  auto exit = frameButton("exit_button.png", {-2, -2}, [self] {
    if (VLUIBookSelectionLayer* s = self.get()) s->quitLayer();
  });
  exit->setAnchorPoint({1, 1});
  exit->setPosition({w - kEdgeMargin, h - 7});
  menu_->addChild(exit.get(), 10);

  User* user = VLUtil::sharedUser();
  const std::string column = user && user->language() ? user->language()->name() : UserLanguage().name();
  if (column.find("ja") != std::string::npos) {
    auto credit = frameButton("button_yellow_x.png", {0, -1}, [self] {
      if (VLUIBookSelectionLayer* s = self.get()) s->pushCreditButton();
    });
    // Its right edge keeps the exit button's margin (50 points in from the edge, the wide button
    // would run off the screen), and it stands low enough to keep clear of the locks that hang
    // below the lower row of books.
    const eng::Size cs = credit->contentSize();
    credit->setPosition({std::min(w - 50, w - kEdgeMargin - cs.width / 2), 24});
    auto text = eng::TextLabel::create("\xe3\x82\xaf\xe3\x83\xac\xe3\x82\xb8\xe3\x83\x83\xe3\x83\x88",
                                       VLUtil::defaultFontName(), 12);
    text->setColor(kBlack);
    text->setPosition({cs.width / 2, cs.height / 2});
    credit->addChild(text, 5);
    menu_->addChild(credit.get());
    credit_ = credit;
  }
}

void VLUIBookSelectionLayer::selectPage(int chapter) {
  if (!isInputEnabled()) return;
  playEffect("game_start.caf");
  RootNaviViewController* root = RootNaviViewController::ofRunningGame();
  // The root presents one controller at a time: with another one already shown (a web notice, a
  // text field) the chapter opens in the engine's reader rather than not at all.
  if (root && root->supportsPresentWithCompletion() && !root->presentedViewController()) {
    // The root controller keeps the reader while it is shown; this screen keeps its input.
    fnd::RefPtr<VLBookPageViewController> reader = VLBookPageViewController::initWithBook(chapter);
    reader->setSubDelegate(root);
    root->presentViewController(reader.get(), false);
    return;
  }
  fnd::RefPtr<VLUIBookLayer> reader = VLUIBookLayer::layerWithLayer(this, chapter);
  if (!reader) return;
  fnd::WeakRef<VLUIBookSelectionLayer> self(this);
  reader->setCallback([self] {
    if (VLUIBookSelectionLayer* s = self.get()) s->menu_->setEnabled(true);
  });
  addChild(reader.get(), kReaderZ);
  menu_->setEnabled(false);
}

void VLUIBookSelectionLayer::pushInvalidPage() {
  if (!isInputEnabled()) return;
  playEffect("knock.caf");
  auto dialog = VLUIConfirmLayer::layerWithLayer(this, fnd::localized("n83title"), fnd::localized("n83content"));
  dialog->setOKCallback(VLSelector());
  addChild(dialog.get(), kRefusalZ);
}

void VLUIBookSelectionLayer::pushCreditButton() {
  if (!isInputEnabled()) return;
  UserData* d = VLUtil::sharedUserData();
  const std::string url = creditsURL(d && d->DebugMode());
  fnd::RefPtr<VLUILayer> page = webPageMaker() ? webPageMaker()(this, url) : nullptr;
  if (!page) {
    fnd::logInfo(kLogTag, "no web view to show the credits page " + url);
    return;
  }
  setIsInputEnabled(false);
  addChild(page.get(), kWebPageZ, kWebPageTag);
}

void VLUIBookSelectionLayer::quitLayer() {
  if (!isInputEnabled()) return;
  playEffect("button_tap2.caf");
  fnd::RefPtr<VLUIBookSelectionLayer> hold(this);
  removeFromParentAndCleanup(true);
}

void VLUIBookSelectionLayer::onExit() {
  // The book's backdrop frames are never loaded by this screen, so there are none to drop.
  VLUILayer::onExit();
  restoreOpenerInput();
}
