#include "LayoutCheck.h"

#include <algorithm>
#include <cmath>
#include <sstream>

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
};

// Where a walk of the dump is: inside a label (its children are its border or shadow copies),
// inside a scroll view (which shows only what lies in its box).
struct Walk {
  std::vector<Shown> labels, pictures;
  int order = 0, views = 0;
};

// What a player sees: nodes shown through all their ancestors, not faded out, on screen; in a
// scroll view, only what lies wholly in its box (the rest is scrolled out of sight).
void collect(const nlohmann::json& node, bool shown, bool inLabel, int view, const Box& clip, Walk& walk) {
  shown = shown && node.value("visible", true) && node.value("opacity", 255) > 0;
  if (!shown) return;
  const std::string kind = node.value("kind", "");
  const bool label = kind == "Label";
  if (label && !inLabel && node.contains("ink") && !node.value("text", "").empty()) {
    Shown s{node.value("text", ""), boxOf(node["ink"]), node.value("cut", false), walk.order++, view,
            std::fmod(std::abs(node.value("rotation", 0.0)), 90.0) > 0.5};
    if (view == -1 ? overlap(s.box, clip) : inside(s.box, clip)) walk.labels.push_back(std::move(s));
  }
  // A picture in a scroll view shows only its part inside the view.
  const std::string picture = node.value("frame", node.value("image", ""));
  if (!label && !picture.empty() && node.contains("box")) {
    Shown s{picture, boxOf(node["box"]), false, walk.order++, view};
    if (overlap(s.box, clip)) {
      if (view != -1) s.box = intersection(s.box, clip);
      walk.pictures.push_back(std::move(s));
    }
  }
  Box inner = clip;
  if ((kind == "TableView" || kind == "ScrollView") && node.contains("box")) {
    view = walk.views++;
    inner = boxOf(node["box"]);
  }
  if (node.contains("children"))
    for (const auto& child : node["children"]) collect(child, shown, inLabel || label, view, inner, walk);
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

}  // namespace

std::vector<std::string> layoutFaults(const nlohmann::json& scene, const std::string& root,
                                      const std::vector<Belongs>& boxes, float screenWidth, float screenHeight) {
  std::vector<std::string> faults;
  const nlohmann::json* top = root.empty() ? &scene : findRoot(scene, root);
  if (!top) return {"no " + root + " on the screen"};
  const Box screen{0, 0, screenWidth, screenHeight};
  Walk walk;
  collect(*top, true, false, -1, screen, walk);
  const std::vector<Shown>& labels = walk.labels;
  const std::vector<Shown>& pictures = walk.pictures;
  // Whether a picture drawn between `below` and the label holds the label whole: it covers what
  // lies below it there (a panel over a list's edge).
  auto coveredFor = [&](const Shown& below, const Shown& label) {
    return std::any_of(pictures.begin(), pictures.end(), [&](const Shown& p) {
      return p.order > below.order && p.order < label.order && inside(label.box, p.box);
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
    for (size_t j = i + 1; j < labels.size(); ++j) {
      const Shown& b = labels[j];
      // A copy of the same text a point or two away is its shadow.
      if (a.text == b.text && std::abs(a.box.x - b.box.x) <= 2 && std::abs(a.box.y - b.box.y) <= 2) continue;
      if (overlap(a.box, b.box))
        faults.push_back("\"" + a.text + "\" " + describe(a.box) + " overlaps \"" + b.text + "\" " + describe(b.box));
    }
  }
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

}  // namespace e2e
