// Every full-screen page at both phone widths, in the built game: its backdrop covers the whole
// window (no bars, no pale strips beside a narrower picture) and every button on it stands on the
// backdrop. One row per page says how a player reaches it and which picture is its backdrop. The
// pictures and dumps are kept under build/screenshots/wide.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "GameRun.h"
#include "PhoneWidths.h"
#include "TestSupport.h"

namespace {

namespace fs = std::filesystem;
using e2e::GameRun;

using e2e::centredTaps;
using e2e::Device;
constexpr const auto& kDevices = e2e::kPhoneDevices;

constexpr int kStatusButtonTag = 555, kMarketButtonTag = 24, kJewelButtonTag = 32, kRouletteButtonTag = 71,
              kEventButtonTag = 96;

// A page: from the title (a tap on the title's button, a point of the narrower phone spread over a
// wider one in proportion) or from the farm (a HUD button found by its tag, then script lines whose
// "tapc X Y" taps are on a window centred on the screen), and the page's backdrop picture.
struct Page {
  const char* name;
  bool fromTitle;
  float tapX, tapY;  // from the title: no tap when negative
  int hudButton;     // from the farm
  const char* then;
  const char* backdrop;
};

const Page kPages[] = {
    {"title", true, -1, -1, 0, "", "background.jpg"},
    {"options", true, 34, 120, 0, "", "options_menu.jpg"},
    {"credits", true, 442, 34, 0, "", "credits.jpg"},
    {"market", false, 0, 0, kMarketButtonTag, "wait 1.5\n", "shop_background.jpg"},
    {"basket_shop", false, 0, 0, kMarketButtonTag, "wait 1.5\ntap 34 31\nwait 1.5\n", "shop_background.jpg"},
    {"jewel_shop", false, 0, 0, kJewelButtonTag, "wait 1.5\ntapc 240 80\nwait 1\n", "shop_background.jpg"},
    {"roulette_hub", false, 0, 0, kRouletteButtonTag, "wait 1.5\n", "shop_background.jpg"},
    {"world_map", false, 0, 0, kStatusButtonTag, "wait 1\ntapc 144 180\nwait 2\n", "map_bg.jpg"},
    {"event_top", false, 0, 0, kEventButtonTag, "wait 2\n", "background01.jpg"},
};

struct Box {
  double x = 0, y = 0, w = 0, h = 0;
};
Box boxOf(const nlohmann::json& node) {
  const auto& b = node["box"];
  return {b[0].get<double>(), b[1].get<double>(), b[2].get<double>(), b[3].get<double>()};
}
std::string describe(const Box& b) {
  std::ostringstream o;
  o << "[" << b.x << ", " << b.y << ", " << b.w << " x " << b.h << "]";
  return o.str();
}
// Rounding of a point's fraction is no gap.
bool inside(const Box& inner, const Box& outer) {
  constexpr double slack = 0.75;
  return inner.x >= outer.x - slack && inner.y >= outer.y - slack && inner.x + inner.w <= outer.x + outer.w + slack &&
         inner.y + inner.h <= outer.y + outer.h + slack;
}

// The shown nodes of the dump: the last backdrop drawn (the page in front) and the buttons drawn
// after it (those of the page and of what stands over it).
void collect(const nlohmann::json& node, bool shown, const std::string& backdrop, const nlohmann::json*& page,
             std::vector<const nlohmann::json*>& buttons) {
  shown = shown && node.value("visible", true) && node.value("opacity", 255) > 0;
  if (!shown) return;
  if (node.value("image", "") == backdrop || node.value("frame", "") == backdrop) {
    page = &node;
    buttons.clear();
  }
  if (node.value("kind", "") == "ImageMenuItem" && node.contains("box")) buttons.push_back(&node);
  if (node.contains("children"))
    for (const auto& child : node["children"]) collect(child, shown, backdrop, page, buttons);
}

// What is wrong with the page: a backdrop that leaves part of the window bare, a button off it.
std::vector<std::string> wideFaults(const nlohmann::json& scene, const std::string& backdrop, const Device& device) {
  const nlohmann::json* page = nullptr;
  std::vector<const nlohmann::json*> buttons;
  collect(scene, true, backdrop, page, buttons);
  if (!page) return {"no " + backdrop + " shown"};
  std::vector<std::string> faults;
  const Box back = boxOf(*page), window{0, 0, device.width, device.height};
  if (!inside(window, back)) faults.push_back(backdrop + " " + describe(back) + " leaves part of the window bare");
  for (const nlohmann::json* b : buttons) {
    const Box box = boxOf(*b);
    // A button scrolled out of the window is not on the page.
    if (box.x >= device.width || box.x + box.w <= 0 || box.y >= device.height || box.y + box.h <= 0) continue;
    if (!inside(box, back) || !inside(box, window))
      faults.push_back("button " + std::to_string(b->value("tag", 0)) + " " + describe(box) + " stands off " + backdrop);
  }
  return faults;
}

TEST(WideScreenGame, EveryPageBackdropCoversTheWindowAndCarriesItsButtonsAtBothPhoneWidths) {
  if (!e2e::haveBinaries()) GTEST_SKIP() << "the game binaries are not built";
  const fs::path folder = fs::path(MIREL_BINARY_DIR) / "screenshots" / "wide";
  fs::create_directories(folder);
  for (const Device& device : kDevices) {
    testsupport::ScratchDir dir;
    GameRun game(dir.path());
    game.setDevice(device.name);
    game.makeSave(e2e::farmSave(5, " --set Gold=5000 --set Jewel=50"));
    e2e::serveNoFarms(game);
    const fs::path farm = dir.path() / "farm.json";
    ASSERT_EQ(game.runScript("frames 120\ndump " + farm.string() + "\n").status, 0);
    const nlohmann::json farmDump = e2e::dumpOf(farm);
    for (const Page& page : kPages) {
      SCOPED_TRACE(std::string(page.name) + " at " + device.name);
      std::string script = page.fromTitle ? "frames 60\n" : "frames 120\n";
      if (page.fromTitle && page.tapX >= 0)
        script += "tap " + std::to_string(page.tapX * device.width / 480) + " " + std::to_string(page.tapY) + "\nframes 30\n";
      if (!page.fromTitle) {
        const nlohmann::json* button = e2e::findNode(farmDump, "ImageMenuItem", page.hudButton);
        ASSERT_NE(button, nullptr) << "no HUD button " << page.hudButton;
        script += "tap " + e2e::middleOf(*button) + "\n" + centredTaps(page.then, device.width - 480);
      }
      const fs::path dump = folder / (std::string(page.name) + "-" + device.name + ".json");
      const fs::path picture = folder / (std::string(page.name) + "-" + device.name + ".png");
      script += "screenshot " + picture.string() + "\nframes 1\ndump " + dump.string() + "\n";
      const auto r = page.fromTitle ? game.runTitleScript(script) : game.runScript(script);
      ASSERT_EQ(r.status, 0) << r.log;
      std::string text;
      for (const auto& f : wideFaults(e2e::dumpOf(dump), page.backdrop, device)) text += "  " + f + "\n";
      EXPECT_TRUE(text.empty()) << text;
    }
  }
}

}  // namespace
