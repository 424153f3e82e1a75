// The placement cursor and its tool bar drawn over a 2 x 2 decoration on a real farm scene, through
// the software renderer, on a phone and on a tablet: the footprint grid carries the not-OK tint over
// the occupied cells, the tool bar's buttons stand beside the cursor, a disabled one grey.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "Farm/PopupSelector.h"
#include "Farm/SelectorAnimations.h"
#include "support/FarmSceneFixture.h"
#include "engine/Director.h"
#include "engine/Renderer.h"
#include "engine/TileMap.h"

namespace {

struct Rgb {
  int r, g, b;
};
Rgb rgb(uint32_t p) { return {int(p >> 16 & 0xff), int(p >> 8 & 0xff), int(p & 0xff)}; }
// A picture colour multiplied by a tint, as the renderer draws it.
Rgb tinted(Rgb c, Rgb t) { return {c.r * t.r / 255, c.g * t.g / 255, c.b * t.b / 255}; }
::testing::AssertionResult near(Rgb got, Rgb want, int tolerance) {
  if (std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
      std::abs(got.b - want.b) <= tolerance)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << got.r << ", " << got.g << ", " << got.b << ") is not near (" << want.r
                                       << ", " << want.g << ", " << want.b << ")";
}

// The not-OK tint (183, 78, 91) over the light sand grid picture: red well above green and blue.
::testing::AssertionResult reddish(Rgb c) {
  if (c.r >= c.g + 40 && c.r >= c.b + 40) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << c.r << ", " << c.g << ", " << c.b << ") is not red";
}

// The tool bar's buttons are told apart by colour (the palette's swatches): accept green, sell gold.
constexpr Rgb kAcceptPicture{124, 201, 90};
constexpr Rgb kSellPicture{255, 207, 74};
constexpr Rgb kDisabled{166, 166, 166};
constexpr int kBeanPot = 404;  // a 2 x 2 decoration of the item table

// A device the picture is drawn on and the file it is kept in.
struct Screen {
  const char* device;
  const char* file;
};

class PlacementCursorScreenshot : public FarmSceneFixture, public ::testing::WithParamInterface<Screen> {
 protected:
  const char* device() const override { return GetParam().device; }
  // The frame as drawn now, one pixel a point.
  void render(eng::SoftwareRenderer& r) {
    r.beginFrame({0, 0, 0, 255});
    eng::Director::shared().drawScene(r);
    r.endFrame();
  }
  static Rgb at(const eng::SoftwareRenderer& r, eng::Vec2 world) {
    return rgb(r.pixel(int(world.x), r.pixelHeight() - 1 - int(world.y)));
  }
};

TEST_P(PlacementCursorScreenshot, CursorAndToolBarOverADecoration) {
  finishOpening();
  VLMapUtility* mapU = farm->mapU();
  eng::TileMap* map = farm->map();
  ASSERT_TRUE(mapU && map);

  // The tile at the screen centre, as the farm finds it for a placement asked by another window.
  const eng::Size win = eng::Director::shared().winSize();
  const eng::Vec2 centre = map->convertToNodeSpace({win.width / 2, win.height / 2});
  // The nearest free 2 x 2 place to it (the new farm's tree and blocks stand around the centre).
  const eng::Vec2 middle = mapU->convertNodeSpaceToTilePosition2(centre);
  eng::Vec2 tile{-1, -1};
  for (int r = 0; r < 6 && tile.x < 0; ++r)
    for (int dy = -r; dy <= r && tile.x < 0; ++dy)
      for (int dx = -r; dx <= r && tile.x < 0; ++dx)
        if (mapU->AreaEmptyCheck({middle.x + dx, middle.y + dy}, 22)) tile = {middle.x + dx, middle.y + dy};
  ASSERT_GE(tile.x, 0) << "no free place near " << middle.x << ", " << middle.y;
  ASSERT_TRUE(mapU->tileMake(mapU->positionAt(tile), 10, kBeanPot, false));
  stepFrames(1);

  eng::SoftwareRenderer before({win.width, win.height}, 1);
  render(before);

  // A second bean pot over the first: the cursor shows it and says it does not fit.
  user->setSelectedID(kBeanPot);
  user->setActionMode(toInt(ActionMode::PlaceDecoration));
  SelectorAnimations* waku = farm->waku();
  waku->setDecoMode("deco_beanpot.png", 22, 2);
  waku->setPosition(mapU->wakuGap(mapU->positionAt(tile), 22));
  waku->setOK(mapU->AreaEmptyCheck(tile, 22));
  EXPECT_FALSE(waku->placable());

  // The farm puts the tool bar 60 points below the cursor (which stands high on the screen), the
  // menu lowered by its mirror offset.
  PopupSelector* bar = farm->popup();
  bar->popupMode(int(PopupSelectorMode::SellOut));
  const eng::Vec2 cursorOnScreen = map->convertToWorldSpace(waku->position());
  ASSERT_GT(cursorOnScreen.y, 80);
  farm->moveSelectorMenu();
  EXPECT_TRUE(bar->flipOn());
  stepFrames(1);

  eng::SoftwareRenderer after({win.width, win.height}, 1);
  render(after);
  const std::filesystem::path out = std::filesystem::path(MIREL_BINARY_DIR) / "screenshots";
  std::filesystem::create_directories(out);
  ASSERT_TRUE(after.capturePNG(out / GetParam().file));

  // The grid's left and right corners (the preview stands over its middle) carry the not-OK tint.
  eng::Node* grid = waku->getChildByTag(SelectorAnimations::kGridTag);
  ASSERT_TRUE(grid);
  const eng::Size gs = grid->contentSize();
  for (float x : {gs.width * 0.1f, gs.width * 0.9f}) {
    const eng::Vec2 p = grid->convertToWorldSpace({x, gs.height * 0.5f});
    SCOPED_TRACE(testing::Message() << "grid point " << p.x << ", " << p.y);
    EXPECT_TRUE(reddish(at(after, p)));
    EXPECT_FALSE(reddish(at(before, p)));
  }

  // The buttons stand beside the cursor: accept in its own colour, sell (off for a purchase) greyed.
  // Each is read on its face below its icon.
  auto buttonAt = [&](int tag, float up) {
    eng::Node* b = bar->accepts()->getChildByTag(tag);
    const eng::Size s = b->contentSize();
    return b->convertToWorldSpace({s.width / 2, s.height * up});
  };
  const eng::Vec2 accept = buttonAt(PopupSelector::kAccept, 0.5f);
  const eng::Vec2 acceptFace = buttonAt(PopupSelector::kAccept, 0.16f);
  const eng::Vec2 sellFace = buttonAt(PopupSelector::kSell, 0.16f);
  ASSERT_TRUE(accept.x > 0 && accept.x < win.width && accept.y > 0 && accept.y < win.height);
  EXPECT_NEAR(accept.y, cursorOnScreen.y - 60 - 7, 1);
  EXPECT_TRUE(near(at(after, acceptFace), kAcceptPicture, 6));
  EXPECT_TRUE(near(at(after, sellFace), tinted(kSellPicture, kDisabled), 6));
  EXPECT_FALSE(near(at(before, acceptFace), kAcceptPicture, 6));

  // Told that it fits, the same corners turn to the OK tint (117, 226, 225): blue-green over red.
  waku->setOK(true);
  eng::SoftwareRenderer fits({win.width, win.height}, 1);
  render(fits);
  const Rgb c = at(fits, grid->convertToWorldSpace({gs.width * 0.1f, gs.height * 0.5f}));
  EXPECT_GE(c.g, c.r + 30);
  EXPECT_GE(c.b, c.r + 30);
}

INSTANTIATE_TEST_SUITE_P(Devices, PlacementCursorScreenshot,
                         ::testing::Values(Screen{"phone", "placement_cursor.png"},
                                           Screen{"pad", "placement_cursor_pad.png"}),
                         [](const ::testing::TestParamInfo<Screen>& info) { return std::string(info.param.device); });

}  // namespace
