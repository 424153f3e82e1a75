#pragma once
// HelpScene: the help screen, reached from the title and left back to a new title. The help pages
// of the player's language in a platform web view below a row of three buttons: the customer
// support form (opened in the device's browser with the player's identity and device filled in),
// the apology gift (coins and jewels the contact server grants; see HelpRequests.h), and the exit.
//
// While the gift's question, claim or result, or any dialog, is open the buttons do nothing.
// Without a network (or a contact host) the support and gift buttons give the connection notice.
// The claim's request runs on a background thread; the credit, its save and the result are made
// on the main thread.
#include <string>

#include "Scenes/HelpRequests.h"
#include "UILayers/VLUILayer.h"
#include "ui/Controls.h"
#include "ui/WebView.h"

class HelpScene : public VLUILayer {
 public:
  static constexpr int kBackgroundTag = 33, kDialogZ = 10, kOfflineDialogZ = 999;
  static constexpr float kTopStrip = 40;
  static constexpr int kOfflineWordsTag = 77;

  static fnd::RefPtr<HelpScene> node();
  bool init() override;
  ~HelpScene() override;

  // --- the buttons ---
  void goCustomerSupport();
  void checkOwabi();
  void startCallback();
  // --- the gift ---
  void receiveYes();
  void receiveNo();
  // The claim's request and reply check (background thread); nothing when the reply is not taken.
  static std::optional<help::Grant> getOwabiInfo(const help::Facts& facts, const std::string& salt);
  // On the main thread: credits an accepted grant once, saves it and sends the receipt, whether or
  // not the help screen is still shown (the server counts the gift as given).
  static help::Outcome settle(const std::optional<help::Grant>& grant);
  void messageWindowMake(const std::string& result);
  void cancelMessageWindow();

  int state() const { return _state; }
  ui::WebView* webView() const { return webView_.get(); }
  ui::ActivityIndicator* kurukuru() const { return kurukuru_.get(); }
  void onExit() override;
  const char* kindName() const override { return "HelpScene"; }
  // Whether the help pages could not be shown (offline, no help host, or a failed load).
  bool pagesUnavailable() const { return pagesUnavailable_; }

 private:
  void removePlatformViews();
  // The pages cannot be shown: the web view is hidden and the offline notice opens (once).
  void showOffline();
  // "knock.caf" and the connection notice over the screen; the pages come back with its OK when
  // they can be shown.
  void connectionNotice();
  // Watches the help page's load: a page that fails to load counts as offline.
  struct PageWatch : ui::WebView::Delegate {
    HelpScene* scene = nullptr;
    void didFailLoad(ui::WebView&, const std::string& error) override;
  } pageWatch_;
  bool pagesUnavailable_ = false;
  int _state = 1;
  bool leaving_ = false;
  fnd::RefPtr<ui::WebView> webView_;
  fnd::RefPtr<ui::ActivityIndicator> kurukuru_;
};
