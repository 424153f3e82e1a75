#include "Data/UserLanguage.h"

#include "foundation/Locale.h"

namespace {

std::string firstPreferredLanguage() {
  const auto languages = fnd::Locale::preferredLanguages();
  return languages.empty() ? std::string() : languages.front();
}

}  // namespace

std::string UserLanguage::prefixFor(std::string_view language) {
  if (language == "ja") return "ja";
  if (language == "en") return "en";
  if (language == "zh" || language == "zh-Hans" || language == "zh-Hant") return "zh";
  if (language == "ko") return "ko";
  return "en";
}

UserLanguage::UserLanguage() : UserLanguage(firstPreferredLanguage()) {}

UserLanguage::UserLanguage(std::string_view language)
    : prefix_(prefixFor(language)) {
  name_ = "name_" + prefix_;
  title_ = "title_" + prefix_;
  description_ = "description_" + prefix_;
}
