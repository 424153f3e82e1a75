#pragma once
// A small web view: it fetches a page through the URL loading layer, reads its HTML and shows the
// text and links in a scrolling panel (paragraphs, line breaks, headings, list items, links;
// images as their alt text). No scripts run and nothing is embedded; only http, https and
// about:blank load. Every load asks the delegate first (the link policy), with how it started.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/Url.h"
#include "ui/View.h"

namespace ui {

// The page's content as laid out blocks of runs (a run is text, a link when href is set).
struct HtmlRun {
  std::string text;
  std::string href;  // as written in the page
};
struct HtmlBlock {
  enum class Kind { Paragraph, Heading, ListItem };
  Kind kind = Kind::Paragraph;
  int level = 0;  // heading 1..6
  std::vector<HtmlRun> runs;
};
struct HtmlDocument {
  std::string title;
  std::vector<HtmlBlock> blocks;
  std::string error;  // set (and the blocks empty) when the page was not read
};
// Largest page read, and the deepest nesting of elements: the parser's time grows with the square
// of the depth, so a hostile page of nested tags would otherwise hold the main thread for minutes.
inline constexpr size_t kMaxHtmlBytes = 1024 * 1024;
inline constexpr int kMaxHtmlNesting = 1000;
// Reads HTML (any, broken or not) into blocks; script, style, head and form controls are left out.
HtmlDocument parseHtml(std::string_view html);

// `ref` resolved against `base` (absolute URLs stay as they are; "//host/x", "/x", "x", "../x",
// "?q" and "#f" take what they lack from the base). Empty when the base is not absolute.
std::string resolveURL(std::string_view base, std::string_view ref);
// The scheme (lower case) and host (lower case, no port or user) of an absolute URL; empty if none.
std::string urlScheme(std::string_view url);
std::string urlHost(std::string_view url);

class WebView : public View {
 public:
  enum class NavigationType { LinkClicked, FormSubmitted, BackForward, Reload, FormResubmitted, Other };
  struct Delegate {
    virtual ~Delegate() = default;
    virtual bool shouldStartLoad(WebView&, const fnd::URLRequest&, NavigationType) { return true; }
    virtual void didStartLoad(WebView&) {}
    virtual void didFinishLoad(WebView&) {}
    virtual void didFailLoad(WebView&, const std::string& /*error*/) {}
  };

  explicit WebView(eng::Rect frame = {});
  ~WebView() override;
  static fnd::RefPtr<WebView> create(eng::Rect frame) { return fnd::makeRef<WebView>(frame); }
  Kind kind() const override { return Kind::WebView; }

  void setDelegate(Delegate* d) { delegate_ = d; }
  Delegate* delegate() const { return delegate_; }
  // The session pages come through (the program's shared one unless set).
  void setSession(fnd::URLSession* s) { session_ = s; }

  void loadRequest(const fnd::URLRequest& request) { start(request, NavigationType::Other, 0); }
  void loadHTMLString(std::string_view html, std::string baseURL);
  void reload();
  void stopLoading();
  bool isLoading() const { return loading_ != nullptr; }
  bool canGoBack() const { return index_ > 0; }
  bool canGoForward() const { return index_ >= 0 && size_t(index_ + 1) < history_.size(); }
  void goBack();
  void goForward();
  // A tap on a link with this href (resolved against the page).
  void tapLink(const std::string& href);

  // The address of the page shown (after redirects), its history, its content.
  const std::string& url() const { return url_; }
  const std::vector<std::string>& history() const { return history_; }
  int historyIndex() const { return index_; }
  const HtmlDocument& document() const { return doc_; }
  // The page's text, blocks separated by new lines.
  std::string text() const;
  // Every link's href in page order.
  std::vector<std::string> links() const;

  float contentHeight();
  float scrollOffset() const { return scroll_; }
  void setScrollOffset(float y);

  void draw(UIRenderer& r, eng::Rect hostFrame) override;
  void touchBegan(eng::Vec2 p) override;
  void touchMoved(eng::Vec2 p) override;
  void touchEnded(eng::Vec2 p) override;

 protected:
  void layoutChanged() override { laidOut_ = false; }

 private:
  struct Load;
  struct Fragment {
    eng::Rect rect;  // in content coordinates
    std::string text, href;
    float size = 12;
    bool bold = false;
    fnd::RefPtr<eng::Texture> texture;
  };
  // historyTarget: 0 = a new entry, else the index back/forward goes to (+1 so 0 stays "new").
  void start(const fnd::URLRequest& request, NavigationType type, int historyTarget);
  void finish(const std::shared_ptr<Load>& load, fnd::URLResult result);
  void show(std::string html, std::string url, int historyTarget);
  void layout();

  Delegate* delegate_ = nullptr;
  fnd::URLSession* session_ = nullptr;
  std::shared_ptr<Load> loading_;
  std::string url_;
  std::vector<std::string> history_;
  int index_ = -1;
  HtmlDocument doc_;
  bool laidOut_ = false;
  std::vector<Fragment> fragments_;
  float contentH_ = 0, scroll_ = 0;
  eng::Vec2 touchStart_;
  float scrollStart_ = 0;
  bool dragged_ = false;
};

}  // namespace ui
