#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/Log.h"

using namespace fnd;

TEST(Log, SinkReceivesLinesAtOrAboveTheLevel) {
  std::vector<std::string> lines;
  auto old = setLogSink([&](LogLevel, std::string_view tag, std::string_view msg) {
    lines.push_back(std::string(tag) + "|" + std::string(msg));
  });
  LogLevel before = logLevel();
  setLogLevel(LogLevel::Info);
  logDebug("t", "hidden");
  logInfo("t", "count ", 3);
  logError("t", "bad");
  setLogLevel(before);
  setLogSink(old);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "t|count 3");
  EXPECT_EQ(lines[1], "t|bad");
}
