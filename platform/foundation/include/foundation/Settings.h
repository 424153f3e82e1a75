#pragma once
// The program's settings: hosts, service keys and the secrets shared with the server side.
//
// One JSON object of text values, read from the first of
//   $MIREL_SETTINGS,
//   $MIREL_HOME/settings.json when the program's home is sandboxed (tests, headless runs),
//   ($XDG_CONFIG_HOME, else $HOME/.config)/mirel/settings.json,
// laid over the shipped defaults (config/settings.default.json of the source tree or the install
// prefix), so a user file needs only the keys it changes. A file that is not a JSON object of
// texts is logged and ignored; a value of the wrong form is logged and the default kept.
//
// Hosts are templates in which "{domain}" stands for "server_domain"; with an empty domain every
// host is empty and the game stays offline. Secrets are handed out only as Secret values, which
// cannot be streamed into a log line, and no log line ever carries a secret's value.

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace fnd {

// A secret's text. Deliberately not printable: reveal() it only where it is used.
class Secret {
 public:
  Secret() = default;
  explicit Secret(std::string value) : value_(std::move(value)) {}
  const std::string& reveal() const { return value_; }
  size_t size() const { return value_.size(); }
  bool empty() const { return value_.empty(); }

 private:
  std::string value_;
};

class Settings {
 public:
  // The program's settings, loaded on first use.
  static Settings& shared();

  // A fresh set holding only the shipped defaults.
  Settings();

  // Runs the lookup above again. False when a file was unusable and defaults stood in.
  bool reload();
  // Reads `file` over the shipped defaults. False (logged) when the file is missing or malformed.
  bool loadFile(const std::filesystem::path& file);
  // Reads JSON text over the shipped defaults (`origin` names it in log lines).
  bool loadText(std::string_view json, std::string_view origin);

  // The file the current values came from (the defaults' path when no user file was used).
  std::filesystem::path sourcePath() const;

  // A plain setting ("bundle_version", "analytics_key" ...); "" when unset. Secrets are refused.
  std::string string(std::string_view key) const;
  // A host origin without a trailing "/": the template with the server domain filled in; ""
  // when the domain is empty or the result is not an http(s) origin.
  std::string host(std::string_view key) const;
  std::string serverDomain() const;
  // A secret ("cipher_key", "checksum_secret", "hardware_hash_salt", "event_hash_constant",
  // "contact_constant", "offer_wall_secret", "interstitial_signature"); empty when unset.
  Secret secret(std::string_view key) const;

  // True when the file or text last read gave `key` a value of the wrong form, so that the
  // shipped default stands in for what was meant (a caller for whom that default is unsafe
  // refuses to go on).
  bool isRefused(std::string_view key) const;

  // Replaces one value in memory (tests, tools); checked like a file's value. False if refused.
  bool set(std::string_view key, std::string value);

  static bool isSecret(std::string_view key);
  // The shipped defaults file, when one is found.
  static std::optional<std::filesystem::path> shippedDefaultsPath();
  // The per-user settings file of the lookup (whether or not it exists).
  static std::filesystem::path userSettingsPath();

 private:
  enum class Outcome { Clean, ValuesRefused, Malformed };
  Outcome applyText(std::string_view json, std::string_view origin, bool defaults);
  void loadDefaults();

  mutable std::mutex mutex_;
  std::map<std::string, std::string, std::less<>> values_;
  std::set<std::string, std::less<>> refused_;
  std::filesystem::path source_;
};

}  // namespace fnd
