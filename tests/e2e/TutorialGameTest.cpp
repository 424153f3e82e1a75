// The farm's tutorial in the built game, from a fresh home: a new player taps Play on the title,
// lands in the tutorial and plays it to its end by taps alone (a picture at each step, kept in build/screenshots/tutorial),
// and the save then holds the finished tutorial; a game left during the tutorial saves nothing and
// starts it over at its opening story.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "GameRun.h"
#include "PhoneWidths.h"
#include "TutorialScript.h"
#include "TestSupport.h"

namespace {

namespace fs = std::filesystem;
using e2e::GameRun;
using e2e::TutorialScript;

// Whether a label of the dumped scene shows the text.
bool showsText(const nlohmann::json& node, const std::string& text) {
  if (node.value("kind", "") == "Label" && node.value("text", "") == text) return true;
  if (node.contains("children"))
    for (const auto& child : node["children"])
      if (showsText(child, text)) return true;
  return false;
}


TEST(TutorialGame, ANewPlayerPlaysTheWholeTutorialByTapsAndTheSaveHoldsItFinished) {
  if (!e2e::haveBinaries()) GTEST_SKIP() << "the game binaries are not built";
  testsupport::ScratchDir dir;
  GameRun game(dir.path());
  const fs::path pictures = fs::path(MIREL_BINARY_DIR) / "screenshots" / "tutorial";
  fs::create_directories(pictures);
  game.agreeOnTheClock();
  TutorialScript script(pictures);
  script.fromTheTitle().toThePlantingStep().toTheEnd();
  const auto r = game.runTitleScript(script.text());
  ASSERT_EQ(r.status, 0) << r.log;
  EXPECT_NE(r.log.find("the player starts in the farm's tutorial"), std::string::npos);
  ASSERT_TRUE(fs::exists(game.savePath())) << "the finished tutorial is saved";
  const nlohmann::json save = game.saveDump();
  EXPECT_EQ(save.value("tutorialFinished", false), true);
  EXPECT_EQ(save.value("tutorialStatus", 0), 9);
  EXPECT_EQ(save.value("Lv", 0), 2);
  EXPECT_TRUE(fs::exists(pictures / "26_farm_handed_over.png"));
}

// The quest list opens under the banner of its quest; a tap on its row at once (before the banner
// closes by itself) is not lost: the list's story shows now rather than seconds later over the row.
TEST(TutorialGame, ATapOnTheQuestListUnderItsBannerBringsItsStoryAtOnce) {
  if (!e2e::haveBinaries()) GTEST_SKIP() << "the game binaries are not built";
  testsupport::ScratchDir dir;
  GameRun game(dir.path());
  game.agreeOnTheClock();
  TutorialScript script(dir.path());
  script.fromTheTitle().toThePlantingStep().toTheQuestButton();
  const fs::path dump = dir.path() / "quest_tap.json";
  const fs::path picture = fs::path(MIREL_BINARY_DIR) / "screenshots" / "tutorial_quest_tap.png";
  script.tap(30, 200, 1).tapCentred(316, 210, 0.5).line("dump " + dump.string()).line("screenshot " + picture.string());
  const auto r = game.runTitleScript(script.text());
  ASSERT_EQ(r.status, 0) << r.log;
  const nlohmann::json scene = nlohmann::json::parse(e2e::fileText(dump), nullptr, false);
  EXPECT_NE(e2e::findNode(scene, "StoryPopup", -1), nullptr) << "the quest list's story shows";
}

// Whether a label showing the text is drawn (it and every ancestor visible).
bool drawsText(const nlohmann::json& node, const std::string& text) {
  if (!node.is_object() || !node.value("visible", true)) return false;
  if (node.value("kind", "") == "Label" && node.value("text", "") == text) return true;
  if (node.contains("children"))
    for (const auto& child : node["children"])
      if (drawsText(child, text)) return true;
  return false;
}

// The one tap on the quest's row under the banner is the tap that opens the quest: once the list's
// story is read, the quest's panel is open, and no second tap on the row is needed.
TEST(TutorialGame, OneTapOnTheQuestRowUnderItsBannerOpensTheQuestOnceTheStoryIsRead) {
  if (!e2e::haveBinaries()) GTEST_SKIP() << "the game binaries are not built";
  for (const e2e::Device& device : e2e::kPhoneDevices) {
    SCOPED_TRACE(device.name);
    testsupport::ScratchDir dir;
    GameRun game(dir.path());
    game.setDevice(device.name);
    game.agreeOnTheClock();
    TutorialScript script(dir.path(), device.width);
    script.fromTheTitle().toThePlantingStep().toTheQuestButton();
    const fs::path dump = dir.path() / "quest_opened.json";
    const fs::path picture = e2e::keptPicture(std::string("tutorial_quest_one_tap_") + device.name + ".png");
    // The list's story is two sentences, each read by a tap.
    script.tap(30, 200, 1).tapCentred(316, 210, 1).story(2).wait(1);
    script.line("dump " + dump.string()).line("screenshot " + picture.string());
    const auto r = game.runTitleScript(script.text());
    ASSERT_EQ(r.status, 0) << r.log;
    const nlohmann::json scene = e2e::dumpOf(dump);
    EXPECT_EQ(e2e::findNode(scene, "StoryPopup", -1), nullptr) << "the story is still open";
    EXPECT_TRUE(drawsText(scene, "Well read! A quest says what to do and what it pays. Tap the list above to close it."))
        << "the quest's panel is not open";
  }
}

// The picture a dumped node shows, by frame or image name ("" for none).
std::string pictureOf(const nlohmann::json& node) { return node.value("frame", node.value("image", "")); }

// The nodes of a dumped scene that draw a picture (every ancestor visible, not faded out), in
// drawing order.
void drawnPictures(const nlohmann::json& node, std::vector<const nlohmann::json*>& out) {
  if (!node.is_object() || !node.value("visible", true)) return;
  if (!pictureOf(node).empty() && node.value("opacity", 255) > 0) out.push_back(&node);
  if (node.contains("children"))
    for (const auto& child : node["children"]) drawnPictures(child, out);
}

// The drawn nodes of a dumped scene that show the picture.
std::vector<const nlohmann::json*> drawnWithPicture(const nlohmann::json& scene, const std::string& name) {
  std::vector<const nlohmann::json*> drawn, out;
  drawnPictures(scene, drawn);
  for (const nlohmann::json* node : drawn)
    if (pictureOf(*node) == name) out.push_back(node);
  return out;
}

// The seeds' placement shows the grown crop, faded, on the cursor; the tick plants them, and from
// that moment nothing on the farm shows the grown crop: the plot waits for the rabbit as soil.
TEST(TutorialGame, ThePlantingTickTakesTheGrownCropsPreviewAwayAtOnce) {
  if (!e2e::haveBinaries()) GTEST_SKIP() << "the game binaries are not built";
  testsupport::ScratchDir dir;
  GameRun game(dir.path());
  game.agreeOnTheClock();
  TutorialScript script(dir.path());
  script.fromTheTitle().toThePlantingStep();
  const fs::path placing = dir.path() / "placing.json", planted = dir.path() / "planted.json";
  const fs::path picture = fs::path(MIREL_BINARY_DIR) / "screenshots" / "tutorial_planting_tick.png";
  script.tapRight(452, 28, 1.5).tapCentred(67, 190, 1.5).line("dump " + placing.string());
  script.tapCentred(269, 91, 0.5).line("screenshot " + picture.string()).line("dump " + planted.string());
  const auto r = game.runTitleScript(script.text());
  ASSERT_EQ(r.status, 0) << r.log;
  const nlohmann::json before = e2e::dumpOf(placing);
  const nlohmann::json* cursor = e2e::findNode(before, "SelectorAnimations", 14);
  ASSERT_NE(cursor, nullptr) << "no placement cursor";
  const nlohmann::json* preview = e2e::findNode(*cursor, "Sprite", 2);
  ASSERT_NE(preview, nullptr) << "the cursor shows no picture of the crop";
  const std::string grown = preview->value("frame", preview->value("image", ""));
  ASSERT_FALSE(grown.empty());
  const nlohmann::json after = e2e::dumpOf(planted);
  std::vector<const nlohmann::json*> shown;
  drawnPictures(after, shown);
  ASSERT_FALSE(shown.empty());
  EXPECT_TRUE(drawnWithPicture(after, grown).empty()) << grown << " still shows after the tick";
}

// The first node of a dumped scene whose kind starts with `prefix`, or null.
const nlohmann::json* kindStarting(const nlohmann::json& node, const std::string& prefix) {
  if (!node.is_object()) return nullptr;
  if (node.value("kind", "").rfind(prefix, 0) == 0) return &node;
  if (node.contains("children"))
    for (const auto& child : node["children"])
      if (const nlohmann::json* hit = kindStarting(child, prefix)) return hit;
  return nullptr;
}

// The land window and the crop window of the tutorial each point one arrow, at their own button
// (buy, grow now); the map's arrow that led to them does not show beside it.
TEST(TutorialGame, AWindowOfTheTutorialShowsTheOneArrowOnItsButton) {
  if (!e2e::haveBinaries()) GTEST_SKIP() << "the game binaries are not built";
  testsupport::ScratchDir dir;
  GameRun game(dir.path());
  game.agreeOnTheClock();
  TutorialScript script(dir.path());
  script.dumpingInto(dir.path()).fromTheTitle().toThePlantingStep().toTheQuestButton();
  const auto r = game.runTitleScript(script.text());
  ASSERT_EQ(r.status, 0) << r.log;
  for (const char* step : {"expansion_window", "crop_window"}) {
    SCOPED_TRACE(step);
    const nlohmann::json scene = e2e::dumpOf(dir.path() / (std::string(step) + ".json"));
    EXPECT_EQ(drawnWithPicture(scene, "tutorial_arrow.png").size(), 1u);
    const nlohmann::json* window = kindStarting(scene, "VLUIInfoWindow");
    ASSERT_NE(window, nullptr) << "the window is not open";
    EXPECT_EQ(drawnWithPicture(*window, "tutorial_arrow.png").size(), 1u) << "no arrow on the window's button";
  }
}

// The quest of reading a quest says to tap the list to close it: its one arrow stands on the
// quest's row, just before the row's words and level with them.
TEST(TutorialGame, TheOpenQuestOfReadingAQuestPointsItsOneArrowAtItsRow) {
  if (!e2e::haveBinaries()) GTEST_SKIP() << "the game binaries are not built";
  for (const e2e::Device& device : e2e::kPhoneDevices) {
    SCOPED_TRACE(device.name);
    testsupport::ScratchDir dir;
    GameRun game(dir.path());
    game.setDevice(device.name);
    game.agreeOnTheClock();
    TutorialScript script(dir.path(), device.width);
    script.fromTheTitle().toThePlantingStep().toTheQuestButton();
    const fs::path dump = dir.path() / "quest_read.json";
    const fs::path picture = e2e::keptPicture(std::string("tutorial_quest_read_arrow_") + device.name + ".png");
    script.tap(30, 200, 1.5).wait(4).story(5).wait(1).tapCentred(316, 210, 1);
    script.line("dump " + dump.string()).line("screenshot " + picture.string());
    const auto r = game.runTitleScript(script.text());
    ASSERT_EQ(r.status, 0) << r.log;
    const nlohmann::json scene = e2e::dumpOf(dump);
    ASSERT_TRUE(drawsText(scene, "Well read! A quest says what to do and what it pays. Tap the list above to close it."));
    const std::vector<const nlohmann::json*> arrows = drawnWithPicture(scene, "tutorial_arrow.png");
    ASSERT_EQ(arrows.size(), 1u);
    const nlohmann::json* words = e2e::labelWithText(scene, "Read a quest");
    ASSERT_NE(words, nullptr);
    const auto& a = arrows[0]->at("box");
    const auto& w = words->at("box");
    const double arrowMiddle = a[1].get<double>() + a[3].get<double>() / 2;
    EXPECT_GT(arrowMiddle, w[1].get<double>()) << "the arrow is below the row's words";
    EXPECT_LT(arrowMiddle, w[1].get<double>() + w[3].get<double>()) << "the arrow is above the row's words";
    EXPECT_LE(a[0].get<double>() + a[2].get<double>(), w[0].get<double>() + 1) << "the arrow covers the words";
    EXPECT_GT(a[0].get<double>() + a[2].get<double>(), w[0].get<double>() - 12) << "the arrow stands away from the words";
  }
}

// The first step's arrow points at the cake trees: a tap anywhere on their drawn picture, the
// crowns above the ground they stand on included, harvests them (the farm opens centred, so on the
// wider phone the trees stand half the extra width further right).
TEST(TutorialGame, ATapOnTheCrownOfThePointedTreeHarvestsIt) {
  if (!e2e::haveBinaries()) GTEST_SKIP() << "the game binaries are not built";
  struct Crown {
    const char* name;
    float x, y;
  };
  const Crown crowns[] = {{"the crown the arrow points at", 289, 185}, {"the left tree's crown", 235, 182}};
  for (const e2e::Device& device : e2e::kPhoneDevices)
    for (const Crown& crown : crowns) {
      SCOPED_TRACE(std::string(device.name) + ", " + crown.name);
      testsupport::ScratchDir dir;
      GameRun game(dir.path());
      game.setDevice(device.name);
      game.agreeOnTheClock();
      TutorialScript script(dir.path(), device.width);
      script.fromTheTitle().line("frames 120").story(10, 0.8).wait(1);
      const fs::path dump = dir.path() / "tapped.json";
      const fs::path picture = e2e::keptPicture(std::string("tutorial_tree_crown_") + device.name + ".png");
      script.tapCentred(crown.x, crown.y, 1).line("dump " + dump.string()).line("screenshot " + picture.string());
      const auto r = game.runTitleScript(script.text());
      ASSERT_EQ(r.status, 0) << r.log;
      EXPECT_NE(e2e::labelWithText(e2e::dumpOf(dump), "Quest complete!"), nullptr) << "the trees were not harvested";
    }
}

TEST(TutorialGame, AGameLeftAtThePlantingStepSavesNothingAndStartsTheTutorialOver) {
  if (!e2e::haveBinaries()) GTEST_SKIP() << "the game binaries are not built";
  testsupport::ScratchDir dir;
  GameRun game(dir.path());
  TutorialScript first(dir.path());
  first.toThePlantingStep();
  ASSERT_EQ(game.runScript(first.text()).status, 0);
  EXPECT_FALSE(fs::exists(game.savePath())) << "nothing is saved before the tutorial ends";

  const fs::path dump = dir.path() / "again.json";
  const auto r = game.runScript("frames 120\ndump " + dump.string() + "\n");
  ASSERT_EQ(r.status, 0) << r.log;
  const nlohmann::json again = nlohmann::json::parse(e2e::fileText(dump), nullptr, false);
  EXPECT_NE(e2e::findNode(again, "StoryPopup", -1), nullptr) << "the opening story shows again";
  // ... from its first sentence (the tables' first row of story 1).
  const nlohmann::json rows =
      nlohmann::json::parse(e2e::fileText(fs::path(MIREL_SOURCE_DIR) / "resources" / "tables" / "TutorialMirel.json"));
  std::string opening;
  for (const auto& row : rows)
    if (row.value("story_id", 0) == 1 && opening.empty()) opening = row.value("sentence1_en", "");
  ASSERT_FALSE(opening.empty());
  EXPECT_TRUE(showsText(again, opening)) << opening;
  EXPECT_EQ(e2e::findNode(again, "ImageMenuItem", 956317), nullptr) << "no tutorial shop button";
}

}  // namespace
