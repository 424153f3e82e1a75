// The placement cursor: its grid, arrow and preview children, where the preview stands and its tint, the OK
// tint, the mirror, and names that give no preview.
#include <gtest/gtest.h>

#include <string>

#include "Farm/FarmSprites.h"
#include "Farm/SelectorAnimations.h"
#include "HeadlessGame.h"
#include "HeadlessScene.h"
#include "TestGameContext.h"
#include "engine/SpriteFrame.h"

namespace {

// The tints that setOK switches between, for the grid and the preview alike. A new preview starts
// with the first one, whatever the last answer was.
constexpr eng::Color3B kOK{117, 226, 225};
constexpr eng::Color3B kNG{183, 78, 91};

bool sameColour(eng::Color3B a, eng::Color3B b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

// A cursor standing at (240, 160) in a headless scene, with the common sprite sheet loaded. Each
// test changes the cursor's mode and then looks its children up by tag again, since a mode change
// can replace or remove them. The step after a change lets the scene run a frame before the state
// is read.
class SelectorAnimationsTest : public testsupport::HeadlessSceneTest {
 protected:
  void SetUp() override {
    HeadlessSceneTest::SetUp();
    testsupport::useBuiltPackage();
    eng::FrameCache::shared().addSpriteFramesWithFile("mirel_common.plist");
    cursor = SelectorAnimations::create();
    cursor->setPosition(240, 160);
    scene->addChild(cursor.get());
    step();
  }
  void TearDown() override {
    testsupport::resetGameContext();
    HeadlessSceneTest::TearDown();
  }
  // Null when the child is absent, which the tests use to check that there is no grid or no
  // preview.
  eng::Sprite* child(int tag) const { return dynamic_cast<eng::Sprite*>(cursor->getChildByTag(tag)); }
  static bool shows(const eng::Sprite* s, const char* frame) {
    return s && s->showsFrame(eng::FrameCache::shared().spriteFrameByName(frame));
  }

  fnd::RefPtr<SelectorAnimations> cursor;
};

// A fresh cursor already has the large grid and size 22 but no preview, and it counts as not
// placable until setOK(true) is called.
TEST_F(SelectorAnimationsTest, InitHasLargeGridAndArrow) {
  eng::Sprite* grid = child(SelectorAnimations::kGridTag);
  eng::Sprite* arrow = child(SelectorAnimations::kArrowTag);
  ASSERT_TRUE(grid && arrow);
  EXPECT_TRUE(shows(grid, "grid_large.png"));
  EXPECT_EQ(grid->zOrder(), 1);
  EXPECT_TRUE(shows(arrow, "move_arrow.png"));
  EXPECT_EQ(arrow->zOrder(), 2);
  EXPECT_FLOAT_EQ(arrow->position().x, 1);
  EXPECT_FLOAT_EQ(arrow->position().y, 1);
  EXPECT_FLOAT_EQ(arrow->scale(), 1.0f);
  EXPECT_FALSE(child(SelectorAnimations::kPreviewTag));
  EXPECT_EQ(cursor->tileSize(), 22);
  EXPECT_FALSE(cursor->placable());
  EXPECT_FALSE(cursor->flipOn());
}

// The rows run in order on one cursor, and the order counts. The second 11 sets the arrow to 0.5,
// so the sizes 33 and 0 after it can show that an unknown size removes the grid but leaves that
// 0.5 alone. The size itself is stored in every case, even when no grid goes with it.
TEST_F(SelectorAnimationsTest, ScaleModePicksGridAndArrowScale) {
  struct Case {
    int size;
    const char* grid;  // null: no grid
    float arrowScale;
  } cases[] = {{11, "grid_small.png", 0.5f}, {22, "grid_large.png", 1.0f}, {11, "grid_small.png", 0.5f},
               {33, nullptr, 0.5f},  // another size: no grid, the arrow keeps its scale
               {0, nullptr, 0.5f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    cursor->setScaleMode(c.size);
    EXPECT_EQ(cursor->tileSize(), c.size);
    eng::Sprite* grid = child(SelectorAnimations::kGridTag);
    if (c.grid) {
      EXPECT_TRUE(shows(grid, c.grid));
      EXPECT_EQ(grid->zOrder(), 1);
    } else {
      EXPECT_FALSE(grid);
    }
    EXPECT_FLOAT_EQ(child(SelectorAnimations::kArrowTag)->scale(), c.arrowScale);
  }
}

// Every preview stands its footprint (the diamond along the bottom of the picture, centred a quarter
// of its width above the bottom edge) on the grid's centre, whatever its kind, size type and height;
// the old fixed raises put tall and short pictures off their cells.
TEST_F(SelectorAnimationsTest, PreviewsStandOnTheGridTintedAndTranslucent) {
  enum Kind { Picture, Animation, Character };
  struct Case {
    Kind kind;
    int size, sizeType;
    int tileSize;
    const char* grid;
    float arrowScale;
  } cases[] = {
      {Picture, 22, 2, 22, "grid_large.png", 1.0f},
      {Picture, 22, 1, 22, "grid_large.png", 1.0f},
      {Picture, 11, 1, 11, "grid_small.png", 0.5f},
      {Animation, 22, 2, 22, "grid_large.png", 1.0f},
      {Animation, 22, 3, 22, "grid_large.png", 1.0f},
      {Animation, 11, 0, 11, "grid_small.png", 0.5f},
      {Animation, 22, 1, 22, "grid_large.png", 1.0f},
      // A character: one cell with the small grid; the arrow keeps the large grid's scale.
      {Character, 22, 0, 11, "grid_small.png", 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.kind) << " size " << c.size << " type " << c.sizeType);
    // Hidden first in every round, so that the checks below prove that setting a preview makes the
    // cursor and its arrow visible again.
    cursor->hide();
    step();
    ASSERT_FALSE(cursor->visible());
    // The grid pictures serve as decorations here simply because they are in the loaded sheet and
    // so have a real size.
    if (c.kind == Picture) cursor->setDecoMode(c.size == 11 ? "grid_small.png" : "grid_large.png", c.size, c.sizeType);
    if (c.kind == Animation) cursor->setAnimationDecoMode("deco_anim", c.size, c.sizeType);
    if (c.kind == Character) cursor->setCharaDecoMode("chara_walk");
    step();
    EXPECT_TRUE(cursor->visible());
    EXPECT_EQ(cursor->tileSize(), c.tileSize);
    EXPECT_TRUE(shows(child(SelectorAnimations::kGridTag), c.grid));
    eng::Sprite* arrow = child(SelectorAnimations::kArrowTag);
    EXPECT_TRUE(arrow->visible());
    EXPECT_FLOAT_EQ(arrow->scale(), c.arrowScale);
    eng::Sprite* preview = child(SelectorAnimations::kPreviewTag);
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->zOrder(), 1);
    const eng::Size pic = preview->contentSize();
    // With a size of zero the foot point would shrink to the corner (0, 0), and the check would
    // say nothing about how far a real picture is raised.
    if (c.kind == Picture) EXPECT_GT(pic.height, 0);
    // For a picture 100 points wide the foot is at (50, 25) in its own space. That point has to
    // land on the cursor's position, (240, 160), and the height of the picture plays no part in
    // it.
    const eng::Vec2 foot = preview->convertToWorldSpace({pic.width / 2, pic.width / 4});
    EXPECT_NEAR(foot.x, 240, 1e-3);
    EXPECT_NEAR(foot.y, 160, 1e-3);
    EXPECT_TRUE(sameColour(preview->color(), kOK));
    EXPECT_EQ(preview->opacity(), SelectorAnimations::kPreviewOpacity);
    EXPECT_EQ(int(SelectorAnimations::kPreviewOpacity), 124);
    if (c.kind != Picture) EXPECT_TRUE(dynamic_cast<AnimationDeco*>(preview));
    // One preview at a time.
    int previews = 0;
    // Counted by hand because a lookup by tag returns a single child and would not reveal a
    // preview left over from the round before.
    for (auto& n : cursor->children()) previews += n->tag() == SelectorAnimations::kPreviewTag;
    EXPECT_EQ(previews, 1);
  }
}

TEST_F(SelectorAnimationsTest, SetOKTintsGridAndPreviewAndNewPreviewStartsOK) {
  cursor->setDecoMode("grid_small.png", 22, 0);
  cursor->setOK(false);
  EXPECT_FALSE(cursor->placable());
  EXPECT_TRUE(sameColour(child(SelectorAnimations::kGridTag)->color(), kNG));
  EXPECT_TRUE(sameColour(child(SelectorAnimations::kPreviewTag)->color(), kNG));
  cursor->setOK(true);
  EXPECT_TRUE(cursor->placable());
  EXPECT_TRUE(sameColour(child(SelectorAnimations::kGridTag)->color(), kOK));
  EXPECT_TRUE(sameColour(child(SelectorAnimations::kPreviewTag)->color(), kOK));

  // Not OK, then a new item: its preview starts OK; the stored answer waits for the next setOK.
  cursor->setOK(false);
  cursor->setAnimationDecoMode("deco_anim", 22, 2);
  // Here tint and stored answer disagree: the preview looks OK while placable() is still false.
  // Whoever sets a new item has to call setOK afterwards to bring the two together.
  EXPECT_TRUE(sameColour(child(SelectorAnimations::kPreviewTag)->color(), kOK));
  EXPECT_FALSE(cursor->placable());
  cursor->setOK(false);
  EXPECT_TRUE(sameColour(child(SelectorAnimations::kPreviewTag)->color(), kNG));
}

// The cursor is hidden, not OK and of size 11 beforehand, so that an empty name which showed it,
// changed its tint or resized it to 22 would alter the dumped text.
TEST_F(SelectorAnimationsTest, EmptyNameLeavesCursorUnchanged) {
  cursor->setDecoMode("grid_small.png", 11, 2);
  cursor->setOK(false);
  cursor->hide();
  step();
  const std::string before = cursor->dumpJsonText();
  cursor->setDecoMode("", 22, 2);
  cursor->setAnimationDecoMode("", 22, 3);
  cursor->setCharaDecoMode("");
  step();
  EXPECT_EQ(cursor->dumpJsonText(), before);
  EXPECT_EQ(cursor->tileSize(), 11);
  EXPECT_FALSE(cursor->visible());
}

// An unknown picture name is not treated like an empty one: size and grid are set as usual, and
// the preview exists as a sprite without a texture.
TEST_F(SelectorAnimationsTest, MissingPictureStillShowsTheFootprint) {
  cursor->setDecoMode("no_such_picture.png", 11, 0);
  step();
  EXPECT_EQ(cursor->tileSize(), 11);
  EXPECT_TRUE(shows(child(SelectorAnimations::kGridTag), "grid_small.png"));
  ASSERT_TRUE(child(SelectorAnimations::kPreviewTag));
  EXPECT_FALSE(child(SelectorAnimations::kPreviewTag)->texture());
}

// Each call to flip turns the mirror over. The state belongs to the cursor and not to the preview,
// so it carries over when another item is chosen.
TEST_F(SelectorAnimationsTest, FlipMirrorsPreviewAndNextPreviews) {
  cursor->setDecoMode("grid_small.png", 22, 0);
  step();
  EXPECT_FALSE(child(SelectorAnimations::kPreviewTag)->isFlipX());
  cursor->flip();
  step();
  EXPECT_TRUE(cursor->flipOn());
  EXPECT_TRUE(child(SelectorAnimations::kPreviewTag)->isFlipX());
  // A new preview takes the current mirror.
  cursor->setAnimationDecoMode("deco_anim", 22, 2);
  step();
  EXPECT_TRUE(child(SelectorAnimations::kPreviewTag)->isFlipX());
  cursor->flip();
  step();
  EXPECT_FALSE(cursor->flipOn());
  EXPECT_FALSE(child(SelectorAnimations::kPreviewTag)->isFlipX());
  // Without a preview the mirror is only remembered.
  cursor->setNormalMode();
  // Normal mode has removed the preview, so flip must cope with there being none to mirror.
  cursor->flip();
  EXPECT_TRUE(cursor->flipOn());
}

TEST_F(SelectorAnimationsTest, HideNormalAndPlowModes) {
  cursor->setDecoMode("grid_small.png", 11, 0);
  cursor->setOK(false);
  cursor->hide();
  step();
  EXPECT_FALSE(cursor->visible());
  EXPECT_FALSE(child(SelectorAnimations::kArrowTag)->visible());

  // Normal mode shows the cursor again but leaves the arrow hidden, removes the preview and puts
  // the grid back to the OK tint after the setOK(false) above.
  cursor->setNormalMode();
  step();
  EXPECT_TRUE(cursor->visible());
  EXPECT_FALSE(child(SelectorAnimations::kPreviewTag));
  EXPECT_FALSE(child(SelectorAnimations::kArrowTag)->visible());
  EXPECT_TRUE(sameColour(child(SelectorAnimations::kGridTag)->color(), kOK));

  // Gives plow mode something to undo: a preview, size 11 and a hidden arrow. Afterwards the size
  // is 22 with the large grid, the preview is gone and, unlike in normal mode, the arrow shows.
  cursor->setDecoMode("grid_small.png", 11, 0);
  cursor->hide();
  cursor->setPlowMode();
  step();
  EXPECT_TRUE(cursor->visible());
  EXPECT_EQ(cursor->tileSize(), 22);
  EXPECT_TRUE(shows(child(SelectorAnimations::kGridTag), "grid_large.png"));
  EXPECT_FALSE(child(SelectorAnimations::kPreviewTag));
  EXPECT_TRUE(child(SelectorAnimations::kArrowTag)->visible());
}

}  // namespace
