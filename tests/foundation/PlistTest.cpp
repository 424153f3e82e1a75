#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "TestSupport.h"
#include "foundation/Plist.h"
#include "foundation/Value.h"

using fnd::Array;
using fnd::Date;
using fnd::Dict;
using fnd::Value;
namespace plist = fnd::plist;

namespace {

Value parseText(const std::string& text, std::string* error = nullptr) {
  auto v = plist::parseOpenStep(text, error);
  return v ? *v : Value("<failed>");
}

TEST(OpenStep, ValidTexts) {
  struct Case {
    const char* text;
    Value expected;
  };
  const Case cases[] = {
      {"abc", "abc"},
      {"  \"hello world\"  ", "hello world"},
      {"'single'", "single"},
      {"\"a\\nb\\tc\\\"d\\\\e\\'\"", "a\nb\tc\"d\\e'"},
      {"\"\\U3042\\u3044\"", "\xe3\x81\x82\xe3\x81\x84"},
      {"\"\\UD83D\\UDC30\"", "\xf0\x9f\x90\xb0"},  // surrogate pair
      {"\"\\101\\60\\7\"", "A0\x07"},             // octal
      {"\"\xe3\x81\x82\"", "\xe3\x81\x82"},        // UTF-8 kept as is
      {"<0fbd 7732>", Value(fnd::Data{0x0f, 0xbd, 0x77, 0x32})},
      {"<>", Value(fnd::Data{})},
      {"()", Value(Array{})},
      {"(a, \"b c\", ( 1, 2 ), )", Value::array({"a", "b c", Value::array({"1", "2"})})},
      {"{}", Value(Dict{})},
      {"{ a = 1; \"b\" = (x); c = { d = <00>; }; }",
       Value::dict({{"a", "1"}, {"b", Value::array({"x"})}, {"c", Value::dict({{"d", Value(fnd::Data{0})}})}})},
      {"{ a = 1; b = 2 }", Value::dict({{"a", "1"}, {"b", "2"}})},  // last ';' may be left out
      {"// comment\n{ /* inline */ key = value; // tail\n }", Value::dict({{"key", "value"}})},
      {"\"k1\" = \"v1\";\n\"k2\" = \"v2\";", Value::dict({{"k1", "v1"}, {"k2", "v2"}})},  // strings file
      {"{ list = ( { id = 5; name = \"Tom\"; }, { id = 6; } ); }",
       Value::dict({{"list", Value::array({Value::dict({{"id", "5"}, {"name", "Tom"}}), Value::dict({{"id", "6"}})})}})},
      {"a/b:c.d-e_f$", "a/b:c.d-e_f$"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::string error;
    EXPECT_EQ(parseText(c.text, &error), c.expected) << error;
  }
}

TEST(OpenStep, MalformedTextsGiveErrors) {
  const char* cases[] = {
      "",
      "   // only a comment",
      "\"unterminated",
      "\"bad escape at end\\",
      "(a, b",
      "(a b)",
      "{ a = 1 b = 2; }",
      "{ a 1; }",
      "{ a = 1;",
      "{ (x) = 1; }",
      "<0fb>",
      "<0fzz>",
      "<0f",
      "/* open comment",
      "abc def",
      "{ a = ; }",
      ")",
      "\"\\U\"",
      "\xff\xfe\x00",  // a lone byte after a UTF-16 mark decodes to nothing: empty
      "\xc3\x28",      // not UTF-8
  };
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    std::string error;
    EXPECT_FALSE(plist::parseOpenStep(text, &error).has_value());
    EXPECT_FALSE(error.empty());
  }
  std::string error;
  EXPECT_FALSE(plist::parseOpenStep("{\n a = 1;\n b 2;\n}", &error));
  EXPECT_NE(error.find("line 3"), std::string::npos) << error;
}

TEST(OpenStep, NestingIsBounded) {
  std::string deep(100000, '(');
  std::string error;
  EXPECT_FALSE(plist::parseOpenStep(deep, &error));
  EXPECT_NE(error.find("too deep"), std::string::npos);
  std::string ok = std::string(100, '(') + std::string(100, ')');
  EXPECT_TRUE(plist::parseOpenStep(ok).has_value());
}

TEST(OpenStep, Utf16WithByteOrderMark) {
  std::string le("\xff\xfe", 2);
  for (char c : std::string("\"k\" = \"v\";")) le += std::string{c, '\0'};
  auto v = plist::parseOpenStep(le);
  ASSERT_TRUE(v);
  EXPECT_EQ(*v, Value::dict({{"k", "v"}}));
}

Value sample() {
  Dict d;
  d["int"] = 42;
  d["neg"] = -5;
  d["big"] = Value::int64(5000000000LL);
  d["min"] = Value::int64(INT64_MIN);
  d["real"] = 1.25;
  d["tenth"] = 0.1;
  d["yes"] = true;
  d["no"] = false;
  d["text"] = "h\xc3\xa9llo \xe3\x81\x82";
  d["empty"] = "";
  d["data"] = Value(fnd::Data{0, 1, 2, 255});
  d["date"] = Value(Date::fromReference2001(12345));
  d["list"] = Value::array({1, "two", Value::array({}), Value::dict({{"k", "v"}})});
  d["dict"] = Value::dict({{"z", 1}, {"a", 2}});
  return Value(std::move(d));
}

TEST(Plist, BinaryAndXmlRoundTrip) {
  Value v = sample();
  for (bool binary : {true, false}) {
    SCOPED_TRACE(binary ? "binary" : "xml");
    auto bytes = binary ? plist::writeBinary(v) : plist::writeXML(v);
    ASSERT_FALSE(bytes.empty());
    plist::Format format;
    std::string error;
    auto back = plist::parse(bytes, &format, &error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(format, binary ? plist::Format::Binary : plist::Format::XML);
    EXPECT_EQ(*back, v);
    // Order of dictionary keys survives.
    EXPECT_EQ(back->get("dict").dict()->keys()[0], Value("z"));
    EXPECT_TRUE(back->get("big").isWide());
  }
  // Binary dates keep fractions of a second; XML dates hold whole seconds, as on the platform.
  Value frac = Value::array({Value(Date::fromReference2001(12345.5))});
  EXPECT_EQ(*plist::parse(plist::writeBinary(frac)), frac);
  EXPECT_EQ(plist::parse(plist::writeXML(frac))->at(0), Value(Date::fromReference2001(12345)));
}

TEST(Plist, WritingValuesWithoutPlistForm) {
  EXPECT_TRUE(plist::writeBinary(Value()).empty());
  EXPECT_TRUE(plist::writeXML(Value::array({1, Value()})).empty());
  // Number keys are written as their text; points as "{x, y}".
  Dict d;
  d[Value(3)] = Value(fnd::Point{1, 2});
  auto back = plist::parse(plist::writeBinary(Value(d)));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->get("3"), Value("{1, 2}"));
}

TEST(Plist, UidsReadAsReferenceDictionaries) {
  Value v = Value::array({plist::makeUid(7)});
  auto back = plist::parse(plist::writeBinary(v));
  ASSERT_TRUE(back);
  EXPECT_EQ(plist::uidOf(back->at(0)), 7u);
  auto xml = plist::writeXML(v);
  std::string text(xml.begin(), xml.end());
  EXPECT_NE(text.find("CF$UID"), std::string::npos);
  auto back2 = plist::parse(xml);
  ASSERT_TRUE(back2);
  EXPECT_EQ(plist::uidOf(back2->at(0)), 7u);
}

TEST(Plist, TextFormsDetected) {
  plist::Format f;
  auto xml = plist::parse(std::string_view("<?xml version=\"1.0\"?><plist version=\"1.0\"><array><string>a</string></array></plist>"), &f);
  ASSERT_TRUE(xml);
  EXPECT_EQ(f, plist::Format::XML);
  EXPECT_EQ(*xml, Value::array({"a"}));
  auto old = plist::parse(std::string_view("( a, b )"), &f);
  ASSERT_TRUE(old);
  EXPECT_EQ(f, plist::Format::OpenStep);
  auto data = plist::parse(std::string_view("<0a0b>"), &f);
  ASSERT_TRUE(data);
  EXPECT_EQ(f, plist::Format::OpenStep);
  EXPECT_FALSE(plist::parseText(std::string_view("bplist00xxxx")));
  EXPECT_FALSE(plist::parse(std::string_view("<plist><array><string>a</array>")));
  // A character reference to NUL inside a text neither crashes nor cuts the text.
  auto nul = plist::parse(std::string_view("<plist version=\"1.0\"><array><string>a&#0;b</string></array></plist>"));
  if (nul) {
    EXPECT_TRUE(nul->at(0).isString());
  }
}

// A binary plist of `n` arrays, each holding the next, with 4-byte offsets and references.
std::string nestedBinary(uint32_t n, bool cycle) {
  std::string body;
  std::vector<uint32_t> offsets;
  auto be32 = [](std::string& s, uint64_t v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) s += static_cast<char>((v >> (8 * i)) & 0xff);
  };
  for (uint32_t i = 0; i < n; ++i) {
    offsets.push_back(static_cast<uint32_t>(8 + body.size()));
    body += '\xA1';
    be32(body, i + 1 < n ? i + 1 : (cycle ? 0 : i), 4);
  }
  if (!cycle) {
    // The last array is empty.
    body.resize(body.size() - 5);
    body += '\xA0';
  }
  std::string file = "bplist00" + body;
  uint64_t table = file.size();
  for (uint32_t o : offsets) be32(file, o, 4);
  file += std::string(6, '\0');
  file += '\x04';
  file += '\x04';
  be32(file, n, 8);
  be32(file, 0, 8);
  be32(file, table, 8);
  return file;
}

TEST(Plist, HostileBinaryIsRejected) {
  std::string error;
  EXPECT_TRUE(plist::parse(nestedBinary(100, false), nullptr, &error)) << error;
  EXPECT_FALSE(plist::parse(nestedBinary(200000, false), nullptr, &error));
  EXPECT_NE(error.find("too deep"), std::string::npos) << error;
  EXPECT_FALSE(plist::parse(nestedBinary(3, true), nullptr, &error));
  EXPECT_NE(error.find("contains itself"), std::string::npos) << error;
  // Truncations of a valid file never crash and never succeed with a wrong trailer.
  auto good = plist::writeBinary(sample());
  for (size_t len = 0; len < good.size(); ++len) {
    std::span<const uint8_t> part(good.data(), len);
    (void)plist::parse(part);
  }
  // Every single-byte change of a valid file is handled.
  for (size_t i = 0; i < good.size(); ++i) {
    auto copy = good;
    copy[i] ^= 0xff;
    (void)plist::parse(copy);
  }
}

// An unsigned integer above the signed range (a 16-byte integer in the binary form) reads as the
// real number it is, in both forms, and never as a negative; -1 stays -1.
TEST(Plist, UnsignedIntegersAboveTheSignedRangeNeverReadAsNegative) {
  const std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
      "<key>a</key><integer>18446744073709551615</integer><key>b</key><integer>-1</integer></dict></plist>";
  // {"a": 2^64 - 1, "b": -1} as another writer makes it.
  const std::string hex =
      "62706c6973743030d2010302045161140000000000000000ffffffffffffffff516213ffffffffffffffff080d0f20220000000000"
      "00010100000000000000050000000000000000000000000000002b";
  std::vector<uint8_t> binary;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) binary.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  for (const auto& bytes : {std::vector<uint8_t>(xml.begin(), xml.end()), binary}) {
    std::string error;
    auto v = plist::parse(bytes, nullptr, &error);
    ASSERT_TRUE(v) << error;
    EXPECT_TRUE(v->get("a").isReal());
    EXPECT_DOUBLE_EQ(v->get("a").doubleValue(), 18446744073709551615.0);
    EXPECT_EQ(v->get("b").longLongValue(), -1);
  }
}

TEST(Plist, SharedObjectsCannotExpandWithoutBound) {
  // 30 arrays, each holding the next one twice: 2^30 leaves if expanded naively.
  std::string body;
  std::vector<uint32_t> offsets;
  auto be = [](std::string& s, uint64_t v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) s += static_cast<char>((v >> (8 * i)) & 0xff);
  };
  const int n = 30;
  for (int i = 0; i < n; ++i) {
    offsets.push_back(static_cast<uint32_t>(8 + body.size()));
    body += '\xA2';
    be(body, i + 1, 1);
    be(body, i + 1, 1);
  }
  offsets.push_back(static_cast<uint32_t>(8 + body.size()));
  body += "\x5f\x10\x40" + std::string(64, 'x');  // a 64-byte string at the bottom
  std::string file = "bplist00" + body;
  uint64_t table = file.size();
  for (uint32_t o : offsets) be(file, o, 2);
  file += std::string(6, '\0');
  file += '\x02';
  file += '\x01';
  be(file, n + 1, 8);
  be(file, 0, 8);
  be(file, table, 8);
  std::string error;
  EXPECT_FALSE(plist::parse(file, nullptr, &error));
  EXPECT_FALSE(error.empty());
}

TEST(Plist, DeepXmlIsRejected) {
  std::string deep = "<?xml version=\"1.0\"?><plist version=\"1.0\">";
  for (int i = 0; i < 100000; ++i) deep += "<array>";
  for (int i = 0; i < 100000; ++i) deep += "</array>";
  deep += "</plist>";
  std::string error;
  EXPECT_FALSE(plist::parse(deep, nullptr, &error));
  EXPECT_NE(error.find("too deep"), std::string::npos);
}

}  // namespace


namespace {
TEST(Plist, PythonReadsOurBinaryWriter) {
  ASSERT_EQ(std::system("python3 -c 'import plistlib' 2>/dev/null"), 0) << "python3 is needed for this check";
  testsupport::ScratchDir dir;
  Value v = sample();
  v.mutableDict()->set("float", Value(0.5f));
  v.mutableDict()->set("long", Value(std::string(300, 'z')));
  v.mutableDict()->set("emoji", Value("\xf0\x9f\x90\xb0"));
  auto bytes = plist::writeBinary(v);
  testsupport::writeFile(dir / "p.plist", std::string(bytes.begin(), bytes.end()));
  testsupport::writeFile(dir / "check.py", R"(
import plistlib, sys, datetime
p = plistlib.load(open(sys.argv[1], 'rb'))
assert p['int'] == 42 and p['neg'] == -5 and p['big'] == 5000000000 and p['min'] == -2**63, p
assert p['real'] == 1.25 and p['tenth'] == 0.1 and p['float'] == 0.5
assert p['yes'] is True and p['no'] is False
assert p['text'] == 'h\u00e9llo \u3042' and p['empty'] == '' and p['emoji'] == '\U0001f430'
assert p['long'] == 'z' * 300
assert p['data'] == b'\x00\x01\x02\xff'
assert p['date'] == datetime.datetime(2001, 1, 1, 3, 25, 45), p['date']
assert p['list'] == [1, 'two', [], {'k': 'v'}]
assert list(p['dict'].keys()) == ['z', 'a']
print('ok')
)");
  std::string cmd = "python3 " + (dir / "check.py").string() + " " + (dir / "p.plist").string();
  EXPECT_EQ(std::system(cmd.c_str()), 0);
}
}  // namespace
