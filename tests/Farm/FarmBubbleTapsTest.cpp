// The map's bubbles answered through FarmBubbleTaps alone: with a stand-in for the farm scene the
// bubbles over ripe fields, due decorations and the cross-breeding decoration are tappable and a
// tap reaches the stand-in with the right record; without one they are plain pictures and a tap
// reaches nobody.
#include <string>
#include <vector>

#include "Farm/FarmBubbleTaps.h"
#include "SpritesFixture.h"
#include "engine/Menu.h"

namespace {

// Records every tap the map hands over, with the record behind it.
class RecordingTaps : public FarmBubbleTaps {
 public:
  struct Tap {
    std::string kind;
    const fnd::Ref* record;
  };
  void harvestCropCallback(eng::MenuItem* item) override { taps.push_back({"crop", item ? item->userObject() : nullptr}); }
  void harvestDecoCallback(eng::MenuItem* item) override { taps.push_back({"deco", item ? item->userObject() : nullptr}); }
  void hybridizationBubbleClick(TileData& tile) override { taps.push_back({"hybrid", &tile}); }
  std::vector<Tap> taps;
};

class BubbleTaps : public SpritesFixture {
 protected:
  void SetUp() override {
    SpritesFixture::SetUp();
    fnd::Dict pastry = *itemRow(kPastry, 1, 22, 300, 600).dict();
    pastry.set(fnd::Value("sell_flag"), fnd::Value(1));
    fnd::Dict hybrid = *itemRow(VLMapUtility::kHybridItemId, 2, 11, 0, 0).dict();
    hybrid.set(fnd::Value("effect_code"), fnd::Value(33));
    fnd::Array rows{fnd::Value(pastry), fnd::Value(hybrid),
                    fnd::Value::dict({{"id", kCoinDeco}, {"sd_type", 2}, {"size", 11}, {"effect_code", 2}, {"seconds", 30}})};
    *tables = FarmTables(rows, fnd::Array{});
    user->setFoodArrayPlist(fnd::Value(fnd::Array{fnd::Value::dict({{"id", kPastry}, {"sprite_file", "pastry_cherrytart.png"}})}));
    mapU->setMainScene(&taps);
  }
  void TearDown() override {
    mapU->setMainScene(nullptr);
    SpritesFixture::TearDown();
  }
  TileData& ripeField(eng::Vec2 at) {
    fnd::RefPtr<TileData> r = mapU->tileMake(mapU->positionAt(at), 8, kPastry, false);
    mapU->tileUpdate(*r, 17, kPastry);
    return *mapU->tileDataByTilePosition(at);
  }
  TileData& decoration(int id, eng::Vec2 at) {
    mapU->tileMake(mapU->positionAt(at), 10, id, false);
    return *mapU->tileDataByTilePosition(at);
  }
  eng::MenuItem* itemAt(eng::Vec2 t) const {
    return dynamic_cast<eng::MenuItem*>(mapU->bubbleMenu()->getChildByTag(int(mapU->tileTagByTilePosition(t))));
  }
  // A finger put down and lifted on the bubble of a tile, as the player taps it.
  void tapBubble(eng::Vec2 t) {
    showTile(t);
    eng::MenuItem* item = itemAt(t);
    ASSERT_TRUE(item);
    const eng::Vec2 at = centreOf(item);
    touch(eng::TouchPhase::Began, at);
    touch(eng::TouchPhase::Ended, at);
  }

  static constexpr int kPastry = 250;
  static constexpr int kCoinDeco = 811;
  RecordingTaps taps;
};

TEST_F(BubbleTaps, EachBubbleTapReachesTheTapsWithItsRecord) {
  TileData& field = ripeField({40, 40});
  TileData& coins = decoration(kCoinDeco, {44, 40});
  TileData& hybrid = decoration(VLMapUtility::kHybridItemId, {48, 40});
  advance(31);  // the coin decoration falls due and shows its bubble
  const struct {
    const char* kind;
    eng::Vec2 at;
    const TileData* record;
  } cases[] = {{"crop", {40, 40}, &field}, {"deco", {44, 40}, &coins}, {"hybrid", {48, 40}, &hybrid}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    taps.taps.clear();
    tapBubble(c.at);
    ASSERT_EQ(taps.taps.size(), 1u);
    EXPECT_EQ(taps.taps[0].kind, c.kind);
    EXPECT_EQ(taps.taps[0].record, c.record);
  }
}

TEST_F(BubbleTaps, WithoutTapsBubblesArePlainAndAnEarlierBubbleReachesNobody) {
  const eng::Vec2 field{40, 40}, deco{44, 40}, hybrid{48, 40};
  ripeField(field);
  decoration(VLMapUtility::kHybridItemId, hybrid);
  fnd::RefPtr<eng::MenuItem> cropItem(itemAt(field)), hybridItem(itemAt(hybrid));
  ASSERT_TRUE(cropItem);
  ASSERT_TRUE(hybridItem);

  mapU->setMainScene(nullptr);
  // Bubbles made now are pictures on the tile's sprite, not items of the bubble menu.
  TileData& later = ripeField({52, 40});
  EXPECT_FALSE(itemAt({52, 40}));
  ASSERT_TRUE(mapU->tileSprite(later));
  EXPECT_TRUE(mapU->tileSprite(later)->getChildByTag(0));
  TileData& coins = decoration(kCoinDeco, deco);
  advance(31);
  EXPECT_FALSE(itemAt(deco));
  EXPECT_TRUE(mapU->tileSprite(coins)->getChildByTag(0));
  // The items made while the taps were set answer nobody now.
  cropItem->activate();
  hybridItem->activate();
  EXPECT_TRUE(taps.taps.empty());
}

TEST_F(BubbleTaps, AListenerOnTheMapTakesTheCrossBreedingTapFirst) {
  const eng::Vec2 at{48, 40};
  TileData& hybrid = decoration(VLMapUtility::kHybridItemId, at);
  const TileData* heard = nullptr;
  mapU->onHybridizationBubbleClick = [&](TileData& t) { heard = &t; };
  tapBubble(at);
  EXPECT_EQ(heard, &hybrid);
  EXPECT_TRUE(taps.taps.empty());
}

}  // namespace
