// The farm's tutorial in the built game, from a fresh home: a new player taps Play on the title,
// lands in the tutorial and plays it to its end by taps alone (a picture at each step, kept in build/screenshots/tutorial),
// and the save then holds the finished tutorial; a game left during the tutorial saves nothing and
// starts it over at its opening story.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "GameRun.h"
#include "TestSupport.h"

namespace {

namespace fs = std::filesystem;
using e2e::GameRun;

// The taps of the tutorial, on a phone (engine points, origin bottom left).
class TutorialScript {
 public:
  explicit TutorialScript(fs::path pictures) : pictures_(std::move(pictures)) {}
  TutorialScript& line(const std::string& l) {
    text_ += l + "\n";
    return *this;
  }
  TutorialScript& tap(int x, int y, double thenWait) {
    return line("tap " + std::to_string(x) + " " + std::to_string(y)).line("wait " + std::to_string(thenWait));
  }
  // Taps in the story's dialogue until its sentences are read (a tap completes a sentence, the
  // next one shows the next sentence; spare taps fall on the farm).
  TutorialScript& story(int taps, double pace = 0.6) {
    for (int i = 0; i < taps; ++i) tap(240, 100, pace);
    return *this;
  }
  TutorialScript& wait(double s) { return line("wait " + std::to_string(s)); }
  TutorialScript& shot(const std::string& name) {
    ++shots_;
    return line("screenshot " + (pictures_ / (number() + "_" + name + ".png")).string());
  }
  const std::string& text() const { return text_; }

  // The title, and Play: through the clock check and the transition into the farm.
  TutorialScript& fromTheTitle() {
    line("frames 60").shot("title");
    return tap(48, 46, 8);
  }
  // The opening, the tree, the land expansion, up to the planting step's shop button.
  TutorialScript& toThePlantingStep() {
    line("frames 120").shot("opening_story");
    story(10, 0.8).wait(1).shot("tree_arrow");
    tap(264, 188, 1).shot("tree_harvested").wait(4).shot("expansion_story");
    story(8).wait(1).shot("expansion_arrow");
    tap(420, 85, 1.5).shot("expansion_window");
    tap(403, 41, 1).tap(288, 108, 1).shot("land_bought").wait(4.5);
    return story(8).wait(1).shot("shop_button");
  }
  // From the shop button to the finished tutorial.
  TutorialScript& toTheEnd() {
    tap(452, 28, 1.5).shot("market");
    tap(67, 190, 1.5).shot("placing_seeds");
    tap(269, 91, 2).shot("planting").wait(12).shot("speed_up_story");
    story(6).wait(1).shot("speed_up_arrow");
    tap(245, 190, 1.5).shot("crop_window");
    tap(382, 40, 1.5).shot("sped_up").wait(4.5);
    story(6).wait(1).shot("quest_button");
    tap(30, 200, 1.5).shot("quest_list").wait(4).shot("quest_list_story");
    story(5).wait(1).shot("quest_list_open");
    tap(316, 210, 1).shot("quest_read");
    tap(316, 210, 1.5).shot("last_quest_done").wait(5).shot("level_up");
    tap(458, 300, 1.5).shot("closing_story");
    return story(7).wait(2).shot("farm_handed_over");
  }

 private:
  std::string number() const { return (shots_ < 10 ? "0" : "") + std::to_string(shots_); }
  fs::path pictures_;
  std::string text_;
  int shots_ = 0;
};

// Whether a label of the dumped scene shows the text.
bool showsText(const nlohmann::json& node, const std::string& text) {
  if (node.value("kind", "") == "Label" && node.value("text", "") == text) return true;
  if (node.contains("children"))
    for (const auto& child : node["children"])
      if (showsText(child, text)) return true;
  return false;
}

bool binariesBuilt() {
  return fs::exists(fs::path(MIREL_BINARY_DIR) / "mirel") && fs::exists(fs::path(MIREL_BINARY_DIR) / "mirelctl");
}

TEST(TutorialGame, ANewPlayerPlaysTheWholeTutorialByTapsAndTheSaveHoldsItFinished) {
  if (!binariesBuilt()) GTEST_SKIP() << "the game binaries are not built";
  testsupport::ScratchDir dir;
  GameRun game(dir.path());
  const fs::path pictures = fs::path(MIREL_BINARY_DIR) / "screenshots" / "tutorial";
  fs::create_directories(pictures);
  // The static host's clock agrees with the game's, so Play passes the clock check.
  game.staticHost().setReply("/tm.dat", 200, "", {{"Date", "Sat, 01 Jun 2013 09:05:00 GMT"}});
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
  EXPECT_TRUE(fs::exists(pictures / "25_farm_handed_over.png"));
}

TEST(TutorialGame, AGameLeftAtThePlantingStepSavesNothingAndStartsTheTutorialOver) {
  if (!binariesBuilt()) GTEST_SKIP() << "the game binaries are not built";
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
