// The farm's sprites in a real farm scene: the rabbit walking past ripe fields with their bubbles,
// drawn by the software renderer (checked by its pixels, kept as a PNG in the build folder).
#include "Farm/FarmSprites.h"
#include "Farm/SelectorAnimations.h"
#include "Farm/VLMirelAnimation.h"
#include "support/FarmSceneFixture.h"
#include "support/FarmScreenshot.h"
#include "engine/Animation.h"
#include "engine/Director.h"
#include "engine/EngineView.h"
#include "engine/Menu.h"
#include "engine/Renderer.h"
#include "engine/TileMap.h"
#include "foundation/Settings.h"

namespace {

using farmshot::worldBox;
// The pixels of these pictures are read within 14 of a colour.
double share(const eng::SoftwareRenderer& r, eng::Rect world, uint32_t rgb) { return farmshot::share(r, world, rgb, 14); }

class FarmSprites : public FarmSceneFixture {
 protected:
  // The launch registers the sprites' animations; the version gift is already taken.
  void prepare(UserData& data) override {
    plist->animationCashMake();
    data.versionUpBonusFlags().set(
        fnd::Value::int32(VLTileBaseClass::versionBonusKey(fnd::Settings::shared().string("bundle_version"))),
        fnd::Value(true));
  }
  void SetUp() override {
    FarmSceneFixture::SetUp();
    mapU = farm->mapU();
    ASSERT_TRUE(mapU);
    // The bubbles' taps go to this farm.
    EXPECT_EQ(mapU->mainScene(), farm.get());
  }
  void TearDown() override {
    mapU = nullptr;
    FarmSceneFixture::TearDown();
  }
  TileData& ripe(int id, eng::Vec2 at) {
    fnd::RefPtr<TileData> r = mapU->tileMake(mapU->positionAt(at), 8, id, false);
    mapU->tileUpdate(*r, 17, id);
    return *mapU->tileDataByTilePosition(at);
  }
  eng::ImageMenuItem* bubbleAt(eng::Vec2 t) const {
    return dynamic_cast<eng::ImageMenuItem*>(mapU->bubbleMenu()->getChildByTag(int(mapU->tileTagByTilePosition(t))));
  }
  // Scrolls the map so that a tile's point is in the middle of the screen.
  void centreOn(eng::Vec2 tile) {
    eng::TileMap* map = farm->map();
    const eng::Vec2 at = map->convertToWorldSpace(mapU->positionAt(tile));
    map->setPosition(map->position() + eng::Vec2(240 - at.x, 160 - at.y));
  }

  static bool showsWalkFrame(const VLMirelAnimation* rabbit) {
    eng::Animation* walk = eng::AnimationCache::shared().animationByName("mirel_walk");
    if (!walk) return false;
    for (auto& f : walk->frames())
      if (f.get() == rabbit->displayFrame()) return true;
    return false;
  }

  void tap(const eng::Node* n) {
    const eng::Size size = n->contentSize();
    const eng::Vec2 p = n->convertToWorldSpace({size.width / 2, size.height / 2});
    auto& d = eng::Director::shared();
    d.view().handleTouch(eng::TouchPhase::Began, 1, d.engineToView(p));
    d.view().handleTouch(eng::TouchPhase::Ended, 1, d.engineToView(p));
  }

  VLMapUtility* mapU = nullptr;
};

}  // namespace

TEST_F(FarmSprites, TheRabbitIsOnTheMapStanding) {
  VLMirelAnimation* rabbit = farm->mirel();
  ASSERT_TRUE(rabbit);
  EXPECT_EQ(rabbit->parent(), farm->map());
  EXPECT_EQ(farm->map()->getChildByTag(mapU->rabbitTag(100)), rabbit);
  EXPECT_FLOAT_EQ(rabbit->scale(), 0.86f);
  EXPECT_TRUE(rabbit->getActionByTag(VLMirelAnimation::kLoopTag));
  EXPECT_GT(rabbit->contentSize().width, 0);
}

TEST_F(FarmSprites, RabbitMidWalkAmongCropBubbles) {
  finishOpening();
  // Fields in the free block around the tree, the rabbit walking between them.
  ripe(201, {38, 42});  // a pastry: a bubble 122 above
  ripe(301, {42, 42});  // a sweet: 92 above
  ripe(101, {42, 40});  // a cake: a bubble on the field itself
  ASSERT_TRUE(bubbleAt({38, 42}));
  ASSERT_TRUE(bubbleAt({42, 42}));
  EXPECT_FALSE(bubbleAt({42, 40}));
  // The farm opens with the free block in the middle of the screen.
  VLMirelAnimation* rabbit = farm->mirel();
  ASSERT_TRUE(rabbit);
  // As the farm sends it: facing the way it goes, then the walk.
  rabbit->setPosition(mapU->positionAt({37, 37}));
  rabbit->leftWalk();
  fnd::Array route;
  for (int y : {38, 39, 40}) route.push_back(fnd::Value(37 + 80 * y));
  rabbit->runAction(rabbit->walkAnimation(route, mapU->hatakeLayer(), nullptr).get());
  advance(0.75);  // half-way

  EXPECT_LT(rabbit->position().x, mapU->positionAt({37, 38}).x);
  EXPECT_GT(rabbit->position().x, mapU->positionAt({37, 40}).x);
  EXPECT_TRUE(rabbit->isFlipX());  // walking left, drawn mirrored
  eng::SoftwareRenderer r({480, 320}, 1);
  farmshot::drawScene(r, {0, 0, 0, 255});
  ASSERT_TRUE(r.capturePNG(farmshot::screenshotPath("farm_scene_rabbit_walk_bubbles.png")));

  EXPECT_GT(share(r, worldBox(rabbit), 0xdcdcdc), 0.06) << "the rabbit's light grey fur";
  for (eng::Vec2 t : {eng::Vec2{38, 42}, eng::Vec2{42, 42}})
    EXPECT_GT(share(r, worldBox(bubbleAt(t)), 0xfbe3b4), 0.1) << "bubble at " << t.x << "," << t.y;
  EXPECT_TRUE(showsWalkFrame(rabbit));
  // The cake's bubble stands on its field (behind the others here).
  AnimationDeco* cake = mapU->tileSprite(*mapU->tileDataByTilePosition({42, 40}));
  ASSERT_TRUE(cake);
  ASSERT_TRUE(cake->getChildByTag(0));
  EXPECT_FLOAT_EQ(cake->getChildByTag(0)->position().x, 80);
  EXPECT_NEAR(cake->getChildByTag(0)->position().y, 68, 4.01);  // 64, bobbing up to 8
}

TEST_F(FarmSprites, TappingARipeFieldsBubbleHarvestsIt) {
  finishOpening();
  TileData& field = ripe(201, {38, 42});
  fnd::RefPtr<TileData> hold(&field);
  eng::ImageMenuItem* bubble = bubbleAt({38, 42});
  ASSERT_TRUE(bubble);
  tap(bubble);
  stepFrames(1);
  EXPECT_NE(field.GID(), 17);
  EXPECT_FALSE(bubbleAt({38, 42}));
}

TEST_F(FarmSprites, TappingADueJewelDecorationsCoinBubbleCollectsThroughTheFarm) {
  finishOpening();
  const eng::Vec2 at{41, 38};
  fnd::RefPtr<TileData> well = mapU->tileMake(mapU->positionAt(at), 10, 407, false);  // effect 4: jewels
  mapU->decoBubble(*well, mapU->tileSprite(*well));
  eng::ImageMenuItem* bubble = bubbleAt(at);
  ASSERT_TRUE(bubble);
  ASSERT_EQ(bubble->normalImage()->childrenCount(), 1u);
  auto* coin = dynamic_cast<eng::Sprite*>(bubble->normalImage()->children().front().get());
  ASSERT_TRUE(coin);
  EXPECT_EQ(coin->displayFrame(), eng::FrameCache::shared().spriteFrameByName("coin_large.png"));
  EXPECT_NE(farm->waku()->position(), mapU->positionAt(at));
  tap(bubble);
  // The farm's decoration harvest ran for this tile: it put its cursor there.
  EXPECT_EQ(farm->waku()->position(), mapU->positionAt(at));
}

namespace {

class FarmWithFlyers : public FarmSprites {
 protected:
  void prepare(UserData& data) override {
    FarmSprites::prepare(data);
    data.setAnimationDecos(fnd::Array{fnd::Value(765), fnd::Value("769")});
  }
};

}  // namespace

TEST_F(FarmWithFlyers, TheFarmOpensWithItsFlyingDecorationsWandering) {
  struct Expect {
    int tag, id;
    const char* firstFrame;
  };
  std::vector<eng::Vec2> starts;
  for (Expect e : {Expect{9999, 765, "fly_sparrow_1.png"}, Expect{10000, 769, "fly_butterfly_1.png"}}) {
    auto* fly = dynamic_cast<AnimationDeco*>(farm->map()->getChildByTag(e.tag));
    ASSERT_TRUE(fly) << e.id;
    EXPECT_EQ(fly->ID(), e.id);
    EXPECT_EQ(fly->zOrder(), VLMapUtility::kFlyingDecoZ);
    EXPECT_EQ(fly->displayFrame(), eng::FrameCache::shared().spriteFrameByName(e.firstFrame)) << e.id;
    starts.push_back(fly->position());
  }
  advance(12);
  int moved = 0;
  for (int i = 0; i < 2; ++i) moved += farm->map()->getChildByTag(9999 + i)->position() != starts[size_t(i)];
  EXPECT_GE(moved, 1);
}
