// The game as a desktop player meets it: the farm in a real window on a virtual X server, driven
// by the server's own mouse and key events, checked through the save and the window's pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <thread>
#include <utility>

#include <nlohmann/json.hpp>

#include "GameRun.h"
#include "TestSupport.h"
#include "WindowSession.h"

namespace e2e {
namespace {

// The phone's farm, 480 x 320 points, shown at two pixels a point in a 960 x 640 window.
constexpr const char* kDevice = "phone-retina";
constexpr float kPointsWide = 480, kPointsHigh = 320;
// Head-up display places in points (origin bottom left): the status window and the shop button;
// in the status menu, the rename item.
constexpr std::pair<float, float> kStatusWindow{75, 280}, kShopButton{451, 29}, kRenameItem{182.4f, 90};
// The status menu's close button (its top-right corner).
constexpr std::pair<float, float> kMenuClose{463, 303};
// The status menu's world map item; on the map, its search button; on the search page, the code's
// yellow plaque.
constexpr std::pair<float, float> kWorldMapItem{144, 180}, kMapSearch{286, 30}, kCodePlaque{370, 210};
// In a snack-toss round: the OK of its "Ready?" notice, the first snack on the counter, the round's
// close button and the "Yes" that stops it.
constexpr std::pair<float, float> kReadyOk{240, 110}, kFirstSnack{127, 33}, kRoundClose{463, 303}, kStopYes{288, 108};

// Where a game point is in a window of that size: the picture as large as fits, centred, bars around.
std::pair<int, int> windowPixel(std::pair<float, float> point, int width, int height) {
  const float scale = std::min(width / kPointsWide, height / kPointsHigh);
  const float left = (width - kPointsWide * scale) / 2, top = (height - kPointsHigh * scale) / 2;
  return {int(std::lround(left + point.first * scale)), int(std::lround(top + (kPointsHigh - point.second) * scale))};
}

class WindowGameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!haveBinaries()) GTEST_SKIP() << "the game binaries are not built";
    if (!VirtualDisplay::available()) GTEST_SKIP() << "Xvfb and xdotool are not installed (make deps)";
    run_.setDevice(kDevice);
    run_.makeSave(quietFarmSave());
  }

  // The farm in a window on `display`, taking taps, its picture settled; its picture. The farm
  // ignores taps during its entry's fade and a moment of game time after it, while its picture
  // already holds still: on a loaded machine that moment lasts seconds, so the farm's own word
  // that it takes taps is waited for.
  WindowPicture openFarm(WindowGame& game) {
    EXPECT_FALSE(game.waitForWindow().empty()) << game.log();
    EXPECT_TRUE(game.waitForLog("the player's farm opens")) << game.log();
    EXPECT_TRUE(game.waitForLog(" for a frame of ")) << game.log();
    EXPECT_TRUE(game.waitForLog("the farm takes taps")) << game.log();
    WindowPicture farm = game.settledPicture();
    EXPECT_FALSE(farm.pixels.empty()) << "the farm did not settle";
    return farm;
  }

  // A display with a window manager on it, or the test is skipped.
  void needManager() {
    if (!WindowManager::available()) GTEST_SKIP() << "openbox is not installed (make deps)";
  }
  // The picture kept for a person to look at, beside the test's other output.
  void keep(const WindowPicture& picture, const std::string& name) {
    const std::filesystem::path folder = std::filesystem::path(MIREL_BINARY_DIR) / "test-pictures" / "window";
    std::filesystem::create_directories(folder);
    picture.writePNG((folder / (name + ".png")).string());
  }

  testsupport::ScratchDir scratch_;
  GameRun run_{scratch_.path()};
};

// A new farm name typed on the keyboard: the letters and BackSpace edit the field, Return ends the
// rename popup and closes the menu, and the name is in the save written at the normal close.
TEST_F(WindowGameTest, AFarmNameTypedInTheWindowIsSaved) {
  VirtualDisplay display(1280, 800);
  ASSERT_FALSE(display.name().empty());
  WindowGame game(run_, display, "--farm --window");
  WindowPicture farm = openFarm(game);
  ASSERT_FALSE(farm.pixels.empty());
  auto [sx, sy] = windowPixel(kStatusWindow, farm.width, farm.height);
  ASSERT_TRUE(game.clickUntilChange(sx, sy, farm, 0.3)) << "the status menu did not open";
  // The menu as it stands once it has settled; it takes taps only when its opening has ended.
  WindowPicture menu = game.settledPicture();
  ASSERT_FALSE(menu.pixels.empty()) << "the status menu did not settle";
  auto [rx, ry] = windowPixel(kRenameItem, farm.width, farm.height);
  ASSERT_TRUE(game.clickUntilChange(rx, ry, menu, 0.1)) << "the rename popup did not open";
  WindowPicture popup = game.capture();
  game.key("BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace");  // "My Farm" gone
  game.type("Clovex");
  game.key("BackSpace");
  game.type("r");
  game.key("Return");
  EXPECT_TRUE(game.waitForChange(popup, 0.3)) << "Return did not end the rename popup";
  EXPECT_EQ(game.terminate(), 0) << game.log();
  EXPECT_EQ(run_.saveDump().value("farmName", ""), "Clover");
}

// A snack-toss round asked for on the command line opens in the window as it does headless: OK
// starts it, a snack dragged up with the mouse is tossed, and the round stopped from its close
// button and "Yes" ends with the snack gone from the save.
TEST_F(WindowGameTest, AMiniGameRoundOpensInTheWindowAndTakesTheMouse) {
  const std::string stock = " --set 'foodPossession={\"101\":9,\"201\":9,\"301\":9}'"
                            " --set 'marketUnlock={\"101\":true,\"201\":true,\"301\":true}'"
                            " --set 'charaUnlockStatus={\"501\":1,\"502\":1,\"503\":1}'";
  run_.makeSave(quietFarmSave(stock));
  VirtualDisplay display(1280, 800);
  ASSERT_FALSE(display.name().empty());
  WindowGame game(run_, display, "--minigame 0 --window");
  ASSERT_FALSE(game.waitForWindow().empty()) << game.log();
  ASSERT_TRUE(game.waitForLog("mini-game lists", 15)) << "no round opened\n" << game.log();
  WindowPicture ready = game.settledPicture();
  ASSERT_FALSE(ready.pixels.empty());
  const int w = ready.width, h = ready.height;
  auto [okX, okY] = windowPixel(kReadyOk, w, h);
  ASSERT_TRUE(game.clickUntilChange(okX, okY, ready, 0.2)) << "OK did not start the round";
  auto [fromX, fromY] = windowPixel(kFirstSnack, w, h);
  auto [toX, toY] = windowPixel({kFirstSnack.first, kFirstSnack.second + 90}, w, h);
  game.drag(fromX, fromY, toX, toY);
  // The tossed snack flies and the guests walk in: on a loaded machine that takes a while of real
  // time, so the round is given long to come to rest.
  WindowPicture playing = game.settledPicture(60);
  ASSERT_FALSE(playing.pixels.empty()) << "the round never came to rest";
  auto [closeX, closeY] = windowPixel(kRoundClose, w, h);
  ASSERT_TRUE(game.clickUntilChange(closeX, closeY, playing, 0.2)) << "the close button asked nothing";
  auto [yesX, yesY] = windowPixel(kStopYes, w, h);
  game.click(yesX, yesY);
  EXPECT_TRUE(game.waitForLog("round of type 0 stopped", 10)) << game.log();
  EXPECT_EQ(game.terminate(), 0) << game.log();
  const nlohmann::json foods = run_.saveDump().value("foodPossession", nlohmann::json::object());
  int held = 0;
  for (const char* id : {"101", "201", "301"}) held += foods.value(id, 0);
  EXPECT_EQ(held, 26) << foods.dump();
}

// A window made another size shows the farm as large as fits with bars around it; a click on a
// head-up display button where the button now is opens its window, whether the frame goes straight
// into the window's pixels or through SDL's renderer.
TEST_F(WindowGameTest, AClickInAResizedWindowLandsWhereThePictureShowsIt) {
  struct Case {
    int width, height;
    std::string environment;
  } cases[] = {{1200, 800, ""}, {1280, 600, ""}, {1280, 600, softwareRenderer()}};
  for (const Case& c : cases) {
    const int width = c.width, height = c.height;
    SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height) + " " + c.environment);
    run_.makeSave(quietFarmSave());
    VirtualDisplay display(1600, 1000);
    ASSERT_FALSE(display.name().empty());
    WindowGame game(run_, display, "--farm --window", c.environment);
    openFarm(game);
    game.resize(width, height);
    WindowPicture resized = game.settledPicture();
    ASSERT_EQ(resized.width, width);
    ASSERT_EQ(resized.height, height);
    auto [x, y] = windowPixel(kShopButton, width, height);
    EXPECT_TRUE(game.clickUntilChange(x, y, resized, 0.3)) << "the shop did not open";
    EXPECT_EQ(game.terminate(), 0) << game.log();
  }
}

// The window taken away under the game (its X window destroyed, or the X server gone): the game
// saves as on the normal close and ends cleanly.
TEST_F(WindowGameTest, AWindowTakenAwayUnderTheGameLeavesTheSaveWritten) {
  struct Case {
    bool serverGone;
    std::string environment;
  } cases[] = {{false, ""}, {true, ""}, {false, softwareRenderer()}};
  for (const Case& c : cases) {
    const bool serverGone = c.serverGone;
    SCOPED_TRACE(std::string(serverGone ? "the X server gone " : "the window destroyed ") + c.environment);
    run_.makeSave(quietFarmSave());
    VirtualDisplay display(1280, 800);
    ASSERT_FALSE(display.name().empty());
    WindowGame game(run_, display, "--farm --window", c.environment);
    openFarm(game);
    // The save on disk goes: only a save at the close brings it back.
    std::filesystem::remove(run_.savePath());
    if (serverGone) display.kill();
    else game.destroyWindow();
    EXPECT_EQ(game.waitForExit(), 0) << game.log();
    ASSERT_TRUE(std::filesystem::exists(run_.savePath())) << game.log();
    EXPECT_EQ(run_.saveDump().value("farmName", ""), "My Farm");
  }
}

// The window opens as large as fits the screen with room left for a title bar and a panel, in
// the game's aspect, and asks the window manager to keep that aspect and at least the game's size
// in points.
TEST_F(WindowGameTest, TheWindowFitsTheScreenAndAsksForTheGamesAspect) {
  struct Case {
    int screenWidth, screenHeight, width, height;
  } cases[] = {{1280, 800, 1056, 704}, {1920, 1080, 1476, 984}, {800, 600, 756, 504}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.screenWidth) + " x " + std::to_string(c.screenHeight));
    VirtualDisplay display(c.screenWidth, c.screenHeight);
    ASSERT_FALSE(display.name().empty());
    WindowGame game(run_, display, "--farm --window");
    ASSERT_FALSE(game.waitForWindow().empty()) << game.log();
    ASSERT_TRUE(game.waitForLog("window of")) << game.log();
    const WindowPicture shown = game.capture();
    EXPECT_EQ(shown.width, c.width);
    EXPECT_EQ(shown.height, c.height);
    const WindowGame::SizeHints hints = game.sizeHints();
    EXPECT_EQ(hints.minWidth, 480);
    EXPECT_EQ(hints.minHeight, 320);
    EXPECT_EQ(hints.aspectWidth * 320, hints.aspectHeight * 480);
    EXPECT_GT(hints.aspectWidth, 0);
    EXPECT_EQ(game.terminate(), 0) << game.log();
  }
}

// Under a window manager, with another window holding the focus, one click on the status plaque
// both focuses the game and opens the menu, as in every desktop program.
TEST_F(WindowGameTest, UnderAWindowManagerTheClickThatFocusesTheWindowActs) {
  needManager();
  VirtualDisplay display(1280, 800);
  ASSERT_FALSE(display.name().empty());
  WindowManager manager(display);
  ASSERT_TRUE(manager.running());
  WindowGame game(run_, display, "--farm --window");
  WindowPicture farm = openFarm(game);
  ASSERT_FALSE(farm.pixels.empty());
  OtherWindow other(display, 1000, 640, 240, 120);
  ASSERT_TRUE(other.takeFocus());
  ASSERT_FALSE(game.focused());
  farm = game.settledPicture();
  ASSERT_FALSE(farm.pixels.empty());
  keep(farm, "unfocused-farm");
  auto [sx, sy] = windowPixel(kStatusWindow, farm.width, farm.height);
  game.click(sx, sy);
  // One click only: the menu's opening is awaited for as long as a loaded machine may take to
  // draw it, as the click is not repeated.
  const bool opened = game.waitForChange(farm, 0.3, 30);
  EXPECT_TRUE(opened) << "the click that focused the window opened nothing\n" << game.log();
  keep(game.capture(), opened ? "unfocused-click" : "unfocused-click-failed");
  EXPECT_TRUE(game.focused());
  EXPECT_EQ(game.terminate(), 0) << game.log();
}

// Behind another window the game plays on (its picture moves: the plaques' glow); minimised, or
// moved off every screen, it pauses, and it plays again once back.
TEST_F(WindowGameTest, BehindAnotherWindowTheGamePlaysOnAndHiddenItPauses) {
  needManager();
  {
    VirtualDisplay display(1280, 800);
    ASSERT_FALSE(display.name().empty());
    WindowManager manager(display);
    ASSERT_TRUE(manager.running());
    WindowGame game(run_, display, "--farm --window");
    ASSERT_FALSE(openFarm(game).pixels.empty());
    OtherWindow other(display, 1000, 640, 240, 120);
    ASSERT_TRUE(other.takeFocus());
    ASSERT_FALSE(game.focused());
    const WindowPicture before = game.capture();
    double most = 0;
    for (int i = 0; i < 20 && most < 0.01; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(250));
      most = std::max(most, game.capture().changedFrom(before));
    }
    EXPECT_GE(most, 0.01) << "the game stood still behind the other window";
    EXPECT_EQ(game.log().find("the game pauses"), std::string::npos) << game.log();
    display.xdotool("windowminimize --sync " + game.window());
    EXPECT_TRUE(game.waitForLog("the window is minimised: the game pauses", 10)) << game.log();
    display.xdotool("windowactivate --sync " + game.window());
    EXPECT_TRUE(game.waitForLog("the window is restored", 10)) << game.log();
    EXPECT_EQ(game.terminate(), 0) << game.log();
  }
  // Without a manager a window can be moved off every screen.
  run_.makeSave(quietFarmSave());
  VirtualDisplay display(1280, 800);
  ASSERT_FALSE(display.name().empty());
  WindowGame game(run_, display, "--farm --window");
  ASSERT_FALSE(openFarm(game).pixels.empty());
  display.xdotool("windowmove " + game.window() + " 3000 3000");
  EXPECT_TRUE(game.waitForLog("the window is off every screen: the game pauses", 10)) << game.log();
  display.xdotool("windowmove " + game.window() + " 100 60");
  EXPECT_TRUE(game.waitForLog("the window is back on a screen", 10)) << game.log();
  EXPECT_EQ(game.terminate(), 0) << game.log();
}

// Under a window manager a request for a size of another shape (the manager meets the aspect by
// growing the height) leaves the whole window and its frame on the screen.
TEST_F(WindowGameTest, UnderAWindowManagerNoResizePutsTheWindowOffTheScreen) {
  needManager();
  struct Case {
    int width, height;
  } cases[] = {{1280, 780}, {1280, 800}, {2000, 1400}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    run_.makeSave(quietFarmSave());
    VirtualDisplay display(1280, 800);
    ASSERT_FALSE(display.name().empty());
    WindowManager manager(display);
    ASSERT_TRUE(manager.running());
    WindowGame game(run_, display, "--farm --window");
    ASSERT_FALSE(openFarm(game).pixels.empty());
    game.resize(c.width, c.height);
    const WindowPicture resized = game.settledPicture();
    ASSERT_FALSE(resized.pixels.empty());
    const WindowGame::Placement at = game.placement();
    EXPECT_GE(at.x - at.frameLeft, 0);
    EXPECT_GE(at.y - at.frameTop, 0);
    EXPECT_LE(at.x + at.width + at.frameRight, 1280);
    EXPECT_LE(at.y + at.height + at.frameBottom, 800);
    // The game's aspect, to the pixel the manager rounds to.
    EXPECT_NEAR(resized.width * 320, resized.height * 480, 480 * 2) << resized.width << " x " << resized.height;
    keep(resized, "managed-resize-" + std::to_string(c.width) + "x" + std::to_string(c.height));
    // The shop button, at the bottom, is on the screen and takes the click.
    auto [x, y] = windowPixel(kShopButton, resized.width, resized.height);
    EXPECT_TRUE(game.clickUntilChange(x, y, resized, 0.3)) << "the shop did not open";
    EXPECT_EQ(game.terminate(), 0) << game.log();
  }
}

// Leaving the rename popup without sending: Escape ends the editing (the popup goes, the menu
// stays) and a second Escape presses the menu's close button; or a click on that close button
// ends the editing and closes the menu at once. The farm's name stays as it was.
TEST_F(WindowGameTest, EscapeOrAClickOutsideLeavesAnEditedFieldWithoutSending) {
  for (const bool escape : {true, false}) {
    SCOPED_TRACE(escape ? "Escape" : "a click on the menu's close button");
    run_.makeSave(quietFarmSave());
    VirtualDisplay display(1280, 800);
    ASSERT_FALSE(display.name().empty());
    WindowGame game(run_, display, "--farm --window");
    WindowPicture farm = openFarm(game);
    ASSERT_FALSE(farm.pixels.empty());
    auto [sx, sy] = windowPixel(kStatusWindow, farm.width, farm.height);
    ASSERT_TRUE(game.clickUntilChange(sx, sy, farm, 0.3)) << "the status menu did not open";
    WindowPicture menu = game.settledPicture();
    ASSERT_FALSE(menu.pixels.empty());
    auto [rx, ry] = windowPixel(kRenameItem, farm.width, farm.height);
    ASSERT_TRUE(game.clickUntilChange(rx, ry, menu, 0.1)) << "the rename popup did not open";
    WindowPicture popup = game.settledPicture();
    game.type("Zed");
    if (escape) {
      game.key("Escape");
      ASSERT_TRUE(game.waitForChange(popup, 0.1)) << "Escape did not end the editing";
      EXPECT_LT(game.settledPicture().changedFrom(menu), 0.05) << "the menu is not back as it was";
      game.key("Escape");
    } else {
      auto [cx, cy] = windowPixel(kMenuClose, farm.width, farm.height);
      game.click(cx, cy);
    }
    ASSERT_TRUE(game.waitForChange(popup, 0.1)) << "the menu did not close";
    const WindowPicture after = game.settledPicture();
    keep(after, escape ? "escape-twice" : "click-outside-field");
    EXPECT_LT(after.changedFrom(farm), 0.1) << "the farm is not back";
    EXPECT_EQ(game.terminate(), 0) << game.log();
    EXPECT_EQ(run_.saveDump().value("farmName", ""), "My Farm");
  }
}

// The pixels of `picture` inside `box` (x0, y0, x1, y1 in window pixels) that differ from `from`:
// their bounds, or an empty box when none do.
struct InkBox {
  int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
  bool empty() const { return x1 < x0; }
  double midX() const { return (x0 + x1) / 2.0; }
  double midY() const { return (y0 + y1) / 2.0; }
};
InkBox inkBetween(const WindowPicture& picture, const WindowPicture& from, int bx0, int by0, int bx1, int by1) {
  InkBox ink;
  for (int y = std::max(0, by0); y < std::min(picture.height, by1); ++y)
    for (int x = std::max(0, bx0); x < std::min(picture.width, bx1); ++x) {
      const uint32_t a = picture.at(x, y), b = from.at(x, y);
      int most = 0;
      for (int shift : {0, 8, 16}) most = std::max(most, std::abs(int((a >> shift) & 0xff) - int((b >> shift) & 0xff)));
      if (most <= 60) continue;
      ink.x0 = std::min(ink.x0, x);
      ink.y0 = std::min(ink.y0, y);
      ink.x1 = std::max(ink.x1, x);
      ink.y1 = std::max(ink.y1, y);
    }
  return ink;
}

// A friend's code typed on the search page stands on the code's yellow plaque, where it stays once
// Return ends the typing: its letters' middle does not move, and a caret follows them.
TEST_F(WindowGameTest, ACodeBeingTypedStandsWhereTheTypedCodeStays) {
  run_.gameServer().setReply("/list2/activitylist", "error:no_activity");
  run_.gameServer().setReply("/list2/get_apply", "0");
  serveNoFarms(run_);
  VirtualDisplay display(1280, 800);
  ASSERT_FALSE(display.name().empty());
  WindowGame game(run_, display, "--farm --window");
  WindowPicture farm = openFarm(game);
  ASSERT_FALSE(farm.pixels.empty());
  const int w = farm.width, h = farm.height;
  auto [sx, sy] = windowPixel(kStatusWindow, w, h);
  ASSERT_TRUE(game.clickUntilChange(sx, sy, farm, 0.3)) << "the status menu did not open";
  WindowPicture menu = game.settledPicture();
  auto [mx, my] = windowPixel(kWorldMapItem, w, h);
  ASSERT_TRUE(game.clickUntilChange(mx, my, menu, 0.3)) << "the world map did not open";
  WindowPicture map = game.settledPicture();
  auto [qx, qy] = windowPixel(kMapSearch, w, h);
  ASSERT_TRUE(game.clickUntilChange(qx, qy, map, 0.3)) << "the search did not open";
  const WindowPicture page = game.settledPicture();
  ASSERT_FALSE(page.pixels.empty());
  auto [cx, cy] = windowPixel(kCodePlaque, w, h);
  game.click(cx, cy);
  game.type("abc");
  ASSERT_TRUE(game.waitForChange(page, 0.0005, 10)) << "nothing was typed";
  const WindowPicture typed = game.settledPicture();
  keep(typed, "code-field-typing");
  game.key("Return");
  ASSERT_TRUE(game.waitForChange(typed, 0.0002, 10)) << "Return changed nothing";
  const WindowPicture sent = game.settledPicture();
  keep(sent, "code-field-typed");
  // The plaque and some room around it.
  const float scale = std::min(w / kPointsWide, h / kPointsHigh);
  const int rx = int(70 * scale), ry = int(30 * scale);
  const InkBox typing = inkBetween(typed, page, cx - rx, cy - ry, cx + rx, cy + ry);
  const InkBox done = inkBetween(sent, page, cx - rx, cy - ry, cx + rx, cy + ry);
  ASSERT_FALSE(typing.empty()) << "no letters on the plaque while typing";
  ASSERT_FALSE(done.empty()) << "no letters on the plaque once typed";
  // The caret stands after the letters: the typed box reaches further right by its width only.
  EXPECT_NEAR(typing.midY(), done.midY(), 2 * scale);
  EXPECT_NEAR(typing.x0, done.x0, 4 * scale);
  EXPECT_GE(typing.x1, done.x1);
  EXPECT_LE(typing.x1, done.x1 + 6 * scale);
  EXPECT_EQ(game.terminate(), 0) << game.log();
}

}  // namespace
}  // namespace e2e
