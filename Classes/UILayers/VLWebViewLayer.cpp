#include "UILayers/VLWebViewLayer.h"

#include <algorithm>

#include "UILayers/VLUIConfirmLayer.h"
#include "Util/VLUtil.h"
#include "engine/AudioEngine.h"
#include "engine/ColorLayer.h"
#include "engine/Director.h"
#include "engine/Sprite.h"
#include "foundation/Bundle.h"
#include "foundation/Log.h"
#include "foundation/Settings.h"
#include "services/Application.h"
#include "tessaly/NetworkClass.h"
#include "ui/AlertView.h"

namespace {

constexpr const char* kLogTag = "webview";

bool endsWith(const std::string& text, const std::string& tail) {
  return !tail.empty() && text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The host itself or one of its sub-domains (a name that merely holds the host's name is neither).
bool isHostOrBelow(const std::string& host, const std::string& allowed) {
  return !allowed.empty() && (host == allowed || endsWith(host, "." + allowed));
}

std::string lastPathComponent(const std::string& url) {
  std::string path = url;
  if (auto cut = path.find_first_of("?#"); cut != std::string::npos) path.resize(cut);
  while (!path.empty() && path.back() == '/') path.pop_back();
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool reachable() {
  NetworkClass* network = VLUtil::sharedNetWork();
  return network && network->currentReachabilityStatus() != tessaly::NetworkStatus::None;
}

// The back and forward arrows stand 12 points above the menu's point at 0.6 of their 64-point
// picture, the close button 9.5 above it: the menu's height on the screen, kept low enough that
// all three stay whole on a short one.
constexpr float kArrowsReach = 12 + 64 * 0.6f / 2 + 2;

// A button picture: the item at `scale`, its pressed picture at `pressedScale` moved by `shift`.
fnd::RefPtr<eng::MenuItem> pictureButton(const char* frame, float scale, float pressedScale, eng::Vec2 shift,
                                         eng::MenuItem::Callback tap) {
  fnd::RefPtr<eng::Sprite> normal = VLUtil::ccSpriteDirectWithFile(frame);
  fnd::RefPtr<eng::Sprite> pressed = VLUtil::ccSpriteDirectWithFile(frame);
  pressed->setScale(pressedScale / scale);
  pressed->setPosition({shift.x / scale, shift.y / scale});
  fnd::RefPtr<eng::MenuItem> item = eng::ImageMenuItem::create(normal.get(), pressed.get(), std::move(tap));
  item->setScale(scale);
  return item;
}

}  // namespace

WebLinkHosts WebLinkHosts::fromSettings() {
  const fnd::Settings& s = fnd::Settings::shared();
  WebLinkHosts h;
  h.socialDomain = s.string("social_network_domain");
  h.boardHost = s.string("bulletin_board_host");
  h.microblogDomain = s.string("microblog_domain");
  h.staticHost = ui::urlHost(s.host("static_host"));
  return h;
}

WebLinkAction webLinkAction(const std::string& url, ui::WebView::NavigationType type, const WebLinkHosts& hosts) {
  if (type != ui::WebView::NavigationType::LinkClicked) return WebLinkAction::LoadInside;
  const std::string host = ui::urlHost(url);
  if (!hosts.socialDomain.empty() && endsWith(host, "." + hosts.socialDomain)) return WebLinkAction::SocialProfile;
  if (endsWith(host, hosts.boardHost)) return WebLinkAction::OpenOutside;
  if (!hosts.microblogDomain.empty() && endsWith(host, "." + hosts.microblogDomain)) return WebLinkAction::Microblog;
  if (host.empty()) return WebLinkAction::LoadInside;
  if (isHostOrBelow(host, hosts.staticHost)) return WebLinkAction::LoadInside;
  return WebLinkAction::OpenOutside;
}

fnd::RefPtr<VLWebViewLayer> VLWebViewLayer::layerWithLayer(VLUILayer* opener, const std::string& url) {
  auto layer = fnd::makeRef<VLWebViewLayer>();
  if (!layer->initWithLayer(opener, url)) return nullptr;
  return layer;
}

bool VLWebViewLayer::initWithLayer(VLUILayer* opener, const std::string& url) {
  if (!VLUILayer::initWithLayer(opener)) return false;
  setTouchEnabled(true);
  openOver(opener);
  VLUtil::logEvent("information");
  const eng::Size win = VLUtil::winSize();

  fnd::RefPtr<eng::ColorLayer> backdrop = eng::ColorLayer::create({0, 0, 0, 135});
  fnd::RefPtr<eng::Sprite> frame = VLUtil::ccSpriteDirectWithFile("webformation.png");
  frame->setPosition({win.width / 2, win.height / 2});
  backdrop->addChild(frame.get());

  auto guarded = [this](void (VLWebViewLayer::*op)()) {
    return lifetime_.guard([this, op](eng::MenuItem*) { (this->*op)(); });
  };
  menu_ = eng::Menu::create();
  menu_->setPosition({win.width / 2 + kPageWidth / 2 + 20,
                      std::min(win.height / 2 + kPageHeight / 2 + 20, win.height - kArrowsReach)});
  fnd::RefPtr<eng::MenuItem> close =
      pictureButton("exit_button_sm.png", 1.0f, 1.05f, {0, 0}, guarded(&VLWebViewLayer::cancelNotice));
  // On the frame's top border, a little in from its corner and standing on the page's upper edge
  // (the page is drawn over the game): the opener's own close button (the market's, say) stands
  // near the screen's corner, and the two must not lie over each other.
  const float pageTop = win.height / 2 - 1 + kPageHeight / 2;
  close->setAnchorPoint({1, 0});
  close->setPosition({-16, pageTop - menu_->position().y});
  fnd::RefPtr<eng::MenuItem> back = pictureButton("back01.png", 0.6f, 0.63f, {-2, -2}, guarded(&VLWebViewLayer::goBack));
  back->setPosition({-354, 12});
  fnd::RefPtr<eng::MenuItem> forward =
      pictureButton("next01.png", 0.6f, 0.63f, {-2, -2}, guarded(&VLWebViewLayer::goForward));
  forward->setPosition({-306, 12});
  back->setOpacity(kDimmedButton);
  forward->setOpacity(kDimmedButton);
  menu_->addChild(back.get(), kItemZ, kBackTag);
  menu_->addChild(forward.get(), kItemZ, kForwardTag);
  menu_->addChild(close.get(), kItemZ, kCloseTag);
  backdrop->addChild(menu_.get(), 1, kMenuTag);
  addChild(backdrop.get(), kBackdropZ, kBackdropTag);

  webView_ = ui::WebView::create({0, 0, kPageWidth, kPageHeight});
  webView_->setDelegate(this);
  webView_->setTag(kWebViewTag);
  webView_->setCenter({win.width / 2, win.height / 2 - 1});
  VLUtil::glView()->addSubview(webView_.get());
  // Offline there is no page to show: the notice says so in place of an empty page.
  if (reachable()) webView_->loadRequest(fnd::URLRequest(url));
  else showOffline();
  return true;
}

void VLWebViewLayer::didFailLoad(ui::WebView&, const std::string& error) {
  fnd::logWarning(kLogTag, "the page did not load: ", error);
  showOffline();
}

void VLWebViewLayer::showOffline() {
  if (webView_) webView_->setHidden(true);
  if (offlineShown_) return;
  offlineShown_ = true;
  eng::AudioEngine::shared().playEffect("knock.caf");
  fnd::RefPtr<VLUIConfirmLayer> notice =
      VLUIConfirmLayer::layerWithLayer(this, fnd::localized("n65title"), fnd::localized("n65content"));
  if (!notice) {
    cancelNotice();
    return;
  }
  // The notice stands in place of the page: the empty frame and its buttons go (a close button
  // there would lie over the opener's own), and the notice's OK closes the page.
  if (eng::Node* backdrop = getChildByTag(kBackdropTag)) backdrop->setVisible(false);
  notice->setOKCallback(VLSelector(lifetime_.guard([this] { cancelNotice(); })));
  addChild(notice.get(), kOfflineNoticeZ);
}

VLWebViewLayer::~VLWebViewLayer() {
  lifetime_.end();
  removeWebView();
}

eng::MenuItem* VLWebViewLayer::button(int tag) const {
  return menu_ ? dynamic_cast<eng::MenuItem*>(menu_->getChildByTag(tag)) : nullptr;
}

void VLWebViewLayer::removeWebView() {
  if (!webView_) return;
  webView_->setDelegate(nullptr);
  webView_->stopLoading();
  webView_->removeFromSuperview();
  webView_ = nullptr;
}

void VLWebViewLayer::cancelNotice() {
  if (!isTouchEnabled()) return;
  eng::AudioEngine::shared().playEffect("button_tap2.caf");
  removeChildByTag(kBackdropTag);
  menu_ = nullptr;
  removeWebView();
  restoreOpenerInput();
  fnd::RefPtr<VLWebViewLayer> keep(this);
  removeFromParent();
}

void VLWebViewLayer::goBack() {
  if (webView_ && webView_->canGoBack()) webView_->goBack();
}

void VLWebViewLayer::goForward() {
  if (webView_ && webView_->canGoForward()) webView_->goForward();
}

void VLWebViewLayer::didFinishLoad(ui::WebView& view) {
  if (eng::MenuItem* back = button(kBackTag)) back->setOpacity(view.canGoBack() ? 255 : kDimmedButton);
  if (eng::MenuItem* forward = button(kForwardTag)) forward->setOpacity(view.canGoForward() ? 255 : kDimmedButton);
}

bool VLWebViewLayer::shouldStartLoad(ui::WebView&, const fnd::URLRequest& request, ui::WebView::NavigationType type) {
  svc::Application& app = svc::Application::shared();
  switch (webLinkAction(request.url, type, WebLinkHosts::fromSettings())) {
    case WebLinkAction::LoadInside:
      return true;
    case WebLinkAction::SocialProfile:
      openProfile(request.url);
      return false;
    case WebLinkAction::Microblog: {
      const std::string appAddress = fnd::Settings::shared().string("microblog_app_address");
      if (!appAddress.empty() && app.canOpenURL(appAddress)) app.openURL(appAddress);
      else app.openURL(request.url);
      return false;
    }
    case WebLinkAction::OpenOutside:
      if (!app.openURL(request.url)) fnd::logWarning(kLogTag, "the link could not be opened outside the game");
      return false;
  }
  return false;
}

void VLWebViewLayer::openProfile(const std::string& url) {
  svc::Application& app = svc::Application::shared();
  const std::string profile = fnd::Settings::shared().string("social_app_address") + lastPathComponent(url);
  if (app.canOpenURL(profile)) {
    app.openURL(profile);
    return;
  }
  fnd::RefPtr<ui::AlertView> alert = ui::AlertView::create(
      fnd::localized("n96title"), fnd::localized("n96content"), fnd::localized("button2_CANCEL"),
      {fnd::localized("button14_CONTINUE")});
  alert->setTag(kMissingAppAlertTag);
  alert->show();
}

void VLWebViewLayer::onExit() {
  // An opener that leaves the scene takes the layer with it: no page stays over the game.
  removeWebView();
  VLUILayer::onExit();
}
