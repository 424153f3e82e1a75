#pragma once
// The user's locale and preferred languages, read from the environment as a desktop program
// would (LC_ALL, LC_MESSAGES, LANG; LANGUAGE), with overrides for tests and for players who
// want another language than their desktop's (MIREL_LANGUAGES, MIREL_LOCALE).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fnd {

class Locale {
 public:
  Locale();  // en_US_POSIX

  // The locale of the user: MIREL_LOCALE, else the first set of LC_ALL, LC_MESSAGES, LANG;
  // "C" and "POSIX" (or nothing) give en_US_POSIX. setCurrent overrides it.
  static Locale current();
  static void setCurrent(std::optional<Locale> locale);

  // A locale from an identifier in platform ("ja_JP", "en_US_POSIX") or POSIX form
  // ("ja_JP.UTF-8", "de_DE@euro"); "en-US" is read as en_US.
  static Locale named(std::string_view identifier);

  std::string identifier() const;            // "ja_JP", "en_US_POSIX"
  std::string languageCode() const;          // "ja", "en"
  std::optional<std::string> countryCode() const;  // "JP", nothing when the locale has none

  // The user's languages, most preferred first, in the platform's form ("ja", "en", "zh-Hans",
  // "zh-Hant", "ko"): MIREL_LANGUAGES (separated by ':' or ','), else LANGUAGE, else the locale
  // variables; "en" when nothing is set. setPreferredLanguages overrides it.
  static std::vector<std::string> preferredLanguages();
  static void setPreferredLanguages(std::optional<std::vector<std::string>> languages);

  // A POSIX locale or language name ("zh_TW.UTF-8", "ja") in the platform's language form.
  static std::string languageFromPosix(std::string_view posix);

  bool operator==(const Locale& other) const { return id_ == other.id_; }

 private:
  explicit Locale(std::string id) : id_(std::move(id)) {}
  std::string id_;
};

}  // namespace fnd
