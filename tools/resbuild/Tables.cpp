#include <algorithm>

#include "ResBuild.h"
#include "crypto/Cipher.h"
#include "foundation/Log.h"
#include "foundation/Plist.h"

namespace resbuild {

namespace {
constexpr const char* kTag = "resbuild";

bool writeTable(const fs::path& outDir, const std::string& name, const fnd::Value& rows, const std::string& key,
                bool withDat) {
  auto xml = fnd::plist::writeXML(rows);
  if (xml.empty()) {
    fnd::logError(kTag, "table ", name, " has no property-list form");
    return false;
  }
  bool ok = writeFile(outDir / (name + ".plist"), xml);
  if (withDat) {
    auto binary = fnd::plist::writeBinary(rows);
    auto enciphered = binary.empty() ? std::nullopt : cry::AES128EncryptWithKey(binary, key);
    if (!enciphered) {
      fnd::logError(kTag, "table ", name, " could not be enciphered");
      return false;
    }
    ok = writeFile(outDir / (name + ".dat"), *enciphered) && ok;
  }
  return ok;
}
}  // namespace

bool buildTables(const fs::path& tablesDir, const fs::path& outDir, const std::string& cipherKey) {
  std::vector<fs::path> sources;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(tablesDir, ec))
    if (entry.path().extension() == ".json") sources.push_back(entry.path());
  if (ec || sources.empty()) {
    fnd::logError(kTag, "no tables in ", tablesDir.string());
    return false;
  }
  if (cipherKey.empty()) {
    fnd::logError(kTag, "the cipher key setting is empty; tables cannot be enciphered");
    return false;
  }
  std::sort(sources.begin(), sources.end());
  bool ok = true;
  for (const auto& source : sources) {
    const std::string name = source.stem().string();
    auto json = readJson(source);
    if (!json || !json->is_array()) {
      fnd::logError(kTag, "table ", name, " is not an array of rows");
      ok = false;
      continue;
    }
    auto rows = tableValue(*json, name);
    if (!rows) {
      ok = false;
      continue;
    }
    // The version table is read as a plain property list only.
    const bool withDat = name != "PlistVersion";
    ok = writeTable(outDir, name, *rows, cipherKey, withDat) && ok;
    ok = writeTable(outDir, name + "_old", *rows, cipherKey, withDat) && ok;
  }
  return ok;
}

}  // namespace resbuild
