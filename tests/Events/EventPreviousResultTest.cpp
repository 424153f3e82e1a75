// The previous event's result: points and rank shown, the reward tier of the rank, and the one
// claim recorded in eventReceivedData; the reward popup's texts.
#include "EventFixture.h"
#include "Events/VLLimitedEventLayerTeamResult.h"
#include "Events/VLLimitedEventReward.h"
#include "UILayers/VLUIConfirmLayer.h"
#include "VLPlistClass.h"
#include "foundation/Str.h"

namespace {

using Result = VLLimitedEventLayerTeamResult;

class EventPreviousResultTest : public EventFixture {
 protected:
  // Each reward_rank is the first rank past its tier: 2 covers rank 1, 11 covers ranks 2 to 10 and
  // 101 covers 11 to 100. The third tier matches but holds no reward, which one of the tests
  // relies on.
  void SetUp() override {
    EventFixture::SetUp();
    server.setEventRecord({{"reward_rank_1", 2}, {"reward_jewel_1", 50}, {"reward_deko_1", 431},
                           {"reward_rank_2", 11}, {"reward_jewel_2", 20}, {"reward_deko_2", 0},
                           {"reward_rank_3", 101}, {"reward_jewel_3", 0}, {"reward_deko_3", 0}});
  }
  // Opens the result of event 9, the id under which a claim is later recorded. settle() lets the
  // replies run, so the points and rank are in place before a test looks at them.
  Result* open() {
    page = Result::layerWithLayer(farm.get(), 9, 1, 0);
    if (!page) return nullptr;
    farm->addChild(page.get(), 5999, 95);
    settle();
    return page.get();
  }
  fnd::RefPtr<Result> page;
};

// Checks both sides of each bound: rank 10 is below 11 and gets 20 jewels, while rank 11 moves on
// to the third tier's 5. Rank 101 is below no bound and gets nothing; rank 0 is below 2 and so
// counts as the first tier. A missing reward_deko reads as 0.
TEST_F(EventPreviousResultTest, TiersByRank) {
  const fnd::Value tiers = fnd::Value::dict({{"reward_rank_1", 2}, {"reward_jewel_1", 50}, {"reward_deko_1", 431},
                                             {"reward_rank_2", 11}, {"reward_jewel_2", 20},
                                             {"reward_rank_3", 101}, {"reward_jewel_3", 5}});
  struct Case {
    int rank, jewels, deco;
  };
  for (const Case& c : {Case{1, 50, 431}, Case{2, 20, 0}, Case{10, 20, 0}, Case{11, 5, 0}, Case{100, 5, 0},
                        Case{101, 0, 0}, Case{0, 50, 431}}) {
    const Result::Reward r = Result::tierFor(tiers, c.rank);
    EXPECT_EQ(r.jewels, c.jewels) << c.rank;
    EXPECT_EQ(r.deco, c.deco) << c.rank;
  }
}

TEST_F(EventPreviousResultTest, ShowsThePreviousPointsWithoutTouchingTheCurrentOnes) {
  finishOpening();
  // A current value unlike the previous event's, so that overwriting it would show.
  data().setMiniGameEventPlayDamageGiven(12);
  ASSERT_TRUE(open());
  // The fixture ranks the player 7th, and its rows score 1000 - 10 * rank, which gives 930.
  EXPECT_EQ(page->eventProgressLabel()->string(), "930");
  EXPECT_EQ(data().miniGameEventPlayDamageGiven(), 12);
  EXPECT_EQ(page->rankLabel()->string(), EventPage::rankText(7));
  picture("event_previous_result.png");
}

TEST_F(EventPreviousResultTest, TheTitleNamesTheLastFestivalNotItsNumber) {
  ASSERT_TRUE(open());
  std::vector<std::string> texts;
  std::function<void(eng::Node&)> walk = [&](eng::Node& n) {
    if (auto* l = dynamic_cast<eng::TextLabel*>(&n)) texts.push_back(l->string());
    for (const auto& c : n.children()) walk(*c);
  };
  walk(*page);
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Last festival's results"), texts.end());
  // No label anywhere on the page may carry a number in this form, not just the title.
  for (const std::string& t : texts) EXPECT_EQ(t.find("no. "), std::string::npos) << t;
}

TEST_F(EventPreviousResultTest, TheJewelRewardIsClaimedOnce) {
  data().setJewel(3);
  ASSERT_TRUE(open());
  page->getReward();
  settle();
  // The 3 jewels from above plus the 20 of tier 2, since 7 is below 11 but not below 2.
  EXPECT_EQ(data().Jewel(), 23);  // rank 7: tier 2
  const fnd::Value* claim = data().eventReceivedData().find(fnd::Value(9));
  ASSERT_TRUE(claim);
  EXPECT_EQ(claim->get("rank").intValue(), 7);
  EXPECT_EQ(claim->get("point").intValue(), 930);
  // The flag is false even though the jewels have been paid, so the presence of the entry, not
  // this flag, tells that a claim was made.
  EXPECT_FALSE(claim->get("gotReward").boolValue());
  EXPECT_EQ(claim->get("rewardInfo").get("reward_rank_2").intValue(), 11);
  auto* dialog = find<VLUIConfirmLayer>(page.get());
  ASSERT_TRUE(dialog);
  EXPECT_TRUE(shows(dialog, fnd::str::format(fnd::localized("limited_event25"), {20})));

  // A second claim asks nothing and pays nothing.
  page->removeFromParentAndCleanup(true);
  ASSERT_TRUE(open());
  // Counted after the page is open again, so that only requests made by the second claim could
  // change it.
  const int asked = server.requests("/event2/event");
  page->getReward();
  settle();
  EXPECT_EQ(server.requests("/event2/event"), asked);
  EXPECT_EQ(data().Jewel(), 23);
  EXPECT_TRUE(shows(page.get(), fnd::localized("n92title")));
}

TEST_F(EventPreviousResultTest, TheTopTierPaysItsDecorationAndShowsThePopup) {
  finishOpening();
  // Moves the player to rank 1, the one tier with a decoration.
  server.setRanking(ranking(25, 1));
  // The warehouse is keyed by the id as a string, unlike the claims, which are keyed by a number.
  // The count is kept because the check is for one more, whatever the farm already had.
  const int had = data().warehouse().get(fnd::Value("431")).intValue();
  ASSERT_TRUE(open());
  page->getReward();
  // Must come before settle(): the first claim's reply has not run yet, so this call meets a claim
  // still in progress.
  page->getReward();  // a second tap during the claim starts nothing
  settle();
  EXPECT_EQ(server.requests("/event2/event"), 1);
  EXPECT_EQ(data().warehouse().get(fnd::Value("431")).intValue(), had + 1);
  auto* popup = find<VLLimitedEventReward>(page.get());
  ASSERT_TRUE(popup);
  EXPECT_TRUE(data().eventReceivedData().contains(fnd::Value(9)));
  EXPECT_FALSE(popup->text().empty());
  picture("event_reward_popup.png");
}

TEST_F(EventPreviousResultTest, AMatchingTierWithoutRewardRecordsNothing) {
  // Forty rows are needed for the player to be listed at rank 30, inside the empty third tier.
  server.setRanking(ranking(40, 30));
  ASSERT_TRUE(open());
  page->getReward();
  settle();
  EXPECT_FALSE(data().eventReceivedData().contains(fnd::Value(9)));
  EXPECT_TRUE(shows(page.get(), fnd::localized("limited_event46")));
}

TEST_F(EventPreviousResultTest, RefusedRepliesPayNothing) {
  // Breaks the claim at two points in turn: the rank reply, then the event reply that carries the
  // tiers.
  for (const char* path : {"/event2/rank_my", "/event2/event"}) {
    server.setFault(path, eventtest::Fault::NotList);
    data().setJewel(3);
    ASSERT_TRUE(open());
    page->getReward();
    settle();
    EXPECT_EQ(data().Jewel(), 3) << path;
    EXPECT_FALSE(data().eventReceivedData().contains(fnd::Value(9))) << path;
    // The claim must end on failure too; left in progress, it would block later taps.
    EXPECT_FALSE(page->claiming()) << path;
    page->removeFromParentAndCleanup(true);
    // Clears this fault so the next round fails only at its own path.
    server.setFault(path, eventtest::Fault::None);
  }
}

TEST_F(EventPreviousResultTest, TheRewardPopupSaysWhatWasGiven) {
  // The decoration id comes before the jewel count, and the one that is 0 is left out of the text.
  fnd::RefPtr<VLLimitedEventReward> jewels = VLLimitedEventReward::layerWithLayer(farm.get(), 0, 300);
  EXPECT_EQ(jewels->text(), fnd::str::format(fnd::localized("limited_event25"), {300}));
  fnd::RefPtr<VLLimitedEventReward> deco = VLLimitedEventReward::layerWithLayer(farm.get(), 431, 0);
  auto* plist = dynamic_cast<VLPlistClass*>(VLUtil::sharedPlist());
  ASSERT_TRUE(plist);
  // The expected name is read from the game's own item table, so the check follows the data if the
  // item is renamed.
  const std::string name = plist->getMarketkeyDictionaryByID(431).get("name_en").stringValue();
  EXPECT_EQ(deco->text(), fnd::str::format(fnd::localized("limited_event24"), {name}));
  farm->addChild(deco.get(), 999);
  EXPECT_FALSE(farm->isInputEnabled());
  // OK must both detach the popup and return input to the farm, which is off while the popup is
  // up.
  deco->okButton()->activate();
  EXPECT_FALSE(deco->parent());
  EXPECT_TRUE(farm->isInputEnabled());
}

}  // namespace
