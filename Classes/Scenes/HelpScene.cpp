#include "Scenes/HelpScene.h"

#include "Data/UserData.h"
#include "Data/UserLanguage.h"
#include "Scenes/FrontEnd.h"
#include "UILayers/StoreWindowSupport.h"
#include "UILayers/VLUIConfirmLayer.h"
#include "User.h"
#include "Util/VLUtil.h"
#include "crypto/Random.h"
#include "engine/AudioEngine.h"
#include "engine/ColorLayer.h"
#include "engine/Sprite.h"
#include "engine/TextLabel.h"
#include "foundation/Bundle.h"
#include "foundation/Log.h"
#include "foundation/RunLoop.h"
#include "foundation/Settings.h"
#include "services/Application.h"
#include "tessaly/NetworkClass.h"

namespace {

constexpr const char* kLogTag = "help";

bool reachable() {
  NetworkClass* network = VLUtil::sharedNetWork();
  return network && network->currentReachabilityStatus() != tessaly::NetworkStatus::None;
}

// A button of "help_butt.png" stretched by (sx, sy), its pressed picture tinted.
fnd::RefPtr<eng::MenuItem> helpButton(float sx, float sy, eng::MenuItem::Callback tap) {
  fnd::RefPtr<eng::Sprite> normal = storewin::picture("help_butt.png");
  fnd::RefPtr<eng::Sprite> pressed = storewin::picture("help_butt.png");
  pressed->setColor({166, 166, 166});
  fnd::RefPtr<eng::MenuItem> item = eng::ImageMenuItem::create(normal.get(), pressed.get(), std::move(tap));
  item->setScaleX(sx);
  item->setScaleY(sy);
  return item;
}

// A button's caption, kept within the button's rim as the button is drawn (its picture scaled): a
// longer text wraps or shrinks rather than running over the button's edges.
fnd::RefPtr<eng::TextLabel> caption(const std::string& text, const eng::MenuItem& button) {
  constexpr float kRim = 3;
  const eng::Size box{button.contentSize().width * button.scaleX() - 2 * kRim,
                      button.contentSize().height * button.scaleY() - 2 * kRim};
  fnd::RefPtr<eng::TextLabel> label =
      eng::TextLabel::create(text, box, eng::HAlign::Center, eng::VAlign::Center, VLUtil::defaultFontName(), 14);
  label->fitInto(box);
  label->setColor({0, 0, 0});
  return label;
}

}  // namespace

fnd::RefPtr<HelpScene> HelpScene::node() {
  auto layer = fnd::makeRef<HelpScene>();
  if (!layer->init()) return nullptr;
  return layer;
}

HelpScene::~HelpScene() {
  lifetime_.end();
  removePlatformViews();
}

bool HelpScene::init() {
  if (!VLUILayer::init()) return false;
  frontend::loadTitleSheets();
  setIsInputEnabled(true);
  const eng::Size win = VLUtil::winSize();
  const float w = win.width, h = win.height;
  addChild(eng::ColorLayer::create({115, 69, 138, 255}).get(), 1, kBackgroundTag);

  webView_ = ui::WebView::create({0, kTopStrip, w, h - kTopStrip});
  webView_->setBackgroundColor({128, 173, 214, 255});
  const User* user = VLUtil::sharedUser();
  const std::string prefix = user && user->language() ? user->language()->prefix() : std::string("en");
  const std::string host = fnd::Settings::shared().host("help_host");
  VLUtil::glView()->addSubview(webView_.get());
  pageWatch_.scene = this;
  webView_->setDelegate(&pageWatch_);
  _state = 1;

  auto act = [this](void (HelpScene::*op)()) {
    return lifetime_.guard([this, op](eng::MenuItem*) { (this->*op)(); });
  };
  fnd::RefPtr<eng::MenuItem> support = helpButton(0.85f, 0.75f, act(&HelpScene::goCustomerSupport));
  support->setPosition({w / 2 + 20, h - 15});
  fnd::RefPtr<eng::Menu> supportMenu = eng::Menu::create();
  supportMenu->setPosition({0, 0});
  supportMenu->addChild(support.get());
  addChild(supportMenu.get(), 15);
  fnd::RefPtr<eng::TextLabel> supportText = caption(fnd::localized("cs_text1"), *support);
  supportText->setPosition({w / 2 + 20, h - 15});
  addChild(supportText.get(), 20);

  fnd::RefPtr<eng::MenuItem> redeem = helpButton(0.4f, 0.75f, act(&HelpScene::checkOwabi));
  redeem->setPosition({50, h - 21});
  fnd::RefPtr<eng::Menu> redeemMenu = eng::Menu::create();
  redeemMenu->setPosition({0, 0});
  redeemMenu->addChild(redeem.get());
  addChild(redeemMenu.get(), 15);
  fnd::RefPtr<eng::TextLabel> redeemText = caption(fnd::localized("redeem"), *redeem);
  redeemText->setPosition({50, h - 21});
  addChild(redeemText.get(), 16);

  fnd::RefPtr<eng::MenuItem> exit = frontend::pictureButton("exit_button.png", 1.1f, {-2, -2}, act(&HelpScene::startCallback));
  exit->setAnchorPoint({1, 1});
  exit->setPosition({w - 1, h - 1});
  fnd::RefPtr<eng::Menu> exitMenu = eng::Menu::create();
  exitMenu->setPosition({0, 0});
  exitMenu->addChild(exit.get());
  addChild(exitMenu.get(), 1);

  // Without a network or a help host there is no page to show: the offline notice stands in
  // for an empty page, as it does for a page that fails to load.
  if (!reachable()) {
    showOffline();
  } else if (host.empty()) {
    fnd::logWarning(kLogTag, "no help host is set: the help pages are not shown");
    showOffline();
  } else {
    webView_->loadRequest(fnd::URLRequest(host + help::helpPagePath(prefix)));
  }
  return true;
}

void HelpScene::PageWatch::didFailLoad(ui::WebView&, const std::string& error) {
  fnd::logWarning(kLogTag, "the help page did not load: ", error);
  if (scene) scene->showOffline();
}

void HelpScene::showOffline() {
  if (webView_) webView_->setHidden(true);
  if (pagesUnavailable_) return;
  pagesUnavailable_ = true;
  // The page's place says what still works without the help pages.
  const eng::Size win = VLUtil::winSize();
  const float pageHeight = win.height - kTopStrip;
  auto words = eng::TextLabel::create(fnd::localized("help_offline"), {win.width - 60, pageHeight - 40}, eng::HAlign::Center,
                                      eng::VAlign::Center, VLUtil::defaultFontName(), 15);
  words->setColor({255, 255, 255});
  words->setPosition({win.width / 2, pageHeight / 2});
  addChild(words.get(), 10, kOfflineWordsTag);
  connectionNotice();
}

void HelpScene::connectionNotice() {
  fnd::RefPtr<VLUIConfirmLayer> notice = VLUtil::connectionErrorLayer(this);
  if (!notice) return;
  // The pages are drawn over the engine's view: they make way for the notice while it is open.
  if (webView_) webView_->setHidden(true);
  notice->setOKCallback(VLSelector(lifetime_.guard([this] {
    if (webView_ && !pagesUnavailable_) webView_->setHidden(false);
  })));
  addChild(notice.get(), kOfflineDialogZ);
}

void HelpScene::removePlatformViews() {
  if (webView_) {
    webView_->setDelegate(nullptr);
    webView_->stopLoading();
    webView_->removeFromSuperview();
    webView_ = nullptr;
  }
  if (kurukuru_) {
    kurukuru_->stopAnimating();
    kurukuru_->removeFromSuperview();
    kurukuru_ = nullptr;
  }
}

void HelpScene::startCallback() {
  if (_state == 0 || leaving_ || !isInputEnabled()) return;
  leaving_ = true;
  frontend::play("button_tap2.caf");
  removePlatformViews();
  frontend::backToTitle();
}

// The form is a page of the contact host: without a network, or without a host to open, the tap
// gives the connection notice instead of a browser that cannot show it.
void HelpScene::goCustomerSupport() {
  if (_state == 0 || !isInputEnabled()) return;
  const UserData* data = VLUtil::sharedUserData();
  const std::string host = fnd::Settings::shared().host("contact_host");
  if (!reachable()) {
    fnd::logInfo(kLogTag, "no network: the support form is not opened");
    connectionNotice();
    return;
  }
  if (!data || host.empty()) {
    fnd::logWarning(kLogTag, "no contact host is set: the support form is not opened");
    connectionNotice();
    return;
  }
  VLUtil::logEvent("h_go_to_cs");
  if (!svc::Application::shared().openURL(host + help::supportFormQuery(help::Facts::current(*data)))) {
    fnd::logWarning(kLogTag, "the support form could not be opened");
    connectionNotice();
  }
}

// The gift is asked of the contact API host: without a network, or without that host, the claim
// cannot be made, so the tap gives the connection notice rather than a question it cannot answer.
void HelpScene::checkOwabi() {
  if (_state == 0 || !isInputEnabled()) return;
  if (!reachable() || fnd::Settings::shared().host("contact_api_host").empty()) {
    fnd::logInfo(kLogTag, "no network or no contact API host: the gift is not asked for");
    connectionNotice();
    return;
  }
  _state = 0;
  if (webView_) webView_->setHidden(true);
  fnd::RefPtr<VLUIConfirmLayer> question =
      VLUIConfirmLayer::layerWithLayer(this, fnd::localized("n93title"), fnd::localized("n93content"));
  if (!question) return;
  question->setIsYesNoLabel(true);
  // Yes on the right, as in every other question the game asks.
  question->setSwapOkCancelPosition(true);
  question->setOkCancelCallback(VLSelector(lifetime_.guard([this] { receiveYes(); })),
                                VLSelector(lifetime_.guard([this] { receiveNo(); })));
  addChild(question.get(), kDialogZ);
}

void HelpScene::receiveNo() {
  if (webView_ && !pagesUnavailable_) webView_->setHidden(false);
  _state = 1;
}

void HelpScene::receiveYes() {
  VLUtil::logEvent("Owabi:push");
  const eng::Size win = VLUtil::winSize();
  kurukuru_ = ui::ActivityIndicator::create(ui::ActivityIndicator::Style::WhiteLarge);
  kurukuru_->setCenter({win.width / 2, win.height / 2});
  VLUtil::glView()->addSubview(kurukuru_.get());
  kurukuru_->startAnimating();
  const UserData* data = VLUtil::sharedUserData();
  if (!data) {
    messageWindowMake(fnd::localized("n65title") + ":" + fnd::localized("n65content"));
    return;
  }
  // What the claim sends is read here; the background thread touches no player record.
  const help::Facts facts = help::Facts::current(*data);
  const std::string salt = help::makeSalt(cry::Random::shared());
  auto show = lifetime_.guard([this](const std::string& result) { messageWindowMake(result); });
  fnd::dispatch::detachThread([facts, salt, show] {
    std::optional<help::Grant> grant = getOwabiInfo(facts, salt);
    fnd::RunLoop::main().post([grant, show] {
      const help::Outcome outcome = settle(grant);
      show(outcome.title + ":" + outcome.text);
    });
  });
}

std::optional<help::Grant> HelpScene::getOwabiInfo(const help::Facts& facts, const std::string& salt) {
  const std::string host = fnd::Settings::shared().host("contact_api_host");
  std::optional<help::Grant> grant;
  if (host.empty()) {
    fnd::logWarning(kLogTag, "no contact API host is set: the gift cannot be claimed");
  } else {
    fnd::URLRequest request(host + help::claimQuery(facts, salt), help::kClaimTimeout);
    request.cache = fnd::CachePolicy::IgnoreLocalCache;
    grant = help::acceptReply(fnd::URLSession::shared().sendSynchronous(request), salt,
                              fnd::Settings::shared().secret("contact_constant").reveal());
    if (!grant) fnd::logWarning(kLogTag, "the gift's reply was not taken");
  }
  return grant;
}

help::Outcome HelpScene::settle(const std::optional<help::Grant>& grant) {
  help::Outcome outcome = help::outcomeOf(grant);
  User* user = VLUtil::sharedUser();
  UserData* data = user ? user->status() : nullptr;
  if (!outcome.credit || !data) return outcome;
  help::credit(*data, *grant);
  VLUtil::logEvent("Owabi:add");
  // The server counts the gift as given: it is kept at once (once the tutorial is over, as every save).
  if (!user->saveSettings()) fnd::logError(kLogTag, "the gift could not be saved");
  const std::string host = fnd::Settings::shared().host("contact_api_host");
  const std::string receipt = host + help::receiptQuery(data->UUID().value_or(""), data->Gold(), data->Jewel());
  fnd::dispatch::detachThread([receipt] { fnd::URLSession::shared().sendSynchronous(fnd::URLRequest(receipt)); });
  return outcome;
}

void HelpScene::messageWindowMake(const std::string& result) {
  if (kurukuru_) {
    kurukuru_->stopAnimating();
    kurukuru_->removeFromSuperview();
    kurukuru_ = nullptr;
  }
  if (!isRunning()) return;
  const auto [title, text] = help::splitResult(result);
  fnd::RefPtr<VLUIConfirmLayer> dialog = VLUIConfirmLayer::layerWithLayer(this, title, text);
  if (!dialog) return;
  dialog->setOKCallback(VLSelector(lifetime_.guard([this] { cancelMessageWindow(); })));
  addChild(dialog.get(), kDialogZ);
}

void HelpScene::cancelMessageWindow() {
  if (webView_ && !pagesUnavailable_) webView_->setHidden(false);
  _state = 1;
}

void HelpScene::onExit() {
  removePlatformViews();
  VLUILayer::onExit();
}
