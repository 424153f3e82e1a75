#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Clock.h"
#include "foundation/Locale.h"

using namespace fnd;

namespace {

// Sets environment variables for one test and puts the old values back.
class EnvGuard {
 public:
  void set(const char* name, const char* value) {
    if (!saved_.count(name)) {
      const char* old = std::getenv(name);
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value) setenv(name, value, 1);
    else unsetenv(name);
  }
  ~EnvGuard() {
    for (auto& [name, value] : saved_) {
      if (value) setenv(name.c_str(), value->c_str(), 1);
      else unsetenv(name.c_str());
    }
  }

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

}  // namespace

TEST(SysClock, ManualClockDrivesTheProgramsTime) {
  auto clock = std::make_shared<ManualClock>(Date::fromUnix(1000000));
  Clock::setShared(clock);
  EXPECT_EQ(&Clock::shared(), clock.get());
  EXPECT_DOUBLE_EQ(Date::now().unix(), 1000000);
  double mono = Clock::shared().monotonic();
  clock->advance(7200.5);
  EXPECT_DOUBLE_EQ(Date::now().unix(), 1007200.5);
  EXPECT_DOUBLE_EQ(Clock::shared().monotonic(), mono + 7200.5);
  // Setting the wall clock back leaves monotonic time alone.
  clock->setNow(Date::fromUnix(500));
  EXPECT_DOUBLE_EQ(Clock::shared().now().unix(), 500);
  EXPECT_DOUBLE_EQ(Clock::shared().monotonic(), mono + 7200.5);
  clock->setBootTime(1234);
  EXPECT_EQ(Clock::shared().bootTimeUnix(), 1234);
  Clock::setShared(nullptr);
  EXPECT_GT(Date::now().unix(), 1.7e9);
  EXPECT_GT(Clock::shared().bootTimeUnix(), 1.0e9);
  EXPECT_LE(Clock::shared().bootTimeUnix(), Date::now().unix());
}

TEST(SysLocale, IdentifierAndCountryFromTheEnvironment) {
  struct Case {
    const char* lcAll;
    const char* lang;
    const char* id;
    std::optional<std::string> country;
  } cases[] = {
      {nullptr, "ja_JP.UTF-8", "ja_JP", "JP"},
      {"de_DE@euro", "ja_JP.UTF-8", "de_DE", "DE"},
      {nullptr, "C", "en_US_POSIX", "US"},
      {nullptr, nullptr, "en_US_POSIX", "US"},
      {nullptr, "fr", "fr", std::nullopt},
      {nullptr, "zh_Hant_TW", "zh_Hant_TW", "TW"},
  };
  for (const auto& c : cases) {
    EnvGuard env;
    env.set("MIREL_LOCALE", nullptr);
    env.set("LC_MESSAGES", nullptr);
    env.set("LC_ALL", c.lcAll);
    env.set("LANG", c.lang);
    Locale l = Locale::current();
    EXPECT_EQ(l.identifier(), c.id);
    EXPECT_EQ(l.countryCode(), c.country) << c.id;
  }
  EnvGuard env;
  env.set("MIREL_LOCALE", "ko_KR");
  EXPECT_EQ(Locale::current().identifier(), "ko_KR");
  Locale::setCurrent(Locale::named("en-GB"));
  EXPECT_EQ(Locale::current().identifier(), "en_GB");
  EXPECT_EQ(Locale::current().languageCode(), "en");
  Locale::setCurrent(std::nullopt);
}

TEST(SysLocale, PreferredLanguages) {
  struct Case {
    const char* mirel;
    const char* language;
    const char* lang;
    std::vector<std::string> expected;
  } cases[] = {
      {nullptr, nullptr, "ja_JP.UTF-8", {"ja"}},
      {nullptr, "ko:en_US:ko", "ja_JP.UTF-8", {"ko", "en"}},
      {nullptr, nullptr, "zh_TW.UTF-8", {"zh-Hant"}},
      {nullptr, nullptr, "zh_CN.UTF-8", {"zh-Hans"}},
      {nullptr, "ja", "C", {"en"}},  // LANGUAGE does not apply to the C locale
      {nullptr, nullptr, nullptr, {"en"}},
      {"zh-Hans, en", "ko", "ja_JP", {"zh-Hans", "en"}},
  };
  for (const auto& c : cases) {
    EnvGuard env;
    env.set("LC_ALL", nullptr);
    env.set("LC_MESSAGES", nullptr);
    env.set("MIREL_LANGUAGES", c.mirel);
    env.set("LANGUAGE", c.language);
    env.set("LANG", c.lang);
    EXPECT_EQ(Locale::preferredLanguages(), c.expected);
  }
  Locale::setPreferredLanguages(std::vector<std::string>{"ko"});
  EXPECT_EQ(Locale::preferredLanguages(), std::vector<std::string>{"ko"});
  Locale::setPreferredLanguages(std::nullopt);
}
