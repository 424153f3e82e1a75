#include <algorithm>
#include <map>

#include "ResBuild.h"
#include "foundation/Log.h"

namespace resbuild {

namespace {
constexpr const char* kTag = "resbuild";

std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  return out + "\"";
}
}  // namespace

std::string stringsFileText(const std::vector<std::pair<std::string, std::string>>& entries) {
  auto sorted = entries;
  std::sort(sorted.begin(), sorted.end());
  std::string text;
  for (const auto& [key, value] : sorted) text += quoted(key) + " = " + quoted(value) + ";\n";
  return text;
}

bool buildStrings(const fs::path& stringsJson, const fs::path& outDir) {
  auto json = readJson(stringsJson);
  if (!json || !json->is_object()) {
    fnd::logError(kTag, "strings: ", stringsJson.string(), " is not an object of keys");
    return false;
  }
  // Source language code -> the folder the game's string table is looked up in.
  const std::map<std::string, std::string> folders = {{"en", "en"}, {"ja", "ja"}, {"zh", "zh-Hans"}, {"ko", "ko"}};
  bool ok = true;
  for (const auto& [lang, folder] : folders) {
    std::vector<std::pair<std::string, std::string>> entries;
    for (auto it = json->begin(); it != json->end(); ++it) {
      const Json& texts = it.value();
      if (!texts.is_object() || !texts.contains(lang) || !texts[lang].is_string()) {
        fnd::logError(kTag, "strings: \"", it.key(), "\" has no \"", lang, "\" text");
        ok = false;
        continue;
      }
      entries.emplace_back(it.key(), texts[lang].get<std::string>());
    }
    ok = writeFile(outDir / (folder + ".lproj") / "Localizable.strings", stringsFileText(entries)) && ok;
  }
  return ok;
}

}  // namespace resbuild
