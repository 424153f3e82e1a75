// mirelctl plist dump and archive dump through the real program.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <nlohmann/json.hpp>

#include "Mirelctl.h"
#include "TestSupport.h"
#include "foundation/KeyedArchive.h"
#include "foundation/Plist.h"

namespace {

using Run = testsupport::ToolRun;

Run mirelctl(const std::string& args, bool withErrors = false) { return testsupport::runMirelctl(args, withErrors); }

std::string fixture(const std::string& name) { return testsupport::testData("keyed-archives/" + name).string(); }

TEST(MirelctlPlist, DumpsEveryFormat) {
  testsupport::ScratchDir dir;
  testsupport::writeFile(dir / "text.plist", "{ a = (1, \"two\"); b = <0001>; }");
  auto r = mirelctl("plist dump " + (dir / "text.plist").string());
  ASSERT_EQ(r.status, 0);
  auto j = nlohmann::json::parse(r.out);
  EXPECT_EQ(j["a"][1], "two");
  EXPECT_EQ(j["b"], "AAE=");
  r = mirelctl("plist dump " + fixture("apple/onevalue.bin"));
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(nlohmann::json::parse(r.out)["$top"]["$0"]["CF$UID"], 1);
}

TEST(MirelctlPlist, DumpsArchivesWithObjectsResolved) {
  auto r = mirelctl("archive dump " + fixture("hostile/date_archive.plist"));
  ASSERT_EQ(r.status, 0);
  auto j = nlohmann::json::parse(r.out);
  EXPECT_EQ(j["root"]["$class"], "crap.Foo");
  EXPECT_EQ(j["root"]["title"], "hello");
  EXPECT_EQ(j["root"]["stamp"], "2017-02-23T06:15:58.684097Z");

  testsupport::ScratchDir dir;
  auto bytes = fnd::KeyedArchiver::archivedDataWithRootObject(fnd::Value::dict({{"tiles", fnd::Value::array({1})}}));
  testsupport::writeFile(dir / "snap.plist", std::string(bytes.begin(), bytes.end()));
  r = mirelctl("archive dump " + (dir / "snap.plist").string());
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(nlohmann::json::parse(r.out)["root"]["tiles"][0], 1);
}

TEST(MirelctlPlist, DamagedFilesGiveOneLineAndFailure) {
  for (const std::string args : {"archive dump " + fixture("hostile/circular_archive.plist"),
                                 "archive dump " + fixture("hostile/broken_plist.xml"),
                                 "plist dump " + fixture("hostile/broken_plist.xml"), std::string("plist dump /no/such/file"),
                                 std::string("plist")}) {
    SCOPED_TRACE(args);
    auto r = mirelctl(args, true);
    EXPECT_NE(r.status, 0);
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1);
    EXPECT_EQ(r.out.rfind("mirelctl: ", 0), 0u) << r.out;
  }
}

}  // namespace
