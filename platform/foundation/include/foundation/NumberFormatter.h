#pragma once
// Prices as currency text in a locale's style ("$1.99", "￥85", "1,99 €", "₩1,100").
// The currency is the given ISO code, else the one of the locale's country.

#include <string>
#include <string_view>

#include "foundation/Locale.h"

namespace fnd {

class NumberFormatter {
 public:
  static std::string currency(double price, const Locale& locale, std::string_view currencyCode = {});
  // The ISO 4217 code of a country's currency ("JP" → "JPY"); "USD" when the country is unknown.
  static std::string currencyForCountry(std::string_view country);
};

}  // namespace fnd
