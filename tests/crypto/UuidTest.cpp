#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <vector>

#include "crypto/Random.h"
#include "crypto/Uuid.h"

TEST(Uuid, UpperCaseVersion4Text) {
  const std::regex form("^[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}$");
  std::set<std::string> seen;
  for (int i = 0; i < 100; ++i) {
    std::string u = cry::newUuidString();
    EXPECT_TRUE(std::regex_match(u, form)) << u;
    seen.insert(u);
  }
  EXPECT_EQ(seen.size(), 100u);
}

TEST(Uuid, FromBytesSetsVersionAndVariant) {
  std::array<uint8_t, 16> ones;
  ones.fill(0xFF);
  EXPECT_EQ(cry::uuidStringFromBytes(ones), "FFFFFFFF-FFFF-4FFF-BFFF-FFFFFFFFFFFF");
  EXPECT_EQ(cry::uuidStringFromBytes({}), "00000000-0000-4000-8000-000000000000");
  std::array<uint8_t, 16> seq;
  for (int i = 0; i < 16; ++i) seq[i] = static_cast<uint8_t>(i * 17);
  EXPECT_EQ(cry::uuidStringFromBytes(seq), "00112233-4455-4677-8899-AABBCCDDEEFF");
}

TEST(Uuid, DrawnFromTheSeededRandomServiceTheyRepeatWithTheSeed) {
  auto draw = [] {
    cry::Random::shared().seed(7);
    return std::vector<std::string>{cry::newUuidString(), cry::newUuidString()};
  };
  cry::drawUuidsFromRandom(true);
  const auto first = draw(), second = draw();
  cry::drawUuidsFromRandom(false);
  EXPECT_EQ(first, second);
  EXPECT_NE(first[0], first[1]);
  const std::regex form("^[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}$");
  EXPECT_TRUE(std::regex_match(first[0], form)) << first[0];
  // Off again: the system's entropy, whatever the seed.
  cry::Random::shared().seed(7);
  EXPECT_NE(cry::newUuidString(), first[0]);
  cry::Random::shared().seedFromEntropy();
}
