#pragma once
// The application package: its resource files, found in a list of folders the game sets, and the
// localized string table of the chosen language.
//
// Search paths: until the game sets its own, the package is the folder named by $MIREL_RESOURCES,
// else the built resources folder of this build tree. Names are relative; a name that is empty,
// absolute or holds a ".." part finds nothing (names can come from downloaded tables).
//
// Localized strings: "<folder>/<lang>.lproj/Localizable.strings" of the first search path that has
// one; the language is "en", "ja", "zh-Hans" or "ko" (any other language reads "en"). A key the
// table lacks gives the key itself, and is logged once per key and language.

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/Value.h"

namespace fnd {

class Bundle {
 public:
  static Bundle& main();
  Bundle();

  // --- where the package lies ---
  void setSearchPaths(std::vector<std::filesystem::path> paths);
  void addSearchPath(std::filesystem::path path);
  std::vector<std::filesystem::path> searchPaths() const;
  // The folder used when the game sets none ($MIREL_RESOURCES, else the build's resources folder).
  static std::filesystem::path defaultResourcesFolder();

  // --- files ---
  // "name" + "." + type (type may be empty, or given with or without its dot) in the first search
  // path that holds it as a regular file.
  std::optional<std::filesystem::path> pathForResource(std::string_view name, std::string_view type = {}) const;
  // Keys of "Info.plist" in the package ("CFBundleVersion" ...); null when missing.
  Value info(std::string_view key) const;

  // --- localized strings ---
  // The language code ("en", "ja", "zh-Hans", "zh", "ko" or any other, which reads English).
  void setLanguage(std::string language);
  // The table folder's language ("en", "ja", "zh-Hans" or "ko").
  std::string language() const;
  // The chosen language's text for the key; the English text when that table lacks it; when no
  // table holds it, nothing ("") for a text shaped like a key (looksLikeTextKey), so a key never
  // reaches the screen, else the text itself.
  std::string localizedString(std::string_view key) const;
  // Lower-case letters, digits and underscores with at least one digit, as the game's keys are.
  static bool looksLikeTextKey(std::string_view text);
  // True when the chosen language's table holds the key.
  bool hasLocalizedString(std::string_view key) const;
  // Drops the loaded tables (after the search paths or the files changed).
  void reload();

  // The table folder for a language code: "ja", "zh-Hans", "ko", else "en".
  static std::string tableLanguageFor(std::string_view language);
  // Parses the text of a string table ("key" = "value"; lines, with C escapes and comments).
  // Entries that cannot be read are skipped; false when any was.
  static bool parseStringsText(std::string_view text, std::map<std::string, std::string, std::less<>>& out);

 private:
  using Table = std::map<std::string, std::string, std::less<>>;
  const Table& tableLocked() const;
  const Table& tableLocked(const std::string& language) const;

  mutable std::mutex mutex_;
  std::vector<std::filesystem::path> paths_;
  bool pathsSet_ = false;
  std::string language_ = "en";
  mutable std::map<std::string, Table, std::less<>> tables_;
  mutable std::set<std::string, std::less<>> warned_;
  mutable std::optional<Value> info_;
};

// Shorthand for Bundle::main().localizedString(key).
inline std::string localized(std::string_view key) { return Bundle::main().localizedString(key); }

}  // namespace fnd
