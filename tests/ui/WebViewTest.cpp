// The web view against pages served on 127.0.0.1: link policy, relative links, history, failures.
#include <httplib.h>

#include <chrono>
#include <thread>

#include "UiFixture.h"
#include "foundation/RunLoop.h"
#include "foundation/Transport.h"
#include "ui/WebView.h"

using namespace uitest;
using ui::WebView;

namespace {

// The notice board's rule: pages of the content host load in place, others open outside.
struct Policy : WebView::Delegate {
  std::string contentHost = "127.0.0.1";
  std::vector<std::pair<std::string, WebView::NavigationType>> asked;
  std::vector<std::string> openedOutside, failures;
  int started = 0, finished = 0;
  bool shouldStartLoad(WebView&, const fnd::URLRequest& r, WebView::NavigationType type) override {
    asked.emplace_back(r.url, type);
    if (type != WebView::NavigationType::LinkClicked) return true;
    std::string host = ui::urlHost(r.url);
    if (host.empty() || host.find(contentHost) != std::string::npos) return true;
    openedOutside.push_back(r.url);
    return false;
  }
  void didStartLoad(WebView&) override { ++started; }
  void didFinishLoad(WebView&) override { ++finished; }
  void didFailLoad(WebView&, const std::string& e) override { failures.push_back(e); }
};

const char* kIndex = R"html(<!DOCTYPE html><html><head><title>Notices</title><script>document.write("no")</script>
<style>p{color:red}</style></head><body>
<h1>News</h1>
<p>First line<br>second   line <img src="a.png" alt="[rabbit]"> end.</p>
<ul><li>One</li><li><a href="page2.html">Page two</a></li></ul>
<p><a href="/notice/page3.html">three</a> <a href="http://elsewhere.example/x">out</a>
<a href="javascript:alert(1)">js</a></p>
</body></html>)html";

class WebViewServer : public UiFixture {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    fnd::dispatch::setInlineMode(false);
    fnd::RunLoop::main().clear();
    auto page = [](const char* body) {
      return [body](const httplib::Request&, httplib::Response& res) { res.set_content(body, "text/html; charset=utf-8"); };
    };
    server_.Get("/notice/index.html", page(kIndex));
    server_.Get("/notice/page2.html", page("<p>Two <a href=\"../notice/index.html\">home</a></p>"));
    server_.Get("/notice/page3.html", page("<p>Three</p>"));
    server_.Get("/notice/one-link.html", page("<a href=\"page2.html\">Go</a>"));
    server_.Get("/notice/moved", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/notice/page3.html"); });
    server_.Get("/notice/pic.png", [](const httplib::Request&, httplib::Response& res) { res.set_content("\x89PNG", "image/png"); });
    port_ = server_.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port_, 0);
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    for (int i = 0; i < 500 && !server_.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_TRUE(server_.is_running());
    web = WebView::create({0, 0, 362, 242});
    web->setTag(9642);
    web->setCenter({240, 159});
    web->setSession(&session_);
    web->setDelegate(&policy);
    host().addSubview(web.get());
  }
  void TearDown() override {
    web->setDelegate(nullptr);
    web->removeFromSuperview();
    web = nullptr;
    server_.stop();
    if (thread_.joinable()) thread_.join();
    fnd::dispatch::waitForBackgroundWork(10);
    fnd::RunLoop::main().clear();
    UiFixture::TearDown();
  }
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  bool settle() { return fnd::RunLoop::main().runUntil([&] { return !web->isLoading(); }, 10); }

  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  fnd::URLSession session_{std::make_shared<fnd::CurlTransport>()};
  Policy policy;
  fnd::RefPtr<WebView> web;
};

}  // namespace

TEST(WebViewAddresses, ResolveAgainstThePage) {
  struct Case {
    const char* base;
    const char* ref;
    const char* out;
  } cases[] = {
      {"http://h.example/a/b/c.html", "d.html", "http://h.example/a/b/d.html"},
      {"http://h.example/a/b/c.html", "../d.html", "http://h.example/a/d.html"},
      {"http://h.example/a/b/c.html", "../../../d.html", "http://h.example/d.html"},
      {"http://h.example/a/b/c.html", "/x/y", "http://h.example/x/y"},
      {"http://h.example/a/b/c.html", "//other.example/z", "http://other.example/z"},
      {"http://h.example/a/b/c.html?q=1", "?p=2", "http://h.example/a/b/c.html?p=2"},
      {"http://h.example/a/b/c.html?q=1#x", "#top", "http://h.example/a/b/c.html?q=1#top"},
      {"http://h.example/a/b/c.html", "./", "http://h.example/a/b/"},
      {"http://h.example", "d.html", "http://h.example/d.html"},
      {"http://h.example/a/", "  e f.html ", "http://h.example/a/e f.html"},
      {"http://h.example/a/", "https://s.example/./p/../q", "https://s.example/q"},
      {"http://h.example/a/", "mailto:x@y.example", "mailto:x@y.example"},
      {"about:blank", "d.html", "about:d.html"},
      {"", "d.html", ""},
  };
  for (auto& c : cases) EXPECT_EQ(ui::resolveURL(c.base, c.ref), c.out) << c.base << " + " << c.ref;
  EXPECT_EQ(ui::urlHost("https://User@WWW.Social.example:8443/p"), "www.social.example");
  EXPECT_EQ(ui::urlHost("/relative"), "");
  EXPECT_EQ(ui::urlScheme("HTTP://x"), "http");
}

TEST(WebViewHtml, TextLinksAndBlocks) {
  ui::HtmlDocument d = ui::parseHtml(kIndex);
  EXPECT_EQ(d.title, "Notices");
  ASSERT_GE(d.blocks.size(), 5u);
  EXPECT_EQ(d.blocks[0].kind, ui::HtmlBlock::Kind::Heading);
  EXPECT_EQ(d.blocks[0].level, 1);
  EXPECT_EQ(d.blocks[1].runs[0].text, "First line\nsecond line [rabbit] end.");
  EXPECT_EQ(d.blocks[2].kind, ui::HtmlBlock::Kind::ListItem);
  EXPECT_EQ(d.blocks[3].runs[0].href, "page2.html");
  // Unclosed and broken markup still gives its text.
  ui::HtmlDocument broken = ui::parseHtml("<p>a<b>b<p>c<a href='x'>d");
  ASSERT_EQ(broken.blocks.size(), 2u);
  EXPECT_EQ(broken.blocks[1].runs.back().href, "x");
}

TEST_F(WebViewServer, LinkPolicyRelativeLinksAndHistory) {
  web->loadRequest(fnd::URLRequest(url("/notice/index.html")));
  ASSERT_TRUE(settle());
  EXPECT_EQ(policy.finished, 1);
  EXPECT_EQ(web->url(), url("/notice/index.html"));
  EXPECT_NE(web->text().find("second line [rabbit] end."), std::string::npos);
  EXPECT_EQ(web->text().find("document.write"), std::string::npos);  // scripts never show or run
  EXPECT_EQ(web->links(), (std::vector<std::string>{"page2.html", "/notice/page3.html", "http://elsewhere.example/x",
                                                    "javascript:alert(1)"}));
  EXPECT_FALSE(web->canGoBack());

  // Refused: opened outside, nothing loads.
  web->tapLink("http://elsewhere.example/x");
  EXPECT_FALSE(web->isLoading());
  EXPECT_EQ(policy.openedOutside, (std::vector<std::string>{"http://elsewhere.example/x"}));
  EXPECT_EQ(web->url(), url("/notice/index.html"));

  // A relative link resolves against the page's host and loads in place.
  web->tapLink("page2.html");
  ASSERT_TRUE(settle());
  EXPECT_EQ(policy.asked.back(), std::make_pair(url("/notice/page2.html"), WebView::NavigationType::LinkClicked));
  EXPECT_EQ(web->url(), url("/notice/page2.html"));
  EXPECT_TRUE(web->canGoBack());
  EXPECT_FALSE(web->canGoForward());

  web->goBack();
  ASSERT_TRUE(settle());
  EXPECT_EQ(policy.asked.back().second, WebView::NavigationType::BackForward);
  EXPECT_EQ(web->url(), url("/notice/index.html"));
  EXPECT_TRUE(web->canGoForward());
  web->goForward();
  ASSERT_TRUE(settle());
  EXPECT_EQ(web->url(), url("/notice/page2.html"));
  EXPECT_FALSE(web->canGoForward());

  // A new link after going back drops the forward pages.
  web->goBack();
  ASSERT_TRUE(settle());
  web->tapLink("/notice/page3.html");
  ASSERT_TRUE(settle());
  EXPECT_EQ(web->history(), (std::vector<std::string>{url("/notice/index.html"), url("/notice/page3.html")}));
  EXPECT_FALSE(web->canGoForward());

  // Other schemes do not load, even when the policy lets them.
  size_t failures = policy.failures.size();
  policy.contentHost = "";  // let everything through
  web->tapLink("javascript:alert(1)");
  EXPECT_FALSE(web->isLoading());
  EXPECT_EQ(policy.failures.size(), failures + 1);
  EXPECT_EQ(web->url(), url("/notice/page3.html"));
  EXPECT_EQ(policy.openedOutside.size(), 1u);
}

TEST_F(WebViewServer, RedirectsFailuresAndWhatItDoesNotShow) {
  web->loadRequest(fnd::URLRequest(url("/notice/moved")));
  ASSERT_TRUE(settle());
  EXPECT_EQ(web->url(), url("/notice/page3.html"));  // the page's address is where it came from
  EXPECT_EQ(web->text(), "Three");

  web->loadRequest(fnd::URLRequest(url("/notice/pic.png")));
  ASSERT_TRUE(settle());
  ASSERT_EQ(policy.failures.size(), 1u);
  EXPECT_EQ(web->text(), "Three");  // a failed load leaves the page as it was

  web->loadRequest(fnd::URLRequest("http://127.0.0.1:1/nothing", 5));
  ASSERT_TRUE(settle());
  EXPECT_EQ(policy.failures.size(), 2u);
  EXPECT_EQ(web->history().size(), 1u);

  web->loadRequest(fnd::URLRequest("about:blank"));
  EXPECT_EQ(web->url(), "about:blank");
  EXPECT_EQ(web->text(), "");
  EXPECT_EQ(policy.started, 4);
}

TEST_F(WebViewServer, TapOnALinkLoadsItAndNeverReachesTheEngine) {
  web->loadRequest(fnd::URLRequest(url("/notice/one-link.html")));
  ASSERT_TRUE(settle());
  eng::Rect f = web->frame();
  tap({f.minX() + 12, f.minY() + 14});
  ASSERT_TRUE(settle());
  EXPECT_EQ(web->url(), url("/notice/page2.html"));
  tap({f.maxX() - 5, f.maxY() - 5});  // on the page, not on a link
  EXPECT_FALSE(web->isLoading());
  EXPECT_EQ(engine.began, 0);
  tap({2, 2});  // outside the web view
  EXPECT_EQ(engine.began, 1);
}

TEST_F(WebViewServer, AViewGoneBeforeItsPageArrivesIsNotCalled) {
  web->loadRequest(fnd::URLRequest(url("/notice/index.html")));
  web->setDelegate(nullptr);
  web->removeFromSuperview();
  eng::Director::shared().drainReleasePool();
  web = nullptr;
  fnd::dispatch::waitForBackgroundWork(10);
  fnd::RunLoop::main().drain();
  EXPECT_EQ(policy.finished, 0);
  web = WebView::create({0, 0, 10, 10});
}

TEST(WebViewHtml, HostilePagesAreRefusedQuickly) {
  std::string deep;
  for (int i = 0; i < 50000; ++i) deep += "<div>";
  auto t0 = std::chrono::steady_clock::now();
  ui::HtmlDocument d = ui::parseHtml(deep);
  EXPECT_FALSE(d.error.empty());
  EXPECT_TRUE(d.blocks.empty());
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(2));
  EXPECT_FALSE(ui::parseHtml(std::string(ui::kMaxHtmlBytes + 1, 'a')).error.empty());
  // Many paragraphs and list items left open are ordinary pages, not deep ones.
  std::string flat;
  for (int i = 0; i < 3000; ++i) flat += "<p>para<li>item<br><img alt=x>";
  ui::HtmlDocument ok = ui::parseHtml(flat);
  EXPECT_TRUE(ok.error.empty());
  EXPECT_EQ(ok.blocks.size(), 6000u);
}
