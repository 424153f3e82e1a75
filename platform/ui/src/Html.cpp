// Reading HTML into text blocks, and resolving addresses against a page's address.
#include <gumbo.h>

#include <cctype>
#include <algorithm>
#include <cstring>

#include "foundation/Log.h"
#include "ui/WebView.h"

namespace ui {

namespace {

std::string lowerCase(std::string s) {
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

struct Builder {
  HtmlDocument doc;
  HtmlBlock block;
  std::vector<std::string> hrefs;
  bool lastSpace = true;
  int pre = 0;

  void flush() {
    // Trailing blanks go; a block with no text left is dropped.
    while (!block.runs.empty()) {
      std::string& t = block.runs.back().text;
      while (!t.empty() && t.back() == ' ') t.pop_back();
      if (t.empty()) block.runs.pop_back();
      else break;
    }
    bool any = false;
    for (auto& r : block.runs)
      if (r.text.find_first_not_of(" \n") != std::string::npos) any = true;
    if (any) doc.blocks.push_back(block);
    block = HtmlBlock{};
    lastSpace = true;
  }
  void begin(HtmlBlock::Kind kind, int level = 0) {
    flush();
    block.kind = kind;
    block.level = level;
  }
  void text(std::string_view s) {
    std::string out;
    for (char c : s) {
      unsigned char u = static_cast<unsigned char>(c);
      if (pre && c == '\n') {
        out += '\n';
        lastSpace = true;
      } else if (u == ' ' || u == '\t' || u == '\n' || u == '\r' || u == '\f') {
        if (!lastSpace) out += ' ';
        lastSpace = true;
      } else {
        out += c;
        lastSpace = false;
      }
    }
    if (out.empty()) return;
    std::string href = hrefs.empty() ? std::string() : hrefs.back();
    if (!block.runs.empty() && block.runs.back().href == href) block.runs.back().text += out;
    else block.runs.push_back({out, href});
  }
  void lineBreak() {
    std::string href = hrefs.empty() ? std::string() : hrefs.back();
    if (!block.runs.empty() && block.runs.back().href == href) {
      std::string& t = block.runs.back().text;
      while (!t.empty() && t.back() == ' ') t.pop_back();
      t += '\n';
    } else {
      block.runs.push_back({"\n", href});
    }
    lastSpace = true;
  }
};

bool skipped(GumboTag tag) {
  switch (tag) {
    case GUMBO_TAG_SCRIPT: case GUMBO_TAG_STYLE: case GUMBO_TAG_HEAD: case GUMBO_TAG_TEMPLATE:
    case GUMBO_TAG_IFRAME: case GUMBO_TAG_OBJECT: case GUMBO_TAG_EMBED: case GUMBO_TAG_APPLET:
    case GUMBO_TAG_SELECT: case GUMBO_TAG_TEXTAREA: case GUMBO_TAG_INPUT: case GUMBO_TAG_NOSCRIPT:
    case GUMBO_TAG_CANVAS: case GUMBO_TAG_SVG: case GUMBO_TAG_MATH: case GUMBO_TAG_AUDIO: case GUMBO_TAG_VIDEO:
      return true;
    default: return false;
  }
}

bool blockLevel(GumboTag tag) {
  switch (tag) {
    case GUMBO_TAG_P: case GUMBO_TAG_DIV: case GUMBO_TAG_UL: case GUMBO_TAG_OL: case GUMBO_TAG_TABLE:
    case GUMBO_TAG_TR: case GUMBO_TAG_BLOCKQUOTE: case GUMBO_TAG_PRE: case GUMBO_TAG_SECTION:
    case GUMBO_TAG_ARTICLE: case GUMBO_TAG_HEADER: case GUMBO_TAG_FOOTER: case GUMBO_TAG_NAV:
    case GUMBO_TAG_DL: case GUMBO_TAG_DT: case GUMBO_TAG_DD: case GUMBO_TAG_HR: case GUMBO_TAG_CENTER:
    case GUMBO_TAG_ADDRESS: case GUMBO_TAG_FIGURE: case GUMBO_TAG_FIGCAPTION: case GUMBO_TAG_MAIN:
    case GUMBO_TAG_ASIDE: case GUMBO_TAG_FORM: case GUMBO_TAG_BODY:
      return true;
    default: return false;
  }
}

void walk(Builder& b, const GumboNode* node, int depth) {
  if (depth > 200) return;  // hostile nesting: what lies deeper is not shown
  if (node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_WHITESPACE || node->type == GUMBO_NODE_CDATA) {
    b.text(node->v.text.text);
    return;
  }
  if (node->type != GUMBO_NODE_ELEMENT && node->type != GUMBO_NODE_TEMPLATE && node->type != GUMBO_NODE_DOCUMENT) return;
  if (node->type == GUMBO_NODE_DOCUMENT) {
    for (unsigned i = 0; i < node->v.document.children.length; ++i)
      walk(b, static_cast<const GumboNode*>(node->v.document.children.data[i]), depth + 1);
    return;
  }
  const GumboElement& el = node->v.element;
  GumboTag tag = el.tag;
  if (tag == GUMBO_TAG_HEAD) {
    // Only the title is read from the head.
    for (unsigned i = 0; i < el.children.length; ++i) {
      auto* c = static_cast<const GumboNode*>(el.children.data[i]);
      if (c->type == GUMBO_NODE_ELEMENT && c->v.element.tag == GUMBO_TAG_TITLE && c->v.element.children.length > 0) {
        auto* t = static_cast<const GumboNode*>(c->v.element.children.data[0]);
        if (t->type == GUMBO_NODE_TEXT) b.doc.title = t->v.text.text;
      }
    }
    return;
  }
  if (skipped(tag)) return;
  if (tag == GUMBO_TAG_BR) {
    b.lineBreak();
    return;
  }
  if (tag == GUMBO_TAG_IMG) {
    const GumboAttribute* alt = gumbo_get_attribute(&el.attributes, "alt");
    if (alt && alt->value[0]) {
      if (!b.lastSpace) b.text(" ");
      b.text(alt->value);
    }
    return;
  }
  int heading = 0;
  switch (tag) {
    case GUMBO_TAG_H1: heading = 1; break;
    case GUMBO_TAG_H2: heading = 2; break;
    case GUMBO_TAG_H3: heading = 3; break;
    case GUMBO_TAG_H4: heading = 4; break;
    case GUMBO_TAG_H5: heading = 5; break;
    case GUMBO_TAG_H6: heading = 6; break;
    default: break;
  }
  bool isBlock = heading || tag == GUMBO_TAG_LI || blockLevel(tag);
  HtmlBlock::Kind outer = b.block.kind;
  int outerLevel = b.block.level;
  if (heading) b.begin(HtmlBlock::Kind::Heading, heading);
  else if (tag == GUMBO_TAG_LI) b.begin(HtmlBlock::Kind::ListItem);
  else if (isBlock) b.begin(HtmlBlock::Kind::Paragraph);
  bool link = false;
  if (tag == GUMBO_TAG_A) {
    if (const GumboAttribute* href = gumbo_get_attribute(&el.attributes, "href")) {
      std::string h = href->value;
      size_t a = h.find_first_not_of(" \t\r\n"), z = h.find_last_not_of(" \t\r\n");
      h = a == std::string::npos ? std::string() : h.substr(a, z - a + 1);
      b.hrefs.push_back(h);
      link = true;
    }
  }
  if (tag == GUMBO_TAG_PRE) ++b.pre;
  if (tag == GUMBO_TAG_TD || tag == GUMBO_TAG_TH) {
    if (!b.lastSpace) b.text(" ");
  }
  for (unsigned i = 0; i < el.children.length; ++i)
    walk(b, static_cast<const GumboNode*>(el.children.data[i]), depth + 1);
  if (tag == GUMBO_TAG_PRE) --b.pre;
  if (link) b.hrefs.pop_back();
  if (isBlock) {
    b.flush();
    // Text after a nested block continues in the kind of the block around it.
    bool outerHeading = outer == HtmlBlock::Kind::Heading;
    b.block.kind = outerHeading ? HtmlBlock::Kind::Paragraph : outer;
    b.block.level = outerHeading ? 0 : outerLevel;
  }
}


// The deepest nesting the markup could build: elements opened minus those closed, leaving out
// void elements and those whose end tags may be left out (the parser closes them itself).
int nestingEstimate(std::string_view html) {
  static const char* const open[] = {"br", "img", "hr", "meta", "link", "input", "area", "base", "col", "embed",
                                     "param", "source", "track", "wbr", "p", "li", "dt", "dd", "option", "tr",
                                     "td", "th", "!", "?"};
  int depth = 0, deepest = 0;
  for (size_t i = 0; i + 1 < html.size(); ++i) {
    if (html[i] != '<') continue;
    bool closing = html[i + 1] == '/';
    size_t n = i + (closing ? 2 : 1), e = n;
    while (e < html.size() && (std::isalnum(static_cast<unsigned char>(html[e])) || html[e] == '!' || html[e] == '?')) ++e;
    if (e == n) continue;
    std::string name = lowerCase(std::string(html.substr(n, e - n)));
    bool counted = true;
    for (const char* v : open)
      if (name == v || (name[0] == v[0] && (v[0] == '!' || v[0] == '?'))) counted = false;
    if (!counted) continue;
    size_t gt = html.find('>', e);
    bool selfClosing = gt != std::string_view::npos && gt > 0 && html[gt - 1] == '/';
    if (closing) depth = depth > 0 ? depth - 1 : 0;
    else if (!selfClosing) deepest = std::max(deepest, ++depth);
  }
  return deepest;
}

}  // namespace

HtmlDocument parseHtml(std::string_view html) {
  if (html.size() > kMaxHtmlBytes) {
    fnd::logError("ui", "web page of " + std::to_string(html.size()) + " bytes is too large to show");
    return {{}, {}, "page too large"};
  }
  if (nestingEstimate(html) > kMaxHtmlNesting) {
    fnd::logError("ui", "web page nests its elements too deeply to show");
    return {{}, {}, "page nested too deeply"};
  }
  Builder b;
  GumboOutput* out = gumbo_parse_with_options(&kGumboDefaultOptions, html.data(), html.size());
  if (!out) return {};
  walk(b, out->document, 0);
  b.flush();
  gumbo_destroy_output(&kGumboDefaultOptions, out);
  return std::move(b.doc);
}

// --- addresses ---

namespace {

struct Parts {
  std::string scheme, authority, path, query, fragment;
  bool hasAuthority = false, hasQuery = false, hasFragment = false;
};

size_t schemeEnd(std::string_view s) {
  if (s.empty() || !std::isalpha(static_cast<unsigned char>(s[0]))) return std::string_view::npos;
  for (size_t i = 1; i < s.size(); ++i) {
    char c = s[i];
    if (c == ':') return i;
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return std::string_view::npos;
  }
  return std::string_view::npos;
}

Parts split(std::string_view s) {
  Parts p;
  size_t se = schemeEnd(s);
  if (se != std::string_view::npos) {
    p.scheme = std::string(s.substr(0, se));
    s.remove_prefix(se + 1);
  }
  size_t hash = s.find('#');
  if (hash != std::string_view::npos) {
    p.hasFragment = true;
    p.fragment = std::string(s.substr(hash + 1));
    s = s.substr(0, hash);
  }
  size_t q = s.find('?');
  if (q != std::string_view::npos) {
    p.hasQuery = true;
    p.query = std::string(s.substr(q + 1));
    s = s.substr(0, q);
  }
  if (s.substr(0, 2) == "//") {
    p.hasAuthority = true;
    s.remove_prefix(2);
    size_t slash = s.find('/');
    p.authority = std::string(s.substr(0, slash));
    s = slash == std::string_view::npos ? std::string_view() : s.substr(slash);
  }
  p.path = std::string(s);
  return p;
}

std::string removeDots(const std::string& path) {
  std::vector<std::string> out;
  size_t i = 0;
  bool absolute = !path.empty() && path[0] == '/';
  std::string seg;
  bool trailing = false;
  while (i <= path.size()) {
    size_t j = path.find('/', i);
    if (j == std::string::npos) j = path.size();
    seg = path.substr(i, j - i);
    trailing = false;
    if (seg == ".") {
      trailing = true;
    } else if (seg == "..") {
      if (!out.empty()) out.pop_back();
      trailing = true;
    } else if (!(seg.empty() && i == 0 && absolute)) {
      out.push_back(seg);
    }
    i = j + 1;
  }
  std::string r = absolute ? "/" : "";
  for (size_t k = 0; k < out.size(); ++k) {
    if (k) r += '/';
    r += out[k];
  }
  if (trailing && !r.empty() && r.back() != '/') r += '/';
  return r;
}

std::string join(const Parts& p) {
  std::string r;
  if (!p.scheme.empty()) r += p.scheme + ":";
  if (p.hasAuthority) r += "//" + p.authority;
  r += p.path;
  if (p.hasQuery) r += "?" + p.query;
  if (p.hasFragment) r += "#" + p.fragment;
  return r;
}

std::string lower(std::string s) {
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

std::string resolveURL(std::string_view base, std::string_view ref) {
  // Blanks around an address in a page are not part of it.
  while (!ref.empty() && std::isspace(static_cast<unsigned char>(ref.front()))) ref.remove_prefix(1);
  while (!ref.empty() && std::isspace(static_cast<unsigned char>(ref.back()))) ref.remove_suffix(1);
  Parts r = split(ref);
  if (!r.scheme.empty()) {
    r.path = removeDots(r.path);
    return join(r);
  }
  Parts b = split(base);
  if (b.scheme.empty()) return {};
  Parts t;
  t.scheme = b.scheme;
  if (r.hasAuthority) {
    t.hasAuthority = true;
    t.authority = r.authority;
    t.path = removeDots(r.path);
    t.hasQuery = r.hasQuery;
    t.query = r.query;
  } else {
    t.hasAuthority = b.hasAuthority;
    t.authority = b.authority;
    if (r.path.empty()) {
      t.path = b.path;
      t.hasQuery = r.hasQuery || b.hasQuery;
      t.query = r.hasQuery ? r.query : b.query;
    } else {
      if (r.path[0] == '/') {
        t.path = removeDots(r.path);
      } else {
        std::string merged;
        if (b.hasAuthority && b.path.empty()) merged = "/" + r.path;
        else merged = b.path.substr(0, b.path.rfind('/') == std::string::npos ? 0 : b.path.rfind('/') + 1) + r.path;
        t.path = removeDots(merged);
      }
      t.hasQuery = r.hasQuery;
      t.query = r.query;
    }
  }
  if (t.hasAuthority && t.path.empty()) t.path = "/";
  t.hasFragment = r.hasFragment;
  t.fragment = r.fragment;
  return join(t);
}

std::string urlScheme(std::string_view url) {
  size_t se = schemeEnd(url);
  return se == std::string_view::npos ? std::string() : lower(std::string(url.substr(0, se)));
}

std::string urlHost(std::string_view url) {
  Parts p = split(url);
  if (p.scheme.empty() || !p.hasAuthority) return {};
  std::string a = p.authority;
  size_t at = a.rfind('@');
  if (at != std::string::npos) a = a.substr(at + 1);
  if (!a.empty() && a[0] == '[') {
    size_t close = a.find(']');
    return lower(a.substr(0, close == std::string::npos ? a.size() : close + 1));
  }
  size_t colon = a.find(':');
  return lower(a.substr(0, colon));
}

}  // namespace ui
