// A picture of the farm on a phone and on a tablet with its status window and HUD buttons, drawn
// by the software renderer, kept as a PNG in the build folder and checked by its pixels; and the
// same farm in full screen, where the status window and the buttons are gone but the return button.
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "engine/Director.h"
#include "engine/Menu.h"
#include "engine/Renderer.h"
#include "engine/TextLabel.h"
#include "support/FarmSceneFixture.h"
#include "support/FarmScreenshot.h"

namespace {

// The faces of the pictures, in the palette's swatches (resources/art/palette.json).
constexpr uint32_t kPanel = 0xfbe3b4;   // a window's cream face: the status window
constexpr uint32_t kRim = 0xd9a762;     // the cream window's rim
constexpr uint32_t kLit = 0xffcf4a;     // the status window's lit face while it blinks; the shop's gold button
constexpr uint32_t kLitRim = 0xd9951c;  // the lit window's rim
constexpr uint32_t kQuest = 0x7cc95a;   // the quest button's green (gold while it blinks)
constexpr uint32_t kJewel = 0x62b2ee;   // the jewel-shop button's blue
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

// A device the farm is drawn on, its screen in points and the file its picture is kept in.
struct Screen {
  const char* device;
  eng::Size win;
  const char* file;
};

class FarmStatusOnScreen : public FarmStatusPicture, public ::testing::WithParamInterface<Screen> {
 protected:
  const char* device() const override { return GetParam().device; }
};

bool apart(eng::Rect a, eng::Rect b) {
  return a.origin.x + a.size.width <= b.origin.x || b.origin.x + b.size.width <= a.origin.x ||
         a.origin.y + a.size.height <= b.origin.y || b.origin.y + b.size.height <= a.origin.y;
}

}  // namespace

TEST_P(FarmStatusOnScreen, FarmWithItsStatusWindowAndButtons) {
  finishOpening();
  const eng::Size win = eng::Director::shared().winSize();
  ASSERT_EQ(win, GetParam().win);
  const float w = win.width, h = win.height;
  eng::SoftwareRenderer r(win, 1);
  draw(r, GetParam().file);

  // The status window fills the top left corner.
  eng::Node* window = farm->statusWindow();
  ASSERT_TRUE(window);
  const eng::Rect box = worldBox(window);
  EXPECT_NEAR(box.origin.x, 3, 0.5);
  EXPECT_NEAR(box.origin.y + box.size.height, h - 4, 0.5);
  EXPECT_GT(share(r, box, kPanel) + share(r, box, kLit), 0.4) << "status window, lit or not";
  // The jewel shop's jewel at the top right, the shop's and the mini-game's buttons at the bottom,
  // the full-screen button at the top, the quest button under the status window: each in its own colour.
  for (auto [tag, colour, least] : {std::tuple{32, kJewel, 0.2}, {24, kLit, 0.05}, {53, kGame, 0.1}, {78, kScreen, 0.3}}) {
    eng::Node* b = farm->hudMenu()->getChildByTag(tag);
    ASSERT_TRUE(b) << tag;
    EXPECT_GT(share(r, inner(worldBox(b)), colour), least) << "button " << tag;
  }
  eng::Node* questButton = farm->hudMenu()->getChildByTag(21);
  ASSERT_TRUE(questButton);
  const eng::Rect questFace = inner(worldBox(questButton));
  EXPECT_GT(share(r, questFace, kQuest) + share(r, questFace, kLit), 0.1) << "the quest button, lit or not";
  EXPECT_GT(share(r, {w - 40, h - 36, 24, 24}, kJewel), 0.3) << "the jewel where the jewel shop's button belongs";
  EXPECT_GT(share(r, {w - 42, 18, 24, 20}, kLit), 0.15) << "the shop button where it belongs";
  // The buttons down the left side stand clear of each other, and the quest button clear of the
  // status window: a strip just above the quest button shows none of the window's face.
  std::vector<eng::Rect> left;
  for (int tag : {21, 68, 96, 53}) {
    eng::Node* b = farm->hudMenu()->getChildByTag(tag);
    ASSERT_TRUE(b) << tag;
    left.push_back(worldBox(b));
  }
  for (size_t i = 0; i < left.size(); ++i)
    for (size_t j = i + 1; j < left.size(); ++j) EXPECT_TRUE(apart(left[i], left[j])) << "buttons " << i << " and " << j;
  const eng::Rect quest = left[0];
  const eng::Rect above{quest.origin.x + quest.size.width / 4, quest.origin.y + quest.size.height + 1, quest.size.width / 2, 4};
  double windowFace = 0;
  for (uint32_t c : {kPanel, kRim, kLit, kLitRim}) windowFace += share(r, above, c);
  EXPECT_LT(windowFace, 0.05) << "the status window reaches the quest button";
  // The middle of the screen shows the farm, not the HUD (just below the middle: the tree there
  // carries its cream harvest bubble).
  EXPECT_LT(share(r, {w / 2 - 40, h / 2 - 140, 80, 80}, kPanel), 0.2);
}

INSTANTIATE_TEST_SUITE_P(Devices, FarmStatusOnScreen,
                         ::testing::Values(Screen{"phone", {480, 320}, "farm_status_hud.png"},
                                           Screen{"pad", {1024, 768}, "farm_status_hud_pad.png"}),
                         [](const ::testing::TestParamInfo<Screen>& info) { return std::string(info.param.device); });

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
  EXPECT_LT(share(r, {440, 284, 24, 24}, kJewel), 0.05) << "the jewel button is gone";
  eng::Node* back = farm->hudMenu()->getChildByTag(79);
  ASSERT_TRUE(back);
  EXPECT_GT(share(r, inner(worldBox(back)), kScreen), 0.15) << "the return button shows at the top";
}

namespace {

// A player with the widest figures the status window shows: six-digit coins, five-digit jewels and
// the largest satchel's mushrooms.
class FarmStatusFigures : public FarmStatusPicture {
 protected:
  void prepare(UserData& d) override {
    d.setGold(123456);
    d.setJewel(12345);
    d.setMushroomMirel(80);
  }
  // The pixels of the status window that are text: dark in `with` and not in `without`.
  static std::vector<bool> text(const eng::SoftwareRenderer& with, const eng::SoftwareRenderer& without) {
    auto dark = [](uint32_t p) { return (p & 0xff) < 80 && (p >> 8 & 0xff) < 80 && (p >> 16 & 0xff) < 80; };
    std::vector<bool> mask(size_t(with.pixelWidth()) * with.pixelHeight());
    for (int y = 0; y < with.pixelHeight(); ++y)
      for (int x = 0; x < with.pixelWidth(); ++x)
        mask[size_t(y) * with.pixelWidth() + x] = dark(with.pixel(x, y)) && !dark(without.pixel(x, y));
    return mask;
  }
};

}  // namespace

// The coins, jewels and mushrooms are written clear of the character count's "1/25": no pixel of
// one lies on or beside a pixel of the other, however wide the figures grow.
TEST_F(FarmStatusFigures, FiguresStandClearOfTheCharacterCount) {
  finishOpening();
  user->setSatchelCapacity(80);
  farm->updateCropText();
  eng::Node* window = farm->statusWindow();
  ASSERT_TRUE(window);
  std::vector<eng::Node*> figures, count;
  for (int tag : {4, 6, 61}) {
    ASSERT_TRUE(window->getChildByTag(tag)) << tag;
    figures.push_back(window->getChildByTag(tag));
  }
  for (const auto& child : window->children())
    for (const auto& grand : child->children())
      if (dynamic_cast<eng::TextLabel*>(grand.get())) count.push_back(grand.get());
  ASSERT_EQ(count.size(), 1u) << "owned/all";
  auto show = [](const std::vector<eng::Node*>& nodes, bool on) {
    for (eng::Node* n : nodes) n->setVisible(on);
  };
  eng::SoftwareRenderer bare({480, 320}, 1), withFigures({480, 320}, 1), withCount({480, 320}, 1), both({480, 320}, 1);
  show(figures, false);
  show(count, false);
  farmshot::drawScene(bare, kClear);
  show(figures, true);
  farmshot::drawScene(withFigures, kClear);
  show(figures, false);
  show(count, true);
  farmshot::drawScene(withCount, kClear);
  show(figures, true);
  draw(both, "farm_status_wide_figures.png");

  const std::vector<bool> a = text(withFigures, bare), b = text(withCount, bare);
  const int w = bare.pixelWidth(), h = bare.pixelHeight();
  int inked = 0, touching = 0;
  for (int y = 1; y + 1 < h; ++y)
    for (int x = 1; x + 1 < w; ++x) {
      if (!a[size_t(y) * w + x]) continue;
      ++inked;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) touching += b[size_t(y + dy) * w + x + dx];
    }
  EXPECT_GT(inked, 100) << "the figures are written";
  EXPECT_EQ(touching, 0) << "the figures touch the character count";
}
