// What the client reads about this machine.
#include <gtest/gtest.h>

#include <sys/utsname.h>

#include <regex>

#include "foundation/Locale.h"
#include "services/Device.h"
#include "tessaly/DeviceIdentity.h"
#include "tessaly/Digest.h"

TEST(DeviceIdentity, HardwareAddressOfAnInterface) {
  EXPECT_EQ(tessaly::DeviceFacts::current("lo").macAddress, "00:00:00:00:00:00");
  EXPECT_FALSE(tessaly::DeviceFacts::current("no-such-if0").macAddress);
  EXPECT_FALSE(tessaly::DeviceFacts::current("").macAddress);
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

TEST(DeviceIdentity, TheCrossApplicationIdentifierIsADigestOfThePlatformsDeviceIdentifier) {
  svc::DeviceIdentifierProvider::setShared(std::make_shared<svc::FixedDeviceIdentifier>("DEVICE-1"));
  const auto first = tessaly::DeviceFacts::current("lo").crossAppId;
  svc::DeviceIdentifierProvider::setShared(std::make_shared<svc::FixedDeviceIdentifier>("DEVICE-2"));
  const auto second = tessaly::DeviceFacts::current("lo").crossAppId;
  svc::DeviceIdentifierProvider::setShared(std::make_shared<svc::FixedDeviceIdentifier>(std::nullopt));
  const auto none = tessaly::DeviceFacts::current("lo").crossAppId;
  svc::DeviceIdentifierProvider::setShared(nullptr);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(*first, tessaly::sha256Hex("mirel-device:DEVICE-1").substr(0, 40));
  EXPECT_NE(*first, *second);
  EXPECT_EQ(first->find("DEVICE"), std::string::npos);
  EXPECT_FALSE(none);
}
