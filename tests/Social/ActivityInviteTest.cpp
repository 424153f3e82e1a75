// The farm's mail button and badge, the activity board (rows, refresh age, applied-code jewels paid
// once and saved), and the invitation campaign (the tiers, the payment once per invitation, the
// reminder once per campaign, the messenger address); pictures of the board and the invitation.
#include "SocialFixture.h"
#include "Farm/FarmCampaigns.h"
#include "Farm/FarmWindows.h"
#include "Social/AppliedCount.h"
#include "Social/VLUIActivityLayer.h"
#include "Social/VLUIFriendLayer.h"
#include "Social/VLUIInviteLayer.h"
#include "UILayers/VLUImessageWindowLayer.h"
#include "VLPlistClass.h"
#include "foundation/Bundle.h"
#include "foundation/Settings.h"
#include "services/LocalNotifications.h"

namespace {

// The farm has one known friend, "isuF". The friend dictionary is set up after the friend data
// because it is made from that data; activities of "isuF" then resolve to a name, while those of
// any other id take the unnamed text.
class Board : public SocialFixture {
 protected:
  void SetUp() override {
    SocialFixture::SetUp();
    finishOpening();
    data().setFriendData({friendRow("FRIEND", "Momo", 3, 1, "isuF")});
    user->setupFriendDictionary();
  }
  // Input is switched on first because a board turns it off while it is open. The result is null
  // when the press did not put a board on the farm.
  VLUIActivityLayer* openBoard() {
    farm->setIsInputEnabled(true);
    farm->mailCallback();
    return dynamic_cast<VLUIActivityLayer*>(farm->getChildByTag(VLTileBaseClass::kActivityBoardTag));
  }
  // The time is given as an age in seconds, so a larger number makes an older row.
  static fnd::Value activity(int kind, const std::string& isu, double ago) {
    return fnd::Value::dict({{"event_id", kind}, {"isu", isu}, {"update", fnd::Date::now() - ago}});
  }
};

}  // namespace

TEST_F(Board, TheMailButtonOpensTheBoardAndClearsTheBadge) {
  farm->setNewActivityCount(3);
  farm->updateNewActivityCount();
  eng::Node* mail = farm->hudMenu()->getChildByTag(68);
  ASSERT_TRUE(mail);
  ASSERT_TRUE(mail->getChildByTag(VLTileBaseClass::kActivityBadgeTag));
  EXPECT_TRUE(hasText(*mail->getChildByTag(VLTileBaseClass::kActivityBadgeTag), "3"));
  VLUIActivityLayer* board = openBoard();
  ASSERT_TRUE(board);
  EXPECT_EQ(farm->newActivityCount(), 0);
  EXPECT_FALSE(farm->isInputEnabled());
  board->pushCancel();
  EXPECT_FALSE(farm->getChildByTag(VLTileBaseClass::kActivityBoardTag));
  EXPECT_TRUE(farm->isInputEnabled());
  // The button is looked up afresh and not through the earlier pointer, so the check also holds if
  // the menu was rebuilt when the board closed.
  ASSERT_TRUE(farm->hudMenu()->getChildByTag(68));
  EXPECT_FALSE(farm->hudMenu()->getChildByTag(68)->getChildByTag(VLTileBaseClass::kActivityBadgeTag));
}

TEST_F(Board, OfflineTheMailButtonShowsTheConnectionError) {
  setOnline(false);
  farm->mailCallback();
  EXPECT_FALSE(farm->getChildByTag(VLTileBaseClass::kActivityBoardTag));
  ASSERT_TRUE(farm->getChildByTag(VLTileBaseClass::kConnectionErrorTag));
}

TEST_F(Board, RowsByKindNewestAtTheTop) {
  // The ages 300, 100 and 200 are out of order on purpose. Sorted oldest first, the kinds come out
  // as 2, 7, 1.
  data().setActivityData({activity(2, "isuF", 300), activity(1, "isuF", 100), activity(7, "isuX", 200)});
  VLUIActivityLayer* board = openBoard();
  ASSERT_TRUE(board);
  const auto& rows = board->allActivityList();
  ASSERT_EQ(rows.size(), 3u);
  // The table has one cell more than there are rows: three rows make four cells. The empty board
  // has two, as its text takes a cell of its own.
  EXPECT_EQ(board->numberOfCellsInTableView(*board->tableView()), 4u);
  // Oldest first in the list, so the table (filled from the bottom) shows the newest on top.
  EXPECT_EQ(rows[0].get("event_id").intValue(), 2);
  EXPECT_EQ(rows[2].get("event_id").intValue(), 1);
  EXPECT_EQ(VLUIActivityLayer::friendName(rows[2]), "Momo (FRIEND)");
  // This row has both an unknown kind (7) and a sender missing from the friend dictionary, so it
  // covers both fallback texts at once.
  EXPECT_EQ(board->rowText(rows[1]),
            board->dateStringWithInfo(rows[1]) + "\nUnknown Activity:" + fnd::localized("friend_farm_unnamed"));
  eng::SoftwareRenderer r({480, 320}, 1);
  stepFrames(1);
  draw(r, "social_activity_board.png");
}

TEST_F(Board, AcceptOpensTheRequestsAndTheirCloseListsAgain) {
  data().setActivityData({activity(1, "isuF", 100)});
  VLUIActivityLayer* board = openBoard();
  ASSERT_EQ(board->allActivityList().size(), 1u);
  // A bare menu item stands in for the row's button. pushAccept gets the activity from the item's
  // user data, so that is all the item has to carry.
  eng::MenuItem accept;
  accept.setUserData(board->allActivityList().front());
  board->pushAccept(&accept);
  VLUIFriendLayer* requests = nullptr;
  for (const auto& c : board->children())
    if (auto* l = dynamic_cast<VLUIFriendLayer*>(c.get())) requests = l;
  ASSERT_TRUE(requests);
  EXPECT_EQ(requests->listMode(), VLUIFriendLayer::Requests);
  EXPECT_EQ(requests->sortedFriendList().size(), 1u);
  EXPECT_FALSE(board->isInputEnabled());
  EXPECT_GT(board->tableView()->position().x, 1000);
  requests->pushCancel();
  EXPECT_TRUE(board->isInputEnabled());
  // The board's table is back in its place (it stood at (10000, -10000) meanwhile).
  EXPECT_LT(board->tableView()->position().x, 1000);
}

TEST_F(Board, NoActivityShowsTheEmptyText) {
  VLUIActivityLayer* board = openBoard();
  EXPECT_EQ(board->numberOfCellsInTableView(*board->tableView()), 2u);
  EXPECT_TRUE(hasText(*board, fnd::localized("act_text8")));
}

TEST_F(Board, AppliedCodesPayTheirJewelsOnce) {
  // Three applied codes are already paid and the server answers five, so two jewels are due.
  data().setLastFirstUserAppliedCount(3);
  // The last argument tells two uses of the same path apart: "normal" is the count the board asks
  // for, and "code" is the one the invitation screen asks for.
  server.setReply("/list2/get_apply", "5", "normal");
  const int64_t jewels = data().Jewel();
  VLUIActivityLayer* board = openBoard();
  ASSERT_TRUE(board);
  EXPECT_EQ(data().Jewel(), jewels + 2);
  EXPECT_EQ(data().lastFirstUserAppliedCount(), 5);
  ASSERT_TRUE(board->getChildByTag(VLUIActivityLayer::kMessageTag));
  EXPECT_TRUE(hasText(*board->getChildByTag(VLUIActivityLayer::kMessageTag),
                      fnd::str::format(fnd::localized("n148content"), {2, 2})));
  // Saved, and a second opening pays nothing.
  ASSERT_TRUE(user->saveSettings());
  // The message is taken off by hand so that the board can be closed and opened again with nothing
  // standing on it.
  board->getChildByTag(VLUIActivityLayer::kMessageTag)->removeFromParent();
  board->pushCancel();
  openBoard()->pushCancel();
  EXPECT_EQ(data().Jewel(), jewels + 2);
  // A failed count pays nothing.
  server.setReply("/list2/get_apply", socialtest::SocialGameServer::Reply{500, "", 0}, "normal");
  // With the paid count back at 0, any answer taken as valid would pay at once, so an unchanged
  // jewel count shows that the failure was not read as a number.
  data().setLastFirstUserAppliedCount(0);
  openBoard();
  EXPECT_EQ(data().Jewel(), jewels + 2);
}

TEST_F(Board, AnUnbelievableAppliedCountPaysNothingAndKeepsThePaidCount) {
  // The count went down, rose by more than a thousand at once, or is the largest 32-bit number.
  for (const char* reply : {"2", "1004", "2147483647"}) {
    SCOPED_TRACE(reply);
    // The base is set again on each round. From 3, the answer 2 is a fall and 1004 is a rise of
    // 1001, one more than the limit.
    data().setLastFirstUserAppliedCount(3);
    server.setReply("/list2/get_apply", reply, "normal");
    const int64_t jewels = data().Jewel();
    VLUIActivityLayer* board = openBoard();
    ASSERT_TRUE(board);
    EXPECT_EQ(data().Jewel(), jewels);
    EXPECT_EQ(data().lastFirstUserAppliedCount(), 3);
    EXPECT_FALSE(board->getChildByTag(VLUIActivityLayer::kMessageTag));
    board->pushCancel();
  }
  // A thousand new players at once is still believable.
  server.setReply("/list2/get_apply", "1003", "normal");
  const int64_t jewels = data().Jewel();
  openBoard();
  EXPECT_EQ(data().Jewel(), jewels + 1000);
  EXPECT_EQ(data().lastFirstUserAppliedCount(), 1003);
}

TEST_F(Board, ListsOlderThanThreeHoursAreDownloaded) {
  // Four hours is past the three-hour limit, so opening the board starts both downloads. The
  // replies have to be in place before it opens.
  data().setActivityPlistUpdateDate(fnd::Date::now() - 4 * 3600.0);
  server.setReply("/list2/activitylist", socialtest::xmlRows("<dict><key>event_id</key><integer>3</integer>"
                                                             "<key>isu</key><string>isuF</string></dict>"));
  server.setReply("/list2/friendlist", socialtest::xmlRows("<dict><key>code</key><string>FRIEND</string>"
                                                           "<key>isu</key><string>isuF</string><key>apply</key><integer>0</integer></dict>"));
  VLUIActivityLayer* board = openBoard();
  EXPECT_TRUE(board->isLoading());
  ASSERT_TRUE(waitFor([&] { return !board->isLoading(); }));
  EXPECT_EQ(board->allActivityList().size(), 1u);
  EXPECT_EQ(server.count("/list2/activitylist"), 1u);
  EXPECT_EQ(server.count("/list2/friendlist"), 1u);
  // The refresh button rests 4.85 s after each download.
  board->pushUpdate();
  // Pressed straight after the download, the button is still resting, so no new loading starts.
  // The wait of 4.9 s then just passes the 4.85 s.
  EXPECT_FALSE(board->isLoading());
  advance(4.9);
  board->pushUpdate();
  EXPECT_TRUE(board->isLoading());
}

// ---------------------------------------------------------------------------------------------

TEST(InvitationTiers, PayEachInvitationOnce) {
  // The cases below fix the tiers: reward1 for each of invitations 1 to 4, reward2 and the
  // decoration for the fifth, reward3 for each of 6 to 20, and reward4 for each from 21 on.
  const fnd::Value c = fnd::Value::dict({{"reward1", 10}, {"reward2", 50}, {"reward3", 20}, {"reward4", 30}});
  struct Case {
    int paid, counted;
    // Must be 64 bits wide: the last case pays 64,424,509,200 jewels, far beyond a 32-bit number.
    int64_t jewels;
    bool decoration;
  };
  // The end of the 32-bit range: the last thousand counts, the last one, all of them.
  constexpr int kMost = INT32_MAX;
  // From 3 to 7 the payment is 10 for the fourth, 50 for the fifth and 20 each for the sixth and
  // seventh, 100 in all. From 7 to 25 it is 13 times 20 plus 5 times 30, which is 410. An equal or
  // lower count pays nothing, and the decoration comes only when the fifth lies among the new
  // ones.
  for (const Case& k : {Case{3, 7, 100, true}, Case{7, 25, 410, false}, Case{0, 25, 540, true}, Case{5, 5, 0, false},
                        Case{9, 4, 0, false}, Case{kMost - 1000, kMost, 30000, false}, Case{kMost - 1, kMost, 30, false},
                        Case{kMost, kMost, 0, false}, Case{0, kMost, 390 + (int64_t(kMost) - 20) * 30, true}}) {
    const auto p = VLUIInviteLayer::invitationPayment(c, k.paid, k.counted);
    EXPECT_EQ(p.jewels, k.jewels) << k.paid << " " << k.counted;
    EXPECT_EQ(p.decoration, k.decoration);
  }
}

namespace {

// A test first puts its campaign row into the cache and then builds the screen, so that the screen
// finds a running campaign whatever the dates of the packaged one. The count reply has to be set
// before the screen too, since its loading starts with it.
class Invitation : public SocialFixture {
 protected:
  void prepare(UserData& d) override { d.setNotificationOthers(true); }
  // The packaged campaign, moved so that it runs now (it started `ago` seconds before).
  fnd::Value runningCampaign(double ago = 3600) {
    const fnd::Value* row = VLUIInviteLayer::campaignRow();
    EXPECT_TRUE(row);
    fnd::Value r = *row;
    r.mutableDict()->set("updated_at", VLUtil::localDate(fnd::Date::now()) - ago);
    // A campaign of 48 hours that began an hour ago has 47 hours left, so the moment one day
    // before its end is still ahead, as the reminder test needs.
    r.mutableDict()->set("hour", 48);
    return r;
  }
  // Overwrites the first row of the live cache in place, past the const of its accessor. The cache
  // must hold at least one row. Call it again after changing a row, as the tests with a second
  // campaign do.
  void useCampaign(const fnd::Value& row) {
    auto& rows = const_cast<fnd::Array&>(plist->invitationPlistCache());
    rows.front() = row;
  }
};

}  // namespace

// The rewards read one line for each line of their text (no prize broken over two lines), and
// name no jewel count in a form that is wrong for one.
TEST_F(Invitation, TheRewardsReadOneLineEach) {
  useCampaign(runningCampaign());
  auto invite = VLUIInviteLayer::layerWithLayer(farm.get());
  farm->addChild(invite.get(), 200, 73);
  // The screen fills in its figures after the server has answered, so the tests wait for the
  // loading to end before they look at anything.
  ASSERT_TRUE(waitFor([&] { return !invite->isLoading(); }));
  eng::TextLabel* rewards = nullptr;
  // The label has no accessor here, so the whole node tree is searched for the text that names the
  // 21st invitation. The lambda is kept in a std::function because it calls itself.
  std::function<void(eng::Node&)> find = [&](eng::Node& n) {
    if (auto* l = dynamic_cast<eng::TextLabel*>(&n); l && l->string().find("21st") != std::string::npos) rewards = l;
    for (const auto& c : n.children()) find(*c);
  };
  find(*invite);
  ASSERT_TRUE(rewards);
  EXPECT_EQ(rewards->string().find("1 jewels"), std::string::npos) << rewards->string();
  // The same text with no box to wrap in: one drawn line per line of the text.
  auto unwrapped = eng::TextLabel::create(rewards->string(), rewards->fontName(), rewards->drawnFontSize());
  EXPECT_NEAR(rewards->inkBounds().size.height, unwrapped->inkBounds().size.height, 2) << rewards->string();
  // Checked separately because a text that was cut could still have the right height.
  EXPECT_FALSE(rewards->textCut());
}

// The player's code stands on its plate whatever its length: a short one at its own size, the
// longest a server may give (64 letters) shrunk or cut at the plate's sides.
TEST_F(Invitation, ThePlayersCodeStaysOnItsPlate) {
  useCampaign(runningCampaign());
  for (const std::string& given : {std::string("ABC123"), std::string(64, 'W')}) {
    SCOPED_TRACE(given.size());
    data().setUserCode(given);
    auto invite = VLUIInviteLayer::layerWithLayer(farm.get());
    farm->addChild(invite.get(), 200, 73);
    ASSERT_TRUE(waitFor([&] { return !invite->isLoading(); }));
    eng::TextLabel* code = nullptr;
    std::function<void(eng::Node&)> find = [&](eng::Node& n) {
      // The match is on the whole code, so the label has to keep all 64 letters in its string even
      // when it draws them smaller or cut.
      if (auto* l = dynamic_cast<eng::TextLabel*>(&n); l && l->string() == given) code = l;
      for (const auto& c : n.children()) find(*c);
    };
    find(*invite);
    ASSERT_TRUE(code);
    ASSERT_TRUE(code->parent());
    const eng::Size plate = code->parent()->contentSize();
    const eng::Rect ink = code->inkBounds();
    ASSERT_GT(ink.size.width, 0);
    // The drawn ink is measured, not the label's box. Label and plate have their own coordinates,
    // so the corners of both are brought into world space before they are compared.
    const eng::Vec2 left = code->convertToWorldSpace(ink.origin), right = code->convertToWorldSpace({ink.maxX(), ink.maxY()});
    const eng::Vec2 plate0 = code->parent()->convertToWorldSpace({0, 0}), plate1 = code->parent()->convertToWorldSpace({plate.width, plate.height});
    EXPECT_GE(left.x, plate0.x);
    EXPECT_LE(right.x, plate1.x);
    EXPECT_GE(left.y, plate0.y);
    EXPECT_LE(right.y, plate1.y);
    // Only the short code must keep its full size; the long one may be drawn smaller.
    if (given.size() == 6) EXPECT_EQ(code->drawnFontSize(), code->fontSize());
    // Removed before the next round so that two screens never stand under the same tag.
    invite->removeFromParent();
  }
}

TEST_F(Invitation, TheScreenPaysNewInvitationsOnce) {
  fnd::Value c = runningCampaign();
  useCampaign(c);
  // With the stored id equal to the campaign's, the stored count of 3 is the base. Another id
  // would make the payment start from zero, as the end of this test shows.
  data().setLastInvitationListID(c.get("id").intValue());
  data().setLastInvitationCount(3);
  server.setReply("/list2/get_apply", "7", "code");
  const int64_t jewels = data().Jewel();
  // Worked out with the tier function from the packaged rewards, so the test does not depend on
  // their amounts. Four invitations are new, 4 to 7.
  const auto expected = VLUIInviteLayer::invitationPayment(c, 3, 7);
  // Checks with EXPECT only, because the lambda returns the screen and a failing ASSERT may stand
  // only in a function that returns nothing.
  auto open = [&] {
    auto invite = VLUIInviteLayer::layerWithLayer(farm.get());
    farm->addChild(invite.get(), 200, 73);
    EXPECT_TRUE(invite->campaignRunning());
    EXPECT_TRUE(waitFor([&] { return !invite->isLoading(); }));
    return invite;
  };
  auto invite = open();
  EXPECT_EQ(data().Jewel(), jewels + expected.jewels);
  EXPECT_EQ(data().lastInvitationCount(), 7);
  EXPECT_EQ(invite->totalLabel()->string(), fnd::str::format(fnd::localized("invite_text8"), {7}));
  const std::string deco = std::to_string(c.get("sd_id").intValue());
  // The warehouse counts decorations under their id written as text. It must still say 1 after the
  // second opening.
  EXPECT_EQ(data().warehouse().get(deco).intValue(), 1);
  VLUIConfirmLayer* paid = dialogOn(*invite);
  ASSERT_TRUE(paid);
  // The fifth invitation was among them: the decoration's dialog.
  EXPECT_EQ(paid->titleLabel()->string(), fnd::localized("n111title"));
  advance(0.5);
  eng::SoftwareRenderer withDialog({480, 320}, 1);
  draw(withDialog, "social_invitation_paid.png");
  paid->pushOk();
  advance(0.5);
  eng::SoftwareRenderer r({480, 320}, 1);
  draw(r, "social_invitation.png");
  invite->removeFromParent();
  // The server still answers 7 and 7 is now the paid count, so this opening has nothing left to
  // pay.
  open()->removeFromParent();
  EXPECT_EQ(data().Jewel(), jewels + expected.jewels);
  EXPECT_EQ(data().warehouse().get(deco).intValue(), 1);
  // A new campaign id pays again from the first invitation.
  c.mutableDict()->set("id", c.get("id").intValue() + 1);
  useCampaign(c);
  open();
  EXPECT_EQ(data().lastInvitationCount(), 7);
  // The new campaign pays all seven invitations, on top of the four the first one paid.
  EXPECT_EQ(data().Jewel(), jewels + expected.jewels + VLUIInviteLayer::invitationPayment(c, 0, 7).jewels);
}

TEST(AppliedCountRule, PaysOnlyABelievableRise) {
  using social::AppliedCountAnswer;
  struct Case {
    int32_t paid, answered;
    AppliedCountAnswer answer;
  };
  // A rise of 1 to 1000 pays and 1001 is refused. An answer of -1 counts as no change, while other
  // negative numbers are refused as a fall. In the last case the rise is 4,294,967,295, which does
  // not fit in 32 bits, so the difference has to be taken in a wider type. The lowest number is
  // written as a subtraction because 2147483648 is no int literal.
  for (const Case& c : {Case{3, 3, AppliedCountAnswer::Unchanged}, Case{3, -1, AppliedCountAnswer::Unchanged},
                        Case{3, 4, AppliedCountAnswer::Pays}, Case{0, 1000, AppliedCountAnswer::Pays},
                        Case{0, 1001, AppliedCountAnswer::Refused}, Case{3, 2, AppliedCountAnswer::Refused},
                        Case{3, -7, AppliedCountAnswer::Refused}, Case{0, 2147483647, AppliedCountAnswer::Refused},
                        Case{-2147483647 - 1, 2147483647, AppliedCountAnswer::Refused}}) {
    EXPECT_EQ(social::judgeAppliedCount(c.paid, c.answered, "test"), c.answer) << c.paid << " " << c.answered;
  }
}

TEST_F(Invitation, AnUnbelievableCountPaysNothingAndKeepsThePaidCount) {
  fnd::Value c = runningCampaign();
  useCampaign(c);
  // Needed for the answer 2 to be a fall from 3. With another campaign id the base would be 0, and
  // 2 would be a believable rise.
  data().setLastInvitationListID(c.get("id").intValue());
  for (const char* reply : {"2", "1004", "2147483647"}) {
    SCOPED_TRACE(reply);
    data().setLastInvitationCount(3);
    server.setReply("/list2/get_apply", reply, "code");
    const int64_t jewels = data().Jewel();
    auto invite = VLUIInviteLayer::layerWithLayer(farm.get());
    farm->addChild(invite.get(), 200, 73);
    ASSERT_TRUE(waitFor([&] { return !invite->isLoading(); }));
    EXPECT_EQ(data().Jewel(), jewels);
    EXPECT_EQ(data().lastInvitationCount(), 3);
    EXPECT_FALSE(dialogOn(*invite));
    invite->removeFromParent();
  }
}

TEST_F(Invitation, AFailedCountPaysNothingAndTellsTheNetworkError) {
  useCampaign(runningCampaign());
  server.setReply("/list2/get_apply", socialtest::SocialGameServer::Reply{500, "", 0}, "code");
  const int64_t jewels = data().Jewel();
  auto invite = VLUIInviteLayer::layerWithLayer(farm.get());
  farm->addChild(invite.get(), 200, 73);
  ASSERT_TRUE(waitFor([&] { return !invite->isLoading(); }));
  EXPECT_EQ(data().Jewel(), jewels);
  // Without a count the total shows dashes rather than a zero, which would read as an answer.
  EXPECT_EQ(invite->totalLabel()->string(), "----");
  EXPECT_TRUE(dialogOn(*invite));
}

TEST_F(Invitation, TheReminderIsScheduledOncePerCampaign) {
  // The notification list is shared by the whole program, so reminders left by earlier tests must
  // go before they are counted.
  svc::LocalNotifications::shared().cancelAll();
  fnd::Value c = runningCampaign();
  useCampaign(c);
  fnd::Date end, start;
  EXPECT_TRUE(VLUIInviteLayer::isValidInvitationCampaign(&end, &start));
  // Asking a second time must not add a second reminder. Both results may be left out by passing
  // null.
  EXPECT_TRUE(VLUIInviteLayer::isValidInvitationCampaign(nullptr, nullptr));
  const auto notes = svc::LocalNotifications::shared().scheduled();
  ASSERT_EQ(notes.size(), 1u);
  // The reminder falls within the half hour that ends one day before the campaign does. With 47
  // hours left, that is between 22.5 and 23 hours from now.
  EXPECT_LE(notes[0].fireDate, end - 86400.0);
  EXPECT_GE(notes[0].fireDate, end - 86400.0 - 1800);
  // The farm asks the same question through its seam.
  EXPECT_TRUE(farmIsValidInvitationCampaign(nullptr, nullptr));
  // A campaign that ended no longer runs; the world map's window includes its ends.
  c.mutableDict()->set("updated_at", VLUtil::localDate(fnd::Date::now()) - 49 * 3600.0);
  useCampaign(c);
  EXPECT_FALSE(VLUIInviteLayer::isValidInvitationCampaign(nullptr, nullptr));
}

TEST_F(Invitation, TheWorldMapsInviteButtonOpensTheCampaignScreen) {
  useCampaign(runningCampaign());
  // A count of zero pays nothing, so no payment dialog stands in the way when the screen is
  // closed.
  server.setReply("/list2/get_apply", "0", "code");
  WorldMapScene* m = openMap();
  ASSERT_TRUE(m->inviteCampaign());
  m->socialButton(3)->activate();
  auto* invite = dynamic_cast<VLUIInviteLayer*>(m->getChildByTag(WorldMapScene::kInviteTag));
  ASSERT_TRUE(invite);
  EXPECT_TRUE(invite->isBuilt());
  ASSERT_TRUE(waitFor([&] { return !invite->isLoading(); }));
  invite->quitLayer();
  advance(0.3);
  EXPECT_FALSE(m->getChildByTag(WorldMapScene::kInviteTag));
  EXPECT_TRUE(m->isInputEnabled());
}

TEST_F(Invitation, TheMessengerAddressUsesItsSetting) {
  // The text holds a space, an ampersand and an exclamation mark, which must come out as %20, %26
  // and %21. Left as it is, the ampersand could be read as a separator in the query.
  const std::string url = VLUIInviteLayer::messengerURL("Hi & bye!");
  EXPECT_EQ(url, "https://" + fnd::Settings::shared().string("messenger_host") + "/R/msg/text/?Hi%20%26%20bye%21");
}
