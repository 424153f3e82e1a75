// AnimationDeco: still pictures, frame animations of decorations (frame lists, delays, looping),
// character animations from the character table, the placeholder for no name, and facing.
#include "Data/DataTableSource.h"
#include "Farm/FarmSprites.h"
#include "SpritesFixture.h"
#include "TestGameContext.h"
#include "engine/Actions.h"
#include "ui/AlertView.h"
#include "ui/View.h"

namespace {

// Checks what AnimationDeco builds from a name: a child picture, a looping frame animation, or the
// placeholder. The tests register frames in the shared FrameCache, call one of the two init
// functions, then read the finished animation back from the shared AnimationCache under the same
// name; some also put the sprite on the map and step the clock to see which frame shows. Caches,
// random generator, host view and game context are shared by the whole process, so the fixture
// undoes its changes to the last two before the base teardown runs.
class DecoSprites : public SpritesFixture {
 protected:
  void TearDown() override {
    ui::EngineHostView::shared().reset();
    // The character test points this at a table on its own stack, which is gone by the time
    // TearDown runs, so the pointer must not outlive the test.
    testsupport::gameContext().plist = nullptr;
    SpritesFixture::TearDown();
  }
  static eng::SpriteFrame* frame(const std::string& name) { return eng::FrameCache::shared().spriteFrameByName(name); }
  // The indices (1-based, by name "<base>_<i>.png") of an animation's frames.
  static std::vector<int> frameNumbers(const std::string& base, eng::Animation* a, int upTo) {
    // Frames are matched by identity, not by picture. Order and repeats are kept, while a frame
    // that matches none of the first upTo names is dropped silently, so the result can be shorter
    // than the animation.
    std::vector<int> out;
    for (auto& f : a->frames())
      for (int i = 1; i <= upTo; ++i)
        if (f.get() == frame(base + "_" + std::to_string(i) + ".png")) out.push_back(i);
    return out;
  }
};

class TableOf : public DataTableSource {
 public:
  explicit TableOf(fnd::Array rows) : rows_(std::move(rows)) {}
  fnd::Array getPlistArray(std::string_view name) override {
    // Counts each call, whatever the name, so a test can tell a kept table from one fetched again.
    ++reads;
    return name == "CharaMirel" ? rows_ : fnd::Array{};
  }
  int reads = 0;

 private:
  fnd::Array rows_;
};

}  // namespace

TEST_F(DecoSprites, FourFramesLoopAtThreeTenthsOfASecond) {
  addFrames("testdeco", 4, 40, 30);
  auto deco = AnimationDeco::initWithFileName("testdeco");
  eng::Animation* a = eng::AnimationCache::shared().animationByName("testdeco");
  ASSERT_TRUE(a);
  EXPECT_EQ(frameNumbers("testdeco", a, 5), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_FLOAT_EQ(a->delayPerUnit(), 0.3f);
  EXPECT_FALSE(a->restoreOriginalFrame());
  EXPECT_EQ(deco->contentSize(), eng::Size(40, 30));
  EXPECT_EQ(deco->pictureName(), "testdeco");
  map->addChild(deco.get());
  // Frame i shows from 0.3 (i - 1) s; after the fourth the first comes back.
  const struct {
    double at;
    int shown;
  } timeline[] = {{0.1, 1}, {0.4, 2}, {0.7, 3}, {1.0, 4}, {1.3, 1}, {1.6, 2}};
  double now = 0;
  for (auto step : timeline) {
    // Each sample lies 0.1 s after a frame change, clear of the edges where rounding could show
    // the neighbour. The clock takes a duration, hence the difference: from 0.4 to 0.7 it runs 0.3
    // s.
    advance(step.at - now);
    now = step.at;
    EXPECT_EQ(deco->displayFrame(), frame("testdeco_" + std::to_string(step.shown) + ".png")) << step.at;
  }
  EXPECT_TRUE(dynamic_cast<eng::RepeatForever*>(deco->getActionByTag(AnimationDeco::kFrameLoopTag)));
}

TEST_F(DecoSprites, DelaysByName) {
  for (const char* name : {"windmill", "manmade_note", "flower_bed"}) addFrames(name, 2);
  struct Case {
    const char* name;
    float low, high;
  };
  // A fixed delay is written as a range with equal ends. The windmill's range is open at the top,
  // which the extra check for 0.6 covers.
  for (Case c : {Case{"manmade_note", 0.2f, 0.2f}, Case{"flower_bed", 0.3f, 0.3f}, Case{"windmill", 0.1f, 0.6f}}) {
    for (uint64_t seed : {1u, 2u, 3u, 4u}) {
      cry::Random::shared().seed(seed);
      // The returned sprite is dropped at once; the animation is read from the cache, where every
      // call for the windmill leaves a new one.
      AnimationDeco::initWithFileName(c.name);
      const float d = eng::AnimationCache::shared().animationByName(c.name)->delayPerUnit();
      EXPECT_GE(d, c.low) << c.name;
      EXPECT_LE(d, c.high) << c.name;
      if (c.high == 0.6f) EXPECT_LT(d, 0.6f);
    }
  }
  // The windmill's delay is a fresh draw each time.
  cry::Random::shared().seed(1);
  AnimationDeco::initWithFileName("windmill");
  const float first = eng::AnimationCache::shared().animationByName("windmill")->delayPerUnit();
  // The generator is not seeded again here, so this call takes a later draw of the same sequence.
  // The fixed seed makes the difference repeatable instead of a matter of luck.
  AnimationDeco::initWithFileName("windmill");
  EXPECT_NE(eng::AnimationCache::shared().animationByName("windmill")->delayPerUnit(), first);
}

TEST_F(DecoSprites, BandersnatchUsesItsFixedFrameList) {
  // All ten frames exist, so the gaps in the expected list come from the list itself. Repeats hold
  // a picture longer: frame 6 fills five of the ten units.
  addFrames("nature_bandersnatch", 10);
  AnimationDeco::initWithFileName("nature_bandersnatch");
  eng::Animation* a = eng::AnimationCache::shared().animationByName("nature_bandersnatch");
  ASSERT_TRUE(a);
  EXPECT_EQ(frameNumbers("nature_bandersnatch", a, 10), (std::vector<int>{1, 1, 1, 4, 6, 6, 6, 6, 6, 10}));
}

TEST_F(DecoSprites, PictureEndingsGiveStillSprites) {
  for (const char* name : {"still_a.png", "still_b.PNG", "still_c.jpg", "still_d.Tif", "still_e.TIFF"}) {
    eng::Image image{20, 10, std::vector<uint32_t>(200, eng::packRGBA(1, 2, 3, 255))};
    auto texture = eng::Texture::create(image);
    // The frame is registered under the full file name, ending included, because that is the name
    // the decoration is asked for.
    eng::FrameCache::shared().addSpriteFrame(eng::SpriteFrame::createWithTexture(texture.get()).get(), name);
    auto deco = AnimationDeco::initWithFileName(name);
    // A still picture hangs below the decoration as a child sprite, and the decoration takes over
    // its size.
    ASSERT_EQ(deco->childrenCount(), 1u) << name;
    auto* picture = dynamic_cast<eng::Sprite*>(deco->children().front().get());
    ASSERT_TRUE(picture) << name;
    EXPECT_EQ(picture->displayFrame(), frame(name)) << name;
    EXPECT_EQ(deco->contentSize(), eng::Size(20, 10)) << name;
    EXPECT_FALSE(deco->getActionByTag(AnimationDeco::kFrameLoopTag)) << name;
    EXPECT_FALSE(eng::AnimationCache::shared().animationByName(name)) << name;
  }
}

TEST_F(DecoSprites, AnimationWithoutAnyFrameShowsNothingAndDoesNotLoop) {
  auto deco = AnimationDeco::initWithFileName("no_such_deco");
  map->addChild(deco.get());
  EXPECT_EQ(deco->numberOfRunningActions(), 0u);
  advance(0.5);  // an empty endless loop would never let a frame end
  EXPECT_EQ(deco->displayFrame(), nullptr);
}

TEST_F(DecoSprites, NoNameGivesThePlaceholderAndADebugAlert) {
  struct Case {
    bool debug;
    bool alert;
  };
  for (Case c : {Case{false, false}, Case{true, true}}) {
    // Clears any alert from before, so the one found below belongs to this round.
    ui::EngineHostView::shared().reset();
    user->status()->setDebugMode(c.debug);
    auto deco = AnimationDeco::initWithFileName("");
    EXPECT_EQ(deco->pictureName(), "0.png");
    ASSERT_EQ(deco->childrenCount(), 1u);
    ui::AlertView* alert = ui::EngineHostView::shared().visibleAlert();
    ASSERT_EQ(alert != nullptr, c.alert);
    if (alert) {
      EXPECT_EQ(alert->title(), "FileNameError");
      EXPECT_EQ(alert->message(), "Picture Name doesn't exist, Please check 'MarketSd.plist' : ");
      ASSERT_EQ(alert->numberOfButtons(), 1);
      EXPECT_EQ(alert->buttonTitle(0), "OK");
    }
    // Comes after the alert checks, so whatever this second call does to the host view cannot
    // affect them.
    auto chara = AnimationDeco::initCharacterAnimationWithFileName("");
    EXPECT_EQ(chara->pictureName(), "0.png");
  }
}

TEST_F(DecoSprites, CharacterFramesFromItsRowSkippingMissingOnes) {
  // Number 3 is left out on purpose. Character frames use two digits and no underscore, unlike the
  // decorations' names.
  for (int i : {1, 2, 4}) {
    eng::Image image{30, 30, std::vector<uint32_t>(900, eng::packRGBA(9, 9, 9, 255))};
    auto texture = eng::Texture::create(image);
    char name[32];
    std::snprintf(name, sizeof name, "testchara%02d.png", i);
    eng::FrameCache::shared().addSpriteFrame(eng::SpriteFrame::createWithTexture(texture.get()).get(), name);
  }
  // The rows come from the table when the player object has none yet, and are kept.
  TableOf table(fnd::Array{fnd::Value::dict({{"chara_sprite_file", "other"}, {"anim_frames", 9}}),
                           fnd::Value::dict({{"chara_sprite_file", "testchara"}, {"anim_frames", 4}}),
                           fnd::Value::dict({{"chara_sprite_file", "testchara"}, {"anim_frames", 1}})});
  testsupport::gameContext().plist = &table;
  // Empty rows in the player object force the lookup to go to the table.
  user->setCharaArrayPlist({});
  auto deco = AnimationDeco::initCharacterAnimationWithFileName("testchara");
  eng::Animation* a = eng::AnimationCache::shared().animationByName("testchara");
  ASSERT_TRUE(a);
  // The first row with the file name counts: its 4 frames less the missing third give 3, where the
  // later row would give 1.
  ASSERT_EQ(a->frames().size(), 3u);
  EXPECT_EQ(a->frames()[0].get(), frame("testchara01.png"));
  EXPECT_EQ(a->frames()[1].get(), frame("testchara02.png"));
  EXPECT_EQ(a->frames()[2].get(), frame("testchara04.png"));
  EXPECT_FLOAT_EQ(a->delayPerUnit(), 0.1f);
  EXPECT_TRUE(dynamic_cast<eng::RepeatForever*>(deco->getActionByTag(AnimationDeco::kFrameLoopTag)));
  AnimationDeco::initCharacterAnimationWithFileName("testchara");
  // The second call found the rows kept in the player object.
  EXPECT_EQ(table.reads, 1);
  // A file no row names has no frames.
  auto none = AnimationDeco::initCharacterAnimationWithFileName("nobody");
  EXPECT_EQ(none->numberOfRunningActions(), 0u);
}

TEST_F(DecoSprites, LeftShowsAsDrawnRightMirrored) {
  addFrames("testdeco", 2);
  auto deco = AnimationDeco::initWithFileName("testdeco");
  map->addChild(deco.get());
  // Right comes first so that left has a mirroring to undo; left alone would also pass on a sprite
  // that was never flipped.
  deco->rightWalk();
  clock.stepFrames(1);
  EXPECT_TRUE(deco->isFlipX());
  deco->leftWalk();
  clock.stepFrames(1);
  EXPECT_FALSE(deco->isFlipX());
}
