// The built package resolved the way the running game resolves it: every table through the
// data-table store, every string key through the bundle in each language, the farm map through
// the engine's tiled map. A resource the sources forgot fails here instead of showing a
// placeholder in the game.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "User.h"
#include "VLPlistClass.h"
#include "engine/TileMap.h"
#include "foundation/Bundle.h"

namespace {

namespace fs = std::filesystem;

const fs::path kPackage = fs::path(MIREL_BINARY_DIR) / "resources";
const fs::path kSources = fs::path(MIREL_SOURCE_DIR) / "resources";

std::vector<std::string> tableNames() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(kSources / "tables"))
    if (entry.path().extension() == ".json") names.push_back(entry.path().stem().string());
  std::sort(names.begin(), names.end());
  return names;
}

nlohmann::json jsonOf(const fs::path& file) {
  std::ifstream in(file);
  return nlohmann::json::parse(in);
}

TEST(ResourcesResolve, EveryTableLoadsThroughTheStoreWithAllItsRows) {
  VLPlistClass::Options options;
  options.packageDir = kPackage;
  options.cipherKey = User::cipherKey();
  VLPlistClass store(options);
  auto names = tableNames();
  ASSERT_FALSE(names.empty());
  for (const auto& name : names) {
    auto rows = store.loadPlistArray(name);
    ASSERT_TRUE(rows.has_value()) << name;
    EXPECT_EQ(rows->size(), jsonOf(kSources / "tables" / (name + ".json")).size()) << name;
  }
}

TEST(ResourcesResolve, EveryStringKeyResolvesInEachLanguage) {
  std::vector<std::string> keys;
  std::ifstream in(kSources / "strings" / "keys.txt");
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && line[0] != '#') keys.push_back(line);
  ASSERT_FALSE(keys.empty());
  fnd::Bundle& bundle = fnd::Bundle::main();
  bundle.setSearchPaths({kPackage});
  for (const char* language : {"en", "ja", "zh", "ko"}) {
    bundle.setLanguage(language);
    for (const auto& key : keys) EXPECT_TRUE(bundle.hasLocalizedString(key)) << language << " " << key;
  }
  bundle.setLanguage("en");
}

TEST(ResourcesResolve, TheFarmMapLoadsWithItsLayers) {
  auto map = eng::TileMap::create((kPackage / "square.tmx").string());
  ASSERT_TRUE(map);
  EXPECT_EQ(map->mapSize().width, 80);
  EXPECT_EQ(map->mapSize().height, 80);
  for (const char* layer : {"hatake", "base", "land"}) EXPECT_NE(map->layerNamed(layer), nullptr) << layer;
}

}  // namespace
