#include <gtest/gtest.h>

#include "foundation/Str.h"
#include "foundation/Value.h"

using fnd::Value;
namespace str = fnd::str;

namespace {

struct FormatCase {
  const char* fmt;
  std::vector<Value> args;
  std::string expected;
};

TEST(Str, FormatTable) {
  const FormatCase cases[] = {
      {"%@&tstamp=%ld&platform=ios&app_ver=%@", {"/a?b=1", Value::int64(1700000000), "1.5"},
       "/a?b=1&tstamp=1700000000&platform=ios&app_ver=1.5"},
      {"%d", {42}, "42"},
      {"%i", {-3}, "-3"},
      {"%d", {Value::int64(5000000000LL)}, "705032704"},  // low 32 bits, as a 32-bit %d
      {"%lld", {Value::int64(5000000000LL)}, "5000000000"},
      {"%ld", {Value::int64(-5000000000LL)}, "-5000000000"},
      {"%02d:%02d", {5, 7}, "05:07"},
      {"%04d", {12}, "0012"},
      {"%f", {1.5}, "1.500000"},
      {"%.f", {2.5}, "2"},
      {"%.1f", {3.14159}, "3.1"},
      {"%x", {255}, "ff"},
      {"%02X", {10}, "0A"},
      {"%02x", {0xab}, "ab"},
      {"%x", {-1}, "ffffffff"},
      {"100%%", {}, "100%"},
      {"%@", {Value()}, "(null)"},
      {"%@", {1.25}, "1.25"},
      {"%@", {true}, "1"},
      {"%@ and %@", {"a"}, "a and (null)"},  // a missing argument
      {"%d", {"12abc"}, "12"},
      {"%5@|%-5@|", {"ab", "cd"}, "   ab|cd   |"},
      {"%2$@ %1$@", {"world", "hello"}, "hello world"},
      {"%.2s", {"hello"}, "he"},
      {"%c", {65}, "A"},
      {"%u", {-1}, "4294967295"},
      {"%*d", {5, 42}, "   42"},
      {"%*d|", {-4, 7}, "7   |"},
      {"%*d", {INT32_MIN, 1}, "1" + std::string(4095, ' ')},  // bounded, left-justified
      {"%.*f", {-1, 1.5}, "1.500000"},
      {"%+d", {5}, "+5"},
      {"%", {}, "%"},
      {"%k", {1}, "%k"},
      {"%d%%", {50}, "50%"},
      {"\xe3\x81\x82%@", {"\xe3\x81\x84"}, "\xe3\x81\x82\xe3\x81\x84"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fmt);
    EXPECT_EQ(str::format(c.fmt, std::span<const Value>(c.args)), c.expected);
  }
  EXPECT_EQ(str::format("%d-%@", {7, "x"}), "7-x");
  // A hostile width is bounded, not an allocation of gigabytes.
  EXPECT_LE(str::format("%999999999d", {1}).size(), 5000u);
}

TEST(Str, Utf16) {
  EXPECT_EQ(str::utf16Length(""), 0u);
  EXPECT_EQ(str::utf16Length("abc"), 3u);
  EXPECT_EQ(str::utf16Length("\xe3\x81\x82\xe3\x81\x84"), 2u);  // two kana
  EXPECT_EQ(str::utf16Length("\xf0\x9f\x90\xb0"), 2u);          // rabbit emoji: a surrogate pair
  EXPECT_EQ(str::utf16Prefix("\xe3\x81\x82\xe3\x81\x84z", 2), "\xe3\x81\x82\xe3\x81\x84");
  EXPECT_EQ(str::utf16Prefix("a\xf0\x9f\x90\xb0", 2), "a");  // the pair is not cut in two
  EXPECT_EQ(str::utf16Prefix("abc", 10), "abc");
  EXPECT_TRUE(str::isValidUtf8("\xe3\x81\x82 ok"));
  EXPECT_FALSE(str::isValidUtf8("\xe3\x81"));
  EXPECT_FALSE(str::isValidUtf8("\xc0\xaf"));
}

TEST(Str, CaseSplitReplacePaths) {
  EXPECT_EQ(str::upper("image.png"), "IMAGE.PNG");
  EXPECT_TRUE(str::hasSuffix(str::upper("a.Jpg"), "JPG"));
  EXPECT_TRUE(str::equalsIgnoreCase("com.Mirel.Jewel1", "COM.mirel.jewel1"));
  EXPECT_FALSE(str::equalsIgnoreCase("abc", "abd"));
  EXPECT_EQ(str::split("a::b", ":"), (std::vector<std::string>{"a", "", "b"}));
  EXPECT_EQ(str::split("", ":"), (std::vector<std::string>{""}));
  EXPECT_EQ(str::split("abc", ""), (std::vector<std::string>{"abc"}));
  EXPECT_EQ(str::replace("a\\nb\\n", "\\n", "\n"), "a\nb\n");
  EXPECT_EQ(str::replace("1+1", "+", "%2B"), "1%2B1");
  EXPECT_EQ(str::lastPathComponent("a/b/c.png"), "c.png");
  EXPECT_EQ(str::deletingPathExtension("a/b/c.png"), "a/b/c");
  EXPECT_EQ(str::pathExtension("c.tar.gz"), "gz");
  EXPECT_EQ(str::pathExtension(".hidden"), "");
  EXPECT_TRUE(str::regexSearch("zh-Hans", "zh-Han"));
  EXPECT_TRUE(str::regexSearch("ko", "ja|ko"));
  EXPECT_FALSE(str::regexSearch("en", "ja|ko"));
  EXPECT_FALSE(str::regexSearch("x", "("));  // invalid pattern
  EXPECT_EQ(str::trim("  a b \n"), "a b");
}

TEST(Str, Hex) {
  std::vector<uint8_t> bytes{0x00, 0x7f, 0xff};
  EXPECT_EQ(str::hex(bytes), "007fff");
  EXPECT_EQ(str::hex(bytes, true), "007FFF");
  std::vector<uint8_t> back;
  ASSERT_TRUE(str::fromHex("007FfF", back));
  EXPECT_EQ(back, bytes);
  EXPECT_FALSE(str::fromHex("abc", back));
  EXPECT_FALSE(str::fromHex("zz", back));
}

}  // namespace
