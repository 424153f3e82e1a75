// What the farm map draws for its tiles, on a real farm scene built from the game's own tables and
// sprite sheets: animated decorations and characters placed with the tool bar's accept button show
// their looping frames, and show them again when the farm is rebuilt from the saved records; a
// market found by a tap plays its discovery puff; the roulette's prizes look like what they are called.
#include "support/FarmSceneFixture.h"
#include "support/FarmScreenshot.h"

#include <cmath>
#include <set>
#include <tuple>

#include "Farm/PopupSelector.h"
#include "Farm/SelectorAnimations.h"
#include "Util/AnimationDeco.h"
#include "engine/Renderer.h"
#include "engine/SpriteFrame.h"
#include "engine/Texture.h"

namespace {

class MapTilePictures : public FarmSceneFixture {
 protected:
  void prepare(UserData& d) override {
    openQuietly(d);
    d.setGold(50000);
    d.setJewel(500);
  }
  VLMapUtility& map() { return *farm->mapU(); }

  // A free 2 x 2 spot of the land the farm has, apart from those in `taken`.
  eng::Vec2 freeSpot(const std::vector<eng::Vec2>& taken) {
    for (int y = 33; y <= 49; y += 2)
      for (int x = 33; x <= 49; x += 2) {
        const eng::Vec2 t{float(x), float(y)};
        bool used = false;
        for (eng::Vec2 u : taken) used = used || (std::abs(u.x - t.x) < 2 && std::abs(u.y - t.y) < 2);
        if (!used && map().AreaEmptyCheck(t, 22)) return t;
      }
    ADD_FAILURE() << "no free spot";
    return {};
  }
  // The cursor put on a tile, and the tool bar's accept button tapped.
  void acceptAt(eng::Vec2 spot) {
    VLMapUtility& m = map();
    m.selectedTilePoint = spot;
    m.selectedFixedPoint = m.positionAt(spot);
    farm->moveSelectorMenu();
    eng::Node* accept = farm->popup()->accepts()->getChildByTag(PopupSelector::kAccept);
    ASSERT_NE(accept, nullptr);
    tap(accept);
  }
  // A decoration the player was given, placed where the cursor is.
  void placeGift(int id, eng::Vec2 spot) {
    ASSERT_TRUE(farm->changePresentMode(id)) << id;
    acceptAt(spot);
  }
  // A character of the gallery, placed where the cursor is.
  void placeCharacter(int id, eng::Vec2 spot) {
    fnd::Dict chara;
    for (const fnd::Value& row : plist->getPlistArray("CharaMirel"))
      if (row.get("id").intValue() == id) chara = *row.dict();
    ASSERT_FALSE(chara.empty()) << id;
    farm->placeCharaCallBackTest(chara);
    acceptAt(spot);
  }

  // The pieces of texture a tile's sprite shows over `seconds`, looked at every frame.
  std::set<std::tuple<const eng::Texture*, float, float>> picturesShownOver(AnimationDeco* s, double seconds) {
    std::set<std::tuple<const eng::Texture*, float, float>> shown;
    for (int i = 0; i < int(seconds * 60); ++i) {
      shown.insert({s->texture(), s->textureRect().origin.x, s->textureRect().origin.y});
      stepFrames(1);
    }
    return shown;
  }
  // The tile's sprite on the map is a picture of its own size that changes as time passes.
  void expectAnimatedPicture(eng::Vec2 spot, TileState state, int id, const std::string& when) {
    SCOPED_TRACE(when + ": item " + std::to_string(id));
    TileData* r = map().tileDataByTilePosition(spot);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->GID(), toInt(state));
    EXPECT_EQ(r->ID(), id);
    AnimationDeco* s = map().tileSprite(*r);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->parent(), farm->map());
    EXPECT_GT(s->contentSize().width, 0);
    EXPECT_GT(s->contentSize().height, 0);
    ASSERT_NE(s->texture(), nullptr) << "no picture";
    EXPECT_GT(s->textureRect().size.width, 0);
    // The bandersnatch holds its first frame for 0.9 s; a windmill turns at most every 0.6 s.
    EXPECT_GE(picturesShownOver(s, 1.5).size(), 2u) << "the picture does not animate";
  }
};

struct Placement {
  int id;
  TileState state;
};

}  // namespace

TEST_F(MapTilePictures, AnimatedDecorationsAndCharactersShowLoopingFramesWhenPlacedAndAfterAReload) {
  finishOpening();
  map().removeExpandableBlock({46, 40});
  map().removeExpandableBlock({40, 46});
  // The windmill and the bandersnatch (2 x 2), the music box (one cell), the March Hare.
  const Placement placements[] = {{417, TileState::AnimatedDecoration},
                                  {440, TileState::AnimatedDecoration},
                                  {441, TileState::AnimatedDecoration},
                                  {501, TileState::CharacterDecoration}};
  std::vector<eng::Vec2> spots;
  for (const Placement& p : placements) {
    const eng::Vec2 spot = freeSpot(spots);
    spots.push_back(spot);
    if (p.state == TileState::CharacterDecoration) placeCharacter(p.id, spot);
    else placeGift(p.id, spot);
    expectAnimatedPicture(spot, p.state, p.id, "placed");
  }
  rebuildFarm();
  finishOpening();
  for (size_t i = 0; i < spots.size(); ++i)
    expectAnimatedPicture(spots[i], placements[i].state, placements[i].id, "after a reload");
}

// A market found by a tap plays its discovery puff where its fog stood, above everything on the
// map: the "market_poof" frames while it fades out, then it leaves the map.
TEST_F(MapTilePictures, ADiscoveredMarketPlaysItsPuffAndLeaves) {
  finishOpening();
  VLMapUtility& m = map();
  m.removeExpandableBlock({34, 28});
  TileData* fog = m.tileDataByTilePosition({28, 28});
  ASSERT_NE(fog, nullptr);
  farm->selectMarket(fog);
  ASSERT_EQ(data().discoveredMarket().size(), 1u);
  auto puffOnMap = [&]() -> eng::Sprite* {
    for (auto& c : farm->map()->children())
      if (c->zOrder() == VLMapUtility::calcDepth({108, 108})) return dynamic_cast<eng::Sprite*>(c.get());
    return nullptr;
  };
  auto shows = [](eng::Sprite* s, const char* frame) {
    return s->showsFrame(eng::FrameCache::shared().spriteFrameByName(frame));
  };
  fnd::RefPtr<eng::Sprite> puff(puffOnMap());
  ASSERT_NE(puff, nullptr);
  EXPECT_EQ(puff->position(), m.positionAt({25, 25}));
  EXPECT_FLOAT_EQ(puff->scale(), 2.0f);
  stepFrames(1);
  EXPECT_TRUE(shows(puff.get(), "market_poof01.png"));
  advance(0.3);
  EXPECT_TRUE(shows(puff.get(), "market_poof03.png"));
  EXPECT_LT(puff->opacity(), 128);
  advance(0.25);
  EXPECT_EQ(puff->parent(), nullptr);
  EXPECT_EQ(puffOnMap(), nullptr);
  // The fog sheet it dropped is loaded again for the next fogged market the map draws.
  auto fog2 = VLMapUtility::marketPicture(0);
  EXPECT_TRUE(shows(fog2.get(), "marketAndFog.png"));
}

// The roulette's prizes on the map look like what they are called. The Crystal Carriage is pale
// glass, with none of a pumpkin's orange. The Rainbow Bridge is an arch whose bands run red to violet
// from its top down; it stands on stone feet either side of its footprint's middle, where the
// ground shows under the arch, not on a flat tile.
TEST_F(MapTilePictures, TheRoulettePrizesLookLikeTheirNames) {
  finishOpening();
  map().removeExpandableBlock({46, 40});
  map().removeExpandableBlock({40, 46});
  constexpr int kCarriage = 813, kBridge = 1009;
  // Two spots apart, so that neither picture reaches over the other.
  const eng::Vec2 carriageAt = freeSpot({});
  std::vector<eng::Vec2> near;
  for (float dx : {-2.f, 0.f, 2.f})
    for (float dy : {-2.f, 0.f, 2.f}) near.push_back(carriageAt + eng::Vec2{dx, dy});
  const eng::Vec2 bridgeAt = freeSpot(near);
  placeGift(kCarriage, carriageAt);
  placeGift(kBridge, bridgeAt);
  auto pictureAt = [&](eng::Vec2 spot) { return map().mapChild(int(map().tileTagByTilePosition(spot))); };
  eng::Node* carriage = pictureAt(carriageAt);
  eng::Node* bridge = pictureAt(bridgeAt);
  ASSERT_NE(carriage, nullptr);
  ASSERT_NE(bridge, nullptr);
  // Each prize shown in the middle of the screen in turn, drawn as the map draws it at full size.
  auto draw = [&](eng::Node* picture, const char* file) {
    farm->map()->setScale(1);
    const eng::Vec2 at = picture->convertToWorldSpace({picture->contentSize().width / 2, picture->contentSize().height / 2});
    farm->map()->setPosition(farm->map()->position() + eng::Vec2{240 - at.x, 160 - at.y});
    auto r = std::make_unique<eng::SoftwareRenderer>(eng::Size{480, 320}, 1);
    farmshot::drawScene(*r, {120, 190, 90, 255});
    EXPECT_TRUE(r->capturePNG(farmshot::screenshotPath(file)));
    return r;
  };
  // A small world box round a point of a picture (its own points, y up).
  auto around = [](eng::Node* picture, eng::Vec2 local, float w, float h) {
    const eng::Vec2 at = picture->convertToWorldSpace(local);
    return eng::Rect{at.x - w / 2, at.y - h / 2, w, h};
  };

  {
    auto r = draw(carriage, "farm_prize_crystal_carriage.png");
    const eng::Rect box = farmshot::worldBox(carriage);
    EXPECT_GT(farmshot::share(*r, box, 0xd4ecfb, 16), 0.08) << "the carriage's glass";
    EXPECT_LT(farmshot::share(*r, box, 0xf57c00, 40), 0.002) << "a pumpkin's orange";
  }
  {
    auto r = draw(bridge, "farm_prize_rainbow_bridge.png");
    const eng::Size c = bridge->contentSize();
    const uint32_t bands[] = {0xee4b4b, 0xf79a34, 0xfbd93c, 0x6cc25a, 0x4aa6e8, 0x9a6ad6};
    // Down the bridge's middle, the first row where each band shows.
    const eng::Rect whole = farmshot::worldBox(bridge);
    float last = whole.origin.y + whole.size.height + 1;
    for (uint32_t band : bands) {
      float top = -1;
      for (float y = whole.origin.y + whole.size.height - 1; y >= whole.origin.y && top < 0; --y)
        if (farmshot::share(*r, {whole.origin.x + whole.size.width / 2 - 1, y, 3, 1}, band, 30) > 0.5) top = y;
      ASSERT_GE(top, 0) << std::hex << band << " is not on the arch";
      EXPECT_LT(top, last) << std::hex << band << " is out of the rainbow's order";
      last = top;
    }
    // The footprint's middle (half the picture's width across, a quarter of it up) is under the arch.
    const eng::Rect under = around(bridge, {c.width / 2, c.width / 4}, 12, 6);
    EXPECT_EQ(farmshot::share(*r, under, 0xcfc6b8, 12), 0) << "a stone tile under the arch";
    for (uint32_t band : bands) EXPECT_EQ(farmshot::share(*r, under, band, 14), 0) << std::hex << band;
    for (float x : {c.width * 0.19f, c.width * 0.81f})
      EXPECT_GT(farmshot::share(*r, around(bridge, {x, c.width / 4 - 6}, 8, 4), 0xcfc6b8, 12), 0.5) << "a stone foot at " << x;
  }
}
