/*
 * Draws the running scene off screen and reduces the picture to numbers a test can compare. A
 * caller fills a renderer with drawScene() and then questions it through share() or screenShare(),
 * with worldBox() and inner() supplying the rectangle. shownShare() needs no renderer from the
 * caller. World coordinates are used directly as pixel positions, so rectangles fit a frame drawn
 * at one pixel a point.
 */
#include "FarmScreenshot.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "engine/Director.h"
#include "Util/VLUtil.h"

namespace farmshot {

namespace {

bool near(uint32_t p, uint32_t rgb, int tolerance) {
  // Alpha is ignored, and the limit is inclusive: 0x64 against 0x70 differs by 12 and passes at
  // tolerance 12.
  auto channel = [&](int shift) { return std::abs(int(p >> shift & 0xff) - int(rgb >> shift & 0xff)) <= tolerance; };
  return channel(16) && channel(8) && channel(0);
}

}  // namespace

void drawScene(eng::SoftwareRenderer& r, eng::Color4B clear) {
  r.beginFrame(clear);
  eng::Director::shared().drawScene(r);
}

std::filesystem::path screenshotPath(const std::string& file) {
  const std::filesystem::path out = std::filesystem::path(MIREL_BINARY_DIR) / "screenshots";
  std::filesystem::create_directories(out);
  return out / file;
}

double share(const eng::SoftwareRenderer& r, eng::Rect world, uint32_t rgb, int tolerance) {
  int hits = 0, all = 0;
  for (int y = int(world.origin.y); y < int(world.origin.y + world.size.height); ++y)
    for (int x = int(world.origin.x); x < int(world.origin.x + world.size.width); ++x) {
      if (x < 0 || y < 0 || x >= r.pixelWidth() || y >= r.pixelHeight()) continue;
      ++all;
      // Rows are counted from the top: in a frame 320 high, world y 0 reads row 319.
      hits += near(r.pixel(x, r.pixelHeight() - 1 - y), rgb, tolerance);
    }
  return all ? double(hits) / all : 0;
}

double screenShare(const eng::SoftwareRenderer& r, uint32_t rgb, int tolerance) {
  int hits = 0;
  for (int y = 0; y < r.pixelHeight(); ++y)
    for (int x = 0; x < r.pixelWidth(); ++x) hits += near(r.pixel(x, y), rgb, tolerance);
  return double(hits) / (r.pixelWidth() * r.pixelHeight());
}

eng::Rect worldBox(const eng::Node* n) {
  const eng::Size s = n->contentSize();
  const eng::Vec2 a = n->convertToWorldSpace({0, 0}), b = n->convertToWorldSpace({s.width, s.height});
  // A mirrored node swaps its corners, so the minimum and the absolute size keep the box upright.
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y)};
}

eng::Rect inner(eng::Rect b) {
  return {b.origin.x + b.size.width / 4, b.origin.y + b.size.height / 4, b.size.width / 2, b.size.height / 2};
}

double shownShare(eng::Node* n) {
  const eng::Rect box = worldBox(n);
  // The box is fixed before either drawing, so both lists hold the same pixels in the same order
  // and can be compared by index.
  auto drawn = [&] {
    eng::SoftwareRenderer r(VLUtil::winSize(), 1);
    drawScene(r, {0, 0, 0, 255});
    std::vector<uint32_t> out;
    for (int y = std::max(0, int(box.origin.y)); y < std::min(r.pixelHeight(), int(box.origin.y + box.size.height)); ++y)
      for (int x = std::max(0, int(box.origin.x)); x < std::min(r.pixelWidth(), int(box.origin.x + box.size.width)); ++x)
        out.push_back(r.pixel(x, r.pixelHeight() - 1 - y));
    return out;
  };
  const bool visible = n->isVisible();
  n->setVisible(true);
  const std::vector<uint32_t> shown = drawn();
  n->setVisible(false);
  const std::vector<uint32_t> hidden = drawn();
  // Puts back the caller's visibility, which may have been hidden.
  n->setVisible(visible);
  size_t changed = 0;
  for (size_t i = 0; i < shown.size(); ++i) changed += shown[i] != hidden[i];
  return shown.empty() ? 0 : double(changed) / double(shown.size());
}

}  // namespace farmshot
