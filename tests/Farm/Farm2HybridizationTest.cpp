// The cross-breeding decoration on a farm map: its bubble when idle or ready, its progress ring
// and refresh while a cross-breeding runs, and the tap on its bubble.
#include "FarmFixture.h"

#include "engine/Menu.h"
#include "engine/ProgressNode.h"
#include "engine/SpriteFrame.h"
#include "engine/Texture.h"

namespace {

class Farm2Hybrid : public FarmFixture {
 protected:
  void SetUp() override {
    FarmFixture::SetUp();
    fnd::Dict deco = *itemRow(VLMapUtility::kHybridItemId, 2, 11, 0, 0).dict();
    deco.set(fnd::Value("effect_code"), fnd::Value(33));
    *tables = FarmTables(fnd::Array{fnd::Value(deco), itemRow(700, 7, 11, 0, 0)}, fnd::Array{});
    tag = int(mapU->tileTagByTilePosition(kAt));
    // The decoration's picture, so that a stored one is drawn again.
    eng::Image image{40, 40, std::vector<uint32_t>(40 * 40, eng::packRGBA(90, 60, 30, 255))};
    auto texture = eng::Texture::create(image);
    eng::FrameCache::shared().addSpriteFrame(eng::SpriteFrame::createWithTexture(texture.get()).get(), kPicture);
  }
  void TearDown() override {
    eng::FrameCache::shared().removeSpriteFrameByName(kPicture);
    FarmFixture::TearDown();
  }
  static constexpr const char* kPicture = "crop404_3.png";
  void startCrossBreeding(double secondsAgo) {
    user->status()->setHybridizationItem1(120);
    user->status()->setHybridizationItem2(130);
    user->status()->setLastFormulaSpent(fnd::Date::now() - secondsAgo);
  }
  void place() { mapU->tileMake(mapU->positionAt(kAt), 10, VLMapUtility::kHybridItemId, false); }
  eng::ProgressNode* ring() const {
    AnimationDeco* s = mapU->tileSprite(*mapU->tileDataByTilePosition(kAt));
    return s ? dynamic_cast<eng::ProgressNode*>(s->getChildByTag(VLMapUtility::kHybridRingTag)) : nullptr;
  }
  eng::MenuItem* bubble() const { return dynamic_cast<eng::MenuItem*>(mapU->bubbleMenu()->getChildByTag(tag)); }
  int bubbles() const {
    int n = 0;
    for (auto& c : mapU->bubbleMenu()->children()) n += c->tag() == tag;
    return n;
  }
  static constexpr eng::Vec2 kAt{40, 40};
  int tag = 0;
};

TEST_F(Farm2Hybrid, IdleDecorationShowsTheSpeechBubble) {
  place();
  EXPECT_FALSE(ring());
  ASSERT_TRUE(bubble());
  auto* item = dynamic_cast<eng::ImageMenuItem*>(bubble());
  ASSERT_TRUE(item);
  auto* picture = dynamic_cast<AnimationDeco*>(item->getChildByTag(eng::ImageMenuItem::kNormalTag));
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->pictureName(), "speech_bubble_hybrid02.png");
  EXPECT_FLOAT_EQ(item->position().x, mapU->positionAt(kAt).x);
  EXPECT_EQ(item->zOrder(), VLMapUtility::calcDepth(kAt));
  // A second check replaces the bubble rather than adding one.
  mapU->hybridizationDecoCheck(mapU->tileSprite(*mapU->tileDataByTilePosition(kAt)));
  EXPECT_EQ(bubbles(), 1);
}

TEST_F(Farm2Hybrid, RingFillsEveryFiveSecondsDuringTheFirstPercent) {
  startCrossBreeding(0);
  place();
  ASSERT_TRUE(ring());
  EXPECT_NEAR(ring()->percentage(), 0.0, 1e-3);
  // The ring carries an invisible item to tap, not a bobbing picture.
  ASSERT_TRUE(bubble());
  EXPECT_FALSE(dynamic_cast<eng::ImageMenuItem*>(bubble()));
  advance(5.1);
  EXPECT_NEAR(ring()->percentage(), 5.0 / 86400 * 100, 0.2 / 86400 * 100);
  advance(5);
  EXPECT_NEAR(ring()->percentage(), 10.0 / 86400 * 100, 0.3 / 86400 * 100);
  EXPECT_EQ(bubbles(), 1);
}

TEST_F(Farm2Hybrid, LaterRefreshEveryTenMinutesThenTheBeanWhenReady) {
  startCrossBreeding(86400 - 400);  // 99.5 % done
  place();
  ASSERT_TRUE(ring());
  const float start = ring()->percentage();
  advance(590);  // past its ready time, but the next check is 600 s away
  ASSERT_TRUE(ring());
  EXPECT_FLOAT_EQ(ring()->percentage(), start);
  advance(11);
  EXPECT_FALSE(ring());
  auto* item = dynamic_cast<eng::ImageMenuItem*>(bubble());
  ASSERT_TRUE(item);
  auto* picture = dynamic_cast<AnimationDeco*>(item->getChildByTag(eng::ImageMenuItem::kNormalTag));
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->pictureName(), "hybrid_bean_bubble.png");
  EXPECT_EQ(bubbles(), 1);
}

TEST_F(Farm2Hybrid, TapReachesTheSceneAndNothingAfterTheMapModelEnds) {
  TileData* tapped = nullptr;
  int taps = 0;
  mapU->onHybridizationBubbleClick = [&](TileData& t) { tapped = &t, ++taps; };
  place();
  fnd::RefPtr<eng::MenuItem> item(bubble());
  ASSERT_TRUE(item);
  item->activate();
  EXPECT_EQ(taps, 1);
  EXPECT_EQ(tapped, mapU->tileDataByTilePosition(kAt));
  mapU = nullptr;  // the map and its bubble menu outlive the model
  item->activate();
  EXPECT_EQ(taps, 1);
}

TEST_F(Farm2Hybrid, NoBubbleOnAVisitAndNoneForOtherDecorations) {
  user->setFriendsMode(true);
  place();
  EXPECT_FALSE(bubble());
  user->setFriendsMode(false);
  mapU->tileMake(mapU->positionAt({44, 40}), 10, 700, false);
  EXPECT_FALSE(mapU->bubbleMenu()->getChildByTag(int(mapU->tileTagByTilePosition({44, 40}))));
}

TEST_F(Farm2Hybrid, LoadedDecorationGetsItsRing) {
  startCrossBreeding(100);
  place();
  TileData* r = mapU->tileDataByTilePosition(kAt);
  ASSERT_TRUE(r);
  fnd::RefPtr<TileData> hold(r);
  mapU->removeMapChild(tag);
  mapU->bubbleMenu()->removeChildByTag(tag);
  mapU->putTile(*r);
  ASSERT_TRUE(ring());
  EXPECT_NEAR(ring()->percentage(), 100.0 / 86400 * 100, 0.01);
  EXPECT_EQ(bubbles(), 1);
}

}  // namespace
