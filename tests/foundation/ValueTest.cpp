#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include <limits>

#include "foundation/Str.h"
#include "foundation/Value.h"

using fnd::Array;
using fnd::Date;
using fnd::Dict;
using fnd::Point;
using fnd::Value;

namespace {

struct Conversion {
  Value value;
  int32_t i;
  int64_t ll;
  double d;
  bool b;
  std::string s;
};

TEST(Value, ConversionTable) {
  const Conversion cases[] = {
      {Value(), 0, 0, 0, false, ""},
      {Value(true), 1, 1, 1, true, "1"},
      {Value(false), 0, 0, 0, false, "0"},
      {Value(42), 42, 42, 42, true, "42"},
      {Value(-7), -7, -7, -7, true, "-7"},
      {Value::int64(5000000000LL), static_cast<int32_t>(5000000000LL), 5000000000LL, 5e9, true, "5000000000"},
      {Value(1.5), 1, 1, 1.5, true, "1.5"},
      {Value(-2.9), -2, -2, -2.9, true, "-2.9"},
      {Value(0.1), 0, 0, 0.1, true, "0.1"},
      {Value(0.5f), 0, 0, 0.5, true, "0.5"},
      {Value(3.0), 3, 3, 3, true, "3"},
      {Value(1e300), std::numeric_limits<int32_t>::max(), std::numeric_limits<int64_t>::max(), 1e300, true, "1e+300"},
      {Value("42"), 42, 42, 42, true, "42"},
      {Value("  -17abc"), -17, -17, -17, true, "  -17abc"},
      {Value("+8"), 8, 8, 8, true, "+8"},
      {Value("abc"), 0, 0, 0, false, "abc"},
      {Value(""), 0, 0, 0, false, ""},
      {Value("- 5"), 0, 0, 0, false, "- 5"},
      {Value("3.75x"), 3, 3, 3.75, true, "3.75x"},
      {Value(".5"), 0, 0, 0.5, false, ".5"},
      {Value("1e3"), 1, 1, 1000, true, "1e3"},
      {Value("99999999999"), std::numeric_limits<int32_t>::max(), 99999999999LL, 99999999999.0, true, "99999999999"},
      {Value("-99999999999999999999"), std::numeric_limits<int32_t>::min(), std::numeric_limits<int64_t>::min(), -1e20,
       true, "-99999999999999999999"},
      {Value("YES"), 0, 0, 0, true, "YES"},
      {Value("yes"), 0, 0, 0, true, "yes"},
      {Value("true"), 0, 0, 0, true, "true"},
      {Value("NO"), 0, 0, 0, false, "NO"},
      {Value("false"), 0, 0, 0, false, "false"},
      {Value("007"), 7, 7, 7, true, "007"},
      {Value("000"), 0, 0, 0, false, "000"},
      {Value(" \t\n12"), 12, 12, 12, true, " \t\n12"},
      {Value(Point{1, 2.5}), 0, 0, 0, false, "{1, 2.5}"},
      {Value(fnd::Data{0x0a, 0xff}), 0, 0, 0, false, "<0aff>"},
      {Value(Date::fromUnix(978307200)), 0, 0, 0, false, "2001-01-01 00:00:00 +0000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.s);
    EXPECT_EQ(c.value.intValue(), c.i);
    EXPECT_EQ(c.value.longLongValue(), c.ll);
    EXPECT_DOUBLE_EQ(c.value.doubleValue(), c.d);
    EXPECT_EQ(c.value.boolValue(), c.b);
    EXPECT_EQ(c.value.stringValue(), c.s);
  }
}

TEST(Value, IntegerWidthFollowsTheType) {
  EXPECT_FALSE(Value(int32_t{1}).isWide());
  EXPECT_TRUE(Value(int64_t{1}).isWide());
  EXPECT_TRUE(Value(uint32_t{1}).isWide());
  EXPECT_FALSE(Value(int16_t{1}).isWide());
  EXPECT_TRUE(Value(0.5f).isFloat());
  EXPECT_FALSE(Value(0.5).isFloat());
}

TEST(Value, EqualityLikeThePlatform) {
  EXPECT_EQ(Value(1), Value(1.0));
  EXPECT_EQ(Value(1), Value(true));
  EXPECT_EQ(Value::int64(1), Value(1));
  EXPECT_NE(Value(1), Value(1.5));
  EXPECT_NE(Value(1), Value("1"));
  EXPECT_EQ(Value("a"), Value(std::string("a")));
  EXPECT_EQ(Value(), Value(nullptr));
  EXPECT_NE(Value(), Value(0));
  EXPECT_EQ(Value::int64(9007199254740993LL) == Value(9007199254740992.0), false);
  EXPECT_EQ(Value::array({1, "x"}), Value::array({1.0, "x"}));
  EXPECT_NE(Value::array({1, "x"}), Value::array({"x", 1}));
  // Dictionaries compare by content whatever the order.
  EXPECT_EQ(Value::dict({{"a", 1}, {"b", 2}}), Value::dict({{"b", 2}, {"a", 1.0}}));
  EXPECT_NE(Value::dict({{"a", 1}}), Value::dict({{"a", 2}}));
  EXPECT_EQ(Value(Point{1, 2}), Value(Point{1, 2}));
  EXPECT_EQ(Value(Date::fromUnix(5)), Value(Date::fromReference2001(5 - Date::kUnixOffset)));
}

TEST(Dict, InsertionOrderAndNumberKeys) {
  Dict d;
  d["z"] = 1;
  d[Value(3)] = "three";
  d["a"] = 2;
  d["z"] = 10;  // keeps its place
  ASSERT_EQ(d.size(), 3u);
  Array keys = d.keys();
  EXPECT_EQ(keys[0], Value("z"));
  EXPECT_EQ(keys[1], Value(3));
  EXPECT_EQ(keys[2], Value("a"));
  EXPECT_EQ(d.get("z"), Value(10));
  // A number key is found by any equal number, not by its text.
  EXPECT_EQ(d.get(Value(3.0)), Value("three"));
  EXPECT_EQ(d.get(Value::int64(3)), Value("three"));
  EXPECT_TRUE(d.get("3").isNull());
  EXPECT_TRUE(d.erase(Value(3)));
  EXPECT_FALSE(d.erase(Value(3)));
  EXPECT_EQ(d.keys().size(), 2u);
  EXPECT_EQ(d.get("a"), Value(2));
  d["b"] = 5;
  EXPECT_EQ(d.keys()[2], Value("b"));
}

TEST(Value, CopiesAreIndependent) {
  Value a = Value::dict({{"list", Value::array({1, 2})}});
  Value b = a;
  b.mutableDict()->operator[]("list").mutableArray()->push_back(3);
  EXPECT_EQ(a.get("list").count(), 2u);
  EXPECT_EQ(b.get("list").count(), 3u);
  EXPECT_EQ(b.get("list").at(2), Value(3));
  EXPECT_TRUE(b.get("missing").get("deeper").at(4).isNull());
  EXPECT_EQ(Value(5).mutableArray(), nullptr);
}

TEST(Value, CollectionHelpers) {
  Array rows = {Value::dict({{"id", 3}, {"n", "c"}}), Value::dict({{"id", 1}, {"n", "a"}}),
                Value::dict({{"id", 3}, {"n", "d"}}), Value::dict({{"id", 2}, {"n", "b"}})};
  fnd::coll::stableSortByKey(rows, "id");
  EXPECT_EQ(rows[0].get("n"), Value("a"));
  EXPECT_EQ(rows[2].get("n"), Value("c"));
  EXPECT_EQ(rows[3].get("n"), Value("d"));
  const Value* hit = fnd::coll::firstWhere(rows, "id", 2);
  ASSERT_NE(hit, nullptr);
  EXPECT_EQ(hit->get("n"), Value("b"));
  EXPECT_EQ(fnd::coll::firstWhere(rows, "id", 9), nullptr);
  EXPECT_EQ(fnd::coll::filter(rows, [](const Value& v) { return v.get("id").intValue() == 3; }).size(), 2u);
}

TEST(Date, ReferenceAndUnix) {
  EXPECT_DOUBLE_EQ(Date::fromUnix(978307200).sinceReference2001(), 0);
  EXPECT_DOUBLE_EQ(Date::fromReference2001(10).unix(), 978307210);
  Date a = Date::fromUnix(100);
  EXPECT_DOUBLE_EQ((a + 5) - a, 5);
  EXPECT_LT(a, a + 1);
  auto old = Date::setNowSource([] { return Date::fromUnix(1234); });
  EXPECT_DOUBLE_EQ(Date::now().unix(), 1234);
  Date::setNowSource(old);
  EXPECT_GT(Date::now().unix(), 1.6e9);
}

}  // namespace

namespace {
TEST(Dict, LargeDictionariesKeepOrderThroughErase) {
  Dict d;
  for (int i = 0; i < 30; ++i) d[Value(i % 2 ? Value(i) : Value(std::to_string(i)))] = i;
  ASSERT_EQ(d.size(), 30u);
  EXPECT_EQ(d.get(Value(7.0)), Value(7));
  EXPECT_EQ(d.get("8"), Value(8));
  EXPECT_TRUE(d.get("7").isNull());
  EXPECT_TRUE(d.erase("0"));
  EXPECT_TRUE(d.erase(Value(29)));
  EXPECT_EQ(d.size(), 28u);
  EXPECT_EQ(d.keys()[0], Value(1));
  EXPECT_EQ(d.get(Value(27)), Value(27));
  d["new"] = 1;
  EXPECT_EQ(d.keys().back(), Value("new"));
  EXPECT_EQ(d.get("new"), Value(1));
}

// Erasing from the front, the middle and the end, down past the size searched in order: every
// key left still finds its own value and the order stays that of insertion.
TEST(Dict, EveryKeyLeftFindsItsValueAfterErases) {
  Dict d;
  std::vector<int> left;
  for (int i = 0; i < 40; ++i) {
    d[Value("k" + std::to_string(i))] = i;
    left.push_back(i);
  }
  for (int gone : {0, 39, 20, 1, 38, 21, 2, 37, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 22, 23, 24, 25, 26, 27, 28, 29}) {
    SCOPED_TRACE(gone);
    ASSERT_TRUE(d.erase(Value("k" + std::to_string(gone))));
    EXPECT_FALSE(d.contains(Value("k" + std::to_string(gone))));
    left.erase(std::find(left.begin(), left.end(), gone));
    ASSERT_EQ(d.size(), left.size());
    size_t at = 0;
    for (const auto& [key, value] : d) {
      EXPECT_EQ(key, Value("k" + std::to_string(left[at])));
      EXPECT_EQ(d.get(key), Value(left[at]));
      ++at;
    }
  }
  d[Value("k0")] = 100;  // a key that went comes back at the end
  EXPECT_EQ(d.keys().back(), Value("k0"));
  EXPECT_EQ(d.get("k0"), Value(100));
}
}  // namespace
