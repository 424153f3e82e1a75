// mirelctl save and snapshot: a new save with members changed, its JSON dump, the check of damaged
// files and the snapshot dump, through the real program.
#include <gtest/gtest.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <sys/wait.h>

#include "Data/FarmSnapshot.h"
#include "Data/TileData.h"
#include "Data/UserData.h"
#include "Mirelctl.h"
#include "TestSupport.h"

namespace {

using testsupport::ScratchDir;
using testsupport::writeFile;

using Run = testsupport::ToolRun;

Run mirelctl(const std::string& args) { return testsupport::runMirelctl(args, true); }

TEST(MirelctlSave, NewWithMembersThenDump) {
  ScratchDir dir;
  const std::string file = (dir / "settings.dat").string();
  auto made = mirelctl("save new " + file + " --set Gold=3000000000 --set tutorialFinished=true --set Lv=12" +
                       " --set farmName='Rabbit Hill' --set LastPurchaseTime=2024-05-01T10:00:00Z --set UUID=null");
  ASSERT_EQ(made.status, 0) << made.out;
  auto dump = mirelctl("save dump " + file);
  ASSERT_EQ(dump.status, 0) << dump.out;
  const auto json = nlohmann::json::parse(dump.out);
  EXPECT_EQ(json["Gold"], 3000000000LL);
  EXPECT_EQ(json["tutorialFinished"], true);
  EXPECT_EQ(json["Lv"], 12);
  EXPECT_EQ(json["farmName"], "Rabbit Hill");
  EXPECT_EQ(json["LastPurchaseTime"], "2024-05-01T10:00:00Z");
  EXPECT_TRUE(json["UUID"].is_null());
  EXPECT_EQ(json["Jewel"], 3);
  EXPECT_EQ(json.size(), UserData::members().size());
  for (const auto& m : UserData::members()) EXPECT_TRUE(json.contains(m.name)) << m.name;
  EXPECT_EQ(mirelctl("save check " + file).status, 0);
}

TEST(MirelctlSave, ANewSaveIsNamedAfterTheLocalizedDefaultFarmNameAndMakesItsFolder) {
  ScratchDir dir;
  const std::string file = (dir / "home" / "Documents" / "settings.dat").string();
  ASSERT_EQ(testsupport::runMirelctl("save new " + file, true, "MIREL_LANGUAGES=en").status, 0);
  auto dump = mirelctl("save dump " + file);
  ASSERT_EQ(dump.status, 0) << dump.out;
  EXPECT_EQ(nlohmann::json::parse(dump.out)["farmName"], "My Farm");
}

TEST(MirelctlSave, ANewSaveCarriesThePackageTableVersionAndOwesNoVersionBonus) {
  ScratchDir dir;
  const std::string file = (dir / "settings.dat").string();
  ASSERT_EQ(mirelctl("save new " + file + " --set tutorialFinished=1").status, 0);
  const auto json = nlohmann::json::parse(mirelctl("save dump " + file).out);
  // The shipped "PlistVersion" table's last row.
  EXPECT_EQ(json["major"], 1);
  EXPECT_EQ(json["minor"], 0);
  EXPECT_EQ(json["build"], 0);
  // Started on the shipped version (key 15 for "1.5"): no "Thanks for updating" bonus is due.
  EXPECT_EQ(json["versionUpBonusFlags"].dump(), R"({"15":false})") << json["versionUpBonusFlags"].dump();
}

TEST(MirelctlSave, AnExistingFileIsReplacedOnlyWithForce) {
  ScratchDir dir;
  const std::string file = (dir / "settings.dat").string();
  ASSERT_EQ(mirelctl("save new " + file + " --set Lv=7").status, 0);
  auto refused = mirelctl("save new " + file + " --set Lv=9");
  EXPECT_NE(refused.status, 0);
  EXPECT_NE(refused.out.find("--force"), std::string::npos) << refused.out;
  EXPECT_EQ(nlohmann::json::parse(mirelctl("save dump " + file).out)["Lv"], 7);
  ASSERT_EQ(mirelctl("save new " + file + " --force --set Lv=9").status, 0);
  EXPECT_EQ(nlohmann::json::parse(mirelctl("save dump " + file).out)["Lv"], 9);
}

TEST(MirelctlHelp, GoesToStandardOutputAndAMistakeToStandardError) {
  auto help = testsupport::runMirelctl("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("mirelctl save new FILE [--force]"), std::string::npos) << help.out;
  auto none = testsupport::runMirelctl("");
  EXPECT_EQ(none.status, 2);
  EXPECT_TRUE(none.out.empty()) << none.out;
  EXPECT_EQ(testsupport::runMirelctl("bogus").status, 2);
}

TEST(MirelctlSave, DumpOfATextThatIsNoUtf8) {
  ScratchDir dir;
  const std::string file = (dir / "settings.dat").string();
  ASSERT_EQ(mirelctl("save new " + file + " --set farm_comment=\"$(printf '\\377\\376')\"").status, 0);
  auto dump = mirelctl("save dump " + file);
  ASSERT_EQ(dump.status, 0) << dump.out;
  EXPECT_TRUE(nlohmann::json::parse(dump.out)["farm_comment"].is_string());
}

TEST(MirelctlSave, BadMemberOrValueIsRefused) {
  ScratchDir dir;
  const std::string file = (dir / "s.dat").string();
  auto unknown = mirelctl("save new " + file + " --set Golden=1");
  EXPECT_NE(unknown.status, 0);
  EXPECT_NE(unknown.out.find("Golden"), std::string::npos);
  auto wrong = mirelctl("save new " + file + " --set Tiles=5");
  EXPECT_NE(wrong.status, 0);
  EXPECT_FALSE(std::filesystem::exists(file));
}

TEST(MirelctlSave, CheckReportsDamagedFiles) {
  ScratchDir dir;
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"empty.dat", ""}, {"garbage.dat", std::string(1000, 'x')}, {"short.dat", "bplist00"}};
  for (const auto& [name, content] : cases) {
    writeFile(dir / name, content);
    auto r = mirelctl("save check " + (dir / name).string());
    EXPECT_NE(r.status, 0) << name;
    EXPECT_NE(r.out.find("not a readable save file"), std::string::npos) << r.out;
  }
  auto missing = mirelctl("save check " + (dir / "none.dat").string());
  EXPECT_NE(missing.status, 0);
  EXPECT_NE(missing.out.find("no such file"), std::string::npos);
}

TEST(MirelctlSnapshot, Dump) {
  ScratchDir dir;
  UserData r;
  auto t = fnd::makeRef<TileData>();
  t->setX(1);
  t->setY(2);
  t->setID(1007);
  r.Tiles().set(TileData::tileKey(1, 2), fnd::Value(t));
  r.setAnimationDecos(fnd::Array{fnd::Value("1201")});
  const auto bytes = FarmSnapshot::fromRecord(r, "1.5").archive();
  writeFile(dir / "farm.bin", std::string(bytes.begin(), bytes.end()));
  auto out = mirelctl("snapshot dump " + (dir / "farm.bin").string());
  ASSERT_EQ(out.status, 0) << out.out;
  const auto json = nlohmann::json::parse(out.out);
  EXPECT_EQ(json["appversion"], "1.5");
  EXPECT_EQ(json["animationdeco"], nlohmann::json::array({"1201"}));
  EXPECT_EQ(json["tiles"]["161"]["$class"], "TileData");
  EXPECT_EQ(json["tiles"]["161"]["id"], 1007);
  writeFile(dir / "bad.bin", "nope");
  EXPECT_NE(mirelctl("snapshot dump " + (dir / "bad.bin").string()).status, 0);
}

}  // namespace
