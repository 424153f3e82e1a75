#pragma once
// VLWebViewLayer: one web page in a framed 362 x 242 platform web view over a dimmed screen, with
// back, forward and close buttons. The game's notice board: the title and the farm open the web
// notice with it, the market a function decoration's help page, the picture book a credits page.
//
// For every link the player taps, the link policy decides whether the page loads inside, in
// another application or in the device's browser (webLinkAction). Nothing else the page does
// leaves the view: the platform web view runs no scripts.
//
// The opener's own controls stay inert while the layer is open: the layer switches the opener's
// input off and on again when it closes. Main thread only.
#include <string>

#include "UILayers/VLUILayer.h"
#include "ui/WebView.h"

// What a tapped link does.
enum class WebLinkAction {
  LoadInside,     // the page loads in the view
  SocialProfile,  // the social network's application shows the profile (or an alert says it is missing)
  Microblog,      // the microblog's application opens (or the link opens in the browser)
  OpenOutside,    // the link opens in the device's browser
};

// The hosts the policy knows, from the settings.
struct WebLinkHosts {
  std::string socialDomain;     // "social_network_domain"
  std::string boardHost;        // "bulletin_board_host"
  std::string microblogDomain;  // "microblog_domain"
  std::string staticHost;       // the host name of "static_host"
  static WebLinkHosts fromSettings();
};

// The policy for a load of `url` started the given way. Only tapped links leave the view.
WebLinkAction webLinkAction(const std::string& url, ui::WebView::NavigationType type, const WebLinkHosts& hosts);

class VLWebViewLayer : public VLUILayer, public ui::WebView::Delegate {
 public:
  static constexpr int kWebViewTag = 9642;
  static constexpr int kBackdropTag = 112, kBackdropZ = 100;
  static constexpr int kMenuTag = 0, kBackTag = 1, kForwardTag = 2, kCloseTag = 3, kItemZ = 55;
  static constexpr int kMissingAppAlertTag = 101;
  static constexpr float kPageWidth = 362, kPageHeight = 242;
  static constexpr uint8_t kDimmedButton = 100;
  static constexpr int kOfflineNoticeZ = 256;

  static fnd::RefPtr<VLWebViewLayer> layerWithLayer(VLUILayer* opener, const std::string& url);
  bool initWithLayer(VLUILayer* opener, const std::string& url);
  ~VLWebViewLayer() override;

  // The close button, and back and forward.
  void cancelNotice();
  void goBack();
  void goForward();

  ui::WebView* webView() const { return webView_.get(); }
  eng::MenuItem* button(int tag) const;

  // --- ui::WebView::Delegate ---
  bool shouldStartLoad(ui::WebView& view, const fnd::URLRequest& request, ui::WebView::NavigationType type) override;
  void didFinishLoad(ui::WebView& view) override;
  void didFailLoad(ui::WebView& view, const std::string& error) override;

  void onExit() override;
  const char* kindName() const override { return "VLWebViewLayer"; }

 private:
  void removeWebView();
  void openProfile(const std::string& url);
  // The connection-error notice over a page that cannot be shown (once per layer).
  void showOffline();
  fnd::RefPtr<ui::WebView> webView_;
  fnd::RefPtr<eng::Menu> menu_;
  bool offlineShown_ = false;
};
