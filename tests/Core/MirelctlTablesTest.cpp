// mirelctl tables through the real program, on a fixture package and on the built resources.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <nlohmann/json.hpp>

#include "CoreTestSupport.h"
#include "Mirelctl.h"
#include "TestSupport.h"

namespace {

using Run = testsupport::ToolRun;

Run mirelctl(const std::string& args) { return testsupport::runMirelctl("tables " + args); }

TEST(MirelctlTables, ListGetAndLookupOnAFixturePackage) {
  testsupport::ScratchDir dir;
  const std::string pad(60, 'p');
  fnd::Array market{fnd::Value::dict({{"id", 7}, {"name_en", "first"}, {"pad", pad}}),
                    fnd::Value::dict({{"id", 7}, {"name_en", "second"}, {"pad", pad}})};
  coretest::write(dir / "MarketSdMirel.dat", coretest::enciphered(market));
  coretest::write(dir / "HeartsMirel.plist", coretest::plainXml(market));
  coretest::write(dir / "sheet.plist", fnd::plist::writeXML(fnd::Value::dict({{"frames", fnd::Value::dict({})}})));
  const std::string d = " --dir " + dir.path().string();

  auto list = mirelctl("list" + d);
  ASSERT_EQ(list.status, 0);
  EXPECT_EQ(nlohmann::json::parse(list.out), nlohmann::json({{"HeartsMirel", 2}, {"MarketSdMirel", 2}}));

  auto get = mirelctl("get MarketSdMirel" + d);
  ASSERT_EQ(get.status, 0);
  EXPECT_EQ(nlohmann::json::parse(get.out).size(), 2u);

  struct Case {
    std::string args;
    int status;
    std::string name;
  };
  for (const Case& c : {Case{"lookup market 7", 0, "second"}, Case{"lookup jewel 7", 0, "first"},
                        Case{"lookup market 8", 1, ""}, Case{"lookup market x", 1, ""}, Case{"lookup cow 7", 1, ""},
                        Case{"get Nowhere", 1, ""}}) {
    SCOPED_TRACE(c.args);
    auto r = mirelctl(c.args + d);
    EXPECT_EQ(r.status, c.status);
    if (c.status == 0) EXPECT_EQ(nlohmann::json::parse(r.out)["name_en"], c.name);
  }
  EXPECT_EQ(mirelctl("get Sales --dir " + (dir / "missing").string()).status, 1);
}

TEST(MirelctlTables, ReadsTheBuiltResourcesByDefault) {
  auto r = mirelctl("lookup xp 2");
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(nlohmann::json::parse(r.out)["id"], 2);
}

}  // namespace
