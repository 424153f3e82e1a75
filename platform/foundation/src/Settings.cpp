#include "foundation/Settings.h"

#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "foundation/Files.h"
#include "foundation/Log.h"

#ifndef MIREL_DEFAULT_SETTINGS_SOURCE
#define MIREL_DEFAULT_SETTINGS_SOURCE ""
#endif
#ifndef MIREL_DEFAULT_SETTINGS_INSTALLED
#define MIREL_DEFAULT_SETTINGS_INSTALLED ""
#endif

namespace fnd {
namespace {

constexpr size_t kMaxSettingsFile = 1 << 20;

enum class Form { Text, Domain, HostTemplate, LowerAlnum, LowerAlpha, Hex, Uuid, Printable };

struct Rule {
  const char* key;
  Form form;
  size_t length;  // 0: any length
  bool secret;
  bool mayBeEmpty;
};

// Every setting the program reads, with the form its users rely on.
const Rule kRules[] = {
    {"server_domain", Form::Domain, 0, false, true},
    {"game_server", Form::HostTemplate, 0, false, false},
    {"test_game_server", Form::HostTemplate, 0, false, false},
    {"log_server", Form::HostTemplate, 0, false, false},
    {"debug_log_server", Form::HostTemplate, 0, false, false},
    {"static_host", Form::HostTemplate, 0, false, false},
    {"contact_host", Form::HostTemplate, 0, false, false},
    {"push_service", Form::HostTemplate, 0, false, false},
    {"store_page", Form::HostTemplate, 0, false, false},
    {"help_host", Form::HostTemplate, 0, false, false},
    {"contact_api_host", Form::HostTemplate, 0, false, false},
    {"contact_constant", Form::Printable, 7, true, false},
    {"review_page", Form::HostTemplate, 0, false, false},
    {"maker_apps_page", Form::HostTemplate, 0, false, false},
    {"store_identifier", Form::Printable, 0, false, false},
    {"social_network_domain", Form::Domain, 0, false, false},
    {"microblog_domain", Form::Domain, 0, false, false},
    {"bulletin_board_host", Form::Domain, 0, false, false},
    {"messenger_host", Form::Domain, 0, false, false},
    {"social_app_address", Form::Printable, 0, false, false},
    {"microblog_app_address", Form::Printable, 0, false, false},
    {"login_notification_suffix", Form::Printable, 0, false, false},
    {"cipher_key", Form::Printable, 24, true, false},
    {"checksum_secret", Form::LowerAlnum, 46, true, false},
    {"hardware_hash_salt", Form::LowerAlpha, 7, true, false},
    {"event_hash_constant", Form::Printable, 12, true, false},
    {"analytics_key", Form::Printable, 20, false, false},
    {"offer_wall_app_id", Form::Uuid, 36, false, false},
    {"offer_wall_secret", Form::Printable, 20, true, false},
    {"interstitial_app_id", Form::Hex, 24, false, false},
    {"interstitial_signature", Form::Hex, 40, true, false},
    {"bundle_version", Form::Printable, 0, false, false},
    {"bundle_identifier", Form::Printable, 0, false, false},
    {"hardware_interface", Form::Printable, 0, false, true},
};

const Rule* ruleFor(std::string_view key) {
  for (const auto& r : kRules)
    if (key == r.key) return &r;
  return nullptr;
}

bool allOf(std::string_view s, int (*pred)(int)) {
  for (char c : s)
    if (!pred(static_cast<unsigned char>(c))) return false;
  return true;
}
int isLowerAlnum(int c) { return std::islower(c) || std::isdigit(c); }
int isLower(int c) { return std::islower(c); }
int isPrintableAscii(int c) { return c > 0x20 && c < 0x7f; }
int isDomainChar(int c) { return std::isalnum(c) || c == '.' || c == '-' || c == ':'; }

// Why `value` may not stand for `rule`, or nothing when it may. Never mentions the value.
std::optional<std::string> problem(const Rule& rule, std::string_view value) {
  if (value.empty()) {
    if (rule.mayBeEmpty) return std::nullopt;
    return std::string("is empty");
  }
  if (rule.length && value.size() != rule.length)
    return "must have " + std::to_string(rule.length) + " characters, not " + std::to_string(value.size());
  switch (rule.form) {
    case Form::Text:
      break;
    case Form::Printable:
      if (!allOf(value, isPrintableAscii)) return std::string("must be printable ASCII without blanks");
      break;
    case Form::Domain:
      if (!allOf(value, isDomainChar) || value.front() == '.' || value.front() == '-')
        return std::string("must be a DNS name (letters, digits, '.', '-', an optional :port)");
      break;
    case Form::HostTemplate:
      if (!(value.rfind("http://", 0) == 0 || value.rfind("https://", 0) == 0) || !allOf(value, isPrintableAscii))
        return std::string("must be an http:// or https:// origin");
      break;
    case Form::LowerAlnum:
      if (!allOf(value, isLowerAlnum)) return std::string("must be lower-case letters and digits");
      break;
    case Form::LowerAlpha:
      if (!allOf(value, isLower)) return std::string("must be lower-case letters");
      break;
    case Form::Hex:
      if (!allOf(value, isxdigit)) return std::string("must be hexadecimal digits");
      break;
    case Form::Uuid:
      for (size_t i = 0; i < value.size(); ++i) {
        bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? value[i] != '-' : !std::isxdigit(static_cast<unsigned char>(value[i])))
          return std::string("must be a UUID (8-4-4-4-12 hexadecimal digits)");
      }
      break;
  }
  return std::nullopt;
}

// Regular files only (a FIFO named as the settings file is never waited on), of bounded size.
std::optional<std::string> readBounded(const std::filesystem::path& p) {
  return files::readText(p, kMaxSettingsFile);
}

const char* env(const char* name) {
  const char* v = std::getenv(name);
  return v && *v ? v : nullptr;
}

// A file that sets secrets should be readable by its owner alone.
void warnIfReadableByOthers(const std::filesystem::path& file, std::string_view text) {
  std::error_code ec;
  auto perms = std::filesystem::status(file, ec).permissions();
  if (ec) return;
  using P = std::filesystem::perms;
  if ((perms & (P::group_read | P::others_read)) == P::none) return;
  auto doc = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
  if (!doc.is_object()) return;
  for (const auto& r : kRules)
    if (r.secret && doc.contains(r.key)) {
      logWarning("Settings", file.string(), " sets secrets and other users can read it; make it private (chmod 600)");
      return;
    }
}

}  // namespace

Settings& Settings::shared() {
  static Settings* s = [] {
    auto* settings = new Settings();
    settings->reload();
    return settings;
  }();
  return *s;
}

Settings::Settings() { loadDefaults(); }

std::optional<std::filesystem::path> Settings::shippedDefaultsPath() {
  std::vector<std::filesystem::path> candidates;
  if (*MIREL_DEFAULT_SETTINGS_SOURCE) candidates.emplace_back(MIREL_DEFAULT_SETTINGS_SOURCE);
  if (*MIREL_DEFAULT_SETTINGS_INSTALLED) candidates.emplace_back(MIREL_DEFAULT_SETTINGS_INSTALLED);
  // A moved installation: <prefix>/bin/mirel next to <prefix>/share/mirel.
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) candidates.push_back(exe.parent_path().parent_path() / "share/mirel/settings.default.json");
  for (const auto& c : candidates)
    if (std::filesystem::is_regular_file(c, ec)) return c;
  return std::nullopt;
}

std::filesystem::path Settings::userSettingsPath() {
  // A sandboxed program home (tests, the headless harness) keeps its settings inside it.
  if (const char* sandbox = env("MIREL_HOME")) return std::filesystem::path(sandbox) / "settings.json";
  std::filesystem::path config;
  if (const char* xdg = env("XDG_CONFIG_HOME")) config = xdg;
  else if (const char* home = env("HOME")) config = std::filesystem::path(home) / ".config";
  else config = ".config";
  return config / "mirel" / "settings.json";
}

void Settings::loadDefaults() {
  std::lock_guard<std::mutex> lock(mutex_);
  values_.clear();
  refused_.clear();
  source_.clear();
  auto path = shippedDefaultsPath();
  if (!path) {
    logError("Settings", "no shipped settings file found; every host and key is empty");
    return;
  }
  auto text = readBounded(*path);
  if (!text) {
    logError("Settings", "cannot read the shipped settings ", path->string());
    return;
  }
  source_ = *path;
  applyText(*text, path->string(), true);
}

bool Settings::reload() {
  loadDefaults();
  if (const char* chosen = env("MIREL_SETTINGS")) return loadFile(chosen);
  auto user = userSettingsPath();
  std::error_code ec;
  if (std::filesystem::exists(user, ec)) return loadFile(user);
  return true;
}

bool Settings::loadFile(const std::filesystem::path& file) {
  auto text = readBounded(file);
  if (!text) {
    loadDefaults();
    logError("Settings", "cannot read settings file ", file.string(), "; using the shipped defaults");
    return false;
  }
  loadDefaults();
  std::lock_guard<std::mutex> lock(mutex_);
  Outcome outcome = applyText(*text, file.string(), false);
  if (outcome != Outcome::Malformed) {
    source_ = file;
    warnIfReadableByOthers(file, *text);
  }
  return outcome == Outcome::Clean;
}

bool Settings::loadText(std::string_view json, std::string_view origin) {
  loadDefaults();
  std::lock_guard<std::mutex> lock(mutex_);
  return applyText(json, origin, false) == Outcome::Clean;
}

Settings::Outcome Settings::applyText(std::string_view json, std::string_view origin, bool defaults) {
  auto doc = nlohmann::json::parse(json.begin(), json.end(), nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) {
    logError("Settings", origin, " is not a JSON object of settings; ",
             defaults ? "every host and key is empty" : "using the shipped defaults");
    return Outcome::Malformed;
  }
  bool clean = true;
  for (auto it = doc.begin(); it != doc.end(); ++it) {
    const std::string& key = it.key();
    if (!key.empty() && key.front() == '_') continue;  // comments
    if (!it.value().is_string()) {
      logError("Settings", origin, ": setting \"", key, "\" is not a text; keeping its default");
      clean = false;
      if (!defaults) refused_.insert(key);
      continue;
    }
    std::string value = it.value().get<std::string>();
    if (const Rule* rule = ruleFor(key)) {
      if (auto why = problem(*rule, value)) {
        logError("Settings", origin, ": setting \"", key, "\" ", *why, "; keeping its default");
        clean = false;
        if (!defaults) refused_.insert(key);
        continue;
      }
    }
    values_[key] = std::move(value);
  }
  if (defaults) {
    for (const auto& r : kRules)
      if (!values_.count(r.key)) logWarning("Settings", origin, " lacks the setting \"", r.key, "\"");
  }
  return clean ? Outcome::Clean : Outcome::ValuesRefused;
}

std::filesystem::path Settings::sourcePath() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return source_;
}

std::string Settings::string(std::string_view key) const {
  if (isSecret(key)) {
    logError("Settings", "the secret \"", key, "\" was asked for as plain text; refused");
    return "";
  }
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = values_.find(key);
  return it == values_.end() ? std::string() : it->second;
}

bool Settings::isRefused(std::string_view key) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return refused_.find(key) != refused_.end();
}

std::string Settings::serverDomain() const { return string("server_domain"); }

std::string Settings::host(std::string_view key) const {
  std::string domain = serverDomain();
  std::string tmpl = string(key);
  if (domain.empty() || tmpl.empty()) return "";
  std::string out;
  static constexpr std::string_view kMark = "{domain}";
  for (size_t i = 0; i < tmpl.size();) {
    if (tmpl.compare(i, kMark.size(), kMark) == 0) {
      out += domain;
      i += kMark.size();
    } else {
      out += tmpl[i++];
    }
  }
  while (!out.empty() && out.back() == '/') out.pop_back();
  if (out.rfind("http://", 0) != 0 && out.rfind("https://", 0) != 0) return "";
  return out;
}

Secret Settings::secret(std::string_view key) const {
  if (!isSecret(key)) {
    logError("Settings", "\"", key, "\" is not a secret setting");
    return Secret();
  }
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = values_.find(key);
  return it == values_.end() ? Secret() : Secret(it->second);
}

bool Settings::set(std::string_view key, std::string value) {
  if (const Rule* rule = ruleFor(key)) {
    if (auto why = problem(*rule, value)) {
      logError("Settings", "setting \"", key, "\" ", *why, "; not changed");
      return false;
    }
  }
  std::lock_guard<std::mutex> lock(mutex_);
  values_[std::string(key)] = std::move(value);
  return true;
}

bool Settings::isSecret(std::string_view key) {
  const Rule* r = ruleFor(key);
  return r && r->secret;
}

}  // namespace fnd
