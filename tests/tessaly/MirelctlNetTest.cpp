// "mirelctl net sign": the maintainers' check of a signed request by hand.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "Mirelctl.h"
#include "TestSupport.h"

namespace {

using testsupport::ToolRun;

ToolRun mirelctl(const std::string& settings, const std::string& args) {
  return testsupport::runMirelctl(args, false, "MIREL_SETTINGS='" + settings + "'");
}

}  // namespace

TEST(MirelctlNet, SignPrintsTheTimestampedPathAndItsChecksum) {
  ASSERT_TRUE(std::filesystem::exists(std::string(MIREL_BINARY_DIR) + "/mirelctl"));
  testsupport::ScratchDir dir;
  testsupport::writeFile(dir / "settings.json",
                         "{\"checksum_secret\": \"0123456789abcdefghijklmnopqrstuvwxyz0123456789\","
                         " \"bundle_version\": \"1.5\"}");
  ToolRun r = mirelctl((dir / "settings.json").string(), "net sign '/list2/activitylist?code=ABCDEF' --time 1700000000");
  EXPECT_EQ(r.status, 0);
  // printf %s "<path>&tstamp=1700000000&platform=ios&app_ver=1.5<secret>" | sha256sum
  EXPECT_EQ(r.out,
            "/list2/activitylist?code=ABCDEF&tstamp=1700000000&platform=ios&app_ver=1.5\n"
            "X-CSUM: 2d6061a79eb5b87708f1b285deb83a7b6b0d2c5b655045e2501d5d80e8e9d016\n");
  EXPECT_EQ(r.out.find("0123456789abcdefghijklmnopqrstuvwxyz0123456789"), std::string::npos);

  for (const char* bad : {"net sign", "net sign /no-query", "net sign '/a?b' --time", "net sign '/a?b' --time 12x",
                          "net frob"}) {
    ToolRun f = mirelctl((dir / "settings.json").string(), bad);
    EXPECT_NE(f.status, 0) << bad;
    EXPECT_EQ(f.out, "") << bad;
  }
}
