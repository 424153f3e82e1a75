#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "TestSupport.h"
#include "foundation/Calendar.h"
#include "foundation/DateFormatter.h"

using namespace fnd;

namespace {

class SysDateFormatter : public ::testing::Test {
 protected:
  void SetUp() override { TimeZone::setZoneInfoDirectory(testsupport::testData("zoneinfo")); }
  void TearDown() override {
    TimeZone::setZoneInfoDirectory("/usr/share/zoneinfo");
    TimeZone::resetDefault();
  }
  static TimeZone zone(const char* name) { return TimeZone::named(name).value(); }
};

// 2013-06-01 09:05:07.25 UTC
const Date kSample = Date::fromUnix(1370077507.25);

}  // namespace

TEST_F(SysDateFormatter, EveryPatternFormatsAndReadsBack) {
  struct Case {
    const char* pattern;
    const char* zone;
    const char* text;
    double parsedBack;  // unix seconds of parsing `text` (the pattern may drop fields)
  } cases[] = {
      {"yyyy/MM/dd HH:mm", "Asia/Tokyo", "2013/06/01 18:05", 1370077500},
      {"yyyy/MM/dd HH:mm", "America/New_York", "2013/06/01 05:05", 1370077500},
      {"yyyy-MM-dd HH:mm:ss", "Europe/Paris", "2013-06-01 11:05:07", 1370077507},
      {"yyyy-MM-dd'T'HH:mm:ss", "UTC", "2013-06-01T09:05:07", 1370077507},
      {"yyyy-MM-dd'T'HH:mm:ssZ", "Asia/Tokyo", "2013-06-01T18:05:07+0900", 1370077507},
      {"yyyy-MM-dd'T'HH:mm:ssZ", "America/New_York", "2013-06-01T05:05:07-0400", 1370077507},
      {"EEE',' dd MMM yyyy HH':'mm':'ss 'GMT'", "GMT", "Sat, 01 Jun 2013 09:05:07 GMT", 1370077507},
      {"EEE, dd MMM yyyy HH:mm:ss zzz", "GMT", "Sat, 01 Jun 2013 09:05:07 GMT", 1370077507},
      {"yyyyMMdd", "Asia/Tokyo", "20130601", 1370012400},
      {"yyyy/MM/dd", "Asia/Tokyo", "2013/06/01", 1370012400},
      {"yyyy-MM-dd", "GMT", "2013-06-01", 1370044800},
      {"MM/dd/yyyy", "GMT", "06/01/2013", 1370044800},
      {"M/d/yyyy", "GMT", "6/1/2013", 1370044800},
      {"yyyy/M/d", "GMT", "2013/6/1", 1370044800},
      {"MM/dd HH:mm", "GMT", "06/01 09:05", 13079100},  // no year: 1970
      {"MM/dd", "GMT", "06/01", 13046400},
      {"yyyy-MM-dd HH:mm:ss.SSS", "GMT", "2013-06-01 09:05:07.250", 1370077507.25},
      {"h:mm a", "GMT", "9:05 AM", 32700},
      {"EEEE d MMMM yy ZZZZZ", "GMT", "Saturday 1 June 13 Z", 1370044800},
      {"ZZZZ 'o''clock' ''", "Asia/Tokyo", "GMT+09:00 o'clock '", -32400},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " in " + c.zone);
    DateFormatter f(c.pattern, zone(c.zone), Locale::named("en_US_POSIX"));
    EXPECT_EQ(f.string(kSample), c.text);
    auto back = f.parse(c.text);
    ASSERT_TRUE(back.has_value());
    EXPECT_DOUBLE_EQ(back->unix(), c.parsedBack);
    EXPECT_EQ(f.string(*back), c.text);
  }
}

TEST_F(SysDateFormatter, TextsAcrossDaylightSavingChangesRoundTrip) {
  DateFormatter f("yyyy-MM-dd HH:mm:ss", zone("Europe/Paris"));
  // Hour by hour across the spring and autumn changes of 2024.
  for (double start : {1711839600.0 /* 2024-03-30 23:00 UTC */, 1729990800.0 /* 2024-10-27 01:00 UTC - 24h */}) {
    for (int h = 0; h < 30; ++h) {
      Date d = Date::fromUnix(start + h * 3600);
      std::string text = f.string(d);
      auto back = f.parse(text);
      ASSERT_TRUE(back) << text;
      // A repeated wall hour reads back as its first occurrence.
      EXPECT_TRUE(back->unix() == d.unix() || back->unix() == d.unix() - 3600) << text;
      EXPECT_EQ(f.string(*back), text);
    }
  }
  EXPECT_EQ(f.string(Date::fromUnix(1711846800)), "2024-03-31 03:00:00");  // 01:00 UTC
  EXPECT_EQ(f.string(Date::fromUnix(1711846799)), "2024-03-31 01:59:59");
}

TEST_F(SysDateFormatter, ReadsLooseNumbersButRejectsWhatIsNotADate) {
  DateFormatter table("yyyy/MM/dd HH:mm", zone("Asia/Tokyo"));
  auto loose = table.parse("2013/6/1 9:05");
  ASSERT_TRUE(loose);
  EXPECT_DOUBLE_EQ(loose->unix(), 1370045100);
  for (const char* bad : {"", "2013/06/01", "2013/06/01 09:05 ", "2013/13/01 09:05", "2013/02/29 09:05",
                          "2013/06/31 00:00", "2013/06/01 24:00", "2013/06/01 09:60", "2013-06-01 09:05",
                          "abcd/06/01 09:05", "2013/06/01 9:5x"})
    EXPECT_FALSE(table.parse(bad)) << bad;
  EXPECT_TRUE(table.parse("2012/02/29 00:00"));

  DateFormatter packed("yyyyMMdd", zone("GMT"));
  EXPECT_FALSE(packed.parse("2013061"));
  EXPECT_FALSE(packed.parse("201306011"));

  DateFormatter http("EEE',' dd MMM yyyy HH':'mm':'ss 'GMT'", zone("GMT"), Locale::named("en_US"));
  auto rfc = http.parse("Sun, 06 Nov 1994 08:49:37 GMT");
  ASSERT_TRUE(rfc);
  EXPECT_DOUBLE_EQ(rfc->unix(), 784111777);
  for (const char* bad : {"Sunday, 06-Nov-94 08:49:37 GMT", "Sun Nov  6 08:49:37 1994",
                          "Sun, 06 Nov 1994 08:49:37 UTC", "Xyz, 06 Nov 1994 08:49:37 GMT", "Sun, 06 Nov 1994"})
    EXPECT_FALSE(http.parse(bad)) << bad;
}

TEST_F(SysDateFormatter, UsesTheDefaultZoneWhenGivenNone) {
  DateFormatter f("yyyy/MM/dd HH:mm");
  TimeZone::setDefault(zone("Asia/Tokyo"));
  EXPECT_EQ(f.string(kSample), "2013/06/01 18:05");
  TimeZone::setDefault(zone("America/New_York"));
  EXPECT_EQ(f.string(kSample), "2013/06/01 05:05");
}

TEST_F(SysDateFormatter, CalendarFieldsInAZone) {
  auto tokyo = zone("Asia/Tokyo");
  auto c = Calendar::components(kSample, tokyo);
  EXPECT_EQ(c.year, 2013);
  EXPECT_EQ(c.month, 6);
  EXPECT_EQ(c.day, 1);
  EXPECT_EQ(c.hour, 18);
  EXPECT_EQ(c.weekday, 7);  // Saturday
  EXPECT_DOUBLE_EQ(c.fraction, 0.25);
  EXPECT_EQ(Calendar::weekday(Date::fromUnix(1370012400 - 1), tokyo), 6);  // Friday 23:59:59
  EXPECT_EQ(Calendar::startOfDay(kSample, tokyo).unix(), 1370012400);
  auto back = Calendar::date(c, tokyo);
  ASSERT_TRUE(back);
  EXPECT_DOUBLE_EQ(back->unix(), kSample.unix());
  c.day = 31;
  EXPECT_FALSE(Calendar::date(c, tokyo));
}

TEST(SysDateFormatterCivil, AgreesWithTheCLibraryOverFourCenturies) {
  DateFormatter f("yyyy-MM-dd HH:mm:ss EEE", TimeZone::gmt(), Locale::named("en_US_POSIX"));
  for (int64_t t = -5000000000LL; t < 8000000000LL; t += 86400 * 97 + 3733) {
    time_t tt = static_cast<time_t>(t);
    tm utc{};
    ASSERT_TRUE(gmtime_r(&tt, &utc));
    char want[64];
    strftime(want, sizeof want, "%Y-%m-%d %H:%M:%S %a", &utc);
    std::string got = f.string(Date::fromUnix(double(t)));
    ASSERT_EQ(got, want) << t;
    auto back = f.parse(got);
    ASSERT_TRUE(back) << got;
    ASSERT_DOUBLE_EQ(back->unix(), double(t)) << got;
  }
}
