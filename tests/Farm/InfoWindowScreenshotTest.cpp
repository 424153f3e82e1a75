// Pictures of each info window over the farm at phone size, drawn by the software renderer and
// kept as PNGs in the build folder; checked by the panel's pixels.
#include "Farm/FarmSprites.h"
#include "InfoWindowFixture.h"
#include "engine/Renderer.h"
#include "support/FarmScreenshot.h"

namespace {

using eng::Vec2;

struct Shot {
  const char* file;
  int gid, item, tag;
};

class InfoWindowPicture : public InfoWindowFarm, public ::testing::WithParamInterface<Shot> {};

TEST_P(InfoWindowPicture, TheWindowOverTheFarm) {
  const Shot& s = GetParam();
  plist->animationCashMake();
  TileData* tile = nullptr;
  Vec2 at = spot();
  if (s.gid == 23) {
    data().setLv(3);
    for (const auto& [key, value] : data().Tiles()) {
      auto* r = dynamic_cast<TileData*>(value.object());
      if (r && r->GID() == 23 && mapU().checkExpandable(*r)) tile = r;
    }
    ASSERT_TRUE(tile);
    at = {float(tile->x()), float(tile->y())};
  } else {
    tile = place(at, s.gid, s.item);
    ASSERT_TRUE(tile);
    if (s.gid == 6) {
      tile->setTime(fnd::Date::now() + 1800);
      tile->setTimeLeft(3600);
    } else if (s.gid == 20) {
      tile->setTime(fnd::Date::now() + 1500);
    } else if (AnimationDeco* sprite = mapU().tileSprite(*tile)) {
      const int seconds = mapU().tables().itemInt(s.item, "seconds");
      sprite->setNextTime(fnd::Date::now() + seconds * 0.6);
    }
  }
  tap(at);
  VLUIInfoWindow* w = window(s.tag);
  ASSERT_TRUE(w);
  advance(0.5);  // the panel has slid in
  eng::SoftwareRenderer r({480, 320}, 1);
  farmshot::drawScene(r, {40, 90, 40, 255});
  ASSERT_TRUE(r.capturePNG(farmshot::screenshotPath(s.file)));
  eng::Node* panel = w->panel();
  ASSERT_TRUE(panel);
  const eng::Rect box = farmshot::worldBox(panel);
  EXPECT_GT(box.size.width, 300) << "the panel's picture is loaded";
  EXPECT_NEAR(box.origin.y + box.size.height / 2, 38, 2) << "the panel slid up by 38 points";
  EXPECT_LT(farmshot::share(r, farmshot::inner(box), 0x285a28, 8), 0.2) << "the panel covers the farm's ground";
}

INSTANTIATE_TEST_SUITE_P(Kinds, InfoWindowPicture,
                         ::testing::Values(Shot{"info_crop.png", 6, 102, 15}, Shot{"info_bigmushroom.png", 20, 422, 88},
                                           Shot{"info_function_deco.png", 10, 403, 15},
                                           Shot{"info_character.png", 22, 500, 15},
                                           Shot{"info_expansion.png", 23, 0, 15}),
                         [](const auto& info) {
                           std::string n = info.param.file;
                           return n.substr(5, n.size() - 9);
                         });

}  // namespace
