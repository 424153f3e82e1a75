// "mirelctl net sign": the maintainers' check of a signed request by hand.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "TestSupport.h"

namespace {

struct ToolRun {
  int status;
  std::string out;
};

ToolRun mirelctl(const std::string& settings, const std::string& args) {
  std::string tool = std::string(MIREL_BINARY_DIR) + "/mirelctl";
  std::string cmd = "MIREL_SETTINGS='" + settings + "' '" + tool + "' " + args + " 2>/dev/null";
  ToolRun r{-1, {}};
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  char buf[512];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  r.status = pclose(p);
  return r;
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
