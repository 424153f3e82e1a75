#include <gtest/gtest.h>

#include <cmath>

#include "foundation/Json.h"
#include "foundation/KeyedArchive.h"

using fnd::Value;
namespace json = fnd::json;

namespace {

class Record : public fnd::Codable {
 public:
  std::string className() const override { return "TileData"; }
  void encodeWithCoder(fnd::KeyedArchiver& coder) const override {
    coder.encodeInt32("gid", 5);
    coder.encodeObject("time", Value(fnd::Date::fromUnix(0)));
  }
};

TEST(Json, ValuesToJson) {
  fnd::Dict numberKeys;
  numberKeys[Value(3)] = true;
  Value v = Value::dict({{"s", "t\xc3\xa9"},
                         {"i", Value::int64(-5000000000LL)},
                         {"r", 1.5},
                         {"b", false},
                         {"n", Value()},
                         {"data", Value(fnd::Data{'M', 'a', 'n'})},
                         {"date", Value(fnd::Date::fromUnix(1700000000.25))},
                         {"pt", Value(fnd::Point{1, 2})},
                         {"keys", Value(numberKeys)},
                         {"obj", Value(fnd::makeRef<Record>())},
                         {"list", Value::array({1, "x"})}});
  auto j = json::toJson(v);
  EXPECT_EQ(j["s"], "t\xc3\xa9");
  EXPECT_EQ(j["i"], -5000000000LL);
  EXPECT_EQ(j["r"], 1.5);
  EXPECT_EQ(j["b"], false);
  EXPECT_TRUE(j["n"].is_null());
  EXPECT_EQ(j["data"], "TWFu");
  EXPECT_EQ(j["date"], "2023-11-14T22:13:20.25Z");
  EXPECT_EQ(j["pt"], "{1, 2}");
  EXPECT_EQ(j["keys"]["3"], true);
  EXPECT_EQ(j["obj"]["$class"], "TileData");
  EXPECT_EQ(j["obj"]["gid"], 5);
  EXPECT_EQ(j["obj"]["time"], "1970-01-01T00:00:00Z");
  EXPECT_EQ(j.begin().key(), "s");  // order kept
  // Dates no calendar can show (from a damaged file) are named, not formatted.
  EXPECT_EQ(json::isoDate(fnd::Date::fromReference2001(std::nan(""))), "(date out of range)");
  EXPECT_EQ(Value(fnd::Date::fromReference2001(1e300)).stringValue(), "(date out of range)");
  // Invalid UTF-8 does not throw.
  EXPECT_FALSE(json::dump(Value("\xff\xfe")).empty());
}

TEST(Json, Base64) {
  const std::pair<std::string, std::string> cases[] = {{"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}};
  for (const auto& [in, out] : cases)
    EXPECT_EQ(json::base64(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(in.data()), in.size())), out);
}

TEST(Json, ParseKeepsOrderAndRefusesBadInput) {
  auto v = json::parse(R"({"salt":"abc","hash":"h","coin":100,"vc":2.5,"big":18446744073709551615,"list":[null,true]})");
  ASSERT_TRUE(v);
  EXPECT_EQ(v->dict()->keys()[0], Value("salt"));
  EXPECT_EQ(v->get("coin"), Value(100));
  EXPECT_EQ(v->get("vc"), Value(2.5));
  EXPECT_TRUE(v->get("big").isReal());
  EXPECT_EQ(v->get("list"), Value::array({Value(), true}));
  std::string error;
  EXPECT_FALSE(json::parse("{\"a\":", &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(json::parse(std::string(100000, '['), &error));
  EXPECT_NE(error.find("deep"), std::string::npos);
  EXPECT_TRUE(json::parse("[\"[[[[\"]"));  // brackets inside texts do not count
}

}  // namespace
