// What the farm map draws for its tiles, on a real farm scene built from the game's own tables and
// sprite sheets: animated decorations and characters placed with the tool bar's accept button show
// their looping frames, and show them again when the farm is rebuilt from the saved records; a
// market found by a tap plays its discovery puff.
#include "support/FarmSceneFixture.h"

#include <cmath>
#include <set>
#include <tuple>

#include "Farm/PopupSelector.h"
#include "Farm/SelectorAnimations.h"
#include "Util/AnimationDeco.h"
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
