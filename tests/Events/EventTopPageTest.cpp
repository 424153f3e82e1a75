// The event top page: the cool-down of a normal play and its paid skip, the paid-play window that
// the server publishes, the tutorial that unlocks the page, points and rank from the server (a
// refused reply changes nothing), and the page's picture.
#include "EventFixture.h"
#include "Events/VLLimitedEventLayerTop.h"
#include "support/FarmScreenshot.h"
#include "MiniGame/MiniGameRoster.h"
#include "UILayers/VLUIConfirmLayer.h"
#include "foundation/DateFormatter.h"
#include "foundation/TimeZone.h"
#include "ui/WebView.h"

namespace {

using Top = VLLimitedEventLayerTop;

// The RefPtr keeps the last opened page alive after it is removed from the farm, so a test can
// still read it. Calling open() again replaces it.
class EventTopPageTest : public EventFixture {
 protected:
  // Server replies, faults and player data have to be in place before this call, because the page
  // asks the server while it opens and settle() runs before the return. The result is null when no
  // page could be built, which is why callers wrap it in ASSERT_TRUE.
  Top* open(int kind = 1) {
    page = Top::layerWithLayer(farm.get(), record(), record().get("event_id").intValue(), kind, kind);
    if (!page) return nullptr;
    farm->addChild(page.get(), 5999, 95);
    settle();
    return page.get();
  }
  // A paid-play window that opened an hour ago and lasts two days.
  void openWindow(int jewel) {
    fnd::DateFormatter f("yyyy/MM/dd HH:mm", fnd::TimeZone::defaultZone());
    // The server hands these values out at the next /event2/getProperty request, so the window
    // must be published before open(). The pattern has no seconds, so the start can come out up to
    // a minute early, which does not matter against 48 hours.
    server.setProperty(jewel, 48, f.string(VLUtil::localDate(fnd::Date::now()) - 3600));
  }
  // Gives null when the tag is missing or belongs to something other than a menu item. The tests
  // dereference the result directly, so they may ask only for tags the page really has.
  eng::MenuItem* button(int tag) { return dynamic_cast<eng::MenuItem*>(page->menu()->getChildByTag(tag)); }
  fnd::RefPtr<Top> page;
};

TEST_F(EventTopPageTest, CoolDownHoursAndMinutes) {
  struct Case {
    double elapsed;
    int T;
    bool runs;
    int hours, minutes;
  };
  // Elapsed time is in seconds and T in hours. What remains is rounded up to a whole minute: 30 s
  // left reads 0 h 1 min, and 1 h 59 min 30 s left reads 2 h 0 min, never 1 h 60 min. Exactly
  // three hours gone already ends the cool-down, and a clock set back an hour makes it longer, 4 h
  // instead of 3.
  for (const Case& c : {Case{3 * 3600 - 30, 3, true, 0, 1}, Case{2 * 3600, 3, true, 1, 0},
                        Case{3600 + 30, 3, true, 2, 0}, Case{3 * 3600, 3, false, 0, 0},
                        Case{-3600, 3, true, 4, 0}, Case{10, 0, false, 0, 0}}) {
    auto left = Top::coolDown(c.elapsed, c.T);
    ASSERT_EQ(left.has_value(), c.runs) << c.elapsed;
    // A finished cool-down has no value, so there are no hours or minutes to compare.
    if (!left) continue;
    EXPECT_EQ(left->hours, c.hours) << c.elapsed;
    EXPECT_EQ(left->minutes, c.minutes) << c.elapsed;
  }
}

// The hours gone are cut to their integer part toward zero: a clock set back by less than an
// hour counts as no hour gone, so a "time_to_action" of 0 leaves the button at "GO!".
TEST_F(EventTopPageTest, CoolDownTakesTheIntegerPartOfTheHoursGoneEvenBelowZero) {
  struct Case {
    double elapsed;
    int T;
    bool runs;
    int hours;
  };
  // Half an hour below zero is -0.5 hours, cut to 0, so T = 0 leaves nothing to wait for. At -3600
  // the cut gives -1, and 0 - (-1) leaves one hour. Rounding down instead would start a cool-down
  // at -1800 already.
  for (const Case& c : {Case{-1800, 0, false, 0}, Case{-3599, 0, false, 0}, Case{-3600, 0, true, 1},
                        Case{-1800, 1, true, 1}}) {
    auto left = Top::coolDown(c.elapsed, c.T);
    ASSERT_EQ(left.has_value(), c.runs) << c.elapsed << " with " << c.T;
    if (left) EXPECT_EQ(left->hours, c.hours) << c.elapsed << " with " << c.T;
  }
}

TEST_F(EventTopPageTest, PointsAndRankComeFromTheServer) {
  // Marks the tutorial as done; without it the page stays locked.
  data().setFirstEventPlay(true);
  ASSERT_TRUE(open());
  EXPECT_EQ(page->eventProgressLabel()->string(), "930");
  // The number must reach both the label and the player's data, since other code reads the stored
  // value without the page.
  EXPECT_EQ(data().miniGameEventPlayDamageGiven(), 930);
  EXPECT_EQ(data().limitedEventRanking(), 7);
  EXPECT_EQ(page->rankLabel()->string(), EventPage::rankText(7));
}

TEST_F(EventTopPageTest, RefusedPointAndRankRepliesChangeNothing) {
  data().setMiniGameEventPlayDamageGiven(55);
  for (eventtest::Fault f : {eventtest::Fault::Garbage, eventtest::Fault::WrongHash, eventtest::Fault::Empty,
                             eventtest::Fault::NotList}) {
    server.setFault("/event2/point", f);
    server.setFault("/event2/rank_my", f);
    // A rank is stored before each opening, yet the label has to show the fallback text, so an old
    // rank is not passed off as a current one.
    data().setLimitedEventRanking(4);
    ASSERT_TRUE(open());
    // Said, not left as "---" for ever.
    EXPECT_EQ(page->eventProgressLabel()->string(), fnd::localized("limited_event_points_failed")) << int(f);
    // The 55 was set once before the loop, so it has to survive all four kinds of bad reply in a
    // row.
    EXPECT_EQ(data().miniGameEventPlayDamageGiven(), 55) << int(f);
    EXPECT_EQ(page->rankLabel()->string(), fnd::localized("limited_event11")) << int(f);
    page->removeFromParentAndCleanup(true);
  }
}

TEST_F(EventTopPageTest, BeforeTheTutorialOnlyTheTutorialAnswers) {
  ASSERT_TRUE(open());
  EXPECT_FALSE(button(Top::kRankingTag)->isEnabled());
  EXPECT_FALSE(button(Top::kRuleTag)->isEnabled());
  // The call itself is refused while the page is locked: no popup appears even though the method
  // is reached without its button.
  page->makePopUpForSale();
  EXPECT_FALSE(page->getChildByTag(Top::kFoodPopupTag));
  // The tutorial is pushed over the page's scene and unlocks it.
  eng::Scene* before = eng::Director::shared().runningScene();
  page->musoTutorial();
  stepFrames(2);
  EXPECT_NE(eng::Director::shared().runningScene(), before);
  // The flag is set while the tutorial's scene is still the running one, so unlocking does not
  // wait for the player to finish it.
  EXPECT_TRUE(data().firstEventPlay());
  EXPECT_TRUE(button(Top::kRankingTag)->isEnabled());
  EXPECT_TRUE(button(Top::kRuleTag)->isEnabled());
}

TEST_F(EventTopPageTest, ThePaidWindowComesFromTheEventProperty) {
  data().setFirstEventPlay(true);
  ASSERT_TRUE(open());
  // No window published: the button is grey and answers with the closed-sale message.
  EXPECT_FALSE(VLUtil::ifMusoSaleOn());
  EXPECT_EQ(button(Top::kMusoTag)->color(), (eng::Color3B{180, 180, 180}));
  page->musoPlay();
  EXPECT_TRUE(page->getChildByTag(Top::kMessageTag));
  page->removeFromParentAndCleanup(true);

  // The property is read when a page opens, so the first page is removed and a second one opened
  // to see the new window.
  openWindow(7);
  ASSERT_TRUE(open());
  EXPECT_TRUE(VLUtil::ifMusoSaleOn());
  EXPECT_EQ(user->musoPlayCost(), 7);
  EXPECT_TRUE(shows(page.get(), "7 " + fnd::localized("hybrid09")));
  // A forged property closes the window again.
  page->removeFromParentAndCleanup(true);
  server.setFault("/event2/getProperty", eventtest::Fault::WrongHash);
  ASSERT_TRUE(open());
  EXPECT_FALSE(VLUtil::ifMusoSaleOn());
  // The price goes back to 0 too; the 7 from the earlier accepted reply must not outlive the
  // window it came with.
  EXPECT_EQ(user->musoPlayCost(), 0);
}

TEST_F(EventTopPageTest, TheCoolDownIsSkippedForJewels) {
  data().setFirstEventPlay(true);
  data().setJewel(20);
  // One hour gone keeps the cool-down running, which the isAbleToGotoSell() check below confirms
  // before the skip is tried.
  const fnd::Date last = fnd::Date::now() - 3600;
  data().setLimitedEventPreviousDate(last);
  MiniGameRoster::build(user.get(), true);
  for (int id : {101, 201, 301}) data().foodPossession().set(fnd::Value(std::to_string(id)), fnd::Value(3));
  bool started = false;
  // Takes the place of the real food selection, so the test can see that the start was reached
  // without building a round.
  MiniGameLinks::paperTossFoodSelectionScene = [&] {
    started = true;
    return eng::Scene::create();
  };
  ASSERT_TRUE(open());
  EXPECT_FALSE(page->isAbleToGotoSell());
  page->makePopUpForSale();
  ASSERT_TRUE(page->getChildByTag(Top::kFoodPopupTag));
  page->paperTossEventPushed();
  auto* question = find<VLUIConfirmLayer>(page.get());
  ASSERT_TRUE(question);
  question->pushYes();
  const int price = record().get("sweet_price_for_paid_action").intValue();
  EXPECT_EQ(data().Jewel(), 20 - price);
  // The skip does not clear the date but moves it back by 14400 s, which is four hours. With one
  // hour already gone, the page then counts five.
  EXPECT_EQ(*data().limitedEventPreviousDate(), last - 14400);
  EXPECT_TRUE(started);
}

TEST_F(EventTopPageTest, TooFewJewelsChargeNothing) {
  data().setFirstEventPlay(true);
  data().setJewel(0);
  data().setLimitedEventPreviousDate(fnd::Date::now() - 60);
  MiniGameRoster::build(user.get(), true);
  for (int id : {101, 201, 301}) data().foodPossession().set(fnd::Value(std::to_string(id)), fnd::Value(3));
  ASSERT_TRUE(open());
  page->makePopUpForSale();
  page->paperTossEventPushed();
  auto* question = find<VLUIConfirmLayer>(page.get());
  // The confirm layer opens even with no jewels, so the player gets an answer instead of a dead
  // button. Cancelling it must leave the balance at 0, not below.
  ASSERT_TRUE(question);
  question->pushCancel();
  EXPECT_EQ(data().Jewel(), 0);
}

TEST_F(EventTopPageTest, TheRulePageLoadsTheEventsRulesAndGoesWithItsClose) {
  data().setFirstEventPlay(true);
  ASSERT_TRUE(open());
  page->pushRuleMenu();
  // The web view is a platform control on the engine's view, not a child node of the page. It has
  // to be looked up there, and removing the page's nodes alone would not take it away.
  auto* web = dynamic_cast<ui::WebView*>(VLUtil::glView()->viewWithTag(Top::kRuleWebViewTag));
  ASSERT_TRUE(web);
  // The address is not set at once, so the test waits for it before looking at its parts.
  ASSERT_TRUE(waitFor([&] { return !web->url().empty(); }, 5));
  EXPECT_NE(web->url().find("/notice/mirel/release/web_"), std::string::npos) << web->url();
  EXPECT_EQ(server.requests("/notice/rule"), 1);
  // Input to the page is off while the rules cover it, and cancelRuleMenu() has to turn it on
  // again.
  EXPECT_FALSE(page->isInputEnabled());
  page->cancelRuleMenu();
  EXPECT_FALSE(VLUtil::glView()->viewWithTag(Top::kRuleWebViewTag));
  EXPECT_TRUE(page->isInputEnabled());
  // Leaving the page takes every platform control it laid over the engine's view with it.
  page->pushRuleMenu();
  // Leaves with the rules still open, without cancelRuleMenu(), so quitLayer() has to remove the
  // web view itself.
  page->quitLayer();
  EXPECT_FALSE(VLUtil::glView()->viewWithTag(Top::kRuleWebViewTag));
}

TEST_F(EventTopPageTest, ThePagePicture) {
  data().setFirstEventPlay(true);
  data().setMiniGameEventPlayDestroyed(2);
  openWindow(5);
  ASSERT_TRUE(open());
  eng::SoftwareRenderer r({480, 320}, 1);
  eng::Director::shared().drawScene(r);
  // Only the writing of the picture is checked here; the words on the page are checked through its
  // nodes below.
  ASSERT_TRUE(r.capturePNG(farmshot::screenshotPath("event_top_page.png")));
  EXPECT_TRUE(shows(page.get(), "GO!"));
  EXPECT_TRUE(shows(page.get(), fnd::str::format(fnd::localized("limited_event69"), {1})));
}

}  // namespace
