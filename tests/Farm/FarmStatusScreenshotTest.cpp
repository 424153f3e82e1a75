// A picture of the farm at phone size with its status window and HUD buttons, drawn by the
// software renderer, kept as a PNG in the build folder and checked by its pixels; and the same
// farm in full screen, where the status window and the buttons are gone but the return button.
#include <filesystem>

#include "engine/Director.h"
#include "engine/Menu.h"
#include "engine/Renderer.h"
#include "support/FarmSceneFixture.h"
#include "support/FarmScreenshot.h"

namespace {

// The faces of the pictures, in the palette's swatches (resources/art/palette.json).
constexpr uint32_t kPanel = 0xfbe3b4;   // a window's cream face: the status window
constexpr uint32_t kLit = 0xffcf4a;     // the status window's lit face while it blinks; the shop's gold button
constexpr uint32_t kHeart = 0xf49cc0;   // the jewel-shop button's pink
constexpr uint32_t kGame = 0xf7a04a;    // the mini-game button's orange
constexpr uint32_t kScreen = 0x62b2ee;  // the full-screen and return buttons' blue
constexpr eng::Color4B kClear{10, 10, 30, 255};

using farmshot::inner;
using farmshot::worldBox;
// The pixels of these pictures are read within 14 of a colour.
double share(const eng::SoftwareRenderer& r, eng::Rect world, uint32_t rgb) { return farmshot::share(r, world, rgb, 14); }

class FarmStatusPicture : public FarmSceneFixture {
 protected:
  void draw(eng::SoftwareRenderer& r, const char* file) {
    farmshot::drawScene(r, kClear);
    const std::filesystem::path out = farmshot::screenshotPath(file);
    ASSERT_TRUE(r.capturePNG(out));
    ASSERT_TRUE(std::filesystem::file_size(out) > 1000);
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
  EXPECT_GT(share(r, box, kPanel) + share(r, box, kLit), 0.4) << "status window, lit or not";
  // The jewel shop's heart at the top right, the shop's and the mini-game's buttons at the bottom,
  // the full-screen button at the top: each in its own colour.
  for (auto [tag, colour, least] : {std::tuple{32, kHeart, 0.2}, {24, kLit, 0.05}, {53, kGame, 0.1}, {78, kScreen, 0.3}}) {
    eng::Node* b = farm->hudMenu()->getChildByTag(tag);
    ASSERT_TRUE(b) << tag;
    EXPECT_GT(share(r, inner(worldBox(b)), colour), least) << "button " << tag;
  }
  EXPECT_GT(share(r, {440, 284, 24, 24}, kHeart), 0.3) << "the heart where the jewel shop's button belongs";
  EXPECT_GT(share(r, {438, 18, 24, 20}, kLit), 0.15) << "the shop button where it belongs";
  // The middle of the screen shows the farm, not the HUD.
  EXPECT_LT(share(r, {200, 120, 80, 80}, kPanel), 0.2);
}

TEST_F(FarmStatusPicture, FullScreenShowsTheFarmWithOnlyTheReturnButton) {
  finishOpening();
  eng::SoftwareRenderer before({480, 320}, 1);
  draw(before, "farm_status_hud_before_full_screen.png");
  const double windowShare = share(before, {10, 230, 120, 80}, kPanel) + share(before, {10, 230, 120, 80}, kLit);
  ASSERT_GT(windowShare, 0.4);

  farm->pushFullScreen();
  eng::SoftwareRenderer r({480, 320}, 1);
  draw(r, "farm_full_screen.png");
  EXPECT_LT(share(r, {10, 230, 120, 80}, kPanel) + share(r, {10, 230, 120, 80}, kLit), windowShare / 4) << "the status window is gone";
  EXPECT_LT(share(r, {440, 284, 24, 24}, kHeart), 0.05) << "the jewel button is gone";
  eng::Node* back = farm->hudMenu()->getChildByTag(79);
  ASSERT_TRUE(back);
  EXPECT_GT(share(r, inner(worldBox(back)), kScreen), 0.15) << "the return button shows at the top";
}
