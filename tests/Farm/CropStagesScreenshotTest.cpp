// The shipped crops on the farm map at every stage of their growth, from a just-planted field to
// ripe: each stage its own picture, in order, each crop its own grown and ripe plant. Drawn by the
// software renderer and kept as a PNG in the build folder.
#include <set>
#include <string>
#include <vector>

#include "BuiltPackage.h"
#include "Farm/VLTileBaseClass.h"
#include "SpritesFixture.h"
#include "support/FarmScreenshot.h"
#include "engine/Renderer.h"

namespace {

constexpr eng::Color4B kGrass{120, 190, 90, 255};
// From a just-planted field to ripe: planted, two growing stages, grown, crops growing, ripe.
constexpr int kStages[] = {5, 6, 7, 8, 15, 17};

class CropStages : public SpritesFixture {
 protected:
  void SetUp() override {
    SpritesFixture::SetUp();
    store = testsupport::installBuiltTables();
    ASSERT_TRUE(store);
    for (const fnd::Value& row : store->getPlistArray("MarketSdMirel"))
      if (row.get("sd_type").intValue() == 1) crops.push_back(row);
    ASSERT_FALSE(crops.empty());
    *tables = FarmTables(store->getPlistArray("MarketSdMirel"), fnd::Array{});
    ASSERT_TRUE(eng::FrameCache::shared().addSpriteFramesWithFile("mirel_cake.plist"));
    farm = fnd::makeRef<VLTileBaseClass>();
    mapU->setMainScene(farm.get());
  }
  void TearDown() override {
    mapU->setMainScene(nullptr);
    store = nullptr;
    testsupport::uninstallTables();
    SpritesFixture::TearDown();
  }
  // A 2 x 2 field of the crop at a stage; the picture its sprite shows.
  std::string field(int id, int stage, eng::Vec2 at) {
    fnd::RefPtr<TileData> r = mapU->tileMake(mapU->positionAt(at), 8, id, false);
    if (!r) return {};
    if (stage != 8) mapU->tileUpdate(*r, stage, id);
    AnimationDeco* s = mapU->tileSprite(*r);
    return s ? s->pictureName() : std::string();
  }

  std::unique_ptr<VLPlistClass> store;
  std::vector<fnd::Value> crops;
  fnd::RefPtr<VLTileBaseClass> farm;
};

}  // namespace

TEST_F(CropStages, EachCropShowsItsOwnPictureAtEveryStage) {
  std::set<std::string> grown, ripe;
  for (const fnd::Value& crop : crops) {
    const int id = crop.get("id").intValue();
    // The event's crop stays at its grown plant while its event is not running; its own pictures
    // are those of its row, as the running event shows them.
    const bool eventCrop = crop.get("sell_flag").intValue() == 2;
    std::set<std::string> stages;
    for (int g : kStages) {
      const char* column = g == 15 ? "anime4_file" : g == 17 ? "anime5_file" : nullptr;
      const std::string name = eventCrop && column ? crop.get(column).stringValue() : mapU->fileNameFromID(id, g);
      EXPECT_TRUE(eng::FrameCache::shared().spriteFrameByName(name)) << id << " stage " << g << ": " << name;
      stages.insert(name);
    }
    EXPECT_EQ(stages.size(), std::size(kStages)) << "crop " << id << " repeats a picture between stages";
    EXPECT_TRUE(grown.insert(mapU->fileNameFromID(id, 8)).second) << "crop " << id << " grows another crop's plant";
    EXPECT_TRUE(ripe.insert(crop.get("anime5_file").stringValue()).second) << "crop " << id << " ripens into another crop's";
  }
}

TEST_F(CropStages, ACakeAPastryAndASweetFromPlantedToRipe) {
  // One row of fields per crop across the screen (a field to the right is 2 tiles on in x and back
  // in y), the stages left to right; the map zoomed out to show them all.
  const int ids[] = {101, 201, 301};
  for (size_t row = 0; row < std::size(ids); ++row)
    for (size_t k = 0; k < std::size(kStages); ++k) {
      const eng::Vec2 at{float(36 + 2 * k + 3 * row), float(46 - 2 * k + 3 * row)};
      EXPECT_EQ(field(ids[row], kStages[k], at), mapU->fileNameFromID(ids[row], kStages[k])) << ids[row] << " " << kStages[k];
    }
  const float zoom = 0.42f;
  const eng::Vec2 middle = mapU->positionAt({44, 44});
  map->setScale(zoom);
  map->setPosition(240 - middle.x * zoom, 150 - middle.y * zoom);
  eng::SoftwareRenderer r({480, 320}, 2);
  farmshot::drawScene(r, kGrass);
  EXPECT_TRUE(r.capturePNG(farmshot::screenshotPath("farm_crop_stages.png")));
}
