// The bubbles over ripe fields and due decorations: where each kind stands, which are tappable
// items of the bubble menu and which plain pictures on the tile, their icons, the event crop rule,
// and their removal.
#include "Farm/FarmSprites.h"
#include "Farm/VLTileBaseClass.h"
#include "SpritesFixture.h"
#include "engine/Menu.h"

namespace {

// Grows fields and places decorations on a map with small item and food tables, then checks the
// bubble each one gets. Two forms are told apart throughout: a tappable item in the map's bubble
// menu, found by the tile's tag, and a plain sprite, found as child 0 of the tile's own sprite.
// The form depends on the crop and on whether the map has a main scene, so SetUp sets one and some
// tests take it away. A crop needs a row in the item table for its tile and one in the food list
// for its icon.
class Bubbles : public SpritesFixture {
 protected:
  void SetUp() override {
    SpritesFixture::SetUp();
    fnd::Array rows;
    // Crop 199 gets an item row but no food row below, which makes it the crop without a bubble.
    for (int id : {150, 250, 350, 450, 199}) rows.push_back(crop(id, 1));
    rows.push_back(crop(260, 2));  // the event crop
    // The effect code decides the icon: 1 gives XP, 2 and 3 give coins, and 4 gives the coin
    // picture with a smaller pressed form. The 30 seconds are the time until such a decoration is
    // due.
    for (auto [id, code] : {std::pair{810, 1}, {811, 2}, {812, 4}, {813, 3}})
      rows.push_back(fnd::Value::dict({{"id", id}, {"sd_type", 2}, {"size", 11}, {"effect_code", code}, {"seconds", 30}}));
    *tables = FarmTables(rows, fnd::Array{});
    fnd::Array foods;
    for (auto [id, file] : {std::pair{150, "cake_birthdaycake.png"}, {250, "pastry_cherrytart.png"},
                            {350, "sweets_gumdrops.png"}, {450, "cake_cheesecake.png"}, {260, "pastry_cruller.png"}})
      foods.push_back(fnd::Value::dict({{"id", id}, {"sprite_file", file}}));
    user->setFoodArrayPlist(fnd::Value(foods));
    farm = fnd::makeRef<VLTileBaseClass>();
    // The scene is set before any tile is made, because the form of a bubble is chosen by it when
    // the bubble appears.
    mapU->setMainScene(farm.get());
    showTile(kField);
  }
  void TearDown() override {
    mapU->setMainScene(nullptr);
    SpritesFixture::TearDown();
  }
  // The sell flag is 1 for ordinary crops and 2 for the event crop, which shows a bubble only
  // while its event runs.
  static fnd::Value crop(int id, int sellFlag) {
    fnd::Dict row = *itemRow(id, 1, 22, 300, 600).dict();
    row.set(fnd::Value("sell_flag"), fnd::Value(sellFlag));
    return fnd::Value(row);
  }
  // A field of a crop turning ripe, as the tile code does it.
  TileData& ripeField(int id, eng::Vec2 at = kField) {
    fnd::RefPtr<TileData> r = mapU->tileMake(mapU->positionAt(at), 8, id, false);
    // The change from GID 8 to 17 is the step that makes the field ripe and brings up its bubble.
    mapU->tileUpdate(*r, 17, id);
    // This is the map's own record, the one a menu bubble's userObject is compared with. A tile
    // must stand at the cell, as the result is dereferenced.
    return *mapU->tileDataByTilePosition(at);
  }
  int tagOf(eng::Vec2 t) const { return int(mapU->tileTagByTilePosition(t)); }
  eng::ImageMenuItem* itemAt(eng::Vec2 t) const {
    return dynamic_cast<eng::ImageMenuItem*>(mapU->bubbleMenu()->getChildByTag(tagOf(t)));
  }
  // Null when the tile has no sprite or no plain bubble on it, so tests can use it to show that
  // there is none.
  eng::Sprite* plainBubble(const TileData& r) const {
    AnimationDeco* s = mapU->tileSprite(r);
    return s ? dynamic_cast<eng::Sprite*>(s->getChildByTag(0)) : nullptr;
  }
  // The icon inside a bubble picture (its only child).
  static eng::Sprite* iconOf(eng::Node* bubble) {
    // Exactly one child is required, so a bubble without an icon or with an extra picture gives
    // null and fails the check that uses it.
    return bubble && bubble->childrenCount() == 1 ? dynamic_cast<eng::Sprite*>(bubble->children().front().get()) : nullptr;
  }
  // False for null and for nodes that are not sprites, so a missing icon fails the expectation
  // without a crash.
  static bool shows(eng::Node* n, const char* frame) {
    auto* s = dynamic_cast<eng::Sprite*>(n);
    return s && s->displayFrame() == eng::FrameCache::shared().spriteFrameByName(frame);
  }

  static constexpr eng::Vec2 kField{40, 40};
  fnd::RefPtr<VLTileBaseClass> farm;
};

}  // namespace

TEST_F(Bubbles, CakeCropBubbleSitsOnTheFieldAndIsNotTappable) {
  TileData& field = ripeField(150);
  EXPECT_FALSE(itemAt(kField));
  eng::Sprite* bubble = plainBubble(field);
  ASSERT_TRUE(bubble);
  EXPECT_EQ(bubble->position(), eng::Vec2(80, 64));
  EXPECT_EQ(bubble->zOrder(), 1);
  EXPECT_TRUE(shows(bubble, "speech_bubble.png"));
  EXPECT_TRUE(shows(iconOf(bubble), "cake_birthdaycake.png"));
  EXPECT_FLOAT_EQ(iconOf(bubble)->scale(), 0.42f);
  EXPECT_TRUE(bubble->drawnAtWholePoints());  // it bobs a whole point at a time
  // A touch on it does not start a menu touch: the field itself takes the tap.
  touch(eng::TouchPhase::Began, centreOf(bubble));
  // The test for null comes first, so this holds with or without a bubble menu.
  EXPECT_FALSE(mapU->bubbleMenu() && static_cast<eng::Menu*>(mapU->bubbleMenu())->isTracking());
  // The touch is ended so that it does not stay pressed after the check.
  touch(eng::TouchPhase::Ended, centreOf(bubble));
}

TEST_F(Bubbles, PastryCropGetsATappableBubble122Above) {
  TileData& field = ripeField(250);
  EXPECT_FALSE(plainBubble(field));
  eng::ImageMenuItem* item = itemAt(kField);
  ASSERT_TRUE(item);
  EXPECT_EQ(item->position(), mapU->positionAt(kField) + eng::Vec2(0, 122));
  // The item takes the depth of its cell, so bubbles are layered in the same order as the tiles
  // they belong to.
  EXPECT_EQ(item->zOrder(), VLMapUtility::calcDepth(kField));
  EXPECT_EQ(item->userObject(), &field);
  EXPECT_TRUE(shows(item->normalImage(), "speech_bubble.png"));
  EXPECT_TRUE(shows(iconOf(item->normalImage()), "pastry_cherrytart.png"));
  ASSERT_TRUE(item->selectedImage());
  // The pressed state has a picture of its own, which therefore needs its own icon as well.
  EXPECT_NE(item->selectedImage(), item->normalImage());
  EXPECT_TRUE(shows(iconOf(item->selectedImage()), "pastry_cherrytart.png"));
  // It bobs, a whole pixel at a time, and a touch on it is taken by the bubble menu.
  EXPECT_TRUE(item->drawnAtWholePoints());
  advance(0.7);
  // After 0.7 s the bob has lifted the item by 8, so it stands 122 + 8 = 130 above the field, give
  // or take 0.3.
  EXPECT_NEAR(item->position().y, mapU->positionAt(kField).y + 122 + 8, 0.3);
  auto* menu = static_cast<eng::Menu*>(mapU->bubbleMenu());
  touch(eng::TouchPhase::Began, centreOf(item));
  EXPECT_EQ(menu->trackedItem(), item);
  touch(eng::TouchPhase::Ended, centreOf(item));
  EXPECT_FALSE(menu->isTracking());
}

TEST_F(Bubbles, HeightsAndFormsByCropAndScene) {
  struct Case {
    int id;
    bool scene;
    bool item;
    eng::Vec2 plainAt;  // on the field sprite, when plain
    float rise;         // above the field, when an item
  };
  // With a scene only crop 150 keeps the plain form. Without one all four are plain, at x 80 and,
  // for the other three, at the height their item would have. Crop 150 itself stands lower then,
  // at 24 instead of 64.
  const Case cases[] = {
      {150, true, false, {80, 64}, 0},  {250, true, true, {}, 122},     {350, true, true, {}, 92},
      {450, true, true, {}, 140},       {150, false, false, {80, 24}, 0}, {250, false, false, {80, 122}, 0},
      {350, false, false, {80, 92}, 0}, {450, false, false, {80, 140}, 0},
  };
  int column = 30;
  for (const Case& c : cases) {
    // Each case gets a cell of its own, from column 30 to 44 in steps of two, so bubbles left by
    // earlier cases are not found by later ones.
    const eng::Vec2 at{float(column), 40};
    column += 2;
    // Switched before the field ripens, since a later change would not be what this bubble was
    // made with.
    mapU->setMainScene(c.scene ? farm.get() : nullptr);
    TileData& field = ripeField(c.id, at);
    const std::string what = std::to_string(c.id) + (c.scene ? " with scene" : " without scene");
    if (c.item) {
      ASSERT_TRUE(itemAt(at)) << what;
      EXPECT_EQ(itemAt(at)->position(), mapU->positionAt(at) + eng::Vec2(0, c.rise)) << what;
      EXPECT_FALSE(plainBubble(field)) << what;
    } else {
      EXPECT_FALSE(itemAt(at)) << what;
      ASSERT_TRUE(plainBubble(field)) << what;
      EXPECT_EQ(plainBubble(field)->position(), c.plainAt) << what;
    }
  }
}

TEST_F(Bubbles, CropsWithoutBubble) {
  // No food row, the event crop while no event runs, a visited farm.
  EXPECT_FALSE(plainBubble(ripeField(199, {30, 40})));
  EXPECT_FALSE(itemAt({30, 40}));
  ripeField(260, {32, 40});
  EXPECT_FALSE(itemAt({32, 40}));
  TileData& visited = ripeField(250, kField);
  // The field ripened in normal mode and got its bubble, so that one has to go before the visited
  // farm can be checked.
  mapU->removeBubble(tagOf(kField));
  user->setFriendsMode(true);
  // Called directly because the field is already ripe and will not turn ripe a second time.
  mapU->cropBubble(visited, mapU->tileSprite(visited));
  EXPECT_FALSE(itemAt(kField));
  EXPECT_FALSE(plainBubble(visited));
  user->setFriendsMode(false);
}

TEST_F(Bubbles, EventCropHasABubbleWhileItsEventRuns) {
  const fnd::Date now = fnd::Date::now();
  // The event runs from an hour ago to an hour from now, so it is under way whenever the test
  // runs. Its food 260 is the crop that got no bubble in the test above.
  user->status()->setLimitedEventInfo(fnd::Array{fnd::Value::dict(
      {{"start_date", fnd::Value(now - 3600)}, {"end_date", fnd::Value(now + 3600)}, {"special_favorite_food", 260}})});
  ripeField(260);
  ASSERT_TRUE(itemAt(kField));
  EXPECT_TRUE(shows(iconOf(itemAt(kField)->normalImage()), "pastry_cruller.png"));
}

TEST_F(Bubbles, DecorationBubblesByKind) {
  struct Case {
    int gid, id;
    const char* icon;
    // Scales of the icon in the normal and the pressed picture. They differ only for decoration
    // 812, which shrinks from 0.86 to 0.42.
    float normal, pressed;
  };
  const Case cases[] = {
      {22, 500, "coin_large.png", 0.86f, 0.86f},  // a character
      {10, 811, "coin_large.png", 0.86f, 0.86f},  // coins
      {10, 813, "coin_large.png", 0.86f, 0.86f},
      {10, 810, "xp_small.png", 2.0f, 2.0f},      // XP
      {10, 812, "coin_large.png", 0.86f, 0.42f},  // jewels and the rest
  };
  int column = 30;
  for (const Case& c : cases) {
    const eng::Vec2 at{float(column), 40};
    column += 2;
    fnd::RefPtr<TileData> r = mapU->tileMake(mapU->positionAt(at), c.gid, c.id, false);
    // Asking for the bubble directly saves waiting until each decoration is due.
    mapU->decoBubble(*r, mapU->tileSprite(*r));
    eng::ImageMenuItem* item = itemAt(at);
    ASSERT_TRUE(item) << c.id;
    EXPECT_EQ(item->position(), mapU->positionAt(at) + eng::Vec2(0, 95)) << c.id;
    EXPECT_EQ(item->zOrder(), VLMapUtility::calcDepth(at)) << c.id;
    EXPECT_EQ(item->userObject(), r.get()) << c.id;
    EXPECT_TRUE(shows(item->normalImage(), "speech_bubble.png")) << c.id;
    EXPECT_TRUE(shows(iconOf(item->normalImage()), c.icon)) << c.id;
    EXPECT_FLOAT_EQ(iconOf(item->normalImage())->scale(), c.normal) << c.id;
    EXPECT_FLOAT_EQ(iconOf(item->selectedImage())->scale(), c.pressed) << c.id;
    // Asking again replaces the bubble.
    mapU->decoBubble(*r, mapU->tileSprite(*r));
    int same = 0;
    // All children are counted because a lookup by tag returns a single node and would hide a
    // duplicate.
    for (auto& child : mapU->bubbleMenu()->children()) same += child->tag() == tagOf(at);
    EXPECT_EQ(same, 1) << c.id;
  }
}

TEST_F(Bubbles, DecorationBubbleWithoutSceneOrMenu) {
  fnd::RefPtr<TileData> r = mapU->tileMake(mapU->positionAt(kField), 10, 812, false);
  // Without the farm scene: a plain bubble on the sprite with the placeholder icon.
  mapU->setMainScene(nullptr);
  mapU->decoBubble(*r, mapU->tileSprite(*r));
  eng::Sprite* bubble = plainBubble(*r);
  ASSERT_TRUE(bubble);
  EXPECT_EQ(bubble->position(), eng::Vec2(80, 95));
  ASSERT_TRUE(iconOf(bubble));
  EXPECT_FLOAT_EQ(iconOf(bubble)->scale(), 0.86f);
  EXPECT_FALSE(itemAt(kField));
  // With the scene but no bubble menu: nothing.
  mapU->tileSprite(*r)->removeChildByTag(0);
  mapU->setMainScene(farm.get());
  mapU->bubbleMenu()->removeFromParent();
  mapU->decoBubble(*r, mapU->tileSprite(*r));
  EXPECT_FALSE(plainBubble(*r));
}

TEST_F(Bubbles, DueTimedDecorationShowsItsBubbleAndRemoveBubbleTakesIt) {
  fnd::RefPtr<TileData> r = mapU->tileMake(mapU->positionAt(kField), 10, 811, false);
  EXPECT_FALSE(itemAt(kField));
  // Decoration 811 is due after 30 s, so 31 s is just past it. The bubble comes from the passing
  // of time here, with no call to decoBubble.
  advance(31);
  ASSERT_TRUE(itemAt(kField));
  mapU->removeBubble(tagOf(kField));
  EXPECT_FALSE(itemAt(kField));
  mapU->removeBubble(tagOf(kField));  // none left: nothing happens
}
