// The checks of limited-event replies and the result signature.
#include <gtest/gtest.h>

#include <string>

#include "crypto/Digest.h"
#include "tessaly/EventReplies.h"

using namespace tessaly;
using fnd::Value;

namespace {
const std::string kConst = "eventconst12";

std::string H(const std::string& s) { return cry::sha256HexOfText(s); }

Value entry(const std::string& code, const std::string& random, const std::string& hash, int point = 10) {
  return Value::dict({{"code", code}, {"random", random}, {"hash", hash}, {"point", point}});
}
}  // namespace

TEST(EventReplies, OwnEntryCheck) {
  Value other = entry("ZZZZZZ", "r1", "nope");
  Value mine = entry("ABCDEF", "r9", H("ABCDEFr9" + kConst));
  Value list = Value::array({other, mine});
  EventCheck ok = checkOwnEntry(list, "ABCDEF", kConst);
  ASSERT_TRUE(ok.value);
  EXPECT_EQ(*ok.value, list);  // the whole list, not only the entry

  EXPECT_FALSE(checkOwnEntry(Value::array({other}), "ABCDEF", kConst).value);
  Value forged = Value::array({entry("ABCDEF", "r9", H("ABCDEFr9otherconst12"))});
  EXPECT_FALSE(checkOwnEntry(forged, "ABCDEF", kConst).value);
  // The first entry with the player's code decides.
  Value twice = Value::array({entry("ABCDEF", "r1", "bad"), mine});
  EXPECT_FALSE(checkOwnEntry(twice, "ABCDEF", kConst).value);
  // A random given as a number is hashed as its decimal text.
  Value numeric = Value::array({Value::dict({{"code", "ABCDEF"}, {"random", 4711}, {"hash", H("ABCDEF4711" + kConst)}})});
  EXPECT_TRUE(checkOwnEntry(numeric, "ABCDEF", kConst).value);
  // A missing random is hashed as "(null)".
  Value missing = Value::array({Value::dict({{"code", "ABCDEF"}, {"hash", H("ABCDEF(null)" + kConst)}})});
  EXPECT_TRUE(checkOwnEntry(missing, "ABCDEF", kConst).value);
}

TEST(EventReplies, WrongShapesAreRefusedWithAReason) {
  Value shapes[] = {Value(), Value("text"), Value(5), Value::dict({{"code", "ABCDEF"}}), Value::array({}),
                    Value::array({Value("x")}), Value::array({Value::array({})})};
  for (const Value& v : shapes) {
    EventCheck a = checkOwnEntry(v, "ABCDEF", kConst);
    EventCheck b = checkCurrentEvent(v, kConst);
    EventCheck c = checkEventProperty(v, kConst);
    EventCheck d = firstRecord(v);
    EXPECT_FALSE(a.value);
    EXPECT_FALSE(b.value);
    EXPECT_FALSE(c.value);
    EXPECT_FALSE(d.value);
    EXPECT_FALSE(b.refusal.empty());
    EXPECT_FALSE(d.refusal.empty());
  }
}

TEST(EventReplies, CurrentEventCheck) {
  Value record = Value::dict({{"current_event_id", 12},
                              {"last_event_id", 11},
                              {"next_event_id", 13},
                              {"random", "q7"},
                              {"current_minigame_type", 4}});
  record.mutableDict()->set("hash", H("121113q7" + kConst));
  EventCheck ok = checkCurrentEvent(Value::array({record}), kConst);
  ASSERT_TRUE(ok.value);
  EXPECT_EQ(*ok.value, record);
  record.mutableDict()->set("next_event_id", 14);
  EXPECT_FALSE(checkCurrentEvent(Value::array({record}), kConst).value);
}

TEST(EventReplies, EventPropertyCheck) {
  Value record = Value::dict({{"event_id", 12}, {"random", "xy"}, {"jewel", 5}, {"hash", H("12xy" + kConst)}});
  EventCheck ok = checkEventProperty(Value::array({record}), kConst);
  ASSERT_TRUE(ok.value);
  EXPECT_EQ(ok.value->get("jewel").intValue(), 5);
  record.mutableDict()->set("hash", H("12xy" + kConst).substr(1) + "0");
  EXPECT_FALSE(checkEventProperty(Value::array({record}), kConst).value);
  // The hash compares exactly: an upper-case hash does not pass.
  std::string upper = H("12xy" + kConst);
  for (auto& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  record.mutableDict()->set("hash", upper);
  EXPECT_FALSE(checkEventProperty(Value::array({record}), kConst).value);
}

TEST(EventReplies, SaltAndClientHash) {
  // index = floor(r / 2^31 * 62) mod 62
  std::vector<int32_t> draws = {0, 34636834, 2147483647, 1073741824, 69273667, 1000000000};
  size_t next = 0;
  std::string salt = randomSalt([&] { return draws[next++ % draws.size()]; });
  EXPECT_EQ(salt, "01Zv2s");
  EXPECT_EQ(clientHash("ABCDEF", 20, 150, "abc123", kConst),
            "882dfb64b818fea1c73aba378a3b3be3721355338a579b126f6bfbd095b9cf99");
}

TEST(EventReplies, ResultReply) {
  EXPECT_FALSE(resultReply("not match").value);
  EventCheck ok = resultReply("( { result = SUCCESS; } )");
  ASSERT_TRUE(ok.value);
  EXPECT_EQ(ok.value->stringValue(), "SUCCESS");
  EXPECT_FALSE(resultReply("( { result = FAILED; } )").value);
  EXPECT_FALSE(resultReply("SUCCESS").value);
  EXPECT_FALSE(resultReply("( )").value);
  EXPECT_FALSE(resultReply("<plist><array><dict><key>result</key>").value);
}
