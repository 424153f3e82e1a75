// The title: the notice language rule, the ticker from the static host and its removal at status
// 400, the change flag by UTF-8 length, a late notice dropped, the top-edge touch and the board,
// Play through the clock check and the transition into the game, the failed check's dialog, the
// debug mode's way straight in, and the music fade.
#include <chrono>
#include <thread>

#include "Data/UserData.h"
#include "FrontEndFixture.h"
#include "Scenes/OpeningScene.h"
#include "Scenes/TransitionScene.h"
#include "UILayers/ClockDialogLayer.h"
#include "UILayers/VLUIConfirmLayer.h"
#include "UILayers/VLWebViewLayer.h"
#include "UILayers/WebNotice.h"
#include "Util/VLUtil.h"
#include "engine/AudioEngine.h"
#include "engine/ColorLayer.h"
#include "engine/Director.h"
#include "engine/TextLabel.h"
#include "foundation/UserDefaults.h"
#include "ui/View.h"

namespace {

using frontendtest::FrontEndFixture;
using frontendtest::Reply;

// A preferred language naming Japanese or Korean is used as it stands, region included.
TEST(NoticeLanguage, JapaneseAndKoreanKeepTheWholePreferredLanguageChineseScriptsShareOneAndTheRestReadEnglish) {
  const std::pair<const char*, const char*> cases[] = {
      {"ja", "ja"}, {"ko", "ko"}, {"ja-JP", "ja-JP"}, {"ko-KR", "ko-KR"}, {"zh-Hant", "zh-Han"}, {"zh-Hans", "zh-Han"},
      {"zh", "en"}, {"fr", "en"}, {"en-GB", "en"},    {"", "en"}};
  for (const auto& [preferred, expected] : cases) EXPECT_EQ(webnotice::noticeLanguage(preferred), expected) << preferred;
}

class Title : public FrontEndFixture {
 protected:
  void SetUp() override {
    FrontEndFixture::SetUp();
    noticePath = "/notice/mirel/release/notice_" + OpeningScene::getLocalLangage() + ".txt";
  }
  OpeningScene* open() {
    fnd::RefPtr<OpeningScene> title = OpeningScene::node();
    show(title.get());
    return dynamic_cast<OpeningScene*>(running());
  }
  eng::TextLabel* barText(OpeningScene* title) {
    eng::Node* bar = title->getChildByTag(OpeningScene::kNoticeBarTag);
    return bar && !bar->children().empty() ? dynamic_cast<eng::TextLabel*>(bar->children().front().get()) : nullptr;
  }
  // The notice download has ended (the title keeps no connection body).
  bool noticeRequested() const { return !host.targets(noticePath).empty(); }
  std::optional<std::string> storedNotice() const {
    return fnd::UserDefaults::standard().string(OpeningScene::kNoticeTextKey);
  }
  std::string noticePath;
};

TEST_F(Title, TheNoticeScrollsInABarWithTheInfoButtonAndAChangedLengthSetsTheFlag) {
  host.set(noticePath, Reply{200, "Spring festival!"});
  OpeningScene* title = open();
  ASSERT_NE(title, nullptr);
  ASSERT_TRUE(stepUntil([&] { return barText(title) != nullptr; }));
  EXPECT_EQ(barText(title)->string(), "Spring festival!");
  ASSERT_NE(title->infoBtn(), nullptr);
  EXPECT_EQ(title->infoBtn()->superview(), VLUtil::glView());
  EXPECT_TRUE(user->notificationFlag());
  EXPECT_EQ(storedNotice(), "Spring festival!");
  // The text moves left at 100 points a second.
  const float x0 = barText(title)->position().x;
  advance(1.0);
  EXPECT_NEAR(x0 - barText(title)->position().x, 100, 3);

  // Same number of UTF-8 bytes, other words: not counted as a change.
  user->setNotificationFlag(false);
  host.set(noticePath, Reply{200, "Autumn festival!"});
  title = open();
  ASSERT_TRUE(stepUntil([&] { return barText(title) != nullptr; }));
  EXPECT_FALSE(user->notificationFlag());
  EXPECT_EQ(storedNotice(), "Autumn festival!");
}

TEST_F(Title, AStatusOf400RemovesTheStoredNoticeAndShowsNoBar) {
  fnd::UserDefaults::standard().set(OpeningScene::kNoticeTextKey, fnd::Value("old notice"));
  host.set(noticePath, Reply{400, "gone"});
  OpeningScene* title = open();
  ASSERT_TRUE(stepUntil([&] { return !storedNotice(); }));
  advance(0.5);
  EXPECT_EQ(title->getChildByTag(OpeningScene::kNoticeBarTag), nullptr);
  EXPECT_EQ(title->infoBtn(), nullptr);
  EXPECT_FALSE(user->notificationFlag());
}

TEST_F(Title, ANoticeThatIsNotUtf8IsNoNotice) {
  fnd::UserDefaults::standard().set(OpeningScene::kNoticeTextKey, fnd::Value("old notice"));
  host.set(noticePath, Reply{200, "caf\xe9 \xff"});
  OpeningScene* title = open();
  ASSERT_TRUE(stepUntil([&] { return !storedNotice(); }));
  advance(0.2);
  EXPECT_EQ(title->getChildByTag(OpeningScene::kNoticeBarTag), nullptr);
  EXPECT_FALSE(user->notificationFlag());
}

TEST_F(Title, ANoticeArrivingAfterTheTitleIsLeftChangesNothing) {
  fnd::UserDefaults::standard().set(OpeningScene::kNoticeTextKey, fnd::Value("old"));
  host.set(noticePath, [](const httplib::Request&) {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    return Reply{200, "a much longer notice"};
  });
  OpeningScene* title = open();
  title->removeInfoRelated();  // as Options, Help and Credits do
  ASSERT_TRUE(title->noticeLoading());
  ASSERT_TRUE(stepUntil([&] { return !title->noticeLoading(); }));
  EXPECT_TRUE(noticeRequested());
  EXPECT_EQ(title->getChildByTag(OpeningScene::kNoticeBarTag), nullptr);
  EXPECT_EQ(storedNotice(), "old");
  EXPECT_FALSE(user->notificationFlag());
}

TEST_F(Title, OfflineNoNoticeIsAskedForAndTheStoredTextStays) {
  reach->setFlags(0);
  fnd::UserDefaults::standard().set(OpeningScene::kNoticeTextKey, fnd::Value("kept"));
  host.set(noticePath, Reply{200, "new"});
  OpeningScene* title = open();
  advance(0.5);
  EXPECT_FALSE(noticeRequested());
  EXPECT_EQ(title->getChildByTag(OpeningScene::kNoticeBarTag), nullptr);
  EXPECT_EQ(storedNotice(), "kept");
}

TEST_F(Title, ATouchEndingWithin45PointsOfTheTopOpensTheBoardOnce) {
  OpeningScene* title = open();
  ASSERT_NE(title, nullptr);
  tapView({240, 46});  // 46 points below the top edge
  EXPECT_EQ(title->getChildByTag(OpeningScene::kBoardTag), nullptr);
  tapView({240, 44});
  auto* board = dynamic_cast<VLWebViewLayer*>(title->getChildByTag(OpeningScene::kBoardTag));
  ASSERT_NE(board, nullptr);
  EXPECT_EQ(board->zOrder(), OpeningScene::kBoardZ);
  EXPECT_EQ(title->state(), 1);
  EXPECT_NE(std::find(logs.begin(), logs.end(), "infobotton"), logs.end());
  ASSERT_NE(board->webView(), nullptr);
  const std::string page = "/notice/mirel/release/web_" + OpeningScene::getLocalLangage() + "/index.html";
  EXPECT_TRUE(stepUntil([&] { return !host.targets(page).empty(); }));
  // While it is open neither a second touch nor the buttons do anything.
  tapView({240, 10});
  title->optionCallback();
  stepFrames(2);
  EXPECT_EQ(running(), title);
  clearSounds();
  board->cancelNotice();
  stepFrames(1);
  EXPECT_EQ(title->getChildByTag(OpeningScene::kBoardTag), nullptr);
  EXPECT_EQ(title->state(), 0);
  EXPECT_NE(std::find(sounds().begin(), sounds().end(), "button_tap2.caf"), sounds().end());
}

TEST_F(Title, PlayPassesTheClockCheckFadesToWhiteAndFallsThroughTheTransitionIntoTheGame) {
  fnd::RefPtr<eng::Scene> game = eng::Scene::create();
  int made = 0;
  OpeningScene::setFarmSceneMaker([&] {
    ++made;
    return game;
  });
  OpeningScene* title = open();
  title->startCallback();
  EXPECT_EQ(title->getChildByTag(OpeningScene::kMenuTag), nullptr);
  EXPECT_TRUE(title->pushstarting());
  EXPECT_EQ(host.targets("/tm.dat").size(), 1u);
  EXPECT_NE(title->lnSetter(), nullptr);
  advance(1.1);
  auto* cover = dynamic_cast<eng::ColorLayer*>(title->getChildByTag(OpeningScene::kCoverTag));
  ASSERT_NE(cover, nullptr);
  EXPECT_EQ(cover->opacity(), 255);
  // 20 steps of the music fade, 0.1 s, then the 1.4 s fade through white.
  ASSERT_TRUE(stepUntil([] { return dynamic_cast<TransitionScene*>(eng::Director::shared().runningScene()->children().empty()
                                                                       ? nullptr
                                                                       : eng::Director::shared().runningScene()->children().front().get()); },
                        3.0));
  EXPECT_EQ(made, 0);
  EXPECT_NE(std::find(logs.begin(), logs.end(), "screen_touch"), logs.end());
  advance(5.3);
  EXPECT_EQ(made, 0) << "the transition lasts 5.5 s";
  advance(0.4);
  EXPECT_EQ(made, 1);
  EXPECT_EQ(eng::Director::shared().runningScene(), game.get());
}

// Entry is the end of the title's fade into the scene: the fall, the sweets, the dots and the
// timers all run from there, so the figure is still in view when the picture fades to white at
// 4.0 s, the cover is opaque at 5.0 s and the farm takes over at 5.5 s.
TEST_F(Title, TheTransitionRunsItsWholeTimelineOnOneClockFromTheEndOfTheFade) {
  fnd::RefPtr<eng::Scene> game = eng::Scene::create();
  OpeningScene::setFarmSceneMaker([&] { return game; });
  show(eng::Layer::create().get());
  fnd::RefPtr<eng::Scene> next = TransitionScene::scene();
  auto* layer = dynamic_cast<TransitionScene*>(next->children().front().get());
  ASSERT_NE(layer, nullptr);
  const eng::Size win = VLUtil::winSize();
  eng::Node* figure = nullptr;
  for (const auto& c : layer->children())
    if (c->zOrder() == 10 && c->position().x == 0.35f * win.width) figure = c.get();
  ASSERT_NE(figure, nullptr);
  auto* cover = dynamic_cast<eng::ColorLayer*>(layer->getChildByTag(TransitionScene::kCoverTag));
  ASSERT_NE(cover, nullptr);
  eng::Director::shared().replaceScene(eng::FadeTransition::create(OpeningScene::kSceneFade, next.get(), {255, 255, 255}).get());
  ASSERT_TRUE(stepUntil([&] { return eng::Director::shared().runningScene() == next.get(); }, 3.0));
  // The figure waited through the fade at its start.
  EXPECT_FLOAT_EQ(figure->position().y, 1.35f * win.height);
  const float start = figure->position().y;
  advance(4.0);
  EXPECT_NEAR(figure->position().y, start - 550 * 4.0 / 6, 2.0);
  EXPECT_GT(figure->position().y, 0) << "still in view as the fade to white begins";
  EXPECT_LT(cover->opacity(), 16);
  advance(1.05);  // a frame or two for the timer's and the fade's first step
  EXPECT_EQ(cover->opacity(), 255);
  advance(0.35);
  EXPECT_EQ(eng::Director::shared().runningScene(), next.get());
  advance(0.2);
  EXPECT_EQ(eng::Director::shared().runningScene(), game.get()) << "the farm at 5.5 s";
}

TEST_F(Title, AFailedClockCheckShowsItsDialogOnTheTitleAndPlayCanBePressedAgain) {
  host.set("/tm.dat", Reply{404, ""});
  data().setLastRebootMilSec(0);
  OpeningScene* title = open();
  title->startCallback();
  auto* dialog = dynamic_cast<VLUIConfirmLayer*>(title->getChildByTag(ClockDialogLayer::kDialogTag));
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->zOrder(), ClockDialogLayer::kDialogZ);
  EXPECT_FALSE(title->pushstarting());
  EXPECT_NE(title->getChildByTag(OpeningScene::kMenuTag), nullptr);
  title->apologyOK();
  EXPECT_EQ(title->getChildByTag(ClockDialogLayer::kDialogTag), nullptr);
  // The server's clock is back: Play goes on.
  host.set("/tm.dat", Reply{200, "tm"});
  title->startCallback();
  EXPECT_TRUE(title->pushstarting());
}

TEST_F(Title, InDebugModeTheTitleGoesStraightIntoTheGame) {
  data().setDebugMode(true);
  fnd::RefPtr<eng::Scene> game = eng::Scene::create();
  OpeningScene::setFarmSceneMaker([game] { return game; });
  OpeningScene* title = open();
  title->startCallback();
  advance(1.3 + 1.5);
  EXPECT_EQ(eng::Director::shared().runningScene(), game.get());
}

TEST_F(Title, WithTheMusicOffTheSceneChangeStartsAtTheFirstTick) {
  data().setMusicOFF(true);
  OpeningScene* title = open();
  auto* cover = dynamic_cast<eng::ColorLayer*>(title->getChildByTag(OpeningScene::kCoverTag));
  ASSERT_NE(cover, nullptr);
  fnd::RefPtr<eng::ColorLayer> keep(cover);
  title->startCallback();
  advance(0.2);
  EXPECT_NE(dynamic_cast<eng::FadeTransition*>(eng::Director::shared().runningScene()), nullptr)
      << "the fade through white has begun";
  EXPECT_LT(cover->opacity(), 255) << "while the white cover is still fading in";
}

}  // namespace
