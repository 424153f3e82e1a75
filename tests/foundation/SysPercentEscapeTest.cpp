#include <gtest/gtest.h>

#include <string>

#include "foundation/PercentEscape.h"

using fnd::str::Escape;
using fnd::str::percentEscape;
using fnd::str::percentUnescape;

TEST(SysPercentEscape, ThreeFlavoursAsATable) {
  struct Case {
    const char* in;
    const char* whole;
    const char* unreserved;
    const char* plusReserved;
  } cases[] = {
      {"abcXYZ019-._~", "abcXYZ019-._~", "abcXYZ019-._~", "abcXYZ019-._~"},
      {" ", "%20", "%20", "%20"},
      {"!*'()", "!*'()", "%21%2A%27%28%29", "%21*'()"},
      {";/?:@&=+$,#", ";/?:@&=+$,#", "%3B%2F%3F%3A%40%26%3D%2B%24%2C%23", "%3B%2F%3F%3A%40%26%3D%2B%24%2C%23"},
      {"\"%<>[\\]^`{|}", "%22%25%3C%3E%5B%5C%5D%5E%60%7B%7C%7D", "%22%25%3C%3E%5B%5C%5D%5E%60%7B%7C%7D",
       "%22%25%3C%3E%5B%5C%5D%5E%60%7B%7C%7D"},
      {"\t\n\x7f", "%09%0A%7F", "%09%0A%7F", "%09%0A%7F"},
      {"\xe3\x81\x86\xe3\x81\x95\xe3\x81\x8e", "%E3%81%86%E3%81%95%E3%81%8E", "%E3%81%86%E3%81%95%E3%81%8E",
       "%E3%81%86%E3%81%95%E3%81%8E"},  // "usagi" in hiragana
      {"https://push.example/apns/apns.php?task=register&device_model=iPhone 5&language=zh-Hans",
       "https://push.example/apns/apns.php?task=register&device_model=iPhone%205&language=zh-Hans",
       "https%3A%2F%2Fpush.example%2Fapns%2Fapns.php%3Ftask%3Dregister%26device_model%3DiPhone%205%26language%3Dzh-Hans",
       "https%3A%2F%2Fpush.example%2Fapns%2Fapns.php%3Ftask%3Dregister%26device_model%3DiPhone%205%26language%3Dzh-Hans"},
      {"Jewel Pack (100)!", "Jewel%20Pack%20(100)!", "Jewel%20Pack%20%28100%29%21", "Jewel%20Pack%20(100)%21"},
      {"", "", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(percentEscape(c.in, Escape::UrlWhole), c.whole);
    EXPECT_EQ(percentEscape(c.in, Escape::Unreserved), c.unreserved);
    EXPECT_EQ(percentEscape(c.in, Escape::UrlPlusReserved), c.plusReserved);
    EXPECT_EQ(percentUnescape(c.unreserved), c.in);
    EXPECT_EQ(percentUnescape(c.plusReserved), c.in);
  }
  // Embedded NUL bytes are escaped, not cut off.
  EXPECT_EQ(percentEscape(std::string("a\0b", 3), Escape::Unreserved), "a%00b");
  EXPECT_EQ(percentUnescape("100%"), "100%");
  EXPECT_EQ(percentUnescape("%zz%4"), "%zz%4");
  EXPECT_EQ(percentUnescape("%e3%81%86+"), "\xe3\x81\x86+");
}
