#pragma once
// The program's preferences ("saveSlot", "cachedDeviceToken" ...): typed get, set and remove,
// kept in memory and written to a binary property list by synchronize(), atomically.
// standard() keeps its file at <home>/Library/Preferences/mirel.plist and loads it on first use.
// Thread-safe.

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/Value.h"

namespace fnd {

class UserDefaults {
 public:
  static UserDefaults& standard();
  // Preferences kept in `file`, loaded now (a missing file gives empty preferences; a damaged
  // one is logged, kept aside as "<file>.bad" and replaced by empty preferences).
  explicit UserDefaults(std::filesystem::path file);

  // Null when absent.
  Value object(std::string_view key) const;
  // Numbers and texts by the platform's conversions; 0 / false when absent.
  int64_t integer(std::string_view key) const;
  double real(std::string_view key) const;
  bool boolean(std::string_view key) const;
  // Texts as they are, numbers as their text; nullopt for anything else or when absent.
  std::optional<std::string> string(std::string_view key) const;
  bool contains(std::string_view key) const;

  // Setting null removes the key. Values with no property-list form are refused (logged).
  void set(std::string_view key, Value value);
  void remove(std::string_view key);
  // Writes the preferences when they changed since the last write; false when that failed.
  bool synchronize();
  // Drops unsaved changes and reads the file again.
  void reload();

  const std::filesystem::path& file() const { return file_; }

 private:
  void load();
  std::filesystem::path file_;
  mutable std::mutex mutex_;
  Dict values_;
  bool dirty_ = false;
};

}  // namespace fnd
