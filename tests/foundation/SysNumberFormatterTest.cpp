#include <gtest/gtest.h>

#include "foundation/NumberFormatter.h"

using fnd::Locale;
using fnd::NumberFormatter;

TEST(SysNumberFormatter, CurrencyInTheLocalesStyle) {
  struct Case {
    double price;
    const char* locale;
    const char* code;
    const char* text;
  } cases[] = {
      {0.99, "en_US", "", "$0.99"},
      {1234.5, "en_US", "USD", "$1,234.50"},
      {85, "ja_JP", "", "\xef\xbf\xa5" "85"},
      {85, "en_US", "JPY", "\xc2\xa5" "85"},
      {0.79, "en_GB", "", "\xc2\xa3" "0.79"},
      {1234.5, "de_DE", "", "1.234,50\xc2\xa0\xe2\x82\xac"},
      {0.89, "fr_FR", "EUR", "0,89\xc2\xa0\xe2\x82\xac"},
      {1100, "ko_KR", "", "\xe2\x82\xa9" "1,100"},
      {30, "zh_TW", "", "$30.00"},
      {6, "zh_CN", "", "\xc2\xa5" "6.00"},
      {1.99, "en_US", "XYZ", "XYZ1.99"},
      {-2.5, "en_US", "USD", "-$2.50"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(NumberFormatter::currency(c.price, Locale::named(c.locale), c.code), c.text) << c.locale << " " << c.price;
  EXPECT_EQ(NumberFormatter::currencyForCountry("JP"), "JPY");
  EXPECT_EQ(NumberFormatter::currencyForCountry("ZZ"), "USD");
}
