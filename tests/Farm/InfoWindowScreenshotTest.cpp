// Pictures of each info window over the farm at phone size, drawn by the software renderer and
// kept as PNGs in the build folder; checked by the panel's pixels.
#include "Farm/FarmSprites.h"
#include "InfoWindowFixture.h"
#include "engine/Renderer.h"
#include "support/FarmScreenshot.h"

namespace {

using eng::Vec2;

// Where a window's ornament stands: `share` of the panel's size plus `points`, in panel points; `across`
// when it is turned to lie along the panel. No ornament when both are zero.
struct Ornament {
  eng::Vec2 share, points;
  bool across;
};

struct Shot {
  const char* file;
  int gid, item, tag;
  Ornament ornament;
};

// The gold of the ornament: its face and its darker stem.
constexpr uint32_t kGold = 0xffcf4a, kGoldDark = 0xd9951c;
// The cream face of the panel.
constexpr uint32_t kPanelCream = 0xfbe3b4;

double gold(const eng::SoftwareRenderer& r, eng::Rect box) {
  return farmshot::share(r, box, kGold, 24) + farmshot::share(r, box, kGoldDark, 24);
}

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
  // The panel rises no higher than its touch strip: above it the farm shows, not the panel's cream.
  EXPECT_LT(farmshot::share(r, {20, VLUIInfoWindow::kPanelStrip + 8, 440, 8}, kPanelCream, 12), 0.05)
      << "the panel stands above its touch strip";
  // The time text stands whole on the screen: its lower half shows its ink.
  if (const eng::Node* time = panel->getChildByTag(VLUIInfoWindow::kTimeTag)) {
    const eng::Rect t = farmshot::worldBox(time);
    EXPECT_GT(farmshot::share(r, {t.origin.x, t.origin.y, t.size.width, t.size.height / 2}, 0x000000, 90), 0.01)
        << "the lower half of the time text is on the screen";
  }
  // The ornament is a slim upright gold line: gold along its middle, none a little way to either side.
  const Ornament& o = s.ornament;
  if (o.share.x != 0 || o.points.x != 0) {
    const eng::Vec2 at{box.origin.x + o.share.x * box.size.width + o.points.x,
                       box.origin.y + o.share.y * box.size.height + o.points.y};
    const auto rect = [&](float along0, float along1, float off0, float off1) {
      return o.across ? eng::Rect{at.x + along0, at.y + off0, along1 - along0, off1 - off0}
                      : eng::Rect{at.x + off0, at.y + along0, off1 - off0, along1 - along0};
    };
    EXPECT_GT(gold(r, rect(-16, 16, -2, 2)), 0.3) << "the ornament is drawn";
    EXPECT_LT(gold(r, rect(-16, 16, -16, -8)), 0.05) << "the ornament spreads to one side";
    EXPECT_LT(gold(r, rect(-16, 16, 8, 16)), 0.05) << "the ornament spreads to the other side";
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, InfoWindowPicture,
                         ::testing::Values(Shot{"info_crop.png", 6, 102, 15, {{0.733f, 0.55f}, {}, false}},
                                           Shot{"info_bigmushroom.png", 20, 422, 88, {}},
                                           Shot{"info_function_deco.png", 10, 403, 15, {{}, {274, 320 * 0.156f}, false}},
                                           Shot{"info_character.png", 22, 500, 15, {{0.5f, 0.55f}, {}, false}},
                                           Shot{"info_expansion.png", 23, 0, 15, {{0.245f, 0.53f}, {}, false}}),
                         [](const auto& info) {
                           std::string n = info.param.file;
                           return n.substr(5, n.size() - 9);
                         });

}  // namespace
