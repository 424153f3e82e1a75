/*
 * Fetches a page, parses it into blocks of text runs, and paints them as placed fragments that
 * scroll and react to taps on links. A navigation goes from start() through finish() to show(),
 * which alone swaps the document and moves the history, so a failed load leaves the old page
 * standing. loading_ marks the one request whose answer still counts. Layout is put off until a
 * draw, a height query or a finished touch needs it, and show() makes it stale. Fragment positions
 * exclude margin and scroll; drawing adds them and hit testing takes them off.
 */
#include "ui/WebView.h"

#include <algorithm>
#include <cmath>

#include "engine/Director.h"
#include "foundation/Log.h"

namespace ui {

using eng::Color4B;
using eng::Rect;
using eng::Vec2;

namespace {
constexpr float kMargin = 8;
constexpr float kBodySize = 13;
constexpr Color4B kTextColor = {20, 20, 20, 255};
constexpr Color4B kLinkColor = {0, 70, 200, 255};

float headingSize(int level) {
  static const float sizes[] = {22, 18, 16, 14, 13, 12};
  return sizes[std::clamp(level, 1, 6) - 1];
}

eng::Size measureText(const std::string& text, float size, bool bold) {
  eng::text::TextRequest q;
  q.text = text;
  q.font = bold ? "Helvetica-Bold" : "Helvetica";
  q.fontSize = size;
  q.scale = viewPixelScale();
  eng::Size s = eng::text::measure(q);
  // Counts code points, not bytes: four characters at size 13 come to 0.55 * 13 * 4 = 28.6.
  if (s.width <= 0) {
    // No font could be loaded: an estimate keeps the layout (and the links' places) usable.
    s.width = 0.55f * size * float(eng::text::decodeUTF8(text).size());
  }
  if (s.height <= 0) s.height = size * 1.2f;
  return s;
}
}  // namespace

// Shared by the view and the session's callback, so it outlives whichever lets go first; a null
// owner tells a late answer that nobody waits for it.
struct WebView::Load {
  WebView* owner = nullptr;
  fnd::URLRequest request;
  NavigationType type = NavigationType::Other;
  // One-based place in the history that the page will take over; 0 adds a new entry.
  int historyTarget = 0;
};

WebView::WebView(Rect frame) : View(frame) { setBackgroundColor({255, 255, 255, 255}); }

WebView::~WebView() { stopLoading(); }

void WebView::stopLoading() {
  if (loading_) loading_->owner = nullptr;
  loading_ = nullptr;
}

void WebView::start(const fnd::URLRequest& request, NavigationType type, int historyTarget) {
  // Delegate calls below may drop the last outside reference; this one holds the view until the
  // method returns.
  fnd::RefPtr<WebView> keep(this);
  if (delegate_ && !delegate_->shouldStartLoad(*this, request, type)) return;
  std::string scheme = urlScheme(request.url);
  if (request.url == "about:blank") {
    stopLoading();
    if (delegate_) delegate_->didStartLoad(*this);
    show("", "about:blank", historyTarget);
    return;
  }
  // Checked ahead of stopLoading(), so a refused address does not cancel a load already under way.
  if (scheme != "http" && scheme != "https") {
    fnd::logWarning("ui", "the web view loads only http and https pages, not \"" + request.url + "\"");
    if (delegate_) delegate_->didFailLoad(*this, "unsupported URL");
    return;
  }
  stopLoading();
  auto load = std::make_shared<Load>();
  load->owner = this;
  load->request = request;
  load->type = type;
  load->historyTarget = historyTarget;
  // Set before the delegate hears of the start, so a stopLoading() made from that call reaches
  // this load and its answer is dropped.
  loading_ = load;
  if (delegate_) delegate_->didStartLoad(*this);
  fnd::URLSession& session = session_ ? *session_ : fnd::URLSession::shared();
  session.sendAsync(request, [load](fnd::URLResult result) {
    if (load->owner) load->owner->finish(load, std::move(result));
  });
}

void WebView::finish(const std::shared_ptr<Load>& load, fnd::URLResult result) {
  if (loading_ != load) return;
  fnd::RefPtr<WebView> keep(this);
  // Cleared before any delegate call; clearing it afterwards would wipe out a new load that the
  // delegate began in didFailLoad.
  loading_ = nullptr;
  if (result.error || !result.response) {
    std::string why = result.error ? result.error->message : "no response";
    fnd::logWarning("ui", "web page \"" + load->request.url + "\" did not load: " + why);
    if (delegate_) delegate_->didFailLoad(*this, why);
    return;
  }
  std::string type = result.response->header("Content-Type").value_or("text/html");
  for (char& c : type) c = char(std::tolower(static_cast<unsigned char>(c)));
  // After a redirect the response's address differs from the requested one; links resolve against
  // it and the history keeps it.
  std::string finalURL = result.response->url.empty() ? load->request.url : result.response->url;
  std::string body = result.text();
  if (type.find("text/plain") != std::string::npos) {
    // Plain text is shown as it is: escaped into a preformatted block.
    std::string escaped = "<pre>";
    for (char c : body) {
      if (c == '<') escaped += "&lt;";
      else if (c == '&') escaped += "&amp;";
      else escaped += c;
    }
    body = escaped + "</pre>";
  } else if (type.find("html") == std::string::npos && type.find("xml") == std::string::npos) {
    fnd::logWarning("ui", "web page \"" + finalURL + "\" is \"" + type + "\", which the web view does not show");
    if (delegate_) delegate_->didFailLoad(*this, "unsupported content type");
    return;
  }
  show(std::move(body), finalURL, load->historyTarget);
}

void WebView::show(std::string html, std::string url, int historyTarget) {
  HtmlDocument doc = parseHtml(html);
  if (!doc.error.empty()) {
    // The page that was shown stays.
    if (delegate_) delegate_->didFailLoad(*this, doc.error);
    return;
  }
  doc_ = std::move(doc);
  url_ = std::move(url);
  // A reload or back/forward step overwrites its own entry. With three pages and index_ 2,
  // goBack() passes 2, so index_ becomes 1 and nothing is cut off.
  if (historyTarget > 0 && size_t(historyTarget) <= history_.size()) {
    index_ = historyTarget - 1;
    history_[size_t(index_)] = url_;
  } else {
    // A new page discards everything ahead of the current one: A, B, C with index_ 0 becomes A, D
    // with index_ 1. At index_ -1 the list is emptied first.
    history_.resize(size_t(index_ + 1));
    history_.push_back(url_);
    index_ = int(history_.size()) - 1;
  }
  scroll_ = 0;
  laidOut_ = false;
  fragments_.clear();
  if (delegate_) delegate_->didFinishLoad(*this);
}

void WebView::loadHTMLString(std::string_view html, std::string baseURL) {
  stopLoading();
  if (delegate_) delegate_->didStartLoad(*this);
  show(std::string(html), baseURL.empty() ? std::string("about:blank") : std::move(baseURL), 0);
}

void WebView::reload() {
  if (index_ < 0) return;
  start(fnd::URLRequest(history_[size_t(index_)]), NavigationType::Reload, index_ + 1);
}

void WebView::goBack() {
  if (!canGoBack()) return;
  // index_ equals the one-based place of the previous page. It moves only in show(), so a failed
  // step back keeps the current position.
  start(fnd::URLRequest(history_[size_t(index_ - 1)]), NavigationType::BackForward, index_);
}

void WebView::goForward() {
  if (!canGoForward()) return;
  start(fnd::URLRequest(history_[size_t(index_ + 1)]), NavigationType::BackForward, index_ + 2);
}

void WebView::tapLink(const std::string& href) {
  std::string target = resolveURL(url_, href);
  if (target.empty()) {
    fnd::logWarning("ui", "link \"" + href + "\" cannot be resolved against \"" + url_ + "\"");
    return;
  }
  start(fnd::URLRequest(target), NavigationType::LinkClicked, 0);
}

std::string WebView::text() const {
  std::string out;
  for (auto& b : doc_.blocks) {
    if (!out.empty()) out += '\n';
    for (auto& r : b.runs) out += r.text;
  }
  return out;
}

std::vector<std::string> WebView::links() const {
  std::vector<std::string> out;
  // Only neighbouring repeats are merged, as when one link spans several runs: a, a, b, a gives a,
  // b, a.
  for (auto& b : doc_.blocks)
    for (auto& r : b.runs)
      if (!r.href.empty() && (out.empty() || out.back() != r.href)) out.push_back(r.href);
  return out;
}

void WebView::layout() {
  if (laidOut_) return;
  laidOut_ = true;
  fragments_.clear();
  float width = std::max(frame().size.width - 2 * kMargin, 20.0f);
  float y = 0;
  for (auto& block : doc_.blocks) {
    bool heading = block.kind == HtmlBlock::Kind::Heading;
    float size = heading ? headingSize(block.level) : kBodySize;
    float lineH = measureText("Ag", size, heading).height * 1.15f;
    float indent = block.kind == HtmlBlock::Kind::ListItem ? 14 : 0;
    // The width of a space is found as the difference between two texts, with a quarter of the
    // font size as the floor: 3.25 at size 13.
    float space = std::max(measureText("a a", size, heading).width - measureText("aa", size, heading).width, size * 0.25f);
    float x = indent;
    if (block.kind == HtmlBlock::Kind::ListItem) {
      Fragment bullet;
      bullet.text = "\xE2\x80\xA2";
      bullet.size = size;
      bullet.rect = {{2, y}, measureText(bullet.text, size, false)};
      fragments_.push_back(bullet);
    }
    auto newLine = [&] {
      x = indent;
      y += lineH;
    };
    for (auto& run : block.runs) {
      // Words of one run on one line become one fragment.
      Fragment* open = nullptr;
      size_t i = 0;
      const std::string& t = run.text;
      while (i < t.size()) {
        if (t[i] == '\n') {
          newLine();
          open = nullptr;
          ++i;
          continue;
        }
        if (t[i] == ' ') {
          if (x > indent) x += space;
          if (open) open = nullptr;
          ++i;
          continue;
        }
        size_t j = i;
        while (j < t.size() && t[j] != ' ' && t[j] != '\n') ++j;
        std::string word = t.substr(i, j - i);
        i = j;
        eng::Size s = measureText(word, size, heading);
        // The first word on a line is never wrapped, since a fresh line would give it no more
        // room.
        if (x > indent && x + s.width > width) {
          newLine();
          open = nullptr;
        }
        if (s.width > width - indent) {
          // A word wider than the panel is cut between characters.
          std::u32string cps = eng::text::decodeUTF8(word);
          std::u32string piece;
          for (char32_t c : cps) {
            std::u32string next = piece + c;
            // The test on piece puts at least one character on each line, however narrow the
            // panel. The last piece leaves the loop as word and is placed below.
            if (!piece.empty() && measureText(eng::text::encodeUTF8(next), size, heading).width > width - x) {
              Fragment f{{{x, y}, measureText(eng::text::encodeUTF8(piece), size, heading)}, eng::text::encodeUTF8(piece), run.href, size, heading, nullptr};
              fragments_.push_back(f);
              newLine();
              piece.clear();
              next = std::u32string(1, c);
            }
            piece = next;
          }
          word = eng::text::encodeUTF8(piece);
          s = measureText(word, size, heading);
          open = nullptr;
        }
        if (open && open->rect.origin.y == y) {
          // Continue the fragment: the gap already advanced x.
          open->text += " " + word;
          open->rect.size.width = x + s.width - open->rect.origin.x;
        } else {
          fragments_.push_back({{{x, y}, s}, word, run.href, size, heading, nullptr});
          open = &fragments_.back();
        }
        x += s.width;
      }
    }
    y += lineH + (heading ? 8 : 6);
  }
  contentH_ = y + 2 * kMargin;
}

float WebView::contentHeight() {
  layout();
  return contentH_;
}

void WebView::setScrollOffset(float y) {
  // Content 500 high in a 200 frame scrolls from 0 to 300; shorter content stays at 0.
  float maxOffset = std::max(0.0f, contentHeight() - frame().size.height);
  scroll_ = std::clamp(y, 0.0f, maxOffset);
}

void WebView::draw(UIRenderer& r, Rect f) {
  View::draw(r, f);
  layout();
  r.pushClip(f);
  float scale = viewPixelScale();
  for (auto& frag : fragments_) {
    float top = f.minY() + kMargin + frag.rect.origin.y - scroll_;
    if (top > f.maxY() || top + frag.rect.size.height < f.minY()) continue;
    // Rendered on first sight and kept with the fragment; a failed render leaves it null and is
    // tried again on the next draw.
    if (!frag.texture) {
      eng::text::TextRequest q;
      q.text = frag.text;
      q.font = frag.bold ? "Helvetica-Bold" : "Helvetica";
      q.fontSize = frag.size;
      q.scale = scale;
      if (auto img = eng::text::render(q)) frag.texture = eng::Texture::create(std::move(*img), scale);
    }
    Color4B c = frag.href.empty() ? kTextColor : kLinkColor;
    float left = f.minX() + kMargin + frag.rect.origin.x;
    if (frag.texture) r.drawText(*frag.texture, {left, top}, c);
    if (!frag.href.empty()) r.fillRect({left, top + frag.rect.size.height - 1, frag.rect.size.width, 1}, c);
  }
  r.popClip();
}

void WebView::touchBegan(Vec2 p) {
  touchStart_ = p;
  scrollStart_ = scroll_;
  dragged_ = false;
}

void WebView::touchMoved(Vec2 p) {
  float dy = p.y - touchStart_.y;
  // Movement under 5 on both axes still counts as a tap. Once past that, the touch stays a drag
  // even if it returns to its start.
  if (!dragged_ && std::fabs(dy) < 5 && std::fabs(p.x - touchStart_.x) < 5) return;
  dragged_ = true;
  setScrollOffset(scrollStart_ - dy);
}

void WebView::touchEnded(Vec2 p) {
  if (dragged_ || !pointInside(p)) return;
  layout();
  // Undoes the shift used in draw(): y 30 with offset 100 becomes 122 in fragment coordinates.
  Vec2 c{p.x - kMargin, p.y - kMargin + scroll_};
  for (auto& frag : fragments_) {
    if (!frag.href.empty() && frag.rect.contains(c)) {
      // A copy, because tapLink() can reach show() at once, for about:blank, and clear the
      // fragments that own the string.
      std::string href = frag.href;
      tapLink(href);
      return;
    }
  }
}

}  // namespace ui
