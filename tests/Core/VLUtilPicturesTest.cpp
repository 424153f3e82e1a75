// VLUtil pictures: market buildings and item pictures, faces and cards, the blinking "new" icon,
// the tutorial arrow, the farm icon, the labelled button and the market-discovery puff, built on a
// headless scene.
#include <gtest/gtest.h>

#include "Data/DataTableSource.h"
#include "Data/UserLanguage.h"
#include "TestGameContext.h"
#include "User.h"
#include "Util/AnimationDeco.h"
#include "Util/VLUtil.h"
#include "engine/AudioEngine.h"
#include "engine/Director.h"
#include "engine/SpriteFrame.h"
#include "engine/TextLabel.h"
#include "engine/Texture.h"
#include "foundation/Bundle.h"
#include "TestSupport.h"

namespace {

// Length of one simulated tick in seconds. stepSeconds counts ticks at 60 a second, so the two
// have to change together.
constexpr double kFrame = 1.0 / 60;

// In-memory table store for the game context. A name with no entry yields an empty array, so a
// test fills in just the tables it needs.
class PictureTables : public DataTableSource {
 public:
  std::map<std::string, fnd::Array> tables;
  fnd::Array getPlistArray(std::string_view name) override {
    auto it = tables.find(std::string(name));
    return it == tables.end() ? fnd::Array{} : it->second;
  }
};

class VLUtilPicturesTest : public ::testing::Test {
 protected:
  // Runs from engine to content: the director is reset before it is configured, the context is
  // reset before the user and table store go into it, and the package folder is set before the
  // sheets are loaded by bare file name.
  void SetUp() override {
    auto& d = eng::Director::shared();
    d.reset();
    eng::DeviceProfile p;
    eng::DeviceProfile::byName("phone", p);
    d.configure(p);
    testsupport::resetGameContext();
    VLUtil::usePackageFolders({std::string(MIREL_BINARY_DIR) + "/resources"});
    fnd::Bundle::main().setLanguage("en");
    eng::AudioEngine::shared().setBackend(std::make_unique<eng::RecordingAudioBackend>());
    user = User::initForRestart();
    user->setLanguage(fnd::makeRef<UserLanguage>("en"));
    testsupport::gameContext().user = user;
    // The context gets the address of the fixture's own member, so rows a test adds later are seen
    // by the code under test without another registration.
    testsupport::gameContext().plist = &tables;
    // A sheet that fails to load is a fatal failure here: SetUp returns at once and gtest skips
    // the test body but still runs TearDown. The fog and market place sheets are left out of this
    // list because tests below expect the calls they test to load them.
    for (const char* sheet : {"mirel_common.plist", "mirel_head_01.plist", "mirel_characters.plist", "mirel_expandable.plist"})
      ASSERT_TRUE(eng::FrameCache::shared().addSpriteFramesWithFile(sheet)) << sheet;
    scene = eng::Scene::create();
    d.runWithScene(scene);
    d.tick(kFrame);
  }
  // The context still points at the tables member, so it is reset here, before the fixture and its
  // members are destroyed.
  void TearDown() override {
    eng::Director::shared().reset();
    testsupport::resetGameContext();
  }
  // Turns seconds into whole ticks, rounding to the nearest. Plain truncation would lose ticks:
  // 0.95 - 0.65 comes out slightly below 0.3 in doubles, and times 60 that would give 17 instead
  // of 18.
  void stepSeconds(double s) {
    for (int i = 0; i < int(s * 60 + 0.5); ++i) eng::Director::shared().tick(kFrame);
  }
  // Frames "<name>_1.png" ... "<name>_<count>.png" of a plain 40 x 30 texture in the frame cache.
  static void addFrames(const std::string& name, int count) {
    // The pixel vector must hold width times height entries, here 1200. The frames made below
    // share this one texture and the same rectangle.
    eng::Image image{40, 30, std::vector<uint32_t>(40 * 30, eng::packRGBA(200, 120, 40, 255))};
    auto texture = eng::Texture::create(image);
    for (int i = 1; i <= count; ++i)
      eng::FrameCache::shared().addSpriteFrame(eng::SpriteFrame::createWithTexture(texture.get(), eng::Rect(0, 0, 40, 30)).get(),
                                               name + "_" + std::to_string(i) + ".png");
  }
  // Looks the frame up at the moment of the check, so its sheet must be loaded by then. A null
  // sprite or an unknown frame name gives false rather than a crash.
  static bool shows(const eng::Sprite* sprite, std::string_view frame) {
    eng::SpriteFrame* f = eng::FrameCache::shared().spriteFrameByName(frame);
    return f && sprite && sprite->showsFrame(f);
  }

  fnd::RefPtr<User> user;
  PictureTables tables;
  fnd::RefPtr<eng::Scene> scene;
};

}  // namespace

TEST_F(VLUtilPicturesTest, MarketBuildingsLoadTheirSheetOnFirstUse) {
  // The frame cache is shared, so both sheets are dropped first. The frames can then be found
  // below because marketImage brought them in.
  eng::FrameCache::shared().removeSpriteFramesFromFile("mirel_fogs.plist");
  eng::FrameCache::shared().removeSpriteFramesFromFile("mirel_market_place.plist");
  struct Case {
    int index;
    const char* frame;  // null: no picture
    float scale;
  };
  // Index 0 is the one picture at double scale, and 7 repeats the picture of 1. The indices -1 and
  // 8 lie just outside the range on either side and must give null.
  for (const Case& c : {Case{0, "marketAndFog.png", 2.0f}, Case{1, "market_marchhare.png", 1.0f},
                        Case{2, "market_rabbithouse.png", 1.0f}, Case{3, "market_duchess.png", 1.0f},
                        Case{4, "market_queenscourtyard.png", 1.0f}, Case{5, "market_dodo.png", 1.0f},
                        Case{6, "market_mockturtle.png", 1.0f}, Case{7, "market_marchhare.png", 1.0f},
                        Case{-1, nullptr, 0}, Case{8, nullptr, 0}}) {
    SCOPED_TRACE(c.index);
    auto sprite = VLUtil::marketImage(c.index);
    if (!c.frame) {
      EXPECT_EQ(sprite, nullptr);
      continue;
    }
    ASSERT_NE(sprite, nullptr);
    EXPECT_TRUE(shows(sprite.get(), c.frame));
    EXPECT_FLOAT_EQ(sprite->scale(), c.scale);
  }
}

TEST_F(VLUtilPicturesTest, MarketItemPictureByKindAndSizeType) {
  auto item = [](int id, int kind, int sizeType, const char* thumb, const char* anime3) {
    return fnd::Value::dict({{"id", id}, {"sd_type", kind}, {"size_type", sizeType}, {"thmb_file", thumb},
                             {"anime3_file", anime3}});
  };
  // Kinds 4 and 5 take their picture from thmb_file, kinds 1 and 2 from anime3_file. Where both
  // columns are filled they differ, so reading the wrong one shows up in the picture name.
  tables.tables["MarketSdMirel"] = {
      item(1, 5, 3, "coin_small.png", "heart_small.png"), item(2, 5, 0, "nothere.png", "heart_small.png"),
      item(3, 4, 1, "coin_small.png", "heart_small.png"), item(4, 4, 0, "nothere.png", "heart_small.png"),
      item(5, 1, 2, "coin_small.png", "heart_small.png"), item(6, 2, 3, "", "mushroom_small.png"),
      item(7, 1, 0, "", ""),          item(8, 5, 0, "testfly", ""),
      item(9, 4, 2, "testmill", ""),  item(10, 4, 0, "nomill", ""),
  };
  // Flying and animated decorations name their frame animations.
  addFrames("testfly", 2);
  // No frames are made for "nomill", so item 10 has to end at the placeholder.
  addFrames("testmill", 3);
  struct Case {
    int id;
    const char* picture;  // null: no sprite
    float scale;
    eng::Vec2 position;
  };
  // Kind 5 has a fixed scale of 0.8 at (42, 45), whatever its size type: items 1 and 8 have types
  // 3 and 0. For the other kinds, size types 0 to 3 give 1.0, 0.85, 0.6 and 0.5, with x at 45 for
  // the first two and 40 for the rest. A missing name with an extension gives no sprite (items 2
  // and 4), while a missing name without one gives the placeholder (item 10).
  for (const Case& c : {Case{1, "coin_small.png", 0.8f, {42, 45}}, Case{2, nullptr, 0, {}},
                        Case{3, "coin_small.png", 0.85f, {45, 50}}, Case{4, nullptr, 0, {}},
                        Case{5, "heart_small.png", 0.6f, {40, 50}}, Case{6, "mushroom_small.png", 0.5f, {40, 50}},
                        Case{7, "0.png", 1.0f, {45, 50}}, Case{8, "testfly", 0.8f, {42, 45}},
                        Case{9, "testmill", 0.6f, {40, 50}}, Case{10, "0.png", 1.0f, {45, 50}},
                        Case{99, nullptr, 0, {}}}) {
    SCOPED_TRACE(c.id);
    auto sprite = VLUtil::marketSprite(c.id);
    if (!c.picture) {
      EXPECT_EQ(sprite, nullptr);
      continue;
    }
    // The cast also yields null for a null sprite, so the assertion below covers both a missing
    // sprite and one of another type.
    auto* deco = dynamic_cast<AnimationDeco*>(sprite.get());
    ASSERT_NE(deco, nullptr);
    EXPECT_EQ(deco->pictureName(), c.picture);
    // The placeholder is tested first because its name contains a dot and would otherwise be
    // looked up as a cached frame. Of the remaining names, one without a dot stands for an
    // animation.
    if (std::string(c.picture) == "0.png")
      EXPECT_NE(deco->texture(), nullptr);  // the placeholder file
    else if (std::string(c.picture).find('.') == std::string::npos)
      EXPECT_TRUE(shows(deco, std::string(c.picture) + "_1.png"));  // the first frame of its loop
    else
      EXPECT_TRUE(shows(deco, c.picture));
    EXPECT_FLOAT_EQ(deco->scale(), c.scale);
    EXPECT_EQ(deco->position(), c.position);
  }
}

TEST_F(VLUtilPicturesTest, FacesAndCardsOfCharacters) {
  auto chara = [](int id, const char* card) {
    return fnd::Value::dict({{"id", id}, {"card_sprite_file", card}, {"name_en", "Chara " + std::to_string(id)},
                             {"name_ja", "jp" + std::to_string(id)}});
  };
  // The first five rows share one card, yet their heads must differ. So 512 and 597 to 599 get
  // their head by id, while 501 gets it from the card name, "card_mirel.png" becoming
  // "head_mirel.png".
  fnd::Array rows = {chara(512, "card_mirel.png"), chara(597, "card_mirel.png"), chara(598, "card_mirel.png"),
                     chara(599, "card_mirel.png"), chara(501, "card_mirel.png"), chara(502, "card_back.png")};
  // Before the player's copy is filled the table store answers.
  tables.tables["CharaMirel"] = rows;
  struct Case {
    int id;
    const char* head;  // null: no character
    const char* card;
  };
  // The second pass moves the rows into the user and erases the table, so correct answers can then
  // come from the player's copy alone. The order matters, since the erased table is not put back.
  for (bool playerCopy : {false, true}) {
    if (playerCopy) {
      user->setCharaArrayPlist(fnd::Value(rows));
      tables.tables.erase("CharaMirel");
    }
    for (const Case& c : {Case{512, "head_card.png", "card_mirel.png"}, Case{597, "head_whiterabbit2.png", "card_mirel.png"},
                          Case{598, "head_caterpillar.png", "card_mirel.png"}, Case{599, "head_dinah.png", "card_mirel.png"},
                          Case{501, "head_mirel.png", "card_mirel.png"}, Case{777, nullptr, nullptr}}) {
      SCOPED_TRACE(std::to_string(c.id) + (playerCopy ? " player copy" : " table store"));
      // A marker value: for the unknown id 777 faceImage must return null and leave the caller's
      // string untouched.
      std::string name = "unchanged";
      auto face = VLUtil::faceImage(c.id, &name);
      auto card = VLUtil::cardImage(c.id);
      if (!c.head) {
        EXPECT_EQ(face, nullptr);
        EXPECT_EQ(card, nullptr);
        EXPECT_EQ(name, "unchanged");
        continue;
      }
      EXPECT_TRUE(shows(face.get(), c.head));
      EXPECT_TRUE(shows(card.get(), c.card));
      EXPECT_EQ(name, "Chara " + std::to_string(c.id));
    }
  }
  // The name follows the player's language; no out-argument is fine.
  user->setLanguage(fnd::makeRef<UserLanguage>("ja"));
  std::string name;
  EXPECT_NE(VLUtil::faceImage(501, &name), nullptr);
  EXPECT_EQ(name, "jp501");
  EXPECT_NE(VLUtil::faceImage(501), nullptr);
  // "card_back.png" becomes "head_back.png", which no sheet holds.
  EXPECT_EQ(VLUtil::faceImage(502), nullptr);
}

TEST_F(VLUtilPicturesTest, NewIconBlinksForever) {
  auto icon = VLUtil::createNewIconWithAction();
  ASSERT_TRUE(shows(icon.get(), "new_icon_v1.png"));
  scene->addChild(icon.get());
  struct Case {
    double at;  // seconds since the start (the fades start one frame late, 8.5 steps of opacity)
    int low, high;
  };
  double now = 0;
  // The samples follow a 1.2 second cycle: 0.5 fading out, 0.2 hidden, 0.5 fading in. A fade
  // covers 255 in 30 ticks, or 8.5 a tick, so the margin of 10 at either end allows one late tick
  // but not two. The samples at 1.45 and 1.7 repeat those at 0.25 and 0.5 one cycle later.
  for (const Case& c : {Case{0.25, 100, 155}, Case{0.5, 0, 10}, Case{0.65, 0, 10}, Case{0.95, 100, 155},
                        Case{1.2, 245, 255}, Case{1.45, 100, 155}, Case{1.7, 0, 10}}) {
    SCOPED_TRACE(c.at);
    // Advances by the difference from the previous sample, so the times in the table must ascend;
    // a negative difference would run no ticks.
    stepSeconds(c.at - now);
    now = c.at;
    EXPECT_GE(icon->opacity(), c.low);
    EXPECT_LE(icon->opacity(), c.high);
  }
}

TEST_F(VLUtilPicturesTest, TutorialArrowTurnsAndSwings) {
  struct Case {
    bool vertical, left;
    float rotation;
    eng::Vec2 swing;
  };
  // The vertical flag picks the axis of the swing and the left flag picks the rotation. The swing
  // goes towards positive coordinates in all four cases, even when the arrow is turned by 180
  // degrees.
  for (const Case& c : {Case{true, true, 0, {0, 20}}, Case{true, false, 180, {0, 20}}, Case{false, true, 0, {20, 0}},
                        Case{false, false, 180, {20, 0}}}) {
    SCOPED_TRACE(std::to_string(c.vertical) + std::to_string(c.left));
    auto arrow = VLUtil::arrowSpriteWithAction(c.vertical, c.left);
    EXPECT_TRUE(shows(arrow.get(), "tutorial_arrow.png"));
    EXPECT_FLOAT_EQ(arrow->rotation(), c.rotation);
    EXPECT_FLOAT_EQ(arrow->scale(), 1.0f);
    // The position is set after the arrow already has its action, so the swing has to be relative
    // to wherever the caller places it.
    arrow->setPosition({100, 100});
    scene->addChild(arrow.get());
    // Half a second takes the arrow out by 20 and the next half brings it back. That averages 0.67
    // a tick, so a tolerance of 1.0 absorbs one tick of lag.
    stepSeconds(0.5);
    EXPECT_NEAR(arrow->position().x, 100 + c.swing.x, 1.0);  // within one frame of motion
    EXPECT_NEAR(arrow->position().y, 100 + c.swing.y, 1.0);  // within one frame of motion
    stepSeconds(0.5);
    EXPECT_NEAR(arrow->position().x, 100, 1.0);  // within one frame of motion
    EXPECT_NEAR(arrow->position().y, 100, 1.0);  // within one frame of motion
    stepSeconds(0.5);  // and again: it repeats
    EXPECT_NEAR(arrow->position().x, 100 + c.swing.x, 1.0);  // within one frame of motion
    arrow->removeFromParent();
  }
}

TEST_F(VLUtilPicturesTest, FarmIconAndLabelledButton) {
  for (int size : {20, 32, 64}) {
    SCOPED_TRACE(size);
    auto icon = VLUtil::farmIconSprite(7, size);
    ASSERT_NE(icon, nullptr);
    EXPECT_TRUE(shows(icon.get(), "mirel_icon.png"));
    // The drawn size is 1.15 times the requested one, for example 23 for 20 and 73.6 for 64. Each
    // axis is checked with its own scale, so the icon must come out square whatever the picture's
    // proportions.
    EXPECT_NEAR(icon->contentSize().width * icon->scaleX(), 1.15 * size, 1e-3);
    EXPECT_NEAR(icon->contentSize().height * icon->scaleY(), 1.15 * size, 1e-3);
  }

  for (const char* key : {"button1_OK", "button2_CANCEL"}) {
    SCOPED_TRACE(key);
    std::string text = fnd::localized(key);
    ASSERT_FALSE(text.empty());
    auto button = VLUtil::createSpriteWithLabel(text);
    EXPECT_EQ(button->anchorPoint(), (eng::Vec2{0, 0}));
    EXPECT_EQ(button->position(), (eng::Vec2{0, 0}));
    auto* image = dynamic_cast<eng::Sprite*>(button->getChildByTag(1));
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(shows(image, "button_yellow_x.png"));
    EXPECT_EQ(image->zOrder(), 1);
    EXPECT_FLOAT_EQ(image->scaleY(), 0.9f);
    // The button takes the unscaled size of its image, so its content size does not follow the
    // stretching checked at the end of this loop.
    EXPECT_EQ(button->contentSize(), image->contentSize());
    eng::TextLabel* label = nullptr;
    // The label is found by type among the children, whereas the image is found by its tag.
    for (auto& child : button->children())
      if (auto* l = dynamic_cast<eng::TextLabel*>(child.get())) label = l;
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->string(), text);
    EXPECT_EQ(label->zOrder(), 2);
    EXPECT_FLOAT_EQ(label->fontSize(), 16);
    EXPECT_EQ(label->color(), (eng::Color3B{64, 55, 34}));
    // The image is stretched sideways to fit the text with a fifth to spare: a label 50 wide gives
    // a background 60 wide.
    EXPECT_NEAR(image->contentSize().width * image->scaleX(), 1.2 * label->contentSize().width, 1e-3);
  }
}

TEST_F(VLUtilPicturesTest, MarketDiscoveryPuffPlaysThenLeavesAndDropsTheFogs) {
  // With the sheet gone beforehand, finding a puff frame after the call proves that creating the
  // puff loads it.
  eng::FrameCache::shared().removeSpriteFramesFromFile("mirel_fogs.plist");
  auto puff = VLUtil::marketDiscoveringSpriteAndAction();
  EXPECT_TRUE(shows(puff.get(), "expandable.png"));
  EXPECT_NE(eng::FrameCache::shared().spriteFrameByName("market_poof01.png"), nullptr);
  scene->addChild(puff.get());
  stepSeconds(0.3);
  EXPECT_TRUE(shows(puff.get(), "market_poof03.png"));
  EXPECT_LT(puff->opacity(), 128);
  EXPECT_EQ(puff->parent(), scene.get());
  // At 0.55 seconds in total the puff must have detached itself. The local reference keeps the
  // sprite alive, so its parent can still be read.
  stepSeconds(0.25);
  EXPECT_EQ(puff->parent(), nullptr);
  EXPECT_EQ(eng::FrameCache::shared().spriteFrameByName("market_poof01.png"), nullptr);
  // The market fog picture goes along with the puff frames, so code that shows it later must load
  // the sheet again, as marketImage does.
  EXPECT_EQ(eng::FrameCache::shared().spriteFrameByName("marketAndFog.png"), nullptr);
}

TEST_F(VLUtilPicturesTest, AnimationDecoFactoryFallsBackToThePlaceholder) {
  struct Case {
    std::string name;
    std::string shown;  // the picture it shows
    bool frame;
  };
  addFrames("testmill", 3);
  // The factory returns a decoration for every name here, and pictureName reports what is really
  // shown: "nowhere.png" gives "0.png". marketSprite is stricter and returns null for a missing
  // picture file in items 2 and 4 above.
  for (const Case& c : {Case{"", "0.png", false}, Case{"coin_small.png", "coin_small.png", true},
                        Case{"0.png", "0.png", false}, Case{"nowhere.png", "0.png", false},
                        Case{"../escape.png", "0.png", false}, Case{"nomill", "0.png", false}}) {
    SCOPED_TRACE(c.name);
    auto deco = VLUtil::animationDecoWithFile(c.name);
    ASSERT_NE(deco, nullptr);
    EXPECT_EQ(deco->pictureName(), c.shown);
    EXPECT_NE(deco->texture(), nullptr);
    if (c.frame) EXPECT_TRUE(shows(deco.get(), c.shown));
    // Still pictures and the placeholder must not carry the frame loop; its tag is what tells an
    // animated decoration apart.
    EXPECT_EQ(deco->getActionByTag(AnimationDeco::kFrameLoopTag), nullptr);
  }
  // A name that is neither a frame nor a file but an animation's frames: the looping animation.
  auto mill = VLUtil::animationDecoWithFile("testmill");
  EXPECT_EQ(mill->pictureName(), "testmill");
  EXPECT_TRUE(shows(mill.get(), "testmill_1.png"));
  ASSERT_NE(mill->getActionByTag(AnimationDeco::kFrameLoopTag), nullptr);
  scene->addChild(mill.get());
  // After 21 ticks the loop must be on the second of its three frames, so this time depends on how
  // long the animation holds each frame.
  stepSeconds(0.35);
  EXPECT_TRUE(shows(mill.get(), "testmill_2.png"));
}
