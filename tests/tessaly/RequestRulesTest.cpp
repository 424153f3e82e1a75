// The pure rules of the game-server protocol: signing, query values, short replies, network
// availability, the upload body.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tessaly/PlistUpload.h"
#include "tessaly/Reachability.h"
#include "tessaly/RequestSigning.h"

using namespace tessaly;

namespace {
const std::string kSecret = "0123456789abcdefghijklmnopqrstuvwxyz0123456789";
}

TEST(RequestSigning, TimestampedPathAndChecksum) {
  std::string stamped = addTimestamp("/list2/activitylist?code=ABCDEF", 1700000000, "1.5");
  EXPECT_EQ(stamped, "/list2/activitylist?code=ABCDEF&tstamp=1700000000&platform=ios&app_ver=1.5");
  // printf %s "<stamped><secret>" | sha256sum
  EXPECT_EQ(requestChecksum(stamped, kSecret), "2d6061a79eb5b87708f1b285deb83a7b6b0d2c5b655045e2501d5d80e8e9d016");
  // The upload signs its bare path.
  EXPECT_EQ(requestChecksum(kUploadPath, kSecret), "317e65d862d6082bddf6c488b3741a77e474ba16f94e813de324a8fdeb555a45");
}

TEST(RequestSigning, TimeStampsBeyond2038KeepAllTheirDigits) {
  EXPECT_EQ(addTimestamp("/a?b=c", 4102444800LL, "2"), "/a?b=c&tstamp=4102444800&platform=ios&app_ver=2");
}

TEST(RequestSigning, QueryValuesCannotChangeTheQuery) {
  struct Case {
    std::string value, encoded;
  } cases[] = {
      {"ABCDEF", "ABCDEF"},
      {"A&B", "A%26B"},
      {"A B&C", "A%20B%26C"},
      {"x=1&code=EVIL", "x%3D1%26code%3DEVIL"},
      {"a+b?c#d/e", "a%2Bb%3Fc%23d%2Fe"},
      {"Az09-._~", "Az09-._~"},
      {"iPhone5,2", "iPhone5%2C2"},
      {"\xE3\x81\x86", "%E3%81%86"},  // う
      {"100%", "100%25"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(queryComponent(c.value), c.encoded) << c.value;
  EXPECT_EQ(queryComponent(std::optional<std::string>()), "%28null%29");
}

TEST(RequestSigning, RegistrationReplyMustBeCapitalLetters) {
  struct Case {
    std::string reply;
    bool accepted;
  } cases[] = {
      {"ABCDEF", true}, {"Q", true},       {"abcdef", false}, {"ABC1EF", false}, {"AB CD", false},
      {"", false},      {"error", false},  {"ABCDEF\n", false}, {"ÄBCDEF", false},
      // No longer than the 64 letters a player's record keeps.
      {std::string(64, 'Q'), true}, {std::string(65, 'Q'), false}, {std::string(1000000, 'A'), false},
  };
  for (const auto& c : cases) {
    auto code = userCodeFromReply(c.reply);
    EXPECT_EQ(code.has_value(), c.accepted) << c.reply.substr(0, 80);
    if (code) {
      EXPECT_EQ(*code, c.reply);
    }
  }
}

TEST(RequestSigning, CounterReplies) {
  struct Case {
    std::optional<std::string> body;
    bool errorMeansZero;
    int32_t count;
  } cases[] = {
      {std::nullopt, true, -1},   {std::string("12"), true, 12},      {std::string("  -3x"), true, -3},
      {std::string("+7"), true, 7}, {std::string("error:no_code"), true, 0}, {std::string("12 error"), true, 0},
      {std::string("x12"), false, 0}, {std::string("12"), false, 12},   {std::string("\xff\xfe"), true, 0},
      {std::string("99999999999"), false, INT32_MAX}, {std::nullopt, false, -1},
  };
  for (const auto& c : cases) EXPECT_EQ(countFromReply(c.body, c.errorMeansZero), c.count) << c.body.value_or("<none>");
}

TEST(RequestSigning, VipStatus) {
  EXPECT_EQ(vipStatus(std::nullopt, 5e6), "free");
  EXPECT_EQ(vipStatus(1000.0, 1000.0 + 2592000.0), "vip");
  EXPECT_EQ(vipStatus(1000.0, 1000.0 + 2592001.0), "ip");
}

TEST(RequestSigning, Utf8Check) {
  EXPECT_TRUE(isUtf8("plain"));
  EXPECT_TRUE(isUtf8("\xE3\x81\x86"));
  EXPECT_FALSE(isUtf8("\xC0\xAF"));          // overlong
  EXPECT_FALSE(isUtf8("\xED\xA0\x80"));      // surrogate
  EXPECT_FALSE(isUtf8("bplist00\xa2\x01"));  // a binary property list
  EXPECT_FALSE(isUtf8("\xE3\x81"));          // cut short
}

TEST(Reachability, FlagTable) {
  struct Case {
    uint32_t flags;
    NetworkStatus status;
  } cases[] = {
      {0x0, NetworkStatus::None},     {0x2, NetworkStatus::WiFi},  {0x40002, NetworkStatus::Mobile},
      {0x6, NetworkStatus::None},     {0x2E, NetworkStatus::WiFi}, {0x3E, NetworkStatus::None},
      {0xE, NetworkStatus::WiFi},     {0x26, NetworkStatus::WiFi}, {0x40000, NetworkStatus::None},
      {0x40006, NetworkStatus::Mobile},
  };
  for (const auto& c : cases) EXPECT_EQ(networkStatusForFlags(c.flags), c.status) << std::hex << c.flags;
  EXPECT_EQ(localWiFiStatusForFlags(0x20002), NetworkStatus::WiFi);
  EXPECT_EQ(localWiFiStatusForFlags(0x2), NetworkStatus::None);
  EXPECT_EQ(localWiFiStatusForFlags(0x20000), NetworkStatus::None);
}

TEST(Reachability, ManualWatcherReportsChangesOnly) {
  ManualReachability watcher(0x2);
  int changes = 0;
  ASSERT_TRUE(watcher.schedule([&] { ++changes; }));
  watcher.setFlags(0x2);
  EXPECT_EQ(changes, 0);
  watcher.setFlags(0x0);
  watcher.setFlags(std::nullopt);
  EXPECT_EQ(changes, 2);
  watcher.unschedule();
  watcher.setFlags(0x2);
  EXPECT_EQ(changes, 2);
}

TEST(Reachability, ProbeWatcherReadsThePlatformProbeAfreshAndReportsChangesOnly) {
  std::optional<uint32_t> probed = 0x2;
  int probes = 0;
  ProbeReachability watcher([&] {
    ++probes;
    return probed;
  });
  int changes = 0;
  ASSERT_TRUE(watcher.schedule([&] { ++changes; }));
  EXPECT_EQ(watcher.flags(), 0x2u);
  EXPECT_EQ(changes, 0);
  probed = 0x40002;
  EXPECT_EQ(watcher.flags(), 0x40002u);
  probed = std::nullopt;
  watcher.poll();
  EXPECT_EQ(changes, 2);
  watcher.unschedule();
  probed = 0x2;
  EXPECT_EQ(watcher.flags(), 0x2u);
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(probes, 5);
}

TEST(UploadBody, FarmSnapshotBytes) {
  UploadFields f{"ABCDEF", 1700000000, "1.5", "MACHASH", "OUDID", "farmdata", "farmdata.plist"};
  std::vector<uint8_t> file = {'b', 'p', 0x00, 0xff};
  std::vector<uint8_t> body = uploadBody(f, file);
  std::string expected =
      "\r\n--FoD45m\r\nContent-Disposition: form-data; name=\"code\";\r\n\r\nABCDEF"
      "\r\n--FoD45m\r\nContent-Disposition: form-data; name=\"tstamp\";\r\n\r\n1700000000"
      "\r\n--FoD45m\r\nContent-Disposition: form-data; name=\"platform\";\r\n\r\nios"
      "\r\n--FoD45m\r\nContent-Disposition: form-data; name=\"app_ver\";\r\n\r\n1.5"
      "\r\n--FoD45m\r\nContent-Disposition: form-data; name=\"mac\";\r\n\r\nMACHASH"
      "\r\n--FoD45m\r\nContent-Disposition: form-data; name=\"oudid\";\r\n\r\nOUDID"
      "\r\n--FoD45m\r\nContent-Disposition: form-data; name=\"type\";\r\n\r\nfarmdata"
      "\r\n--FoD45m\r\nContent-Disposition: form-data; name=\"plist\"; filename=\"farmdata.plist\";\r\n"
      "Content-Type: application/octet-stream;\r\n\r\n";
  expected += std::string("bp\0\xff", 4);
  expected += "\r\n--FoD45m\r\n";
  EXPECT_EQ(std::string(body.begin(), body.end()), expected);
  EXPECT_EQ(uploadContentType(), "multipart/form-data, boundary=FoD45m");
}
