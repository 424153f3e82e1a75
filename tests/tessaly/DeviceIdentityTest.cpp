// What the client reads about this machine.
#include <gtest/gtest.h>

#include <sys/utsname.h>

#include <regex>

#include "foundation/Locale.h"
#include "tessaly/DeviceIdentity.h"

TEST(DeviceIdentity, HardwareAddressOfAnInterface) {
  EXPECT_EQ(tessaly::macAddressOf("lo"), "00:00:00:00:00:00");
  EXPECT_FALSE(tessaly::macAddressOf("no-such-if0"));
  EXPECT_FALSE(tessaly::macAddressOf(""));
}

TEST(DeviceIdentity, FactsOfThisMachine) {
  fnd::Locale::setPreferredLanguages(std::vector<std::string>{"zh-Hant", "en"});
  fnd::Locale::setCurrent(fnd::Locale::named("ja_JP"));
  tessaly::DeviceFacts f = tessaly::DeviceFacts::current("lo");
  fnd::Locale::setPreferredLanguages(std::nullopt);
  fnd::Locale::setCurrent(std::nullopt);
  EXPECT_EQ(f.macAddress, "00:00:00:00:00:00");
  EXPECT_EQ(f.language, "zh-Hant");
  EXPECT_EQ(f.countryCode, "JP");
  utsname u{};
  ASSERT_EQ(uname(&u), 0);
  EXPECT_EQ(f.machine, std::string(u.machine));
  EXPECT_EQ(f.systemVersion, std::string(u.release));
  // No advertising service here: the client sends the all-zero identifier.
  EXPECT_FALSE(f.advertisingManager);
  EXPECT_FALSE(f.advertisingId);
  // The machine id is never sent as it is, only a digest of it.
  if (f.crossAppId) {
    EXPECT_TRUE(std::regex_match(*f.crossAppId, std::regex("[0-9a-f]{40}")));
  }
}
