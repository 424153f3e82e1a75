#pragma once
// The resource builder: turns the sources under resources/ into the files the game reads from
// its package. Each step reads its sources, writes into an output folder and reports problems to
// the log; it returns false when anything could not be built (the build then fails).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "foundation/Value.h"

namespace resbuild {

using Json = nlohmann::ordered_json;
namespace fs = std::filesystem;

// Reads a JSON file; nothing (logged) when it is missing or malformed.
std::optional<Json> readJson(const fs::path& file);
// Writes bytes to a file, creating its folder; false (logged) on failure.
bool writeFile(const fs::path& file, const std::vector<uint8_t>& bytes);
bool writeFile(const fs::path& file, const std::string& text);

// A table value as the game reads it: integers (64-bit beyond the 32-bit range), reals, texts,
// {"date": "YYYY-MM-DDTHH:MM:SSZ"} as a date, arrays and objects (in order). Nothing for a value
// without a property-list form (null, a malformed date); `where` names it in the log line.
std::optional<fnd::Value> tableValue(const Json& json, const std::string& where);
// "YYYY-MM-DDTHH:MM:SSZ" as seconds since 1970; nothing when malformed.
std::optional<double> parseIsoDate(const std::string& text);

// Tables: every resources/tables/N.json becomes N.plist (XML) and N.dat (the binary property list
// enciphered with AES-128 and the cipher key string), plus N_old.plist and N_old.dat for the
// recovery switch. "PlistVersion" is written as a plain property list only.
bool buildTables(const fs::path& tablesDir, const fs::path& outDir, const std::string& cipherKey);

// Strings: resources/strings/strings.json becomes one "<lang>.lproj/Localizable.strings" per
// language ("en", "ja", "zh-Hans", "ko").
bool buildStrings(const fs::path& stringsJson, const fs::path& outDir);
// The text of one strings file: "key" = "value"; lines, sorted by key, escaped.
std::string stringsFileText(const std::vector<std::pair<std::string, std::string>>& entries);

// Art: every manifest entry drawn from its template, palette and glyphs (resources/art);
// sheets as "<sheet>.plist" frame lists (format 2) with a ".pvr.ccz" (or ".png") texture; loose
// pictures as PNG (or JPEG-named PNG). Drawn pictures are kept in cacheFolder (none: no cache)
// under the hash of what they are drawn from, so only changed pictures are drawn again.
bool buildArt(const fs::path& manifest, const fs::path& outDir, const fs::path& cacheFolder = {});

// Sounds: each effect and music piece as a 16-bit mono WAV named after its stem ("ding.caf" ->
// "ding.wav"), where the audio engine looks for it.
bool buildSounds(const fs::path& manifest, const fs::path& outDir);

// The farm map "square.tmx" with its three tile-set pictures.
bool buildMap(const fs::path& mapJson, const fs::path& outDir);

// The particle effects ("wind1.plist" ...), XML property lists.
bool buildParticles(const fs::path& particlesJson, const fs::path& outDir);

}  // namespace resbuild
