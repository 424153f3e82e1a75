// mirelctl rules through the real program, over small tables and over the shipped ones.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>

#include "Mirelctl.h"
#include "TestSupport.h"
#include "foundation/Plist.h"
#include "foundation/Value.h"

namespace {

using Run = testsupport::ToolRun;

Run mirelctl(const std::string& args) { return testsupport::runMirelctl(args); }

void writeTable(const std::filesystem::path& path, const fnd::Array& rows) {
  auto bytes = fnd::plist::writeXML(fnd::Value(rows));
  testsupport::writeFile(path, std::string(bytes.begin(), bytes.end()));
}

class MirelctlRules : public ::testing::Test {
 protected:
  void SetUp() override {
    fnd::Array levels, quests;
    for (int l = 1; l <= 40; ++l)
      levels.push_back(fnd::Value::dict({{"id", l}, {"required_xp", (l - 1) * 10}, {"unlock_num_hatake", 1}}));
    quests.push_back(fnd::Value::dict({{"id", 5}, {"quest_type", 4}, {"sd_id", 501}, {"required_number", 2},
                                       {"required_lv", 31}, {"sell_flag", 1}, {"orders", 1}, {"coin", 10},
                                       {"cost_jewel", 0}, {"xp", 0}}));
    writeTable(dir_ / "XpLvMirel.plist", levels);
    writeTable(dir_ / "QuestMirel.plist", quests);
  }
  std::string tables() const { return " --tables " + dir_.path().string(); }
  testsupport::ScratchDir dir_;
};

TEST_F(MirelctlRules, XpStopsAtLevelThirtyOne) {
  auto r = mirelctl("rules xp --lv 30 --xp 295" + tables() + " 5 100");
  ASSERT_EQ(r.status, 0);
  auto j = nlohmann::json::parse(r.out);
  EXPECT_EQ(j["after"]["Lv"], 31);
  EXPECT_EQ(j["after"]["XP"], 300);
  EXPECT_EQ(j["after"]["questUnlock"][0]["id"], 5);
  ASSERT_EQ(j["events"].size(), 2u);
  EXPECT_EQ(j["events"][0]["callback"], "questAdded");
  EXPECT_EQ(j["events"][1]["callback"], "levelUp");
  EXPECT_EQ(j["events"][1]["value"], 31);
  EXPECT_EQ(j["events"][1]["priority"], 52);
}

TEST_F(MirelctlRules, QuestCheckCompletes) {
  auto r = mirelctl("rules quest --lv 31" + tables() + " --active 5:1 check 501 4");
  ASSERT_EQ(r.status, 0);
  auto j = nlohmann::json::parse(r.out);
  EXPECT_EQ(j["before"]["questUnlock"][0]["progress"], 1);
  EXPECT_TRUE(j["after"]["questUnlock"].empty());
  EXPECT_EQ(j["after"]["Gold"].get<int64_t>(), j["before"]["Gold"].get<int64_t>() + 10);
  EXPECT_EQ(j["events"][0]["event"], "q_complete");
  EXPECT_EQ(j["events"][1]["callback"], "handleQuestCompleteEvent");
}

TEST_F(MirelctlRules, RefusesBadInput) {
  EXPECT_EQ(mirelctl("rules").status, 1);
  EXPECT_EQ(mirelctl("rules quest" + tables() + " check x 4").status, 1);
  EXPECT_EQ(mirelctl("rules quest" + tables() + " --active 99 refresh").status, 1);
  EXPECT_EQ(mirelctl("rules xp --tables /nonexistent 5").status, 1);
}

TEST(MirelctlRulesShipped, RunsOverTheShippedTables) {
  auto r = mirelctl("rules xp --lv 1 100000");
  ASSERT_EQ(r.status, 0);
  auto j = nlohmann::json::parse(r.out);
  EXPECT_EQ(j["after"]["Lv"], 2);
  EXPECT_EQ(j["events"].back()["callback"], "levelUp");
}

}  // namespace
