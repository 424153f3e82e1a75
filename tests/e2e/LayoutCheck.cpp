#include "LayoutCheck.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>

#include "Painter.h"
#include "engine/Texture.h"

namespace e2e {

namespace {

struct Box {
  double x = 0, y = 0, w = 0, h = 0;
  double right() const { return x + w; }
  double top() const { return y + h; }
};

Box boxOf(const nlohmann::json& a) { return {a[0].get<double>(), a[1].get<double>(), a[2].get<double>(), a[3].get<double>()}; }

// Glyphs a hair apart are rounding, not a collision.
constexpr double kSlack = 0.75;

// Two labels on one line read as two words when the room between their glyphs is at least this
// share of their height (a space is about a third).
constexpr double kWordGap = 0.15;

bool overlap(const Box& a, const Box& b) {
  return std::min(a.right(), b.right()) - std::max(a.x, b.x) > kSlack &&
         std::min(a.top(), b.top()) - std::max(a.y, b.y) > kSlack;
}
bool inside(const Box& inner, const Box& outer) {
  return inner.x >= outer.x - kSlack && inner.y >= outer.y - kSlack && inner.right() <= outer.right() + kSlack &&
         inner.top() <= outer.top() + kSlack;
}
Box intersection(const Box& a, const Box& b) {
  const double x = std::max(a.x, b.x), y = std::max(a.y, b.y);
  return {x, y, std::min(a.right(), b.right()) - x, std::min(a.top(), b.top()) - y};
}
bool endsWith(const std::string& s, const std::string& tail) {
  return !tail.empty() && s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

std::string describe(const Box& b) {
  std::ostringstream o;
  o << "[" << b.x << ", " << b.y << ", " << b.w << " x " << b.h << "]";
  return o.str();
}

// A shown label or picture, numbered in drawing order (the dump lists children as they draw).
struct Shown {
  std::string text;  // a label's text, a picture's name
  Box box;           // a label's drawn glyphs, a picture's box
  bool cut = false;
  int order = 0;
  int view = -1;  // the scroll view it scrolls in (numbered as met), -1 for none
  // A label turned off the axes (the word on a corner ribbon): its box is the upright box round
  // its turned glyphs, wider than the text, so it is held to other labels but not to the edges of
  // the pictures it is drawn across.
  bool turned = false;
  std::vector<Box> drawings;  // a picture's drawn parts (its glyphs, on screen): text keeps off them
  std::string kind;           // a picture's template in the art manifest
  std::array<int, 3> color{255, 255, 255};  // a label's colour
  bool opaque = true;  // not faded: it hides what it is drawn over
  bool clipped = false;  // a picture a list's edge cuts
  int button = -1;     // the button a picture is part of (numbered as met), -1 for none
};

// A button as it is drawn: the box round its pictures, and its number in the walk.
struct Button {
  std::string name;
  Box box;
  int index = -1;
};

// What the art manifest says of a picture: its template, its size, where its glyphs and figures
// are drawn (shares of its width and height, y down).
struct ArtEntry {
  std::string kind;
  std::vector<std::array<double, 4>> glyphs;
};

const std::map<std::string, ArtEntry>& art() {
  static const std::map<std::string, ArtEntry> entries = [] {
    std::map<std::string, ArtEntry> out;
    const std::string dir = std::string(MIREL_SOURCE_DIR) + "/resources/art/";
    std::ifstream m(dir + "manifest.json"), t(dir + "templates.json");
    const nlohmann::json manifest = nlohmann::json::parse(m, nullptr, false), templates = nlohmann::json::parse(t, nullptr, false);
    if (manifest.is_discarded() || templates.is_discarded()) return out;
    const nlohmann::json kinds = templates.value("templates", nlohmann::json::object());
    for (const auto& e : manifest.value("images", nlohmann::json::array())) {
      const auto size = e.value("size", std::vector<int>{0, 0});
      if (size.size() != 2 || size[0] <= 0 || size[1] <= 0) continue;
      ArtEntry a{e.value("template", "none"), {}};
      for (const auto& g : resbuild::drawingBoxes(e, kinds, size[0], size[1]))
        a.glyphs.push_back({g[0] / size[0], g[1] / size[1], g[2] / size[0], g[3] / size[1]});
      out[e.value("name", "")] = std::move(a);
    }
    return out;
  }();
  return entries;
}

// Where a shown picture's glyphs lie on screen.
std::vector<Box> drawingsOf(const nlohmann::json& node, const std::string& picture, const Box& box) {
  std::vector<Box> out;
  const auto it = art().find(picture);
  if (it == art().end() || std::fmod(std::abs(node.value("rotation", 0.0)), 90.0) > 0.5) return out;
  const bool flipX = node.value("flipX", false), flipY = node.value("flipY", false);
  for (const auto& g : it->second.glyphs) {
    const double x = flipX ? 1 - g[0] - g[2] : g[0], yDown = flipY ? 1 - g[1] - g[3] : g[1];
    out.push_back({box.x + x * box.w, box.y + (1 - yDown - g[3]) * box.h, g[2] * box.w, g[3] * box.h});
  }
  return out;
}

double area(const Box& b) { return std::max(0.0, b.w) * std::max(0.0, b.h); }

// Where a walk of the dump is: inside a label (its children are its border or shadow copies),
// inside a scroll view (which shows only what lies in its box).
struct Walk {
  std::vector<Shown> labels, pictures;
  std::vector<Button> buttons;
  std::vector<std::string> faults;
  int order = 0, views = 0;
  int buttonsMet = 0, inButton = -1;  // buttons met so far, the one being walked
};

// A scroll view a label lies in: its box, and along which axes a player can drag what lies
// beyond its edges into sight.
struct View {
  Box box;
  bool acrossX = false, acrossY = false;
};
View viewOf(const nlohmann::json& node) {
  View v{boxOf(node["box"])};
  const std::string direction = node.value("direction", "both");
  const bool drags = node.value("dragging", true);
  const auto content = node.value("content", std::vector<double>{0, 0});
  const auto size = node.value("view", std::vector<double>{v.box.w, v.box.h});
  if (content.size() == 2 && size.size() == 2) {
    v.acrossX = drags && direction != "vertical" && content[0] > size[0] + kSlack;
    v.acrossY = drags && direction != "horizontal" && content[1] > size[1] + kSlack;
  }
  return v;
}

// The box round a button's pictures (its own box when it shows none).
void picturesIn(const nlohmann::json& node, std::optional<Box>& around) {
  if (!node.value("visible", true)) return;
  if (node.value("kind", "") != "Label" && !node.value("frame", node.value("image", "")).empty() && node.contains("box")) {
    const Box b = boxOf(node["box"]);
    if (!around) {
      around = b;
    } else {
      const double x = std::min(around->x, b.x), y = std::min(around->y, b.y);
      around = Box{x, y, std::max(around->right(), b.right()) - x, std::max(around->top(), b.top()) - y};
    }
  }
  if (node.contains("children"))
    for (const auto& child : node["children"]) picturesIn(child, around);
}

// A picture keeps the shape it was drawn in: a small one pulled out of it (a square plate made
// three times as wide as it is high) shows blurred, stair-stepped edges. A strip or a line (under
// 16 points across one way) may be stretched along itself.
std::string stretched(const nlohmann::json& node) {
  if (!node.contains("scale") || !node.contains("size")) return "";
  const nlohmann::json& scale = node["scale"];
  const double sx = scale.is_array() ? scale.at(0).get<double>() : scale.get<double>();
  const double sy = scale.is_array() ? scale.at(1).get<double>() : sx;
  const double w = node["size"].at(0).get<double>(), h = node["size"].at(1).get<double>();
  if (w < 16 || h < 16 || sx <= 0 || sy <= 0) return "";
  constexpr double kMost = 1.5;
  if (std::max(sx, sy) <= kMost || std::max(sx, sy) / std::min(sx, sy) <= kMost) return "";
  char text[96];
  std::snprintf(text, sizeof text, "is stretched out of its shape (%.2f by %.2f)", sx, sy);
  return text;
}

// What a player sees: nodes shown through all their ancestors, not faded out, on screen; in a
// scroll view, only what lies wholly in its box (the rest is scrolled out of sight), and text its
// edge cuts only where the player can drag the rest into sight. Children under their parent
// (below z 0) draw before it.
void collect(const nlohmann::json& node, bool shown, bool inLabel, int view, const View& clip, Walk& walk) {
  shown = shown && node.value("visible", true) && node.value("opacity", 255) > 0;
  if (!shown) return;
  const std::string kind = node.value("kind", "");
  const bool label = kind == "Label";
  const nlohmann::json none = nlohmann::json::array();
  const nlohmann::json& children = node.contains("children") ? node["children"] : none;
  View inner = clip;
  int innerView = view;
  if ((kind == "TableView" || kind == "ScrollView") && node.contains("box")) {
    innerView = walk.views++;
    inner = viewOf(node);
  }
  const bool isButton = kind.size() >= 8 && kind.compare(kind.size() - 8, 8, "MenuItem") == 0;
  const int outerButton = walk.inButton;
  if (isButton) walk.inButton = walk.buttonsMet++;
  auto visitChildren = [&](bool below) {
    for (const auto& child : children)
      if ((child.value("z", 0) < 0) == below) collect(child, shown, inLabel || label, innerView, inner, walk);
  };
  visitChildren(true);
  if (label && !inLabel && node.contains("ink") && !node.value("text", "").empty()) {
    Shown s;
    s.text = node.value("text", "");
    s.box = boxOf(node["ink"]);
    s.cut = node.value("cut", false);
    s.order = walk.order++;
    s.view = view;
    s.turned = std::fmod(std::abs(node.value("rotation", 0.0)), 90.0) > 0.5;
    const auto c = node.value("color", std::vector<int>{255, 255, 255});
    if (c.size() == 3) s.color = {c[0], c[1], c[2]};
    if (view == -1 ? overlap(s.box, clip.box) : inside(s.box, clip.box)) {
      walk.labels.push_back(std::move(s));
    } else if (view != -1 && overlap(s.box, clip.box)) {
      const bool cutX = s.box.x < clip.box.x - kSlack || s.box.right() > clip.box.right() + kSlack;
      const bool cutY = s.box.y < clip.box.y - kSlack || s.box.top() > clip.box.top() + kSlack;
      if ((cutX && !clip.acrossX) || (cutY && !clip.acrossY))
        walk.faults.push_back("\"" + s.text + "\" " + describe(s.box) + " is cut by the edge of a list that cannot scroll it into sight " +
                              describe(clip.box));
      // A list at rest shows its texts whole: a word its side cuts reads as another word ("A
      // chest of jewel"), and a row half under its lower edge shows half its letters, though a
      // drag would show the rest.
      else if (cutX || cutY)
        walk.faults.push_back("\"" + s.text + "\" " + describe(s.box) + " is cut by the " + (cutX ? "side" : "top or bottom") +
                              " edge of its list at rest " + describe(clip.box));
    }
  }
  // A picture in a scroll view shows only its part inside the view.
  const std::string picture = node.value("frame", node.value("image", ""));
  if (!label && !picture.empty() && node.contains("box")) {
    Shown s;
    s.text = picture;
    s.box = boxOf(node["box"]);
    s.order = walk.order++;
    s.view = view;
    s.opaque = node.value("opacity", 255) == 255;
    s.button = walk.inButton;
    s.drawings = drawingsOf(node, picture, s.box);
    if (const auto it = art().find(picture); it != art().end()) s.kind = it->second.kind;
    if (const std::string why = stretched(node); !why.empty()) walk.faults.push_back(picture + " " + why);
    if (overlap(s.box, clip.box)) {
      if (view != -1) {
        s.clipped = !inside(s.box, clip.box);
        s.box = intersection(s.box, clip.box);
        for (Box& d : s.drawings) d = intersection(d, clip.box);
      }
      walk.pictures.push_back(std::move(s));
    }
  }
  if (isButton) {
    std::optional<Box> around;
    picturesIn(node, around);
    const Box b = around ? *around : boxOf(node["box"]);
    std::string name = "a button";
    for (const auto& child : children)
      if (const std::string f = child.value("frame", child.value("image", "")); !f.empty() && child.value("visible", true)) {
        name = f;
        break;
      }
    if (overlap(b, clip.box)) walk.buttons.push_back({name, b, walk.inButton});
  }
  visitChildren(false);
  walk.inButton = outerButton;
}

// The first node of a kind, of "kind#tag", or showing a picture ("@name").
const nlohmann::json* findRoot(const nlohmann::json& node, const std::string& root) {
  bool match = false;
  if (root.rfind('@', 0) == 0) {
    match = node.value("frame", node.value("image", "")) == root.substr(1);
  } else {
    const size_t hash = root.find('#');
    match = node.value("kind", "") == root.substr(0, hash) &&
            (hash == std::string::npos || std::to_string(node.value("tag", 0)) == root.substr(hash + 1));
  }
  if (match) return &node;
  if (node.contains("children"))
    for (const auto& child : node["children"])
      if (const nlohmann::json* found = findRoot(child, root)) return found;
  return nullptr;
}

const nlohmann::json* findBox(const nlohmann::json& node, const Belongs& b) {
  const bool byKind = !b.kind.empty() && node.value("kind", "") == b.kind && (b.tag == -1 || node.value("tag", 0) == b.tag);
  const bool byPicture = !b.picture.empty() && (endsWith(node.value("image", ""), b.picture) || endsWith(node.value("frame", ""), b.picture));
  if ((byKind || byPicture) && node.value("visible", true)) return &node;
  if (node.contains("children"))
    for (const auto& child : node["children"])
      if (const nlohmann::json* found = findBox(child, b)) return found;
  return nullptr;
}

// How bright a colour looks (relative luminance of sRGB), and the contrast of two such.
double luminance(int r, int g, int b) {
  auto lin = [](int c) {
    const double v = c / 255.0;
    return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b);
}
double contrast(double a, double b) { return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05); }

// Text a player can read stands out from what is drawn round its letters: in every stretch of a
// label as wide as it is high, most of the pixels round the glyphs (taken from the screen as it
// was drawn) differ from the text's colour. Black text on a black silhouette has none that do.
constexpr double kReadableContrast = 2.0;
std::vector<std::string> readabilityFaults(const std::vector<Shown>& labels, const std::vector<Shown>& pictures,
                                           const std::string& screenshot, float width, float height) {
  std::ifstream in(screenshot, std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::optional<eng::Image> image = eng::decodeImage(bytes, screenshot);
  if (!image) return {"the screenshot " + screenshot + " cannot be read"};
  const double scale = image->width / double(width);
  std::vector<std::string> faults;
  for (const Shown& a : labels) {
    if (a.turned) continue;
    // Text scrolling under a picture drawn over its list (an edge, a scroll hint) is read once
    // it is scrolled clear.
    if (a.view != -1 && std::any_of(pictures.begin(), pictures.end(), [&](const Shown& p) {
          return p.view != a.view && p.order > a.order && overlap(p.box, a.box);
        }))
      continue;
    const double text = luminance(a.color[0], a.color[1], a.color[2]);
    const Box b = intersection(a.box, {0, 0, width, height});
    if (b.w <= 1 || b.h <= 1) continue;
    const int y0 = int(std::floor((height - b.top()) * scale)), y1 = int(std::ceil((height - b.y) * scale));
    const double stretch = std::max(b.h, 4.0);
    for (double x = b.x; x < b.right() - 0.5; x += stretch) {
      const int x0 = int(std::floor(x * scale)), x1 = int(std::ceil(std::min(x + stretch, b.right()) * scale));
      std::vector<double> seen;
      for (int py = std::max(0, y0); py < std::min(image->height, y1); ++py)
        for (int px = std::max(0, x0); px < std::min(image->width, x1); ++px) {
          const eng::Color4B c = eng::unpackRGBA(image->pixels[size_t(py) * image->width + px]);
          seen.push_back(contrast(text, luminance(c.r, c.g, c.b)));
        }
      if (seen.size() < 4) continue;
      // The letters fill less than half of their box: the pixel at the 70th of a hundred is round them.
      std::nth_element(seen.begin(), seen.begin() + seen.size() * 7 / 10, seen.end());
      if (seen[seen.size() * 7 / 10] < kReadableContrast) {
        std::ostringstream o;
        o << "\"" << a.text << "\" " << describe(a.box) << " cannot be read on what is behind it at x " << x << " (contrast "
          << seen[seen.size() * 7 / 10] << ")";
        faults.push_back(o.str());
        break;
      }
    }
  }
  return faults;
}

// A hint (an arrow saying where more lies, where to tap) or a badge (a sale's tag, a "new" mark)
// is drawn over what it points at or marks: it never covers a word, whichever is drawn first, nor a
// button it does not belong to (the tab beside the marked one), whichever of the two is drawn first.
bool isHint(const Shown& p) { return p.kind == "arrow"; }
bool isBadge(const Shown& p) { return p.text == "sale_icon.png" || p.text == "new_icon_v1.png"; }
std::vector<std::string> coverFaults(const std::vector<Shown>& labels, const std::vector<Shown>& pictures,
                                     const std::vector<Button>& buttons) {
  std::vector<std::string> faults;
  for (const Shown& p : pictures) {
    if (!isHint(p) && !isBadge(p)) continue;
    const std::vector<Box> drawn = p.drawings.empty() ? std::vector<Box>{p.box} : p.drawings;
    for (const Shown& a : labels)
      if (!(a.order > p.order && inside(a.box, p.box)) &&  // the badge's own word
          std::any_of(drawn.begin(), drawn.end(), [&](const Box& d) { return overlap(d, a.box); }))
        faults.push_back(std::string(isHint(p) ? "the hint " : "the badge ") + p.text + " " + describe(p.box) + " covers \"" + a.text +
                         "\" " + describe(a.box));
    if (isBadge(p))
      for (const Button& b : buttons)
        if (b.index != p.button && overlap(b.box, p.box))
          faults.push_back("the badge " + p.text + " " + describe(p.box) + " covers the button " + b.name + " " + describe(b.box));
  }
  return faults;
}

// A character's card names it on the strip across its lower part: a card seen whole with no word
// there leaves the player guessing. A card a list's edge cuts, or one drawn as small as an icon (its
// strip could hold no word a player reads, so it is named beside it), is left alone.
std::vector<std::string> nameStripFaults(const std::vector<Shown>& labels, const std::vector<Shown>& pictures, const Box& screen) {
  constexpr double kIconCardWidth = 40;
  std::vector<std::string> faults;
  for (const Shown& c : pictures) {
    if (c.kind != "card" || c.text == "card_back.png" || c.text.rfind("card_overlay", 0) == 0) continue;
    if (c.clipped || c.box.w < kIconCardWidth || !inside(c.box, screen)) continue;
    const Box strip{c.box.x + 0.1 * c.box.w, c.box.y, 0.8 * c.box.w, 0.3 * c.box.h};
    const bool named = std::any_of(labels.begin(), labels.end(), [&](const Shown& a) {
      const double mx = a.box.x + a.box.w / 2, my = a.box.y + a.box.h / 2;
      return a.order > c.order && mx >= strip.x && mx <= strip.right() && my >= strip.y && my <= strip.top();
    });
    if (!named) faults.push_back("the card " + c.text + " " + describe(c.box) + " shows no name on its strip " + describe(strip));
  }
  // A card in a list shows its strip whole at rest (a back's strip says it is not met yet): a bar
  // or frame drawn over the list's edge hides the words' lower half, though the card lies inside
  // the list's own box.
  for (const Shown& c : pictures) {
    if (c.kind != "card" || c.view == -1 || c.clipped) continue;
    const Box written{c.box.x + 0.1 * c.box.w, c.box.y + 0.09 * c.box.h, 0.8 * c.box.w, 0.15 * c.box.h};
    for (const Shown& p : pictures)
      if (p.view != c.view && p.order > c.order && p.opaque && overlap(p.box, written)) {
        faults.push_back("the card " + c.text + " " + describe(c.box) + " has its name strip " + describe(written) + " under " + p.text +
                         " " + describe(p.box) + " drawn over its list");
        break;
      }
  }
  return faults;
}

// A window's close button: two over each other are one tap for two windows.
std::vector<std::string> closeButtonFaults(const std::vector<Shown>& pictures) {
  std::vector<const Shown*> closes;
  for (const Shown& p : pictures)
    if (p.button != -1 && p.text.rfind("exit_button", 0) == 0) closes.push_back(&p);
  // The first is out of sight when a window's opaque face, drawn between the two, covers it.
  auto hidden = [&](const Shown& under, const Shown& over) {
    return std::any_of(pictures.begin(), pictures.end(), [&](const Shown& q) {
      return q.opaque && q.order > under.order && q.order < over.order && q.button != over.button && q.button != under.button &&
             inside(under.box, q.box);
    });
  };
  std::vector<std::string> faults;
  for (size_t i = 0; i < closes.size(); ++i)
    for (size_t j = i + 1; j < closes.size(); ++j)
      if (closes[i]->button != closes[j]->button && overlap(closes[i]->box, closes[j]->box) && !hidden(*closes[i], *closes[j]))
        faults.push_back("the close button " + describe(closes[i]->box) + " overlaps another close button " + describe(closes[j]->box));
  return faults;
}

}  // namespace

std::vector<std::string> layoutFaults(const nlohmann::json& scene, const std::string& root,
                                      const std::vector<Belongs>& boxes, float screenWidth, float screenHeight,
                                      const std::string& screenshot) {
  std::vector<std::string> faults;
  const nlohmann::json* top = root.empty() ? &scene : findRoot(scene, root);
  if (!top) return {"no " + root + " on the screen"};
  const Box screen{0, 0, screenWidth, screenHeight};
  Walk walk;
  collect(*top, true, false, -1, View{screen}, walk);
  faults = walk.faults;
  // A window's face (an opaque panel or board) hides what was drawn before it within its box: the
  // farm under the quest list is not seen, so it is not checked.
  for (const Shown& w : std::vector<Shown>(walk.pictures))
    if (w.opaque && (w.kind == "panel" || w.kind == "board"))
      for (std::vector<Shown>* shown : {&walk.labels, &walk.pictures})
        std::erase_if(*shown, [&](const Shown& s) {
          // A picture whose drawing lies under the board is hidden, whatever its clear margins.
          const bool drawnUnder = !s.drawings.empty() && std::all_of(s.drawings.begin(), s.drawings.end(),
                                                                      [&](const Box& d) { return inside(d, w.box); });
          return s.order < w.order && (inside(s.box, w.box) || drawnUnder);
        });
  const std::vector<Shown>& labels = walk.labels;
  const std::vector<Shown>& pictures = walk.pictures;
  // Whether a picture drawn between `below` and the label holds the label whole: it covers what
  // lies below it there (a panel over a list's edge).
  auto coveredFor = [&](const Shown& below, const Shown& label) {
    return std::any_of(pictures.begin(), pictures.end(), [&](const Shown& p) {
      return p.opaque && p.order > below.order && p.order < label.order && inside(label.box, p.box);
    });
  };

  for (size_t i = 0; i < labels.size(); ++i) {
    const Shown& a = labels[i];
    if (a.cut) faults.push_back("\"" + a.text + "\" does not fit its box");
    if (!inside(a.box, screen)) faults.push_back("\"" + a.text + "\" leaves the screen at " + describe(a.box));
    // A picture the text touches holds it whole (its plaque, its button, its card) or is not
    // touched at all (an icon, a frame's edge), unless the text's own plaque covers it there.
    // What scrolls passes under the pictures drawn over its view (its edges, its frame).
    for (const Shown& p : pictures)
      if (!a.turned && overlap(a.box, p.box) && !inside(a.box, p.box) && !coveredFor(p, a) &&
          !(a.view != -1 && p.view != a.view && p.order > a.order))
        faults.push_back("\"" + a.text + "\" " + describe(a.box) + " runs over the edge of " + p.text + " " + describe(p.box));
    // A list's text at rest stays clear of the window's frame drawn over the list: a word under
    // its border reads cut ("Crystal Carr").
    for (const Shown& p : pictures)
      if (a.view != -1 && p.view != a.view && p.order > a.order && p.opaque && p.kind == "strip" && overlap(a.box, p.box))
        faults.push_back("\"" + a.text + "\" " + describe(a.box) + " runs under the frame's border " + p.text + " " + describe(p.box));
    // Text keeps off every picture's drawing (the item on a card, the icon on a button), its own
    // background's included: a plaque's plain part is where text goes.
    for (const Shown& p : pictures)
      for (const Box& d : p.drawings)
        if (!a.turned && overlap(a.box, d) && !coveredFor(p, a) && !(a.view != -1 && p.view != a.view && p.order > a.order)) {
          faults.push_back("\"" + a.text + "\" " + describe(a.box) + " is drawn across the picture on " + p.text + " " + describe(d));
          break;
        }
    for (size_t j = i + 1; j < labels.size(); ++j) {
      const Shown& b = labels[j];
      // A copy of the same text a point or two away is its shadow.
      if (a.text == b.text && std::abs(a.box.x - b.box.x) <= 2 && std::abs(a.box.y - b.box.y) <= 2) continue;
      if (overlap(a.box, b.box))
        faults.push_back("\"" + a.text + "\" " + describe(a.box) + " overlaps \"" + b.text + "\" " + describe(b.box));
    }
  }
  // A word on a ball (a round badge or button) keeps inside its rim: the corners of its letters
  // lie within nine tenths of the ball's radius. A word on its own plaque drawn over the ball (a
  // count's bubble) belongs to that plaque.
  auto onPlaqueOver = [&](const Shown& ball, const Shown& a) {
    return std::any_of(pictures.begin(), pictures.end(),
                       [&](const Shown& q) { return q.order > ball.order && q.order < a.order && inside(a.box, q.box); });
  };
  for (const Shown& a : labels)
    for (const Shown& p : pictures)
      if (p.kind == "round" && a.order > p.order && !a.turned && inside(a.box, p.box) && p.box.w > 0 && p.box.h > 0 &&
          !onPlaqueOver(p, a)) {
        const double cx = p.box.x + p.box.w / 2, cy = p.box.y + p.box.h / 2;
        double far = 0;
        for (double x : {a.box.x, a.box.right()})
          for (double y : {a.box.y, a.box.top()}) far = std::max(far, std::hypot((x - cx) / (p.box.w / 2), (y - cy) / (p.box.h / 2)));
        if (far > 0.9) {
          char text[64];
          std::snprintf(text, sizeof text, " (a corner at %.2f of its radius)", far);
          faults.push_back("\"" + a.text + "\" " + describe(a.box) + " runs over the rim of " + p.text + " " + describe(p.box) + text);
        }
      }
  // A word turned on a ball (a sale tag's discount) is held to the ball's square: its turned
  // letters' upright box lies inside the ball's box.
  for (const Shown& a : labels)
    for (const Shown& p : pictures) {
      const double cx = a.box.x + a.box.w / 2, cy = a.box.y + a.box.h / 2;
      if (p.kind == "round" && a.turned && a.order > p.order && cx > p.box.x && cx < p.box.right() && cy > p.box.y &&
          cy < p.box.top() && !inside(a.box, {p.box.x - kSlack, p.box.y - kSlack, p.box.w + 2 * kSlack, p.box.h + 2 * kSlack}))
        faults.push_back("\"" + a.text + "\" " + describe(a.box) + " runs off the rim of " + p.text + " " + describe(p.box));
    }
  // A picture drawn over another's drawing hides it (a tick over the item it marks): a badge may
  // sit on a corner, not cover most of it. Glows, sparkles and fades are light, not pictures; a
  // faded picture under another is a watermark.
  auto light = [](const std::string& kind) {
    return kind == "glow" || kind == "sparkle" || kind == "puff" || kind.rfind("fade", 0) == 0 || kind == "backdrop";
  };
  for (const Shown& q : pictures)
    for (const Shown& p : pictures)
      if (p.order < q.order && p.opaque && !light(q.kind) && !light(p.kind) && p.text != q.text)
        for (const Box& under : p.drawings)
          for (const Box& over : q.drawings)
            if (overlap(under, over) && area(intersection(under, over)) > 0.5 * area(under))
              faults.push_back(q.text + " " + describe(over) + " hides the picture on " + p.text + " " + describe(under));
  // Buttons stand apart: one drawn on another takes the other's taps.
  for (size_t i = 0; i < walk.buttons.size(); ++i)
    for (size_t j = i + 1; j < walk.buttons.size(); ++j)
      if (overlap(walk.buttons[i].box, walk.buttons[j].box))
        faults.push_back("the button " + walk.buttons[i].name + " " + describe(walk.buttons[i].box) + " overlaps the button " +
                         walk.buttons[j].name + " " + describe(walk.buttons[j].box));
  for (const std::string& f : coverFaults(labels, pictures, walk.buttons)) faults.push_back(f);
  for (const std::string& f : nameStripFaults(labels, pictures, screen)) faults.push_back(f);
  // Close buttons are seen over the whole scene: a window's over its opener's takes both taps.
  Walk everything;
  collect(scene, true, false, -1, View{screen}, everything);
  for (const std::string& f : closeButtonFaults(everything.pictures)) faults.push_back(f);
  if (!screenshot.empty())
    for (const std::string& f : readabilityFaults(labels, pictures, screenshot, screenWidth, screenHeight)) faults.push_back(f);
  for (const Belongs& b : boxes) {
    auto label = std::find_if(labels.begin(), labels.end(), [&](const Shown& s) { return s.text.rfind(b.label, 0) == 0; });
    if (label == labels.end()) {
      faults.push_back("no label \"" + b.label + "\" shown");
      continue;
    }
    const nlohmann::json* box = findBox(*top, b);
    const std::string name = b.kind.empty() ? b.picture : b.kind + (b.tag == -1 ? "" : " " + std::to_string(b.tag));
    if (!box) {
      faults.push_back("no " + name + " for \"" + b.label + "\"");
      continue;
    }
    const Box frame = boxOf((*box)["box"]);
    if (!inside(label->box, frame))
      faults.push_back("\"" + label->text + "\" " + describe(label->box) + " leaves its " + name + " " + describe(frame));
  }
  return faults;
}

std::vector<std::string> shownLines(const nlohmann::json& scene, const std::string& root, float screenWidth,
                                    float screenHeight) {
  const nlohmann::json* top = root.empty() ? &scene : findRoot(scene, root);
  if (!top) return {};
  Walk walk;
  collect(*top, true, false, -1, View{{0, 0, screenWidth, screenHeight}}, walk);
  std::vector<Shown> labels = walk.labels;
  // Top first; a label joins the line above when its middle lies within that line's first label's height.
  std::sort(labels.begin(), labels.end(), [](const Shown& a, const Shown& b) { return a.box.top() > b.box.top(); });
  std::vector<std::vector<const Shown*>> lines;
  for (const Shown& l : labels) {
    const double middle = l.box.y + l.box.h / 2;
    auto line = std::find_if(lines.begin(), lines.end(), [&](const std::vector<const Shown*>& in) {
      const Box& first = in.front()->box;
      const double firstMiddle = first.y + first.h / 2;
      return std::abs(middle - firstMiddle) < std::min(first.h, l.box.h) / 2;
    });
    if (line == lines.end()) lines.push_back({&l});
    else line->push_back(&l);
  }
  std::vector<std::string> out;
  for (auto& line : lines) {
    std::sort(line.begin(), line.end(), [](const Shown* a, const Shown* b) { return a->box.x < b->box.x; });
    std::string text;
    const Shown* last = nullptr;
    for (const Shown* l : line) {
      // A label's shadow (the same text a point or two away) is read once.
      if (last && last->text == l->text && std::abs(last->box.x - l->box.x) <= 2 && std::abs(last->box.y - l->box.y) <= 2)
        continue;
      // Words whose glyphs all but touch read as one word ("Points930"), as a player sees them.
      const bool apart = last && l->box.x - last->box.right() >= kWordGap * std::min(l->box.h, last->box.h);
      text += (text.empty() || !apart ? "" : " ") + l->text;
      last = l;
    }
    out.push_back(text);
  }
  return out;
}

}  // namespace e2e
