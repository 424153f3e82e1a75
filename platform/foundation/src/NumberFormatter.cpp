#include "foundation/NumberFormatter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace fnd {
namespace {

struct CurrencyInfo {
  const char* code;
  const char* symbol;       // in most locales
  const char* localSymbol;  // in the currency's own language, when it differs
  int decimals;
};

const CurrencyInfo kCurrencies[] = {
    {"USD", "$", nullptr, 2},          {"JPY", "\xc2\xa5", "\xef\xbf\xa5", 0},  // ¥, fullwidth ￥ in Japanese
    {"EUR", "\xe2\x82\xac", nullptr, 2}, {"GBP", "\xc2\xa3", nullptr, 2},
    {"KRW", "\xe2\x82\xa9", nullptr, 0}, {"CNY", "CN\xc2\xa5", "\xc2\xa5", 2},
    {"TWD", "NT$", "$", 2},            {"HKD", "HK$", nullptr, 2},
    {"CAD", "CA$", "$", 2},            {"AUD", "A$", "$", 2},
    {"NZD", "NZ$", "$", 2},            {"CHF", "CHF", nullptr, 2},
    {"SEK", "SEK", "kr", 2},           {"NOK", "NOK", "kr", 2},
    {"DKK", "DKK", "kr.", 2},          {"SGD", "SGD", "$", 2},
    {"INR", "\xe2\x82\xb9", nullptr, 2}, {"RUB", "RUB", "\xe2\x82\xbd", 2},
    {"BRL", "R$", nullptr, 2},         {"MXN", "MX$", "$", 2},
};

struct CountryCurrency {
  const char* country;
  const char* code;
};

const CountryCurrency kCountries[] = {
    {"US", "USD"}, {"JP", "JPY"}, {"GB", "GBP"}, {"KR", "KRW"}, {"CN", "CNY"}, {"TW", "TWD"}, {"HK", "HKD"},
    {"CA", "CAD"}, {"AU", "AUD"}, {"NZ", "NZD"}, {"CH", "CHF"}, {"SE", "SEK"}, {"NO", "NOK"}, {"DK", "DKK"},
    {"SG", "SGD"}, {"IN", "INR"}, {"RU", "RUB"}, {"BR", "BRL"}, {"MX", "MXN"},
    {"DE", "EUR"}, {"FR", "EUR"}, {"IT", "EUR"}, {"ES", "EUR"}, {"NL", "EUR"}, {"BE", "EUR"}, {"AT", "EUR"},
    {"IE", "EUR"}, {"FI", "EUR"}, {"PT", "EUR"}, {"GR", "EUR"}, {"LU", "EUR"},
};

// Whether the currency is the locale's own (its symbol then takes the local form).
bool isHomeCurrency(std::string_view country, std::string_view code) {
  for (const auto& c : kCountries)
    if (country == c.country) return code == c.code;
  return false;
}

std::string grouped(long long whole, const char* groupSep) {
  std::string digits = std::to_string(whole < 0 ? -whole : whole);
  std::string out;
  int n = static_cast<int>(digits.size());
  for (int i = 0; i < n; ++i) {
    if (i > 0 && (n - i) % 3 == 0) out += groupSep;
    out += digits[i];
  }
  return out;
}

}  // namespace

std::string NumberFormatter::currencyForCountry(std::string_view country) {
  for (const auto& c : kCountries)
    if (country == c.country) return c.code;
  return "USD";
}

std::string NumberFormatter::currency(double price, const Locale& locale, std::string_view currencyCode) {
  std::string country = locale.countryCode().value_or("");
  std::string code = currencyCode.empty() ? currencyForCountry(country) : std::string(currencyCode);
  const CurrencyInfo* info = nullptr;
  for (const auto& c : kCurrencies)
    if (code == c.code) info = &c;
  std::string symbol = info ? info->symbol : code;
  if (info && info->localSymbol && isHomeCurrency(country, code)) symbol = info->localSymbol;
  int decimals = info ? info->decimals : 2;

  // Number style by language: "1,234.56" (English, Asian languages), "1.234,56" (most of
  // continental Europe), "1 234,56" with no-break spaces (French, Nordic, Russian).
  std::string lang = locale.languageCode();
  const char* groupSep = ",";
  const char* decimalSep = ".";
  bool symbolAfter = false;
  if (lang == "de" || lang == "es" || lang == "it" || lang == "nl" || lang == "pt" || lang == "da" ||
      lang == "el") {
    groupSep = ".";
    decimalSep = ",";
    symbolAfter = lang != "nl" && lang != "pt";
  } else if (lang == "fr" || lang == "sv" || lang == "nb" || lang == "no" || lang == "fi" || lang == "ru") {
    groupSep = "\xc2\xa0";
    decimalSep = ",";
    symbolAfter = true;
  }
  if (lang == "de" && country == "CH") {
    groupSep = "'";
    decimalSep = ".";
  }

  double scale = std::pow(10.0, decimals);
  long long units = std::llround(std::fabs(price) * scale);
  long long whole = units / static_cast<long long>(scale);
  long long frac = units % static_cast<long long>(scale);
  std::string number = grouped(whole, groupSep);
  if (decimals > 0) {
    std::string digits = std::to_string(frac);
    number += decimalSep;
    number += std::string(size_t(decimals) - std::min(digits.size(), size_t(decimals)), '0') + digits;
  }
  std::string sign = price < 0 && units != 0 ? "-" : "";
  if (symbolAfter) return sign + number + "\xc2\xa0" + symbol;
  bool spaced = lang == "nl" || lang == "pt";
  return sign + symbol + (spaced ? "\xc2\xa0" : "") + number;
}

}  // namespace fnd
