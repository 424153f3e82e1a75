#include <gtest/gtest.h>

#include <net/if.h>

#include <filesystem>
#include <regex>
#include <stdexcept>
#include <thread>

#include "TestSupport.h"
#include "foundation/Clock.h"
#include "foundation/RunLoop.h"
#include "foundation/Settings.h"
#include "services/Application.h"
#include "services/CrashReporter.h"
#include "services/Device.h"
#include "services/PushRegistration.h"

TEST(Device, FactsFromTheSystemAndTheSettings) {
  svc::Device d;
  EXPECT_EQ(d.facts().systemName, "Linux");
  EXPECT_FALSE(d.systemVersion().empty());
  EXPECT_FALSE(d.machine().empty());
  EXPECT_FALSE(d.model().empty());
  EXPECT_FALSE(svc::Device::hardwareAddressOf("lo").has_value() &&
               svc::Device::hardwareAddressText(*svc::Device::hardwareAddressOf("lo")) != "00:00:00:00:00:00")
      << "loopback has the all-zero address when it has one";
  EXPECT_FALSE(svc::Device::hardwareAddressOf("no-such-interface0"));
  EXPECT_FALSE(svc::Device::hardwareAddressOf(""));
  EXPECT_EQ(svc::Device::hardwareAddressText({0x0a, 0x1B, 0xff, 0, 1, 0xc0}), "0a:1b:ff:00:01:c0");
}

TEST(Device, BootTimeComesFromTheProgramClock) {
  auto clock = std::make_shared<fnd::ManualClock>();
  clock->setBootTime(1370000000);
  fnd::Clock::setShared(clock);
  EXPECT_EQ(svc::Device().bootTime(), 1370000000);
  fnd::Clock::setShared(nullptr);
  EXPECT_GT(svc::Device().bootTime(), 1000000000) << "the machine's btime";
}

TEST(Device, AdvertisingIdentifierOnlyWhileTrackingIsAllowed) {
  testsupport::ScratchDir dir;
  svc::Device::Facts facts;
  svc::Device off(facts);
  EXPECT_FALSE(off.advertisingIdentifier(dir.path()));
  facts.advertisingTracking = true;
  svc::Device on(facts);
  auto id = on.advertisingIdentifier(dir.path());
  ASSERT_TRUE(id);
  EXPECT_TRUE(std::regex_match(*id, std::regex("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}")));
  EXPECT_EQ(on.advertisingIdentifier(dir.path()), id) << "kept";
}

TEST(DeviceIdentifier, DerivedFromTheMachineIdentifierWithoutRevealingIt) {
  testsupport::ScratchDir dir;
  testsupport::writeFile(dir / "machine-id", "0123456789abcdef0123456789abcdef\n");
  svc::MachineDeviceIdentifier a(dir / "machine-id", dir / "fallback");
  auto id = a.identifier();
  ASSERT_TRUE(id);
  EXPECT_EQ(id->size(), 36u);
  EXPECT_EQ(id->find("01234567"), std::string::npos);
  EXPECT_EQ(svc::MachineDeviceIdentifier(dir / "machine-id", dir / "fallback").identifier(), id) << "stable";

  svc::MachineDeviceIdentifier none(dir / "missing", dir / "fallback");
  auto kept = none.identifier();
  ASSERT_TRUE(kept);
  EXPECT_NE(kept, id);
  EXPECT_EQ(svc::MachineDeviceIdentifier(dir / "missing", dir / "fallback").identifier(), kept);
}

TEST(PushRegistration, TokenFromTheSettingOrAFailure) {
  struct Case {
    const char* setting;
    std::optional<std::vector<uint8_t>> token;
  };
  const Case cases[] = {
      {"", std::nullopt},
      {"0a1bff", std::vector<uint8_t>{0x0a, 0x1b, 0xff}},
      {"0A1BFF", std::vector<uint8_t>{0x0a, 0x1b, 0xff}},
      {"0a1", std::nullopt},
      {"zz", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setting);
    fnd::Settings::shared().set("push_device_token", c.setting);
    svc::SettingPushService push;
    std::optional<std::vector<uint8_t>> got;
    std::string error;
    push.registerDevice(7, [&](auto token, std::string e) {
      got = token;
      error = e;
    });
    EXPECT_EQ(got, c.token);
    EXPECT_EQ(error.empty(), c.token.has_value());
  }
  fnd::Settings::shared().set("push_device_token", "");
}

TEST(CrashReporter, ReportRunsTheHookAndWritesTheFile) {
  testsupport::ScratchDir dir;
  svc::UncaughtException seen;
  svc::CrashReporter::install(
      [&](const svc::UncaughtException& e) {
        seen = e;
        return std::string("NoCode:Lv:1:SdID(0):Mode(0):start");
      },
      dir.path());
  svc::UncaughtException e{"NSRangeException", "index 5 beyond bounds", svc::CrashReporter::callStack()};
  auto path = svc::CrashReporter::report(e);
  svc::CrashReporter::uninstall();
  ASSERT_TRUE(path);
  EXPECT_EQ(path->parent_path(), dir.path());
  EXPECT_EQ(seen.name, "NSRangeException");
  EXPECT_FALSE(seen.callStackSymbols.empty());
  std::string text = testsupport::readFile(*path);
  EXPECT_NE(text.find("exception: NSRangeException"), std::string::npos);
  EXPECT_NE(text.find("reason: index 5 beyond bounds"), std::string::npos);
  EXPECT_NE(text.find("game: NoCode:Lv:1:SdID(0):Mode(0):start"), std::string::npos);
  EXPECT_NE(text.find("call stack:\n  "), std::string::npos);
  // The report names the player's code: its owner's only, whatever the umask.
  EXPECT_EQ(std::filesystem::status(*path).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST(CrashReporterDeathTest, AnUncaughtExceptionIsReportedBeforeTheProgramEnds) {
  testsupport::ScratchDir dir;
  auto crash = [&] {
    svc::CrashReporter::install(
        [](const svc::UncaughtException& e) {
          std::fprintf(stderr, "hook saw %s / %s\n", e.name.c_str(), e.reason.c_str());
          return std::string("game text");
        },
        dir.path());
    // Thrown where nothing catches it (the test framework catches what its own statement throws).
    std::thread([] { throw std::runtime_error("the farm fell over"); }).join();
  };
  EXPECT_DEATH(crash(), "hook saw std::runtime_error / the farm fell over");
  std::vector<std::filesystem::path> reports;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    if (entry.path().filename().string().rfind("crash-", 0) == 0) reports.push_back(entry.path());
  ASSERT_EQ(reports.size(), 1u);
  std::string text = testsupport::readFile(reports[0]);
  EXPECT_NE(text.find("exception: std::runtime_error"), std::string::npos);
  EXPECT_NE(text.find("game: game text"), std::string::npos);
  EXPECT_NE(text.find("call stack:\n  "), std::string::npos);
}
