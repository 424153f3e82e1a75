// The options (the switches in the record and the save, the sound switch's effect, the reset
// dialog's No and Yes) and the credits (notes, sweets, the tune swap, the way back).
#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>

#include "Data/SaveFile.h"
#include "Data/UserData.h"
#include "FrontEndFixture.h"
#include "Scenes/CreditScene.h"
#include "Scenes/OpeningScene.h"
#include "Scenes/OptionScene.h"
#include "TestGameContext.h"
#include "UILayers/VLUIConfirmLayer.h"
#include "User.h"
#include "Util/VLUtil.h"
#include "engine/AudioEngine.h"
#include "engine/Director.h"
#include "foundation/Files.h"
#include "foundation/RunLoop.h"
#include "ui/View.h"

namespace {

using frontendtest::FrontEndFixture;

// The switches are found by tag in the GL view, not among the scene's child nodes, so control()
// gives null as soon as the scene takes them off the view. Several tests rely on that null to tell
// that the switches are gone.
class Options : public FrontEndFixture {
 protected:
  // The local reference ends on return, so the pointer handed back is borrowed from the running
  // scene and must not be kept across a scene change. It is null when the scene now running is of
  // another type.
  OptionScene* open() {
    fnd::RefPtr<OptionScene> options = OptionScene::node();
    show(options.get());
    return dynamic_cast<OptionScene*>(running());
  }
  ui::Switch* control(int tag) { return dynamic_cast<ui::Switch*>(VLUtil::glView()->viewWithTag(tag)); }
  // A failed ASSERT leaves only this helper, not the test that called it, so the test body runs on
  // after a missing switch.
  void flip(int tag) {
    ui::Switch* s = control(tag);
    ASSERT_NE(s, nullptr) << tag;
    const eng::Rect f = s->frame();
    s->touchEnded({f.size.width / 2, f.size.height / 2});  // the middle, in the switch's own points
  }
};

TEST_F(Options, TheSwitchesShowTheRecordAndChangeItAndTheExitSavesIt) {
  // Set before open(), because the switches take their first positions from the record.
  data().setSoundOFF(true);
  OptionScene* options = open();
  ASSERT_NE(options, nullptr);
  ASSERT_NE(control(OptionScene::kMusicTag), nullptr);
  // Music and sound are stored as "off" flags while notifications are stored as an "on" flag.
  // SoundOFF true therefore shows as a switch that is off, and NotificationOthers true as one that
  // is on.
  EXPECT_TRUE(control(OptionScene::kMusicTag)->isOn());
  EXPECT_FALSE(control(OptionScene::kSoundTag)->isOn());
  EXPECT_TRUE(control(OptionScene::kNotificationTag)->isOn());

  clearSounds();
  flip(OptionScene::kSoundTag);
  EXPECT_FALSE(data().SoundOFF());
  // The whole list is compared, so a second sound would fail the test as surely as a missing one;
  // that is why the list is cleared just before the flip.
  EXPECT_EQ(sounds(), std::vector<std::string>{"shroom_pop.caf"});
  EXPECT_FLOAT_EQ(eng::AudioEngine::shared().effectsVolume(), 1.0f);
  flip(OptionScene::kMusicTag);
  EXPECT_TRUE(data().MusicOFF());
  EXPECT_FALSE(eng::AudioEngine::shared().isBackgroundMusicPlaying());
  flip(OptionScene::kNotificationTag);
  EXPECT_FALSE(data().NotificationOthers());
  EXPECT_TRUE(data().NotificationCrops()) << "not this screen's";
  clearSounds();
  flip(OptionScene::kSoundTag);
  EXPECT_TRUE(sounds().empty()) << "turning the sound off is silent";
  EXPECT_FLOAT_EQ(eng::AudioEngine::shared().effectsVolume(), 0.0f);

  // The scene is left here, so from this point the test asks running() and no longer uses the
  // options pointer.
  options->startCallback();
  stepFrames(2);
  EXPECT_NE(dynamic_cast<OpeningScene*>(running()), nullptr);
  EXPECT_EQ(control(OptionScene::kMusicTag), nullptr) << "the switches leave with the screen";
  fnd::RefPtr<UserData> file = savedRecord();
  ASSERT_TRUE(file);
  // Music was flipped once and sound twice: MusicOFF ends true, while SoundOFF went true, false,
  // true.
  EXPECT_TRUE(file->MusicOFF());
  EXPECT_TRUE(file->SoundOFF());
  EXPECT_FALSE(file->NotificationOthers());
}

TEST_F(Options, AnsweringNoBringsTheSwitchesBackAsTheyWere) {
  // An untouched record shows this switch on, so starting from false proves that the rebuilt
  // switch reads the record and does not fall back to a default.
  data().setNotificationOthers(false);
  OptionScene* options = open();
  options->messageWindowMake();
  EXPECT_EQ(control(OptionScene::kNotificationTag), nullptr) << "the switches make way for the dialog";
  auto* dialog = dynamic_cast<VLUIConfirmLayer*>(options->getChildByTag(OptionScene::kResetDialogTag));
  ASSERT_NE(dialog, nullptr);
  options->messageWindowMake();  // a second press makes no second dialog
  int dialogs = 0;
  // Each comparison adds 0 or 1, so the sum is the number of children carrying the dialog's tag.
  for (const auto& c : options->children()) dialogs += c->tag() == OptionScene::kResetDialogTag;
  EXPECT_EQ(dialogs, 1);
  dialog->pushCancel();
  stepFrames(2);
  ASSERT_NE(control(OptionScene::kNotificationTag), nullptr);
  EXPECT_FALSE(control(OptionScene::kNotificationTag)->isOn());
  EXPECT_EQ(control(OptionScene::kMusicTag)->frame().origin, (eng::Vec2{260, 79}));
  EXPECT_NE(std::find(logs.begin(), logs.end(), "o_popupw9_game_restart_no"), logs.end());
}

TEST_F(Options, TheResetKeepsTheIdentityAndStartsEverythingElseAfresh) {
  data().setUUID(std::string("11111111-2222-3333-4444-555555555555"));
  data().setUserCode("QWERTY");
  data().setGold(987654);
  data().setLv(30);
  fnd::RefPtr<User> replaced;
  // The replacer is set through a static function and captures a local by reference, so it must
  // not be called once this test body has ended.
  OptionScene::setUserReplacer([&](fnd::RefPtr<User> u) {
    replaced = u;
    testsupport::gameContext().user = u;
  });
  OptionScene* options = open();
  options->messageWindowMake();
  auto* dialog = dynamic_cast<VLUIConfirmLayer*>(options->getChildByTag(OptionScene::kResetDialogTag));
  ASSERT_NE(dialog, nullptr);
  dialog->pushYes();
  stepFrames(2);
  ASSERT_TRUE(replaced);
  // The reset must build a new user object; clearing the old one in place would leave the same
  // pointer and fail here.
  EXPECT_NE(replaced.get(), user.get());
  const UserData& fresh = *replaced->status();
  EXPECT_EQ(fresh.UUID(), std::optional<std::string>("11111111-2222-3333-4444-555555555555"));
  EXPECT_EQ(fresh.userCode(), "QWERTY");
  // Compared with a newly built record, not with fixed numbers, so the test still holds when the
  // starting gold or level is changed.
  EXPECT_EQ(fresh.Gold(), UserData().Gold());
  EXPECT_EQ(fresh.Lv(), UserData().Lv());
  EXPECT_FALSE(fresh.tutorialFinished());
  EXPECT_NE(dynamic_cast<OpeningScene*>(running()), nullptr);
  // Nothing is written before the new game's tutorial ends: the old save stays on disk.
  EXPECT_FALSE(std::filesystem::exists(User::savePathForSlot(0)) && savedRecord() && savedRecord()->Lv() != 30);
}

class Credits : public FrontEndFixture {
 protected:
  CreditScene* open() {
    fnd::RefPtr<CreditScene> credits = CreditScene::node();
    show(credits.get());
    return dynamic_cast<CreditScene*>(running());
  }
  // The view point of the middle of a node.
  eng::Vec2 middleOf(const eng::Node* n) {
    // Half the content size is the middle in the node's own space: a 40 by 20 node gives (20, 10).
    // That point goes to world space and then to view points, the space tapView takes.
    const eng::Size s = n->contentSize();
    const eng::Vec2 world = n->convertToWorldSpace({s.width / 2, s.height / 2});
    return eng::Director::shared().engineToView(world);
  }
};

TEST_F(Credits, EachCornerBoxPlaysItsNoteAndATouchElsewherePlaysNothing) {
  CreditScene* credits = open();
  ASSERT_NE(credits, nullptr);
  const char* notes[] = {"do.caf", "re.caf", "me.caf"};
  // Boxes and notes are paired by index, so the order of box() matters. Clearing in each pass
  // keeps one box's note out of the next comparison.
  for (size_t i = 0; i < 3; ++i) {
    clearSounds();
    tapView(middleOf(credits->box()[i].get()));
    EXPECT_EQ(sounds(), std::vector<std::string>{notes[i]}) << i;
  }
  clearSounds();
  tapView({240, 120});
  EXPECT_TRUE(sounds().empty());
  EXPECT_EQ(running(), credits);
}

// The roles name people, as credits do; what the pictures and sounds are made from is said in a
// line of its own, not written as an artist's name.
TEST_F(Credits, TheRolesNamePeopleAndTheSourcesStandInALineOfTheirOwn) {
  CreditScene* credits = open();
  ASSERT_NE(credits, nullptr);
  // Labels at any depth are gathered here, and equal texts collapse into one entry, so count()
  // gives only 0 or 1.
  std::set<std::string> texts;
  // A std::function held by reference lets the lambda call itself for the children.
  std::function<void(eng::Node*)> walk = [&](eng::Node* n) {
    if (auto* l = dynamic_cast<eng::TextLabel*>(n)) texts.insert(l->string());
    for (const auto& c : n->children()) walk(c.get());
  };
  walk(credits);
  for (const char* source : {"mirel's SVG templates", "Noto Emoji (Google)", "Synthesised sounds", "Synth melodies"})
    EXPECT_FALSE(texts.count(source)) << "a role's name is a source: " << source;
  // rfind with position 0 can match only at the start, so this is a prefix test. The earlier
  // count() checks match whole strings, which is why a source may stand inside this longer line
  // but not as a label of its own.
  const auto line = std::find_if(texts.begin(), texts.end(), [](const std::string& t) { return t.rfind("Pictures:", 0) == 0; });
  ASSERT_NE(line, texts.end()) << "no line of the sources";
  for (const char* source : {"mirel's SVG templates", "Noto Emoji (Google)"}) EXPECT_NE(line->find(source), std::string::npos) << source;
  EXPECT_TRUE(texts.count("Sounds and music: synthesised"));
  EXPECT_TRUE(texts.count("Art Direction"));
  EXPECT_FALSE(texts.count("Mirel Studio"));
}

TEST_F(Credits, TheGameLogoSwapsTheTunesAndTwiceRestoresThemTheExitLeadsToTheTitle) {
  CreditScene* credits = open();
  // The starting flag is read, not assumed. If it is false, the first swap plays the main intro
  // and the second returns to the title intro; if it is true, the two tunes trade places.
  const bool before = data().SwapSongs();
  credits->swapAction();
  EXPECT_NE(data().SwapSongs(), before);
  EXPECT_EQ(audio->currentMusic(), before ? "mirel_title_intro.aifc" : "mirel_main_intro.aifc");
  credits->swapAction();
  EXPECT_EQ(data().SwapSongs(), before);
  EXPECT_EQ(audio->currentMusic(), before ? "mirel_main_intro.aifc" : "mirel_title_intro.aifc");
  clearSounds();
  credits->popPlay();
  EXPECT_EQ(sounds(), std::vector<std::string>{"shroom_pop.caf"});
  // popPlay() only makes its sound; the scene changes through startCallback() below.
  EXPECT_EQ(running(), credits);
  credits->startCallback();
  stepFrames(2);
  EXPECT_NE(dynamic_cast<OpeningScene*>(running()), nullptr);
}

}  // namespace
