#include "foundation/Bundle.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "foundation/Locale.h"
#include "foundation/Log.h"
#include "foundation/Plist.h"

namespace fnd {

namespace {
constexpr const char* kTag = "bundle";

// A relative name that stays inside the folder it is looked up in.
bool safeName(const std::filesystem::path& name) {
  if (name.empty() || name.is_absolute() || name.has_root_name()) return false;
  for (const auto& part : name)
    if (part == "..") return false;
  return true;
}

std::optional<std::string> readText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Reads a quoted string at text[i] (on the opening quote); i ends after the closing quote.
bool readQuoted(std::string_view text, size_t& i, std::string& out) {
  if (i >= text.size() || text[i] != '"') return false;
  ++i;
  out.clear();
  while (i < text.size()) {
    char c = text[i++];
    if (c == '"') return true;
    if (c != '\\') {
      out += c;
      continue;
    }
    if (i >= text.size()) return false;
    char e = text[i++];
    switch (e) {
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      case 'r': out += '\r'; break;
      case '0': out += '\0'; break;
      default: out += e;  // \" \\ and anything else stand for themselves
    }
  }
  return false;
}

void skipSpaceAndComments(std::string_view text, size_t& i) {
  while (i < text.size()) {
    char c = text[i];
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      ++i;
    } else if (text.substr(i, 2) == "//") {
      while (i < text.size() && text[i] != '\n') ++i;
    } else if (text.substr(i, 2) == "/*") {
      size_t end = text.find("*/", i + 2);
      i = end == std::string_view::npos ? text.size() : end + 2;
    } else {
      return;
    }
  }
}
}  // namespace

Bundle& Bundle::main() {
  static Bundle bundle;
  return bundle;
}

Bundle::Bundle() {
  auto langs = Locale::preferredLanguages();
  if (!langs.empty()) language_ = tableLanguageFor(langs.front());
}

std::filesystem::path Bundle::defaultResourcesFolder() {
  if (const char* env = std::getenv("MIREL_RESOURCES"); env && *env) return env;
#ifdef MIREL_RESOURCES_DEFAULT
  return MIREL_RESOURCES_DEFAULT;
#else
  return "resources";
#endif
}

void Bundle::setSearchPaths(std::vector<std::filesystem::path> paths) {
  std::lock_guard lock(mutex_);
  paths_ = std::move(paths);
  pathsSet_ = true;
  tables_.clear();
  info_.reset();
}

void Bundle::addSearchPath(std::filesystem::path path) {
  std::lock_guard lock(mutex_);
  if (!pathsSet_) {
    paths_.clear();
    pathsSet_ = true;
  }
  paths_.push_back(std::move(path));
  tables_.clear();
  info_.reset();
}

std::vector<std::filesystem::path> Bundle::searchPaths() const {
  std::lock_guard lock(mutex_);
  if (!pathsSet_) return {defaultResourcesFolder()};
  return paths_;
}

std::optional<std::filesystem::path> Bundle::pathForResource(std::string_view name, std::string_view type) const {
  std::string file(name);
  if (!type.empty()) file += (type.front() == '.' ? "" : ".") + std::string(type);
  std::filesystem::path rel(file);
  if (!safeName(rel)) return std::nullopt;
  for (const auto& dir : searchPaths()) {
    std::error_code ec;
    auto candidate = dir / rel;
    if (std::filesystem::is_regular_file(candidate, ec)) return candidate;
  }
  return std::nullopt;
}

Value Bundle::info(std::string_view key) const {
  {
    std::lock_guard lock(mutex_);
    if (info_) return info_->get(Value(key));
  }
  Value loaded = Value(Dict{});
  if (auto path = pathForResource("Info", "plist")) {
    if (auto text = readText(*path)) {
      std::string error;
      if (auto v = plist::parse(std::string_view(*text), nullptr, &error); v && v->isDict())
        loaded = *v;
      else
        logWarning(kTag, "Info.plist at ", path->string(), " cannot be read: ", error);
    }
  }
  std::lock_guard lock(mutex_);
  info_ = loaded;
  return info_->get(Value(key));
}

std::string Bundle::tableLanguageFor(std::string_view language) {
  auto starts = [&](std::string_view code) {
    return language == code || (language.size() > code.size() && language.substr(0, code.size()) == code &&
                                (language[code.size()] == '-' || language[code.size()] == '_'));
  };
  if (starts("ja")) return "ja";
  if (starts("zh")) return "zh-Hans";
  if (starts("ko")) return "ko";
  return "en";
}

void Bundle::setLanguage(std::string language) {
  std::lock_guard lock(mutex_);
  language_ = tableLanguageFor(language);
}

std::string Bundle::language() const {
  std::lock_guard lock(mutex_);
  return language_;
}

void Bundle::reload() {
  std::lock_guard lock(mutex_);
  tables_.clear();
  info_.reset();
}

bool Bundle::parseStringsText(std::string_view text, Table& out) {
  bool clean = true;
  size_t i = 0;
  // A leading byte-order mark is not part of the first key.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") i = 3;
  while (true) {
    skipSpaceAndComments(text, i);
    if (i >= text.size()) break;
    std::string key, value;
    bool ok = readQuoted(text, i, key);
    if (ok) {
      skipSpaceAndComments(text, i);
      ok = i < text.size() && text[i] == '=';
      if (ok) {
        ++i;
        skipSpaceAndComments(text, i);
        ok = readQuoted(text, i, value);
      }
      if (ok) {
        skipSpaceAndComments(text, i);
        ok = i < text.size() && text[i] == ';';
        if (ok) ++i;
      }
    }
    if (!ok) {
      // Skip to the end of the damaged entry and go on with the next line.
      clean = false;
      size_t nl = text.find('\n', i);
      if (nl == std::string_view::npos) break;
      i = nl + 1;
      continue;
    }
    out[key] = value;
  }
  return clean;
}

const Bundle::Table& Bundle::tableLocked() const { return tableLocked(language_); }

const Bundle::Table& Bundle::tableLocked(const std::string& language) const {
  auto it = tables_.find(language);
  if (it != tables_.end()) return it->second;
  Table table;
  std::vector<std::filesystem::path> dirs = pathsSet_ ? paths_ : std::vector<std::filesystem::path>{defaultResourcesFolder()};
  bool found = false;
  for (const auto& dir : dirs) {
    auto path = dir / (language + ".lproj") / "Localizable.strings";
    auto text = readText(path);
    if (!text) continue;
    found = true;
    if (!parseStringsText(*text, table))
      logWarning(kTag, "string table ", path.string(), " has entries that cannot be read; they are skipped");
    break;
  }
  if (!found) logWarning(kTag, "no string table for \"", language, "\" in the package");
  return tables_.emplace(language, std::move(table)).first->second;
}

std::string Bundle::localizedString(std::string_view key) const {
  std::lock_guard lock(mutex_);
  const Table& table = tableLocked();
  if (auto it = table.find(key); it != table.end()) return it->second;
  // A text the chosen language lacks reads in English; a key no table holds is never shown as it
  // stands when it looks like a key ("fa1_text2"): the player sees nothing there instead.
  const Table& english = tableLocked("en");
  auto it = english.find(key);
  const bool keyShaped = looksLikeTextKey(key);
  std::string mark = language_ + "/" + std::string(key);
  if (warned_.insert(mark).second) {
    if (it != english.end()) logWarning(kTag, "no localized text for \"", key, "\" in \"", language_, "\"; the English one is shown");
    else if (keyShaped) logError(kTag, "no text for the key \"", key, "\" in any language; nothing is shown");
    else logWarning(kTag, "no localized text for \"", key, "\" in \"", language_, "\"");
  }
  if (it != english.end()) return it->second;
  return keyShaped ? std::string() : std::string(key);
}

bool Bundle::looksLikeTextKey(std::string_view text) {
  // The game's keys are lower-case words, digits and underscores with at least one digit
  // ("fa1_text2", "n81title", "limited_event60"); texts that read as words pass through.
  if (text.empty()) return false;
  bool digit = false;
  for (char c : text) {
    if (c >= '0' && c <= '9') digit = true;
    else if (!((c >= 'a' && c <= 'z') || c == '_')) return false;
  }
  return digit;
}

bool Bundle::hasLocalizedString(std::string_view key) const {
  std::lock_guard lock(mutex_);
  const Table& table = tableLocked();
  return table.find(key) != table.end();
}

}  // namespace fnd
