// A picture of the farm with two popped mushrooms and the gain of a pick rising over the farm,
// drawn by the software renderer; checked by its pixels and kept as a PNG in the build folder.
#include "FarmMushroomFixture.h"
#include "support/FarmScreenshot.h"
#include "UILayers/VLUIConfirmLayer.h"
#include "engine/Director.h"
#include "engine/SpriteFrame.h"
#include "engine/Renderer.h"
#include "engine/TileMap.h"

namespace {

constexpr uint32_t kMushroomColour = 0xf85018;  // the red of the mushroom glyph's cap

using farmshot::share;
using farmshot::worldBox;

class FarmMushroomPicture : public FarmMushroomFixture {
 protected:
};

TEST_F(FarmMushroomPicture, PoppedMushroomsAndAPicksGain) {
  plist->animationCashMake();  // the growing and dancing animations, as at launch
  // The land around the start is bought: no block picture reaches over the mushrooms.
  for (eng::Vec2 c : {eng::Vec2(34, 40), eng::Vec2(46, 40), eng::Vec2(40, 34), eng::Vec2(40, 46)}) mapU().removeExpandableBlock(c);
  advance(40.5);
  std::vector<TileData*> popped = mushrooms(true);
  ASSERT_EQ(popped.size(), 2u);
  // Show the first mushroom in the middle of the screen.
  eng::Node* map = farm->getChildByTag(VLTileBaseClass::kMapTag);
  ASSERT_TRUE(map);
  const eng::Vec2 at = mapU().positionAt({float(popped[0]->x()), float(popped[0]->y())});
  map->setScale(1);
  map->setAnchorPoint({0, 0});
  map->setPosition(240 - at.x, 160 - at.y);

  auto* sprite = dynamic_cast<VLPoppingMushroom*>(mapU().mapChild(int(mapU().tileTagByTilePosition(
      {float(popped[0]->x()), float(popped[0]->y())}))));
  ASSERT_TRUE(sprite);
  ASSERT_TRUE(sprite->picture());
  EXPECT_GT(sprite->picture()->contentSize().width, 10) << "the picture comes from the loaded sheets";

  popped[1]->setTmpPoint({at.x, at.y});
  farm->harvestMushroomAction(popped[1]);
  // Close what the opening shows (the update gift), as the player would.
  while (auto* dialog = dynamic_cast<VLUIConfirmLayer*>(farm->getChildByTag(VLTileBaseClass::kDialogTag))) dialog->pushOk();
  advance(1.2);  // the gain shows after 1.1 s
  int shown = 0;
  for (const Gain& g : gains()) shown += g.icon == "mushroom_small.png" && g.text == "+" + std::to_string(data().mushroomMirel());
  ASSERT_EQ(shown, 1);
  ASSERT_FALSE(farm->getChildByTag(VLTileBaseClass::kDialogTag));

  eng::SoftwareRenderer r({480, 320}, 1);
  farmshot::drawScene(r, {40, 90, 40, 255});
  ASSERT_TRUE(r.capturePNG(farmshot::screenshotPath("farm_mushrooms.png")));

  EXPECT_GT(share(r, worldBox(sprite->picture()), kMushroomColour), 0.08) << "the dancing mushroom";
  const eng::Node* icon = nullptr;
  for (const auto& child : farm->children()) {
    if (child->zOrder() != 10) continue;
    for (const auto& part : child->children()) {
      nlohmann::json j = nlohmann::json::object();
      part->describe(j);
      if (j.contains("frame") && j["frame"] == "mushroom_small.png") icon = part.get();
    }
  }
  ASSERT_TRUE(icon);
  EXPECT_GT(share(r, worldBox(icon), kMushroomColour), 0.05) << "the satchel icon of the gain";
}

}  // namespace
