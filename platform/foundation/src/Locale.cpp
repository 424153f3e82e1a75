#include "foundation/Locale.h"

#include <cctype>
#include <cstdlib>
#include <mutex>

namespace fnd {
namespace {

std::mutex gMutex;
std::optional<Locale> gCurrent;
std::optional<std::vector<std::string>> gLanguages;

const char* env(const char* name) {
  const char* v = std::getenv(name);
  return v && *v ? v : nullptr;
}

// "ja_JP.UTF-8@x" → "ja_JP"; "C" / "POSIX" → "".
std::string stripPosix(std::string_view s) {
  size_t cut = s.find_first_of(".@");
  if (cut != std::string_view::npos) s = s.substr(0, cut);
  if (s == "C" || s == "POSIX") return "";
  std::string out(s);
  for (char& c : out)
    if (c == '-') c = '_';
  return out;
}

std::vector<std::string> splitList(std::string_view s, std::string_view seps) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start <= s.size()) {
    size_t end = s.find_first_of(seps, start);
    if (end == std::string_view::npos) end = s.size();
    std::string_view piece = s.substr(start, end - start);
    while (!piece.empty() && std::isspace(static_cast<unsigned char>(piece.front()))) piece.remove_prefix(1);
    while (!piece.empty() && std::isspace(static_cast<unsigned char>(piece.back()))) piece.remove_suffix(1);
    if (!piece.empty()) out.emplace_back(piece);
    start = end + 1;
  }
  return out;
}

std::string localeVariable() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
    if (const char* v = env(name)) return v;
  return "";
}

}  // namespace

Locale::Locale() : id_("en_US_POSIX") {}

Locale Locale::named(std::string_view identifier) {
  std::string id = stripPosix(identifier);
  if (id.empty()) return Locale();
  return Locale(id);
}

Locale Locale::current() {
  {
    std::lock_guard<std::mutex> lock(gMutex);
    if (gCurrent) return *gCurrent;
  }
  if (const char* v = env("MIREL_LOCALE")) return named(v);
  return named(localeVariable());
}

void Locale::setCurrent(std::optional<Locale> locale) {
  std::lock_guard<std::mutex> lock(gMutex);
  gCurrent = std::move(locale);
}

std::string Locale::identifier() const { return id_; }

std::string Locale::languageCode() const { return id_.substr(0, id_.find('_')); }

std::optional<std::string> Locale::countryCode() const {
  if (id_ == "en_US_POSIX") return "US";
  // language[_Script][_REGION][_variant]
  auto parts = splitList(id_, "_");
  size_t i = 1;
  if (i < parts.size() && parts[i].size() == 4) ++i;  // "Hans", "Latn"
  if (i < parts.size() && (parts[i].size() == 2 || parts[i].size() == 3)) {
    std::string region = parts[i];
    for (char& c : region) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return region;
  }
  return std::nullopt;
}

std::string Locale::languageFromPosix(std::string_view posix) {
  std::string id = stripPosix(posix);
  if (id.empty()) return "en";
  std::string lang = id.substr(0, id.find('_'));
  for (char& c : lang) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lang != "zh") return lang;
  // Chinese names its script, as the platform's language list does.
  std::string rest = id.find('_') == std::string::npos ? "" : id.substr(id.find('_') + 1);
  if (rest.rfind("Hans", 0) == 0) return "zh-Hans";
  if (rest.rfind("Hant", 0) == 0) return "zh-Hant";
  if (rest == "TW" || rest == "HK" || rest == "MO") return "zh-Hant";
  return "zh-Hans";
}

std::vector<std::string> Locale::preferredLanguages() {
  {
    std::lock_guard<std::mutex> lock(gMutex);
    if (gLanguages) return *gLanguages;
  }
  if (const char* v = env("MIREL_LANGUAGES")) {
    auto list = splitList(v, ":,");
    if (!list.empty()) return list;
  }
  std::vector<std::string> out;
  auto add = [&](const std::string& lang) {
    for (const auto& l : out)
      if (l == lang) return;
    out.push_back(lang);
  };
  // LANGUAGE is ignored when the locale is C, as gettext does.
  std::string var = localeVariable();
  if (const char* v = env("LANGUAGE"); v && !stripPosix(var).empty())
    for (const auto& piece : splitList(v, ":")) add(languageFromPosix(piece));
  if (out.empty() && !stripPosix(var).empty()) add(languageFromPosix(var));
  if (out.empty()) out.push_back("en");
  return out;
}

void Locale::setPreferredLanguages(std::optional<std::vector<std::string>> languages) {
  std::lock_guard<std::mutex> lock(gMutex);
  gLanguages = std::move(languages);
}

}  // namespace fnd
