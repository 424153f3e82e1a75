#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <future>
#include <string>

#include "TestSupport.h"
#include "foundation/TimeZone.h"

using namespace fnd;

namespace {

class SysTimeZone : public ::testing::Test {
 protected:
  void SetUp() override { TimeZone::setZoneInfoDirectory(testsupport::testData("zoneinfo")); }
  void TearDown() override {
    TimeZone::setZoneInfoDirectory("/usr/share/zoneinfo");
    TimeZone::resetDefault();
    TimeZone::resetSystemZone();
  }
};

int64_t utc(int y, int mo, int d, int h, int mi, int s = 0) {
  // Days from civil, for test inputs only.
  y -= mo <= 2;
  int64_t era = (y >= 0 ? y : y - 399) / 400;
  int64_t yoe = y - era * 400;
  int64_t doy = (153 * (mo + (mo > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  int64_t days = era * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy - 719468;
  return days * 86400 + h * 3600 + mi * 60 + s;
}

}  // namespace

TEST_F(SysTimeZone, OffsetsAcrossDaylightSavingChanges) {
  struct Case {
    const char* zone;
    int64_t at;
    int offset;
    bool dst;
    const char* abbr;
  } cases[] = {
      // Paris: summer time from 2024-03-31 01:00 UTC to 2024-10-27 01:00 UTC.
      {"Europe/Paris", utc(2024, 3, 31, 0, 59, 59), 3600, false, "CET"},
      {"Europe/Paris", utc(2024, 3, 31, 1, 0, 0), 7200, true, "CEST"},
      {"Europe/Paris", utc(2024, 10, 27, 0, 59, 59), 7200, true, "CEST"},
      {"Europe/Paris", utc(2024, 10, 27, 1, 0, 0), 3600, false, "CET"},
      // New York: from 2024-03-10 07:00 UTC to 2024-11-03 06:00 UTC.
      {"America/New_York", utc(2024, 3, 10, 6, 59, 59), -18000, false, "EST"},
      {"America/New_York", utc(2024, 3, 10, 7, 0, 0), -14400, true, "EDT"},
      {"America/New_York", utc(2024, 11, 3, 5, 59, 59), -14400, true, "EDT"},
      {"America/New_York", utc(2024, 11, 3, 6, 0, 0), -18000, false, "EST"},
      {"America/New_York", utc(2013, 6, 1, 9, 5, 0), -14400, true, "EDT"},
      // Tokyo: no daylight saving today; it had some after the war.
      {"Asia/Tokyo", utc(2024, 3, 31, 1, 0, 0), 32400, false, "JST"},
      {"Asia/Tokyo", utc(2024, 10, 27, 1, 0, 0), 32400, false, "JST"},
      {"Asia/Tokyo", utc(1949, 7, 1, 0, 0, 0), 36000, true, "JDT"},
      // Far beyond the files' transition tables: the zone's own rule takes over.
      {"Europe/Paris", utc(2100, 7, 1, 12, 0, 0), 7200, true, "CEST"},
      {"Europe/Paris", utc(2100, 1, 15, 12, 0, 0), 3600, false, "CET"},
      {"America/New_York", utc(2077, 3, 14, 7, 0, 0), -14400, true, "EDT"},
      {"America/New_York", utc(2077, 3, 14, 6, 59, 59), -18000, false, "EST"},
      // Southern hemisphere: summer time spans the new year.
      {"Australia/Sydney", utc(2024, 1, 15, 0, 0, 0), 39600, true, "AEDT"},
      {"Australia/Sydney", utc(2024, 7, 1, 0, 0, 0), 36000, false, "AEST"},
      {"Australia/Sydney", utc(2090, 12, 25, 0, 0, 0), 39600, true, "AEDT"},
      // POSIX rules and fixed offsets.
      {"EST5EDT,M3.2.0,M11.1.0", utc(2024, 3, 10, 7, 0, 0), -14400, true, "EDT"},
      {"EST5EDT,M3.2.0,M11.1.0", utc(2024, 11, 3, 6, 0, 0), -18000, false, "EST"},
      {"JST-9", utc(2024, 1, 1, 0, 0, 0), 32400, false, "JST"},
      {"<+0530>-5:30", utc(2024, 1, 1, 0, 0, 0), 19800, false, "+0530"},
      {"GMT+9", utc(2024, 1, 1, 0, 0, 0), 32400, false, "GMT+9"},
      {"GMT-5", utc(2024, 7, 1, 0, 0, 0), -18000, false, "GMT-5"},
      {"GMT+09:30", utc(2024, 7, 1, 0, 0, 0), 34200, false, "GMT+9:30"},
      {"UTC-0330", utc(2024, 7, 1, 0, 0, 0), -12600, false, "GMT-3:30"},
      {"GMT", utc(2024, 7, 1, 0, 0, 0), 0, false, "GMT"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.zone) + " at " + std::to_string(c.at));
    auto zone = TimeZone::named(c.zone);
    ASSERT_TRUE(zone.has_value());
    EXPECT_EQ(zone->secondsFromGMTAtUnix(c.at), c.offset);
    EXPECT_EQ(zone->secondsFromGMT(Date::fromUnix(double(c.at) + 0.5)), c.offset);
    EXPECT_EQ(zone->isDaylightSavingTimeAtUnix(c.at), c.dst);
    EXPECT_EQ(zone->abbreviationAtUnix(c.at), c.abbr);
  }
}

TEST_F(SysTimeZone, WallTimesAroundChangesMapToOneInstant) {
  auto ny = TimeZone::named("America/New_York").value();
  auto paris = TimeZone::named("Europe/Paris").value();
  // Ordinary wall time.
  EXPECT_EQ(ny.unixFromLocal(utc(2024, 7, 1, 12, 0)), utc(2024, 7, 1, 16, 0));
  // 01:30 happens twice on 2024-11-03 in New York: the first (daylight) one.
  EXPECT_EQ(ny.unixFromLocal(utc(2024, 11, 3, 1, 30)), utc(2024, 11, 3, 5, 30));
  EXPECT_EQ(paris.unixFromLocal(utc(2024, 10, 27, 2, 30)), utc(2024, 10, 27, 0, 30));
  // 02:30 never happens on 2024-03-10 in New York: read as standard time (03:30 daylight).
  EXPECT_EQ(ny.unixFromLocal(utc(2024, 3, 10, 2, 30)), utc(2024, 3, 10, 7, 30));
}

TEST_F(SysTimeZone, UnknownNamesAndDamagedFilesGiveNothing) {
  EXPECT_FALSE(TimeZone::named("Nowhere/Zone"));
  EXPECT_FALSE(TimeZone::named("../../../etc/passwd"));
  EXPECT_FALSE(TimeZone::named(""));
  EXPECT_FALSE(TimeZone::named("GMT+25"));
  EXPECT_FALSE(TimeZone::named("EST5EDT,M13.2.0,M11.1.0"));
  std::string paris = testsupport::readFile(testsupport::testData("zoneinfo/Europe/Paris"));
  ASSERT_GT(paris.size(), 100u);
  EXPECT_TRUE(TimeZone::fromTZif("Europe/Paris", paris));
  EXPECT_FALSE(TimeZone::fromTZif("cut", paris.substr(0, 60)));
  EXPECT_FALSE(TimeZone::fromTZif("cut", paris.substr(0, paris.size() / 2)));
  std::string bad = paris;
  bad[0] = 'X';
  EXPECT_FALSE(TimeZone::fromTZif("bad", bad));
}

TEST_F(SysTimeZone, SystemZoneFollowsTZAndDefaultCanBeSet) {
  const char* old = std::getenv("TZ");
  std::string saved = old ? old : "";
  setenv("TZ", ":Asia/Tokyo", 1);
  TimeZone::resetSystemZone();
  EXPECT_EQ(TimeZone::systemZone().name(), "Asia/Tokyo");
  EXPECT_EQ(TimeZone::defaultZone().secondsFromGMTAtUnix(utc(2024, 1, 1, 0, 0)), 32400);
  TimeZone::setDefault(TimeZone::named("America/New_York").value());
  EXPECT_EQ(TimeZone::defaultZone().name(), "America/New_York");
  TimeZone::resetDefault();
  EXPECT_EQ(TimeZone::defaultZone().name(), "Asia/Tokyo");
  setenv("TZ", "No/Such_Zone", 1);
  TimeZone::resetSystemZone();
  EXPECT_EQ(TimeZone::systemZone().secondsFromGMTAtUnix(0), 0);
  if (old) setenv("TZ", saved.c_str(), 1);
  else unsetenv("TZ");
}

// A FIFO named as the zone file, by TZ or under the zone folder, is refused with a log line and
// the zone is GMT; start-up is never held waiting for a writer.
TEST_F(SysTimeZone, AFifoAsTheZoneFileIsRefusedWithoutWaiting) {
  const char* old = std::getenv("TZ");
  const std::string saved = old ? old : "";
  testsupport::ScratchDir dir;
  std::filesystem::create_directories(dir / "Fifo");
  const std::filesystem::path fifo = dir / "Fifo" / "Zone";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    const char* what;
    std::string tz;
  };
  const Case cases[] = {{"TZ names the file", ":" + fifo.string()}, {"the file is under TZDIR", ":Fifo/Zone"}};
  TimeZone::setZoneInfoDirectory(dir.path());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::LogCapture log;
    setenv("TZ", c.tz.c_str(), 1);
    TimeZone::resetSystemZone();
    auto zone = std::async(std::launch::async, [] { return TimeZone::systemZone().secondsFromGMTAtUnix(0); });
    if (zone.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
      // Let the reader go (a writer opening the FIFO releases it) before failing.
      int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0) ::close(fd);
      ADD_FAILURE() << "reading the zone waited on the FIFO";
    }
    EXPECT_EQ(zone.get(), 0);
    EXPECT_TRUE(log.contains(fnd::LogLevel::Warning, "not a regular file"));
  }
  if (old) setenv("TZ", saved.c_str(), 1);
  else unsetenv("TZ");
}

// Every zone of the machine, read by our reader, against the C library reading the same file.
TEST(SysTimeZoneSystem, AgreesWithTheCLibraryForEveryInstalledZone) {
  namespace fs = std::filesystem;
  const fs::path dir = "/usr/share/zoneinfo";
  if (!fs::is_directory(dir)) GTEST_SKIP() << "no zoneinfo on this machine";
  TimeZone::setZoneInfoDirectory(dir);
  const char* old = std::getenv("TZ");
  std::string saved = old ? old : "";
  int zones = 0, mismatches = 0;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(dir, ec); it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (ec || !it->is_regular_file()) continue;
    std::string name = fs::relative(it->path(), dir).string();
    if (name.find('.') != std::string::npos || name.rfind("posix", 0) == 0 || name.rfind("right", 0) == 0 ||
        name.rfind("Etc/", 0) == 0 || name.rfind("GMT", 0) == 0 || name.rfind("UTC", 0) == 0)
      continue;  // tables, leap-second variants, and POSIX-signed Etc names ("Etc/GMT+9" is 9 h west)
    auto zone = TimeZone::named(name);
    if (!zone) continue;  // not a zone file
    ++zones;
    setenv("TZ", (":" + name).c_str(), 1);
    tzset();
    for (int64_t t = -1500000000; t < 4200000000LL && mismatches < 20; t += 3196800 + 3617) {
      time_t tt = static_cast<time_t>(t);
      tm local{};
      if (!localtime_r(&tt, &local)) continue;
      int mine = zone->secondsFromGMTAtUnix(t);
      if (mine != local.tm_gmtoff) {
        ++mismatches;
        ADD_FAILURE() << name << " at " << t << ": " << mine << " vs " << local.tm_gmtoff;
      }
    }
  }
  if (old) setenv("TZ", saved.c_str(), 1);
  else unsetenv("TZ");
  tzset();
  TimeZone::setZoneInfoDirectory(dir);
  EXPECT_GT(zones, 300);
  EXPECT_EQ(mismatches, 0);
}
