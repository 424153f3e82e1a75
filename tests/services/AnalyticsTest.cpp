#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "TestSupport.h"
#include "foundation/Clock.h"
#include "services/Analytics.h"

namespace {
std::vector<nlohmann::json> lines(const std::filesystem::path& file) {
  std::vector<nlohmann::json> out;
  std::istringstream in(testsupport::readFile(file));
  for (std::string line; std::getline(in, line);) out.push_back(nlohmann::json::parse(line));
  return out;
}
}  // namespace

TEST(Analytics, FileSinkAppendsOneJsonObjectPerLine) {
  testsupport::ScratchDir dir;
  auto clock = std::make_shared<fnd::ManualClock>(fnd::Date::fromUnix(1370077500.0));
  fnd::Clock::setShared(clock);
  auto file = dir / "Documents" / "Analytics.log";
  {
    svc::FileAnalytics analytics(file);
    analytics.startSession("TESTONLYanalytics020");
    analytics.logEvent("start");
    analytics.logEvent("f_harvest", {{"id", "101"}, {"lv", "3"}});
    analytics.logError("NSRangeException", "ABCDEF:Lv:3:SdID(0):Mode(0)", "index 5 beyond bounds");
  }
  svc::FileAnalytics again(file);  // a later run appends
  again.logEvent("bad \xff text");
  fnd::Clock::setShared(nullptr);

  auto got = lines(file);
  ASSERT_EQ(got.size(), 5u);
  EXPECT_EQ(got[0]["type"], "session");
  EXPECT_EQ(got[0]["key_length"], 20);
  EXPECT_EQ(testsupport::readFile(file).find("TESTONLYanalytics020"), std::string::npos) << "the key is not logged";
  EXPECT_EQ(got[1]["type"], "event");
  EXPECT_EQ(got[1]["name"], "start");
  EXPECT_EQ(got[1]["time"], 1370077500.0);
  EXPECT_TRUE(got[1]["parameters"].empty());
  EXPECT_EQ(got[2]["parameters"]["id"], "101");
  EXPECT_EQ(got[2]["parameters"]["lv"], "3");
  EXPECT_EQ(got[3]["type"], "error");
  EXPECT_EQ(got[3]["identifier"], "NSRangeException");
  EXPECT_EQ(got[3]["message"], "ABCDEF:Lv:3:SdID(0):Mode(0)");
  EXPECT_EQ(got[3]["exception"], "index 5 beyond bounds");
  EXPECT_EQ(got[4]["name"], "bad \xEF\xBF\xBD text") << "bad UTF-8 is replaced, the line still written";
}

TEST(Analytics, EventsFromManyThreadsStayWholeLines) {
  testsupport::ScratchDir dir;
  auto file = dir / "Analytics.log";
  svc::FileAnalytics analytics(file);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 50; ++i) analytics.logEvent("e", {{"t", std::to_string(t)}});
    });
  for (auto& th : threads) th.join();
  EXPECT_EQ(lines(file).size(), 200u);
}

TEST(Analytics, RecordingKeepsEverything) {
  svc::RecordingAnalytics r;
  r.startSession("key");
  r.logEvent("s_close", {{"a", "b"}});
  r.logError("id", "message", "info");
  EXPECT_EQ(r.sessions(), std::vector<std::string>{"key"});
  ASSERT_EQ(r.events().size(), 1u);
  EXPECT_EQ(r.events()[0].parameters.at("a"), "b");
  EXPECT_EQ(r.errors().at(0).message, "message");
}
