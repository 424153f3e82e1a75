#include <gtest/gtest.h>

#include <functional>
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

// Every text value of a line is cut at one bound, with the cut marked, however the line is made:
// a value from outside (a 100 KB time-zone name, a reply) cannot flood the log.
TEST(Log, LongTextValuesAreCutWithTheCutMarked) {
  std::vector<std::string> lines;
  auto old = setLogSink([&](LogLevel, std::string_view, std::string_view msg) { lines.emplace_back(msg); });
  const std::string huge(100000, 'z');
  const std::string umlauts = std::string(kMostLoggedValueBytes - 1, 'a') + "\xC3\xA4\xC3\xA4";  // ä ä across the bound
  struct Case {
    const char* what;
    std::function<void()> log;
    std::string expected;
  } cases[] = {
      {"a short value", [] { logWarning("t", "TZ names no zone (", std::string("Mars/Olympus"), ")"); },
       "TZ names no zone (Mars/Olympus)"},
      {"a value at the bound", [] { logWarning("t", std::string(kMostLoggedValueBytes, 'b')); },
       std::string(kMostLoggedValueBytes, 'b')},
      {"a huge text", [&] { logWarning("t", "TZ names no zone (", huge, ")"); },
       "TZ names no zone (" + std::string(kMostLoggedValueBytes, 'z') + "...[cut: 100000 bytes in all])"},
      {"a huge view", [&] { logError("t", std::string_view(huge), "!"); },
       std::string(kMostLoggedValueBytes, 'z') + "...[cut: 100000 bytes in all]!"},
      {"a huge C text", [&] { logInfo("t", huge.c_str()); },
       std::string(kMostLoggedValueBytes, 'z') + "...[cut: 100000 bytes in all]"},
      {"never half a character", [&] { logWarning("t", umlauts); },
       std::string(kMostLoggedValueBytes - 1, 'a') + "...[cut: " + std::to_string(umlauts.size()) + " bytes in all]"},
      {"numbers as they are", [] { logWarning("t", int64_t{1} << 62, " ", 2.5); }, "4611686018427387904 2.5"},
      {"a long line of short values", [] { logLine(LogLevel::Warning, "t", std::string(kMostLoggedLineBytes + 9, 'c')); },
       std::string(kMostLoggedLineBytes, 'c') + "...[cut: " + std::to_string(kMostLoggedLineBytes + 9) + " bytes in all]"},
  };
  for (const Case& c : cases) {
    lines.clear();
    c.log();
    ASSERT_EQ(lines.size(), 1u) << c.what;
    EXPECT_EQ(lines[0], c.expected) << c.what;
  }
  setLogSink(old);
}
