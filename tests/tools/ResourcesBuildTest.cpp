// The resource builder's output read back with the game's own readers: tables through the table
// cipher and the property-list reader, string tables through the strings-file reader, sheets
// through the frame cache and the texture decoders, sounds as WAV, the map as the game needs it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <set>

#include <nlohmann/json.hpp>
#include <zlib.h>

#include "Data/DataAdditions.h"
#include "Data/FarmSnapshot.h"
#include "Data/TileData.h"
#include "TestSupport.h"
#include "engine/AudioEngine.h"
#include "engine/Resources.h"
#include "engine/SpriteFrame.h"
#include "engine/Texture.h"
#include "foundation/Date.h"
#include "foundation/Plist.h"
#include "foundation/Settings.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ScratchDir;

const fs::path kSources = fs::path(MIREL_SOURCE_DIR) / "resources";
const fs::path kResbuild = fs::path(MIREL_BINARY_DIR) / "tools" / "resbuild" / "resbuild";
const fs::path kResbuildFeatured = fs::path(MIREL_BINARY_DIR) / "tools" / "resbuild" / "resbuild_featured";

std::vector<uint8_t> bytesOf(const fs::path& file) {
  std::string text = testsupport::readFile(file);
  return {text.begin(), text.end()};
}

int runStep(const std::string& step, const fs::path& source, const fs::path& out) {
  std::string command = "'" + kResbuild.string() + "' " + step + " '" + source.string() + "' '" + out.string() + "'";
  return std::system(command.c_str());
}

nlohmann::json jsonOf(const fs::path& file) {
  std::ifstream in(file);
  return nlohmann::json::parse(in);
}

// Builds every step once into one package folder shared by the tests of this file.
class ResourcesBuildTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    scratch_ = new ScratchDir();
    out_ = scratch_->path() / "package";
    built_ = runStep("tables", kSources / "tables", out_) == 0 &&
             runStep("strings", kSources / "strings" / "strings.json", out_) == 0 &&
             runStep("art", kSources / "art" / "manifest.json", out_) == 0 &&
             runStep("sounds", kSources / "sounds" / "manifest.json", out_) == 0 &&
             runStep("map", kSources / "map" / "square.json", out_) == 0 &&
             runStep("particles", kSources / "particles" / "wind.json", out_) == 0 &&
             std::system(("'" + kResbuildFeatured.string() + "' '" + (kSources / "featured" / "featured.json").string() +
                          "' '" + out_.string() + "'").c_str()) == 0;
  }
  static void TearDownTestSuite() {
    delete scratch_;
    scratch_ = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(built_) << "resbuild failed; is " << kResbuild << " built?"; }

  static ScratchDir* scratch_;
  static fs::path out_;
  static bool built_;
};
ScratchDir* ResourcesBuildTest::scratch_ = nullptr;
fs::path ResourcesBuildTest::out_;
bool ResourcesBuildTest::built_ = false;

TEST_F(ResourcesBuildTest, EveryTableReadsBackFromItsCipheredAndPlainFiles) {
  int tables = 0;
  for (const auto& entry : fs::directory_iterator(kSources / "tables")) {
    const std::string name = entry.path().stem().string();
    SCOPED_TRACE(name);
    auto source = jsonOf(entry.path());
    auto plain = fnd::plist::parse(bytesOf(out_ / (name + ".plist")));
    ASSERT_TRUE(plain && plain->isArray());
    EXPECT_EQ(plain->count(), source.size());
    auto old = fnd::plist::parse(bytesOf(out_ / (name + "_old.plist")));
    ASSERT_TRUE(old);
    EXPECT_EQ(*old, *plain);
    if (name == "PlistVersion") {
      EXPECT_FALSE(fs::exists(out_ / "PlistVersion.dat"));
      continue;
    }
    auto dat = bytesOf(out_ / (name + ".dat"));
    auto rows = convertEncryptedNSDataToNSArray(dat);  // the game's reader with the game's key
    ASSERT_TRUE(rows);
    EXPECT_EQ(fnd::Value(*rows), *plain);
    // The bytes really are enciphered: they are no property list as they stand.
    EXPECT_FALSE(fnd::plist::parse(dat));
    ++tables;
  }
  EXPECT_GE(tables, 25);
}

TEST_F(ResourcesBuildTest, TableValuesKeepTheKindsTheGameReads) {
  auto rows = convertEncryptedNSDataToNSArray(bytesOf(out_ / "MarketSdMirel.dat"));
  ASSERT_TRUE(rows);
  const fnd::Value* tree = fnd::coll::firstWhere(*rows, "id", 101);
  ASSERT_TRUE(tree);
  EXPECT_TRUE(tree->get("sd_type").isInteger());
  EXPECT_EQ(tree->get("sd_type").intValue(), 1);
  EXPECT_EQ(tree->get("anime5_file").stringValue(), "crop_birthdaycake_ripe.png");

  auto foods = fnd::plist::parse(bytesOf(out_ / "FoodMirel.plist"));
  ASSERT_TRUE(foods);
  EXPECT_TRUE(foods->at(0).get("attack_power").isReal());

  auto sales = fnd::plist::parse(bytesOf(out_ / "Sales.plist"));
  ASSERT_TRUE(sales);
  const fnd::Value& start = sales->at(0).get("updated_at");
  ASSERT_TRUE(start.isDate());
  EXPECT_DOUBLE_EQ(start.date()->unix(), 1797552000.0);  // 2026-12-18 00:00:00 as written

  auto series = fnd::plist::parse(bytesOf(out_ / "DecoSeries.plist"));
  ASSERT_TRUE(series);
  ASSERT_TRUE(series->at(0).get("deco_list").isArray());
  EXPECT_EQ(series->at(0).get("deco_list").at(0).intValue(), 435);
}

TEST_F(ResourcesBuildTest, TablesEncipheredWithAnotherKeyAreNotRead) {
  auto dat = bytesOf(out_ / "QuestMirel.dat");
  EXPECT_TRUE(convertEncryptedNSDataToNSArray(dat, fnd::Settings::shared().secret("cipher_key").reveal()));
  EXPECT_FALSE(convertEncryptedNSDataToNSArray(dat, "another-24-character-key"));
}

TEST_F(ResourcesBuildTest, StringTablesHoldEveryKeyInEachLanguage) {
  auto source = jsonOf(kSources / "strings" / "strings.json");
  const std::pair<const char*, const char*> langs[] = {{"en", "en"}, {"ja", "ja"}, {"zh", "zh-Hans"}, {"ko", "ko"}};
  for (const auto& [lang, folder] : langs) {
    SCOPED_TRACE(folder);
    auto table = fnd::plist::parseOpenStep(testsupport::readFile(out_ / (std::string(folder) + ".lproj") / "Localizable.strings"));
    ASSERT_TRUE(table && table->isDict());
    EXPECT_EQ(table->count(), source.size());
    for (auto it = source.begin(); it != source.end(); ++it)
      EXPECT_EQ(table->get(it.key()).stringValue(), it.value()[lang].get<std::string>()) << it.key();
  }
}

TEST_F(ResourcesBuildTest, EverySheetLoadsIntoTheFrameCacheWithItsFrames) {
  auto manifest = jsonOf(kSources / "art" / "manifest.json");
  eng::setResourceSearchPaths({out_});
  std::map<std::string, std::vector<nlohmann::json>> framesOf;
  for (const auto& image : manifest["images"])
    if (!image["sheet"].get<std::string>().empty()) framesOf[image["sheet"]].push_back(image);
  auto& cache = eng::FrameCache::shared();
  for (const auto& sheet : manifest["sheets"]) {
    const std::string name = sheet["name"];
    SCOPED_TRACE(name);
    ASSERT_TRUE(cache.addSpriteFramesWithFile(sheet["frames"].get<std::string>()));
    const std::string source = sheet.contains("variant_of") ? sheet["variant_of"].get<std::string>() : name;
    const float scale = sheet.contains("variant_of") ? 2.0f : 1.0f;
    if (scale != 1.0f) continue;  // a variant holds the same frame names; checked through its own texture below
    for (const auto& image : framesOf[source]) {
      eng::SpriteFrame* frame = cache.spriteFrameByName(image["name"].get<std::string>());
      ASSERT_TRUE(frame) << image["name"];
      EXPECT_EQ(frame->rectInPixels().size.width, image["size"][0].get<float>()) << image["name"];
      EXPECT_EQ(frame->rectInPixels().size.height, image["size"][1].get<float>()) << image["name"];
    }
  }
  auto doubled = eng::decodeImage(bytesOf(out_ / "mirel_characters@2x.pvr.ccz"), "mirel_characters@2x");
  auto single = eng::decodeImage(bytesOf(out_ / "mirel_characters.pvr.ccz"), "mirel_characters");
  ASSERT_TRUE(doubled && single);
  EXPECT_GT(doubled->width, single->width);
  cache.removeAll();
}

TEST_F(ResourcesBuildTest, LoosePicturesDecodeAtTheirSize) {
  const struct { const char* name; int w, h; } cases[] = {
      {"0.png", 2, 2}, {"levelup.png", 480, 320}, {"background.jpg", 480, 320}, {"shop_background.jpg", 480, 320},
      {"tiles_land.png", 240, 100}};
  for (const auto& c : cases) {
    auto image = eng::decodeImage(bytesOf(out_ / c.name), c.name);
    ASSERT_TRUE(image) << c.name;
    EXPECT_EQ(image->width, c.w) << c.name;
    EXPECT_EQ(image->height, c.h) << c.name;
  }
  auto placeholder = eng::decodeImage(bytesOf(out_ / "0.png"), "0.png");
  for (uint32_t p : placeholder->pixels) EXPECT_EQ(p >> 24, 0u);  // fully transparent
}

TEST_F(ResourcesBuildTest, EverySoundIsAWavOfItsLength) {
  auto manifest = jsonOf(kSources / "sounds" / "manifest.json");
  for (const auto& effect : manifest["effects"]) {
    auto bytes = bytesOf(out_ / fs::path(effect["name"].get<std::string>()).replace_extension(".wav"));
    ASSERT_GE(bytes.size(), 44u) << effect["name"];
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
    const size_t samples = (bytes.size() - 44) / 2;
    EXPECT_EQ(samples, size_t(effect["seconds"].get<double>() * 22050)) << effect["name"];
  }
  for (const auto& music : manifest["music"])
    EXPECT_GT(fs::file_size(out_ / fs::path(music["name"].get<std::string>()).replace_extension(".wav")), 22050u);
  // The audio engine finds each sound by the name the game uses.
  EXPECT_EQ(eng::resolveSoundFile(std::vector<fs::path>{out_}, "ding.caf"), out_ / "ding.wav");
  EXPECT_EQ(eng::resolveSoundFile(std::vector<fs::path>{out_}, "mirel_main_loop.aifc"), out_ / "mirel_main_loop.wav");
  EXPECT_EQ(eng::resolveSoundFile(std::vector<fs::path>{out_}, "menuClose_Open.wav"), out_ / "menuClose_Open.wav");
}

std::vector<uint8_t> fromBase64(const std::string& text) {
  std::vector<uint8_t> out;
  uint32_t acc = 0;
  int bits = 0;
  for (char c : text) {
    int v = c >= 'A' && c <= 'Z' ? c - 'A' : c >= 'a' && c <= 'z' ? c - 'a' + 26 : c >= '0' && c <= '9' ? c - '0' + 52
          : c == '+' ? 62 : c == '/' ? 63 : -1;
    if (v < 0) continue;
    acc = acc << 6 | uint32_t(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(uint8_t(acc >> bits));
    }
  }
  return out;
}

TEST_F(ResourcesBuildTest, TheMapHasTheGeometryAndLayersTheGameReads) {
  const std::string tmx = testsupport::readFile(out_ / "square.tmx");
  EXPECT_NE(tmx.find("orientation=\"isometric\" width=\"80\" height=\"80\" tilewidth=\"80\" tileheight=\"40\""), std::string::npos);
  EXPECT_NE(tmx.find("<tileset firstgid=\"1\" name=\"hatake\""), std::string::npos);
  std::regex layer("<layer name=\"(\\w+)\" width=\"80\" height=\"80\"( visible=\"0\")?>\\s*"
                   "<data encoding=\"base64\" compression=\"zlib\">\\s*([A-Za-z0-9+/=]+)\\s*</data>");
  std::map<std::string, std::vector<uint32_t>> cells;
  for (auto it = std::sregex_iterator(tmx.begin(), tmx.end(), layer); it != std::sregex_iterator(); ++it) {
    const std::string name = (*it)[1];
    EXPECT_EQ((*it)[2].matched, name == "hatake") << name << ": only the logic layer is hidden";
    auto packed = fromBase64((*it)[3]);
    std::vector<uint8_t> raw(80 * 80 * 4);
    uLongf size = uLongf(raw.size());
    ASSERT_EQ(uncompress(raw.data(), &size, packed.data(), uLong(packed.size())), Z_OK) << name;
    ASSERT_EQ(size, raw.size()) << name;
    auto& gids = cells[name];
    for (size_t i = 0; i < raw.size(); i += 4)
      gids.push_back(uint32_t(raw[i]) | uint32_t(raw[i + 1]) << 8 | uint32_t(raw[i + 2]) << 16 | uint32_t(raw[i + 3]) << 24);
  }
  ASSERT_EQ(cells.size(), 3u);
  for (uint32_t gid : cells["land"]) EXPECT_EQ(gid, 0u);
  EXPECT_EQ(cells["hatake"][0], 26u);  // the seed cell, far outside the farm
  for (size_t i = 1; i < cells["hatake"].size(); ++i) ASSERT_EQ(cells["hatake"][i], 0u);
  EXPECT_EQ(cells["base"][40 + 40 * 80] / 2, 17u);  // grass (34 or 35) under the start block
  for (uint32_t gid : cells["base"]) EXPECT_TRUE(gid >= 34 && gid <= 37);
}

TEST_F(ResourcesBuildTest, WindParticlesAreTheEnginesPropertyLists) {
  for (int k = 1; k <= 3; ++k) {
    auto wind = fnd::plist::parse(bytesOf(out_ / ("wind" + std::to_string(k) + ".plist")));
    ASSERT_TRUE(wind && wind->isDict());
    EXPECT_EQ(wind->get("textureFileName").stringValue(), "wind_leaf.png");
    EXPECT_EQ(wind->get("maxParticles").intValue(), 20 * k);
  }
}

TEST_F(ResourcesBuildTest, TheFeaturedFarmReadsBackAsAFarmSnapshot) {
  auto source = jsonOf(kSources / "featured" / "featured.json");
  for (const char* name : {"Featured.plist", "Featured_old.plist"}) {
    SCOPED_TRACE(name);
    std::string error;
    auto snapshot = FarmSnapshot::read(bytesOf(out_ / name), &error);
    ASSERT_TRUE(snapshot) << error;
    EXPECT_EQ(snapshot->tiles.size(), source["tiles"].size());
    EXPECT_EQ(snapshot->animationdeco.size(), source["animationdeco"].size());
    EXPECT_EQ(snapshot->appversion, std::optional<std::string>("1.5"));
    const fnd::Value& tree = snapshot->tiles.get(TileData::tileKey(40, 40));
    ASSERT_TRUE(tree.objectAs<TileData>());
    EXPECT_EQ(tree.objectAs<TileData>()->ID(), 101);
    EXPECT_EQ(tree.objectAs<TileData>()->GID(), 8);
    EXPECT_EQ(tree.objectAs<TileData>()->size(), 22);
  }
}

TEST(ResourcesBuildFailures, ABrokenSourceFailsTheStepAndSaysWhy) {
  ScratchDir dir;
  fs::create_directories(dir / "tables");
  testsupport::writeFile(dir / "tables" / "Broken.json", "[{\"id\": 1, \"when\": {\"date\": \"2025/01/01\"}}]");
  EXPECT_NE(runStep("tables", dir / "tables", dir / "out"), 0);
  testsupport::writeFile(dir / "art.json", "{\"sheets\": [], \"images\": [{\"name\": \"x.png\", \"size\": [0, 4]}]}");
  EXPECT_NE(runStep("art", dir / "art.json", dir / "out"), 0);
  EXPECT_NE(runStep("strings", dir / "missing.json", dir / "out"), 0);
}

}  // namespace
