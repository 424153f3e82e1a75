#pragma once
// UserLanguage: the column keys of localized table texts ("name_ja", "title_en" ...) for the
// device's first preferred language. Japanese, English, Chinese and Korean have columns of their
// own; any other language reads the English ones. The match is on the whole language code.

#include <string>
#include <string_view>

#include "foundation/Ref.h"

class UserLanguage : public fnd::Ref {
 public:
  // From the first of the user's preferred languages.
  UserLanguage();
  // From a given language code ("ja", "zh-Hans", "fr" ...).
  explicit UserLanguage(std::string_view language);

  const std::string& name() const { return name_; }
  const std::string& title() const { return title_; }
  const std::string& description() const { return description_; }
  const std::string& prefix() const { return prefix_; }

  // The column suffix for a language code: "ja", "en", "zh" or "ko".
  static std::string prefixFor(std::string_view language);

 private:
  std::string name_, title_, description_, prefix_;
};
