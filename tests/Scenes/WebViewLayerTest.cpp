// The web view popup over a real farm with pages from a local static host: the frame and buttons,
// links that load inside (and the back button that lights up), links that leave for the browser
// or the social network's application, closing, and the farm's showing of a changed notice.
#include "Data/UserData.h"
#include "Farm/FarmDoors.h"
#include "FrontEndFixture.h"
#include "UILayers/VLUIConfirmLayer.h"
#include "UILayers/VLWebViewLayer.h"
#include "UILayers/WebNotice.h"
#include "Util/VLUtil.h"
#include "VLEventManager.h"
#include "foundation/Bundle.h"
#include "services/Application.h"
#include "ui/AlertView.h"
#include "ui/View.h"

namespace {

using frontendtest::FrontEndFixture;
using frontendtest::Reply;

// Each popup test runs against a real farm and two small pages. Page A holds one link of each sort
// the popup must tell apart: a relative one to page B, one to the social network and one to a
// foreign host.
class WebViewPopup : public FrontEndFixture {
 protected:
  void prepare(UserData& d) override { openQuietly(d); }
  void SetUp() override {
    FrontEndFixture::SetUp();
    // A fatal failure in the base SetUp returns only from that function, so without this check the
    // lines below would go on with a farm that may not exist.
    if (HasFatalFailure()) return;
    finishOpening();
    host.set("/notice/mirel/release/a.html",
             Reply{200, "<p>Page A <a href=\"b.html\">next</a> <a href=\"https://www.social.example.invalid/people/hana\">hana</a> "
                        "<a href=\"https://elsewhere.example/x\">away</a></p>"});
    host.set("/notice/mirel/release/b.html", Reply{200, "<p>Page B</p>"});
    // Input is switched on here so that finding it off later can only be the popup's doing.
    farm->setIsInputEnabled(true);
  }
  // The farm's child list keeps the layer alive once the local reference ends. The raw pointer is
  // therefore good only while the layer stays on the farm; a test that closes the layer and still
  // looks at it must hold its own reference.
  VLWebViewLayer* open(const std::string& path) {
    fnd::RefPtr<VLWebViewLayer> layer = VLWebViewLayer::layerWithLayer(farm.get(), host.origin() + path);
    farm->addChild(layer.get(), webnotice::kFarmBoardZ, webnotice::kBoardTag);
    stepFrames(1);
    return layer.get();
  }
  // Pages arrive over HTTP some frames after the layer opens, so this steps frames until the text
  // turns up. The web view is asked for anew on each try, since it may be null.
  bool showing(VLWebViewLayer* layer, const char* words) {
    return stepUntil([&] { return layer->webView() && layer->webView()->text().find(words) != std::string::npos; });
  }
};

TEST_F(WebViewPopup, ItDimsTheScreenTakesTheOpenersInputAndShowsThePageInItsFrame) {
  VLWebViewLayer* layer = open("/notice/mirel/release/a.html");
  EXPECT_FALSE(farm->isInputEnabled());
  ASSERT_NE(layer->webView(), nullptr);
  EXPECT_EQ(layer->webView()->tag(), VLWebViewLayer::kWebViewTag);
  EXPECT_EQ(layer->webView()->frame().size, (eng::Size{362, 242}));
  // The web view hangs on the platform's view and not in the layer's node tree, so removing the
  // node does not by itself prove the web view gone; the closing test searches the platform's
  // subviews for that reason.
  EXPECT_EQ(layer->webView()->superview(), VLUtil::glView());
  ASSERT_NE(layer->getChildByTag(VLWebViewLayer::kBackdropTag), nullptr);
  for (int tag : {VLWebViewLayer::kBackTag, VLWebViewLayer::kForwardTag, VLWebViewLayer::kCloseTag})
    EXPECT_NE(layer->button(tag), nullptr) << tag;
  ASSERT_TRUE(showing(layer, "Page A"));
  // A page opened first has no history, so the back button starts dimmed. The link test sees the
  // same button at 255 after one step forward.
  EXPECT_EQ(layer->button(VLWebViewLayer::kBackTag)->opacity(), VLWebViewLayer::kDimmedButton);
  EXPECT_NE(std::find(logs.begin(), logs.end(), "information"), logs.end());
}

// The back, forward and close buttons stand whole on the phone's 320-point height.
TEST_F(WebViewPopup, ItsButtonsStayWholeOnTheScreen) {
  VLWebViewLayer* layer = open("/notice/mirel/release/a.html");
  eng::Node* menu = layer->getChildByTag(VLWebViewLayer::kBackdropTag)->getChildByTag(VLWebViewLayer::kMenuTag);
  ASSERT_NE(menu, nullptr);
  const eng::Size win = VLUtil::winSize();
  for (int tag : {VLWebViewLayer::kBackTag, VLWebViewLayer::kForwardTag, VLWebViewLayer::kCloseTag}) {
    // The box is in the menu's coordinates, so the menu converts its two corners. A box at (10, 5)
    // sized 30 by 20 gives the corners (10, 5) and (40, 25) before the conversion.
    const eng::Rect box = layer->button(tag)->boundingBox();
    const eng::Vec2 low = menu->convertToWorldSpace(box.origin);
    const eng::Vec2 high = menu->convertToWorldSpace({box.origin.x + box.size.width, box.origin.y + box.size.height});
    EXPECT_GE(low.x, 0) << tag;
    EXPECT_GE(low.y, 0) << tag;
    EXPECT_LE(high.x, win.width) << tag;
    EXPECT_LE(high.y, win.height) << tag;
  }
}

// Offline, or when the page does not load, the connection notice stands in place of the page:
// no empty frame and no second close button beside it, and its OK closes the page and gives the
// opener its input back.
TEST_F(WebViewPopup, OfflineOrAFailedLoadShowsTheConnectionNoticeAndItsOkClosesThePage) {
  // Looks through the layer's direct children by type and gives null when no notice stands there.
  auto notice = [](VLWebViewLayer* layer) -> VLUIConfirmLayer* {
    for (const auto& c : layer->children())
      if (auto* d = dynamic_cast<VLUIConfirmLayer*>(c.get())) return d;
    return nullptr;
  };
  // A backdrop that is missing and one that is merely hidden both count as not shown.
  auto frameShown = [](VLWebViewLayer* layer) {
    eng::Node* backdrop = layer->getChildByTag(VLWebViewLayer::kBackdropTag);
    return backdrop && backdrop->isVisible();
  };
  // Port 1 on the loopback address is expected to have no listener, so the load fails without any
  // outside network. The reference is kept because the layer is still examined after it has left
  // the farm.
  fnd::RefPtr<VLWebViewLayer> failed = VLWebViewLayer::layerWithLayer(farm.get(), "http://127.0.0.1:1/notice.html");
  farm->addChild(failed.get(), webnotice::kFarmBoardZ, webnotice::kBoardTag);
  // The failure is reported only after the load was tried, so the notice has to be waited for. In
  // the offline case below it already stands after the single frame that open() steps.
  ASSERT_TRUE(stepUntil([&] { return notice(failed.get()) != nullptr; }));
  EXPECT_TRUE(failed->webView()->isHidden());
  EXPECT_FALSE(frameShown(failed.get())) << "the empty frame and its close button are not shown";
  notice(failed.get())->pushOk();
  stepFrames(2);
  EXPECT_EQ(failed->parent(), nullptr) << "the notice's OK closes the page";
  EXPECT_TRUE(farm->isInputEnabled());

  // The connection stays off for the rest of the test, so the failed load, which needs the online
  // path, has to come first.
  reach->setFlags(0);
  // Taken into a reference at once, because parent() is read after the OK has removed the layer.
  fnd::RefPtr<VLWebViewLayer> offline(open("/notice/mirel/release/a.html"));
  ASSERT_NE(notice(offline.get()), nullptr);
  EXPECT_TRUE(offline->webView()->isHidden());
  EXPECT_FALSE(frameShown(offline.get()));
  notice(offline.get())->pushOk();
  stepFrames(2);
  EXPECT_EQ(offline->parent(), nullptr);
  EXPECT_TRUE(farm->isInputEnabled());
}

TEST_F(WebViewPopup, ALinkOfTheStaticHostLoadsInsideAndLightsTheBackButton) {
  VLWebViewLayer* layer = open("/notice/mirel/release/a.html");
  ASSERT_TRUE(showing(layer, "Page A"));
  layer->webView()->tapLink("b.html");
  ASSERT_TRUE(showing(layer, "Page B"));
  EXPECT_EQ(layer->button(VLWebViewLayer::kBackTag)->opacity(), 255);
  // Going back leaves page B ahead in the history, which is what lights the forward button.
  layer->goBack();
  ASSERT_TRUE(showing(layer, "Page A"));
  EXPECT_EQ(layer->button(VLWebViewLayer::kForwardTag)->opacity(), 255);
}

TEST_F(WebViewPopup, OtherLinksLeaveForTheBrowserOrTheSocialApplicationAndThePageStays) {
  VLWebViewLayer* layer = open("/notice/mirel/release/a.html");
  ASSERT_TRUE(showing(layer, "Page A"));
  // The application object is shared and may already hold requests, so the test compares with the
  // count from before the tap and looks at the last entry only.
  const size_t before = svc::Application::shared().openURLRequests().size();
  layer->webView()->tapLink("https://elsewhere.example/x");
  stepFrames(2);
  const auto& opened = svc::Application::shared().openURLRequests();
  ASSERT_GT(opened.size(), before);
  EXPECT_EQ(opened.back(), "https://elsewhere.example/x");
  EXPECT_NE(layer->webView()->text().find("Page A"), std::string::npos);

  // Without the social network's application: its alert, and nothing else.
  layer->webView()->tapLink("https://www.social.example.invalid/people/hana");
  stepFrames(2);
  ui::AlertView* alert = ui::EngineHostView::shared().visibleAlert();
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(alert->tag(), VLWebViewLayer::kMissingAppAlertTag);
  EXPECT_EQ(alert->title(), fnd::localized("n96title"));
  EXPECT_NE(layer->webView()->text().find("Page A"), std::string::npos);
  alert->dismissWithClickedButtonIndex(1);
}

TEST_F(WebViewPopup, CloseTakesThePageAwayAndGivesTheOpenerItsInputBack) {
  int finished = 0;
  VLWebViewLayer* layer = open("/notice/mirel/release/a.html");
  layer->setCallback([&] { ++finished; });
  layer->cancelNotice();
  stepFrames(1);
  EXPECT_EQ(farm->getChildByTag(webnotice::kBoardTag), nullptr);
  EXPECT_EQ(finished, 1);
  EXPECT_TRUE(farm->isInputEnabled());
  // Checks the platform's side of the closing: no web view may be left over the farm.
  for (const auto& v : VLUtil::glView()->subviews()) EXPECT_NE(v->kind(), ui::View::Kind::WebView);
}

TEST_F(WebViewPopup, AChangedNoticeOpensTheBoardOverTheFarmOnce) {
  // The farm's doors are global to the program, so the ones in place are kept here and put back at
  // the end, before another test builds a farm.
  const FarmDoors doors = farmDoors();
  installWebNotice();
  // The page's name depends on the preferred language of the machine, so the path is built with
  // the same functions and the test runs under any language.
  host.set("/notice/mirel/release/web_" + webnotice::noticeLanguage(webnotice::firstPreferredLanguage()) + "/index.html",
           Reply{200, "<p>News</p>"});
  // The flag is raised before the farm is rebuilt, so that the new farm meets it while opening. It
  // is down again by the time the board stands.
  user->setNotificationFlag(true);
  rebuildFarm();
  finishOpening();
  advance(0.5);
  auto* board = dynamic_cast<VLWebViewLayer*>(farm->getChildByTag(webnotice::kBoardTag));
  ASSERT_NE(board, nullptr);
  EXPECT_EQ(board->zOrder(), webnotice::kFarmBoardZ);
  EXPECT_FALSE(user->notificationFlag());
  ASSERT_TRUE(showing(board, "News"));
  board->cancelNotice();
  // Half a second gives the farm time to open a second board, which must not happen now that the
  // flag is down.
  advance(0.5);
  EXPECT_EQ(farm->getChildByTag(webnotice::kBoardTag), nullptr);
  EXPECT_TRUE(farm->isInputEnabled());
  setFarmDoors(doors);
}

}  // namespace
