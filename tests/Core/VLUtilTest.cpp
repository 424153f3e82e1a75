// VLUtil: the sprite factory's lookup order, picture checks, dates and texts, the music switch,
// text hashing, and the quest icon and completion banner on a headless scene.
#include <gtest/gtest.h>

#include "Data/DataTableSource.h"
#include "Data/UserData.h"
#include "Data/UserLanguage.h"
#include "TestGameContext.h"
#include "User.h"
#include "Util/VLUtil.h"
#include "engine/AudioEngine.h"
#include "engine/Director.h"
#include "engine/Renderer.h"
#include "engine/SpriteFrame.h"
#include "engine/TextLabel.h"
#include "foundation/Bundle.h"
#include "foundation/Files.h"
#include "foundation/RunLoop.h"
#include "foundation/TimeZone.h"
#include "HeadlessGame.h"
#include "HeadlessScene.h"
#include "TestSupport.h"

namespace {

using testsupport::kFrame;

// Stands in for the game's data tables. A test fills the map by table name, and a name that is not
// there gives an empty array, as if the table had no rows.
class FakeTables : public DataTableSource {
 public:
  std::map<std::string, fnd::Array> tables;
  fnd::Array getPlistArray(std::string_view name) override {
    auto it = tables.find(std::string(name));
    return it == tables.end() ? fnd::Array{} : it->second;
  }
};

// Writes a 4 x 4 opaque picture, four bytes per pixel, with r as its red value. The parent folder
// is created first because the documents picture folder may not exist yet.
void writeSquarePNG(const std::filesystem::path& path, uint8_t r) {
  std::vector<uint8_t> rgba(4 * 4 * 4);
  for (size_t i = 0; i < rgba.size(); i += 4) rgba[i] = r, rgba[i + 1] = 0, rgba[i + 2] = 0, rgba[i + 3] = 255;
  std::filesystem::create_directories(path.parent_path());
  ASSERT_TRUE(eng::writePNG(path, rgba.data(), 4, 4));
}

// Fixture for the general VLUtil calls on a phone-sized director with a running scene. The context
// gets the address of the tables member, so a test can fill tables after SetUp and the next lookup
// sees the rows.
class VLUtilTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::resetPhoneDirector();
    audio = testsupport::useBuiltPackage();
    user = User::initForRestart();
    testsupport::gameContext().user = user;
    testsupport::gameContext().plist = &tables;
    scene = eng::Scene::create();
    testsupport::runScene(scene);
  }
  // The tables and the scene belong to the fixture, so the shared director and context are reset
  // here, before those members are destroyed. The zone and clock would otherwise carry over into
  // the next test.
  void TearDown() override {
    eng::Director::shared().reset();
    testsupport::resetGameContext();
    fnd::TimeZone::resetDefault();
    fnd::Date::setNowSource(nullptr);
  }
  // Turns seconds into frames at 60 a second. Adding 0.5 rounds to the nearest frame, so 0.45 s
  // gives 27 frames even if the product falls just under 27.
  void stepSeconds(double s) { testsupport::stepFrames(int(s * 60 + 0.5)); }

  eng::RecordingAudioBackend* audio = nullptr;
  fnd::RefPtr<User> user;
  FakeTables tables;
  fnd::RefPtr<eng::Scene> scene;
};

}  // namespace

// Each file name exists in one place fewer than the one before, which shows the order: all.png is
// everywhere and comes from the frames, picpkg.png from the pictures, pkg.png from the package.
TEST_F(VLUtilTest, SpriteFactoryLooksInFramesThenPicturesThenThePackage) {
  testsupport::ScratchDir package;
  auto pic = fnd::files::documents() / "pic";
  // The picture an empty name falls back to.
  writeSquarePNG(package / "0.png", 1);
  for (const char* n : {"all.png", "picpkg.png", "pkg.png"}) writeSquarePNG(package / n, 2);
  for (const char* n : {"all.png", "picpkg.png"}) writeSquarePNG(pic / n, 3);
  VLUtil::usePackageFolders({package.path()});
  // The frame only needs some texture, so it borrows one from the package and is registered under
  // the name that the other two places also hold.
  auto tex = eng::Sprite::createWithFile("pkg.png")->texture();
  eng::FrameCache::shared().addSpriteFrame(eng::SpriteFrame::createWithTexture(tex), "all.png");

  struct Case {
    std::string name;
    std::string source;
  };
  // The last two names lead to a picture that does exist, one through a parent folder and one by
  // absolute path. Both are refused, so a name cannot step out of the searched folders.
  for (const Case& c : {Case{"", "placeholder"}, Case{"all.png", "frame"}, Case{"picpkg.png", "pic"},
                        Case{"pkg.png", "package"}, Case{"nowhere.png", ""}, Case{"../pic/all.png", ""},
                        Case{(pic / "all.png").string(), ""}}) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(VLUtil::spriteSourceOf(c.name), c.source);
    auto sprite = VLUtil::ccSpriteWithFile(c.name);
    EXPECT_EQ(sprite != nullptr, !c.source.empty());
    if (c.source == "frame") EXPECT_NE(sprite->displayFrame(), nullptr);
  }
  // The frame cache and the documents folder are shared by the whole process, so both entries are
  // taken out again.
  eng::FrameCache::shared().removeSpriteFrameByName("all.png");
  std::filesystem::remove_all(pic);
}

// Neither call returns null for a missing picture. The first gives a sprite without a texture, the
// second one with the texture of 0.png.
TEST_F(VLUtilTest, PictureOrEmptyAndOrPlaceholderAreTheFactorysPictureElseTheirStandIn) {
  testsupport::ScratchDir package;
  writeSquarePNG(package / "0.png", 1);
  writeSquarePNG(package / "pkg.png", 2);
  VLUtil::usePackageFolders({package.path()});
  auto found = VLUtil::pictureOrEmpty("pkg.png");
  ASSERT_NE(found, nullptr);
  EXPECT_NE(found->texture(), nullptr);
  EXPECT_EQ(found->contentSize(), VLUtil::ccSpriteWithFile("pkg.png")->contentSize());
  // The second name would reach an existing file from a subfolder, yet it is treated like a
  // missing one.
  for (const char* missing : {"nowhere.png", "../pkg.png"}) {
    SCOPED_TRACE(missing);
    auto empty = VLUtil::pictureOrEmpty(missing);
    ASSERT_NE(empty, nullptr) << "the screen keeps a sprite in its place";
    EXPECT_EQ(empty->texture(), nullptr);
    // In a list the placeholder stands in its place.
    auto placeholder = VLUtil::pictureOrPlaceholder(missing);
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(placeholder->texture(), VLUtil::ccSpriteWithFile("0.png")->texture());
  }
  EXPECT_EQ(VLUtil::pictureOrPlaceholder("pkg.png")->texture(), found->texture());
}

TEST_F(VLUtilTest, ExistCheckAndDirectFrames) {
  eng::FrameCache::shared().addSpriteFramesWithFile("mirel_common.plist");
  EXPECT_FALSE(VLUtil::existCheck(""));
  EXPECT_TRUE(VLUtil::existCheck("never_made.jpg"));
  EXPECT_FALSE(VLUtil::existCheck("never_made.png"));
  EXPECT_TRUE(VLUtil::existCheck("coin_small.png"));
  EXPECT_TRUE(VLUtil::existCheck("0.png"));
  auto empty = VLUtil::ccSpriteDirectWithFile("never_made.png");
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->texture(), nullptr);
  EXPECT_EQ(VLUtil::HDFile("icon"), "icon.png");
}

TEST_F(VLUtilTest, AutoScaleAndBorderedText) {
  auto sprite = eng::Sprite::create();
  sprite->setContentSize({200, 100});
  // The longer side decides: 50 / 200 = 0.25, where the height alone would give 0.5.
  EXPECT_FLOAT_EQ(VLUtil::autoScaleSprite(sprite, 50), 0.25f);
  sprite->setContentSize({40, 30});
  // A sprite that already fits is not enlarged: 50 / 40 would be 1.25, but the scale stays at 1.
  EXPECT_FLOAT_EQ(VLUtil::autoScaleSprite(sprite, 50), 1.0f);

  // No text gives no label at all, so callers have to check for null.
  EXPECT_EQ(VLUtil::borderingText(std::nullopt, {0, 0, 0}, {255, 255, 255}, 12), nullptr);
  auto label = VLUtil::borderingText(std::string("Hi"), {10, 20, 30}, {255, 255, 255}, 12);
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->color(), (eng::Color3B{10, 20, 30}));
  ASSERT_EQ(label->childrenCount(), 4u);
  // The border is four copies of the text, half a point away on each diagonal and drawn behind it
  // by the z of -1. Together with the count of 4, the set proves that each corner is used exactly
  // once, in whatever order they were added.
  std::set<std::pair<float, float>> offsets;
  for (auto& c : label->children()) {
    EXPECT_EQ(c->zOrder(), -1);
    EXPECT_EQ(dynamic_cast<eng::TextLabel*>(c.get())->color(), (eng::Color3B{255, 255, 255}));
    offsets.insert({c->position().x, c->position().y});
  }
  EXPECT_EQ(offsets, (std::set<std::pair<float, float>>{{0.5f, 0.5f}, {-0.5f, 0.5f}, {0.5f, -0.5f}, {-0.5f, -0.5f}}));
}

// The pad is configured in the middle of the test, so the answers have to follow the director's
// current profile and not one remembered from the first call.
TEST_F(VLUtilTest, WindowAndDevice) {
  EXPECT_EQ(VLUtil::winSize(), (eng::Size{480, 320}));
  EXPECT_FALSE(VLUtil::isPad());
  eng::DeviceProfile pad;
  eng::DeviceProfile::byName("pad", pad);
  eng::Director::shared().configure(pad);
  EXPECT_TRUE(VLUtil::isPad());
  EXPECT_EQ(VLUtil::winSize(), (eng::Size{1024, 768}));
  EXPECT_EQ(VLUtil::sharedUserData(), user->status());
  EXPECT_EQ(VLUtil::sharedUser(), user.get());
}

// A game-local date is the real moment moved by the zone's offset, here 9 * 3600 = 32400 seconds,
// and UTCDate undoes the move.
TEST_F(VLUtilTest, GameLocalDatesAndTableDates) {
  fnd::TimeZone::setDefault(fnd::TimeZone::forSecondsFromGMT(9 * 3600));
  fnd::Date d = fnd::Date::fromUnix(1393632000);  // 2014-03-01 00:00 UTC
  EXPECT_DOUBLE_EQ(VLUtil::localDate(d) - d, 9 * 3600);
  EXPECT_EQ(VLUtil::UTCDate(VLUtil::localDate(d)), d);
  auto parsed = VLUtil::dateFromNSString("2014/03/01 12:30");
  ASSERT_TRUE(parsed);
  // 12:30 at nine hours ahead is 03:30 UTC, hence the 3 hours and 30 minutes past midnight.
  EXPECT_DOUBLE_EQ(parsed->unix(), 1393632000 + 3 * 3600 + 30 * 60);
  // Text in another layout, or empty text, gives no date, so the result must be checked before it
  // is used.
  EXPECT_FALSE(VLUtil::dateFromNSString("2014-03-01"));
  EXPECT_FALSE(VLUtil::dateFromNSString(""));
}

// The clock is fixed because the remaining time is counted from now.
TEST_F(VLUtilTest, RemainingAndEndDateTexts) {
  fnd::TimeZone::setDefault(fnd::TimeZone::gmt());
  fnd::Date now = fnd::Date::fromUnix(1393632000);
  fnd::Date::setNowSource([now] { return now; });
  struct Case {
    double left;
    const char* text;
  };
  // 90061 is 86400 + 3600 + 60 + 1, one of each unit. Below a day the day part is dropped, but
  // zero hours and minutes stay, and a sale that is over stops at zero instead of going negative.
  for (Case c : {Case{90061, "1 d 1 h 1 m 1 s"}, Case{3661, "1 h 1 m 1 s"}, Case{59, "0 h 0 m 59 s"}, Case{-500, "0 h 0 m 0 s"}}) {
    SCOPED_TRACE(c.text);
    // The start is chosen so that start plus the one hour length ends exactly c.left seconds from
    // the game-local now.
    fnd::Date start = VLUtil::localDate(now) + c.left - 3600;
    EXPECT_EQ(VLUtil::stringOfRemainingTimeWithStartDate(start, 1), c.text);
  }
  user->setLanguage(fnd::makeRef<UserLanguage>("ja"));
  // 48 hours after 1 March is 3 March; Japanese puts the year first, English puts it last.
  EXPECT_EQ(VLUtil::stringOfEndDateWithStartDate(now, 48), "2014/03/03");
  user->setLanguage(fnd::makeRef<UserLanguage>("en"));
  EXPECT_EQ(VLUtil::stringOfEndDateWithStartDate(now, 48), "03/03/2014");
}

// The intro plays once without looping, and its end is reported through introFinished. With
// swapped songs the title asks for the main intro, and the report is false: it follows the song
// that played, not the argument.
TEST_F(VLUtilTest, MusicSwitch) {
  struct Case {
    bool title, swap;
    const char* intro;
    bool titleReported;
  };
  for (Case c : {Case{true, false, "mirel_title_intro.aifc", true}, Case{false, false, "mirel_main_intro.aifc", false},
                 Case{true, true, "mirel_main_intro.aifc", false}}) {
    SCOPED_TRACE(c.intro);
    // Needed on each pass, because audioMethod starts nothing while music is playing.
    eng::AudioEngine::shared().stopBackgroundMusic();
    user->status()->setSwapSongs(c.swap);
    // Empty until the report arrives, which tells a missing call apart from a report of false.
    std::optional<bool> reported;
    testsupport::gameContext().introFinished = [&](bool t) { reported = t; };
    VLUtil::audioMethod(c.title);
    EXPECT_EQ(audio->currentMusic(), c.intro);
    EXPECT_FALSE(audio->musicLoops());
    EXPECT_FLOAT_EQ(eng::AudioEngine::shared().backgroundMusicVolume(), 0.5f);
    EXPECT_FLOAT_EQ(eng::AudioEngine::shared().effectsVolume(), 1.0f);
    VLUtil::audioMethod(!c.title);  // music already plays: nothing new starts
    EXPECT_EQ(audio->currentMusic(), c.intro);
    ASSERT_TRUE(audio->finishMusic());
    // The report is only expected once the main run loop has handled its pending work.
    fnd::RunLoop::main().drain();
    ASSERT_TRUE(reported);
    EXPECT_EQ(*reported, c.titleReported);
  }
  user->status()->setMusicOFF(true);
  user->status()->setSoundOFF(true);
  // With both switches off no song starts, and both volumes drop to zero.
  VLUtil::audioMethod(true);
  EXPECT_EQ(audio->currentMusic(), "");
  EXPECT_FLOAT_EQ(eng::AudioEngine::shared().backgroundMusicVolume(), 0.0f);
  EXPECT_FLOAT_EQ(eng::AudioEngine::shared().effectsVolume(), 0.0f);
}

// The digest is the well-known SHA-256 test value for abc. Text with a byte outside ASCII, here an
// accented letter in UTF-8, gives no hash instead of one that depends on the encoding.
TEST_F(VLUtilTest, AsciiHashOnly) {
  EXPECT_EQ(VLUtil::SHA256("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_FALSE(VLUtil::SHA256("caf\xC3\xA9"));
  EXPECT_FLOAT_EQ(VLUtil::getNextPopUppingInteval(3, 100), 20.0f);
}

namespace {
// Builds one quest row; sd is the id of the item's row in MarketSdMirel. The name holds a
// backslash followed by the letter n, not a line break, which the banner has to convert.
fnd::Value questRow(int id, int type, int sd) {
  return fnd::Value(fnd::Dict{{"id", id}, {"quest_type", type}, {"sd_id", sd}, {"name_en", "Plant\\nthree"},
                              {"coin", 10}, {"xp", 20}});
}
}  // namespace

TEST_F(VLUtilTest, QuestIconAndLookup) {
  eng::FrameCache::shared().addSpriteFramesWithFile("mirel_common.plist");
  // Id 5 appears twice with different types to show which row wins, and quest 6 points to an item
  // that is in no table.
  tables.tables["QuestMirel"] = {questRow(5, 2, 0), questRow(5, 1, 101), questRow(6, 4, 999)};
  tables.tables["MarketSdMirel"] = {fnd::Value(fnd::Dict{{"id", 101}, {"thmb_file", "coin_small.png"}, {"sd_type", 1}, {"size_type", 1}})};
  EXPECT_FALSE(VLUtil::questInfo(0));
  EXPECT_FALSE(VLUtil::questInfo(77));
  auto row = VLUtil::questInfo(5);
  ASSERT_TRUE(row);
  EXPECT_EQ(row->get("quest_type").intValue(), 1);  // the last row with the id
  auto icon = VLUtil::questIcon(*row);
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->position(), eng::Vec2(20, 36));
  EXPECT_FLOAT_EQ(icon->scale(), 0.425f);
  // Item 101 exists, so it is the quest type alone that leaves this quest without an icon.
  EXPECT_EQ(VLUtil::questIcon(questRow(1, 2, 101)), nullptr);   // not a plant or place quest
  EXPECT_EQ(VLUtil::questIcon(*VLUtil::questInfo(6)), nullptr);  // no such item
}

// Follows one banner through its life, once during the tutorial and once after it. Ids without a
// row give null, and the callback is then of no use.
TEST_F(VLUtilTest, QuestBannerSlidesInAndOutAndCallsBackOnlyDuringTheTutorial) {
  eng::FrameCache::shared().addSpriteFramesWithFile("mirel_common.plist");
  tables.tables["QuestMirel"] = {questRow(5, 1, 101)};
  EXPECT_EQ(VLUtil::questCompleteIcon(0, [] {}), nullptr);
  EXPECT_EQ(VLUtil::questCompleteIcon(9, [] {}), nullptr);
  for (bool tutorialFinished : {false, true}) {
    SCOPED_TRACE(tutorialFinished);
    user->status()->setTutorialFinished(tutorialFinished);
    // Forgets the sound of the previous pass, so the list below holds this banner's only.
    audio->clearCalls();
    int calls = 0;
    auto node = VLUtil::questCompleteIcon(5, [&] { ++calls; });
    ASSERT_NE(node, nullptr);
    // The sound plays when the banner is made, before it is added to a scene.
    EXPECT_EQ(audio->playedEffects(), (std::vector<std::string>{"quest_complete.caf"}));
    eng::Node* banner = node->children().front();
    auto* name = dynamic_cast<eng::TextLabel*>(banner->getChildByTag(4));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->string(), "Plant\nthree");
    float h = banner->contentSize().height;
    scene->addChild(node);
    stepSeconds(0.45);
    // After 27 frames the node has moved down by the banner's full height.
    EXPECT_NEAR(node->position().y, -h, 0.01);
    stepSeconds(2.5);
    // At 2.95 s the banner is still up and nothing has been called. By 3.45 s it has removed
    // itself from the scene and, only while the tutorial is unfinished, has called back once.
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(node->parent(), scene.get());
    stepSeconds(0.5);
    EXPECT_EQ(node->parent(), nullptr);
    EXPECT_EQ(calls, tutorialFinished ? 0 : 1);
  }
}
