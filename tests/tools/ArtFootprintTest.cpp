// Pictures whose ground lies off their centre: the template is drawn over the picture's
// footprint only, the rest stays transparent; a footprint outside the picture fails the step.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "TestSupport.h"
#include "engine/Texture.h"

namespace {

namespace fs = std::filesystem;

// A manifest of one picture beside the game's own templates and palette.
int runArt(const fs::path& manifest, const fs::path& out) {
  const fs::path art = fs::path(MIREL_SOURCE_DIR) / "resources" / "art";
  const fs::path dir = manifest.parent_path();
  fs::copy_file(art / "palette.json", dir / "palette.json", fs::copy_options::overwrite_existing);
  fs::copy_file(art / "templates.json", dir / "templates.json", fs::copy_options::overwrite_existing);
  fs::copy(art / "templates", dir / "templates", fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  const fs::path resbuild = fs::path(MIREL_BINARY_DIR) / "tools" / "resbuild" / "resbuild";
  const std::string command = "'" + resbuild.string() + "' art '" + manifest.string() + "' '" + out.string() + "'";
  return std::system(command.c_str());
}

std::string manifestWith(const std::string& footprint) {
  return "{\"sheets\": [], \"images\": [{\"name\": \"block.png\", \"size\": [40, 60], \"footprint\": " + footprint +
         ", \"template\": \"tile\", \"palette\": \"block\", \"sheet\": \"\"}]}";
}

}  // namespace

TEST(ArtFootprint, TheShapeFillsTheFootprintOnly) {
  testsupport::ScratchDir dir;
  testsupport::writeFile(dir / "art.json", manifestWith("[0, 40, 40, 20]"));
  ASSERT_EQ(runArt(dir / "art.json", dir / "out"), 0);
  const std::string text = testsupport::readFile(dir / "out" / "block.png");
  auto image = eng::decodeImage(std::vector<uint8_t>(text.begin(), text.end()), "block.png");
  ASSERT_TRUE(image);
  ASSERT_EQ(image->width, 40);
  ASSERT_EQ(image->height, 60);
  int opaqueAbove = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) opaqueAbove += (image->pixels[size_t(y) * 40 + x] >> 24) != 0;
  EXPECT_EQ(opaqueAbove, 0);
  // The diamond's centre and its four corners' neighbourhoods are in the bottom 40 x 20.
  for (auto [x, y] : {std::pair{20, 50}, {3, 50}, {36, 50}, {20, 42}, {20, 57}})
    EXPECT_NE(image->pixels[size_t(y) * 40 + x] >> 24, 0u) << x << "," << y;
}

TEST(ArtFootprint, AFootprintOutsideThePictureFailsTheStep) {
  testsupport::ScratchDir dir;
  for (const char* bad : {"[0, 41, 40, 20]", "[-1, 0, 10, 10]", "[0, 0, 0, 10]", "[0, 0, 10]", "\"bottom\""}) {
    testsupport::writeFile(dir / "art.json", manifestWith(bad));
    EXPECT_NE(runArt(dir / "art.json", dir / "out"), 0) << bad;
  }
}
