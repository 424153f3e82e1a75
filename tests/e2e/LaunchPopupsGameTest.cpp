// The popups a player meets at launch, one after another, in the built game at both phone widths:
// a player who never paid, on a day when a sale, a limited roulette series and an invitation
// campaign all run, opens the farm and meets the first-purchase offer, the sale, the roulette and
// the invitation in that order. Each must stand alone in front and read right, a tap beside its
// buttons must reach nothing under it, its exit must lead to the next, and after the last the farm
// must answer its own buttons again. Pictures and dumps are kept under build/screenshots/launch.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "GameRun.h"
#include "LayoutCheck.h"
#include "PhoneWidths.h"
#include "TestSupport.h"

namespace {

namespace fs = std::filesystem;
using e2e::GameRun;

// A launch on Christmas 2026: the packaged sale, roulette series and invitation campaign all run;
// the first-purchase offer was last shown weeks ago to a player who started in November.
constexpr const char* kClock = "--clock 2026-12-25T09:00:00Z";
const std::string kSave = e2e::farmSave(5, " --set lastFirstPaidSaleDate=2026-12-01T00:00:00Z --set StartTime=2026-11-01T00:00:00Z");

constexpr int kStatusWindowTag = 555, kQuestButtonTag = 21;

struct LaunchPopup {
  const char* kind;
  int tag;
  std::vector<e2e::Belongs> boxes;
};

const LaunchPopup kChain[] = {
    {"VLFirstPaidSaleLayer", 90, {{"A shining gift", "", -1, "notification_menu2.png"}}},
    {"VLSaleLayer", 52, {}},
    {"VLUIRouletteLayer", 72, {}},
    {"VLUIInviteLayer", 73, {{"Copy", "", -1, "icon_blue.png"}}},
};

fs::path pictures() {
  const fs::path folder = fs::path(MIREL_BINARY_DIR) / "screenshots" / "launch";
  fs::create_directories(folder);
  return folder;
}

bool isLaunchPopup(const std::string& kind) {
  for (const LaunchPopup& p : kChain)
    if (kind == p.kind) return true;
  return false;
}

// A dumped node's children (held in the dump, so that pointers to them stay good).
const nlohmann::json& childrenOf(const nlohmann::json& node) {
  static const nlohmann::json none = nlohmann::json::array();
  auto it = node.find("children");
  return it != node.end() && it->is_array() ? *it : none;
}

const nlohmann::json* farmOf(const nlohmann::json& scene) { return e2e::findKind(scene, "VLTileBaseClass"); }

// The launch popups on the farm, in drawing order.
std::vector<const nlohmann::json*> launchPopups(const nlohmann::json& scene) {
  std::vector<const nlohmann::json*> found;
  if (const nlohmann::json* farm = farmOf(scene))
    for (const auto& child : childrenOf(*farm))
      if (isLaunchPopup(child.value("kind", ""))) found.push_back(&child);
  return found;
}

// The farm's windows and HUD pieces, as "kind#tag" in drawing order.
std::vector<std::string> farmWindows(const nlohmann::json& scene) {
  std::vector<std::string> windows;
  if (const nlohmann::json* farm = farmOf(scene))
    for (const auto& child : childrenOf(*farm))
      windows.push_back(child.value("kind", "") + "#" + std::to_string(child.value("tag", -1)));
  return windows;
}

bool shown(const nlohmann::json& node) { return node.value("visible", true) && node.value("opacity", 255) > 0; }

// The farm's shown colour layers drawn after the popup: a veil over it.
std::vector<std::string> veilsOver(const nlohmann::json& scene, const nlohmann::json& popup) {
  std::vector<std::string> veils;
  const nlohmann::json* farm = farmOf(scene);
  if (!farm) return veils;
  bool after = false;
  for (const auto& child : childrenOf(*farm)) {
    if (&child == &popup) after = true;
    else if (after && child.value("kind", "") == "ColorLayer" && shown(child))
      veils.push_back("a colour layer at z " + std::to_string(child.value("z", 0)) + " of opacity " +
                      std::to_string(child.value("opacity", 255)));
  }
  return veils;
}

// The exit button of a popup: the menu item showing "exit_button.png".
const nlohmann::json* exitButton(const nlohmann::json& node) {
  if (node.value("kind", "") == "ImageMenuItem")
    for (const auto& c : childrenOf(node))
      if (c.value("frame", "") == "exit_button.png" && shown(c)) return &node;
  for (const auto& c : childrenOf(node))
    if (const nlohmann::json* found = exitButton(c)) return found;
  return nullptr;
}

std::string faultsText(const std::vector<std::string>& faults) {
  std::string out;
  for (const auto& f : faults) out += "  " + f + "\n";
  return out;
}

class LaunchPopupsGame : public testing::TestWithParam<e2e::Device> {
 protected:
  void SetUp() override {
    if (!e2e::haveBinaries()) GTEST_SKIP() << "the game binaries are not built";
    game = std::make_unique<GameRun>(dir.path());
    game->setDevice(GetParam().name);
    e2e::serveNoFarms(*game);
    // Nobody joined with the player's code yet: the invitation pays nothing and shows no dialog.
    game->gameServer().setReply("/list2/get_apply", "0");
  }
  // The launch played from a fresh copy of the save through `script`, then a picture and a dump.
  nlohmann::json play(const std::string& script, const std::string& name) {
    game->makeSave(kSave);
    const fs::path picture = pictures() / (name + "-" + GetParam().name + ".png");
    const fs::path dump = pictures() / (name + "-" + GetParam().name + ".json");
    const auto r = game->runScript(script + "screenshot " + picture.string() + "\nframes 1\ndump " + dump.string() + "\n", kClock);
    EXPECT_EQ(r.status, 0) << r.log.substr(0, 2000);
    lastPicture = picture.string();
    return e2e::dumpOf(dump);
  }
  testsupport::ScratchDir dir;
  std::unique_ptr<GameRun> game;
  std::string lastPicture;
};

TEST_P(LaunchPopupsGame, EachLaunchPopupStandsAloneReadsRightAndItsExitLeadsToTheNext) {
  const e2e::Device& device = GetParam();
  std::string script = "frames 150\n";
  for (const LaunchPopup& expected : kChain) {
    SCOPED_TRACE(expected.kind);
    const nlohmann::json scene = play(script, std::string("launch_") + expected.kind);
    const auto popups = launchPopups(scene);
    ASSERT_EQ(popups.size(), 1u) << "not the one popup " << expected.kind << " in front";
    const nlohmann::json& popup = *popups.front();
    ASSERT_EQ(popup.value("kind", ""), expected.kind);
    EXPECT_EQ(popup.value("tag", -1), expected.tag);
    const auto veils = veilsOver(scene, popup);
    EXPECT_TRUE(veils.empty()) << faultsText(veils);
    const auto faults = e2e::layoutFaults(scene, std::string(expected.kind) + "#" + std::to_string(expected.tag),
                                          expected.boxes, device.width, device.height, lastPicture);
    EXPECT_TRUE(faults.empty()) << faultsText(faults);

    // Taps beside the popup's buttons (on the farm's status window, on the map's corner) reach
    // nothing under it: the farm holds the same windows as before them.
    const nlohmann::json beside = play(script + "tap 60 290\nframes 20\ntap 20 20\nframes 20\n",
                                       std::string("launch_") + expected.kind + "_tapped");
    EXPECT_EQ(farmWindows(beside), farmWindows(scene)) << "a tap went through the popup";

    const nlohmann::json* exit = exitButton(popup);
    ASSERT_NE(exit, nullptr) << "no exit button on " << expected.kind;
    script += "tap " + e2e::middleOf(*exit) + "\nframes 40\n";
  }

  // After the last exit the farm is back: no launch popup, and its quest button opens the quests.
  const nlohmann::json after = play(script, "launch_farm");
  EXPECT_TRUE(launchPopups(after).empty()) << "a popup stayed after the last exit";
  const nlohmann::json* quests = e2e::findNode(after, "ImageMenuItem", kQuestButtonTag);
  ASSERT_NE(quests, nullptr) << "the farm's HUD did not come back";
  const nlohmann::json list = play(script + "tap " + e2e::middleOf(*quests) + "\nwait 1.5\n", "launch_farm_quests");
  EXPECT_NE(e2e::findKind(list, "VLUIQuestLayer"), nullptr) << "the farm does not answer its buttons after the chain";
}

INSTANTIATE_TEST_SUITE_P(Phones, LaunchPopupsGame, testing::ValuesIn(e2e::kPhoneDevices),
                         [](const testing::TestParamInfo<e2e::Device>& i) {
                           std::string name = i.param.name;
                           for (char& c : name)
                             if (c == '-') c = '_';
                           return name;
                         });

}  // namespace
