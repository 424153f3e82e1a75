// A picture of the farm at phone size with its status window and HUD buttons, drawn by the
// software renderer, kept as a PNG in the build folder and checked by its pixels; and the same
// farm in full screen, where the status window and the buttons are gone but the return button.
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "engine/Director.h"
#include "engine/Menu.h"
#include "engine/Renderer.h"
#include "support/FarmSceneFixture.h"

namespace {

constexpr uint32_t kPanel = 0xf4d27a;   // the status window's and the round buttons' placeholder colour
constexpr uint32_t kHeart = 0xe8506a;   // the jewel-shop button
constexpr eng::Color4B kClear{10, 10, 30, 255};

class FarmStatusPicture : public FarmSceneFixture {
 protected:
  // The share of pixels in a world rectangle within `tolerance` of a colour.
  static double share(const eng::SoftwareRenderer& r, eng::Rect world, uint32_t rgb, int tolerance = 14) {
    int hits = 0, all = 0;
    for (int y = int(world.origin.y); y < int(world.origin.y + world.size.height); ++y)
      for (int x = int(world.origin.x); x < int(world.origin.x + world.size.width); ++x) {
        if (x < 0 || y < 0 || x >= r.pixelWidth() || y >= r.pixelHeight()) continue;
        const uint32_t p = r.pixel(x, r.pixelHeight() - 1 - y);
        ++all;
        hits += std::abs(int(p >> 16 & 0xff) - int(rgb >> 16 & 0xff)) <= tolerance &&
                std::abs(int(p >> 8 & 0xff) - int(rgb >> 8 & 0xff)) <= tolerance &&
                std::abs(int(p & 0xff) - int(rgb & 0xff)) <= tolerance;
      }
    return all ? double(hits) / all : 0;
  }
  static eng::Rect worldBox(const eng::Node* n) {
    const eng::Size s = n->contentSize();
    const eng::Vec2 a = n->convertToWorldSpace({0, 0}), b = n->convertToWorldSpace({s.width, s.height});
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y)};
  }
  // The inner half of a box (away from rounded corners and edges).
  static eng::Rect inner(eng::Rect b) {
    return {b.origin.x + b.size.width / 4, b.origin.y + b.size.height / 4, b.size.width / 2, b.size.height / 2};
  }
  void draw(eng::SoftwareRenderer& r, const char* file) {
    r.beginFrame(kClear);
    eng::Director::shared().drawScene(r);
    const std::filesystem::path out = std::filesystem::path(MIREL_BINARY_DIR) / "screenshots";
    std::filesystem::create_directories(out);
    ASSERT_TRUE(r.capturePNG(out / file));
    ASSERT_TRUE(std::filesystem::file_size(out / file) > 1000);
  }
};

}  // namespace

TEST_F(FarmStatusPicture, FarmWithItsStatusWindowAndButtonsAtPhoneSize) {
  finishOpening();
  const eng::Size win = eng::Director::shared().winSize();
  ASSERT_EQ(win, eng::Size(480, 320));
  eng::SoftwareRenderer r(win, 1);
  draw(r, "farm_status_hud.png");

  // The status window fills the top left corner.
  eng::Node* window = farm->statusWindow();
  ASSERT_TRUE(window);
  const eng::Rect box = worldBox(window);
  EXPECT_NEAR(box.origin.x, 3, 0.5);
  EXPECT_NEAR(box.origin.y + box.size.height, 316, 0.5);
  EXPECT_GT(share(r, box, kPanel), 0.4) << "status window";
  // The jewel shop's heart at the top right, the shop's and the mini-game's buttons at the bottom.
  for (auto [tag, colour, least] : {std::tuple{32, kHeart, 0.3}, {24, kPanel, 0.5}, {53, kPanel, 0.5}, {78, kPanel, 0.5}}) {
    eng::Node* b = farm->hudMenu()->getChildByTag(tag);
    ASSERT_TRUE(b) << tag;
    EXPECT_GT(share(r, inner(worldBox(b)), colour), least) << "button " << tag;
  }
  EXPECT_GT(share(r, {440, 284, 24, 24}, kHeart), 0.3) << "the heart where the jewel shop's button belongs";
  EXPECT_GT(share(r, {438, 18, 24, 20}, kPanel), 0.5) << "the shop button where it belongs";
  // The middle of the screen shows the farm, not the HUD.
  EXPECT_LT(share(r, {200, 120, 80, 80}, kPanel), 0.2);
}

TEST_F(FarmStatusPicture, FullScreenShowsTheFarmWithOnlyTheReturnButton) {
  finishOpening();
  eng::SoftwareRenderer before({480, 320}, 1);
  draw(before, "farm_status_hud_before_full_screen.png");
  const double windowShare = share(before, {10, 230, 120, 80}, kPanel);
  ASSERT_GT(windowShare, 0.4);

  farm->pushFullScreen();
  eng::SoftwareRenderer r({480, 320}, 1);
  draw(r, "farm_full_screen.png");
  EXPECT_LT(share(r, {10, 230, 120, 80}, kPanel), windowShare / 4) << "the status window is gone";
  EXPECT_LT(share(r, {440, 284, 24, 24}, kHeart), 0.05) << "the jewel button is gone";
  eng::Node* back = farm->hudMenu()->getChildByTag(79);
  ASSERT_TRUE(back);
  EXPECT_GT(share(r, inner(worldBox(back)), kPanel), 0.5) << "the return button shows at the top";
}
