// The friend list and the friend search: sorting both ways, cells, favourites, removal, approval
// (which also drops the request's notice), refusal, visits; the search's folding and refusals;
// the pictures of the list and the search.
#include "SocialFixture.h"
#include "Social/FriendsScene.h"
#include "Social/SocialUi.h"
#include "Social/VLUIFriendLayer.h"
#include "Social/VLUIFriendSerchLayer.h"
#include "foundation/Bundle.h"

namespace {

// Drives the friend list and the friend search through the map's menu and checks three things
// together: the screen, the saved rows and the requests the local server received. SetUp stores
// four friends, one of them a favourite, and one open request with two notices, and only then
// opens the map. A test sets the server's reply, opens a layer, presses a button found by its
// row's code and its text, and reads the outcome. The rows are shared by all the tests here, so a
// changed row or a changed row order alters the expected orders, counts and indexes below.
class FriendList : public SocialFixture {
 protected:
  void SetUp() override {
    SocialFixture::SetUp();
    fnd::Array rows = {friendRow("CCCCCC", "Cake", 5), friendRow("AAAAAA", "Apple", 9), friendRow("BBBBBB", "Berry", 5),
                       friendRow("DDDDDD", "Date", 2), friendRow("REQONE", "Asker", 4, 1, "isuREQ")};
    // AAAAAA is the only favourite, which lets the favourite sort be told from the others.
    rows[1].mutableDict()->set("favorite", true);
    data().setFriendData(rows);
    // Both notices carry the isu of the request REQONE and differ only in event_id, so the
    // approval test can see which one goes.
    data().setActivityData({fnd::Value::dict({{"event_id", 1}, {"isu", "isuREQ"}, {"update", fnd::Date::now()}}),
                            fnd::Value::dict({{"event_id", 2}, {"isu", "isuREQ"}, {"update", fnd::Date::now()}})});
    user->setupFriendDictionary();
    ASSERT_TRUE(openMap());
  }
  // Presses the menu entry for the mode, then returns the first friend layer among the map's
  // children, or null when the press opened none.
  VLUIFriendLayer* open(int mode) {
    mode == VLUIFriendLayer::Friends ? map->pushMenuFriendList() : map->pushMenuApproval();
    for (const auto& c : map->children())
      if (auto* l = dynamic_cast<VLUIFriendLayer*>(c.get())) return l;
    return nullptr;
  }
  // Codes in the order of the sorted list, which is not the order of the saved rows.
  static std::vector<std::string> codes(const VLUIFriendLayer& l) {
    std::vector<std::string> out;
    for (const auto& r : l.sortedFriendList()) out.push_back(r.get("code").stringValue());
    return out;
  }
  // Finds a button by the row it carries, not by its place. An empty text asks for the button of
  // that row with no text on it, the favourite heart. The table is reloaded first, so a button
  // must be looked up again after the list has changed.
  eng::MenuItem* button(VLUIFriendLayer& l, const std::string& code, const std::string& text) {
    l.tableView()->reloadData();
    // A std::function, because the search calls itself for the children and a lambda has no name
    // of its own to call.
    std::function<eng::MenuItem*(eng::Node&)> find = [&](eng::Node& n) -> eng::MenuItem* {
      if (auto* item = dynamic_cast<eng::MenuItem*>(&n)) {
        // The pointer form of any_cast gives null for an item that carries something else, so such
        // items are passed over instead of throwing.
        const auto* row = std::any_cast<fnd::Value>(&item->userData());
        if (row && row->get("code").stringValue() == code && (text.empty() ? texts(*item).empty() : hasText(*item, text)))
          return item;
      }
      for (const auto& c : n.children())
        if (auto* f = find(*c)) return f;
      return nullptr;
    };
    l.tableView()->setContentOffset({0, l.tableView()->minContainerOffset().y});
    // Walks the table from its lowest offset up to 0 in steps of 40 and searches at each stop, so
    // rows outside the first view are found too.
    for (float y = l.tableView()->minContainerOffset().y; y <= 0; y += 40) {
      l.tableView()->setContentOffset({0, y});
      if (auto* f = find(*l.tableView())) return f;
    }
    return nullptr;
  }
};

}  // namespace

TEST_F(FriendList, SortsEveryWayAndCountsTheRows) {
  VLUIFriendLayer* l = open(VLUIFriendLayer::Friends);
  ASSERT_TRUE(l);
  EXPECT_EQ(l->friendCountLabel()->string(), "4");
  // The cell count is not the row count: four friends give five cells, and so does the single
  // request in the next test.
  EXPECT_EQ(l->numberOfCellsInTableView(*l->tableView()), 5u);
  // Login time ascending: earliest "update" first in the list (the screen shows it reversed); the
  // two of the same time keep the order of the list, walked from its end.
  EXPECT_EQ(codes(*l), (std::vector<std::string>{"AAAAAA", "BBBBBB", "CCCCCC", "DDDDDD"}));
  // The cases build on each other: each starts from the sort and direction the one before it left,
  // so they cannot be reordered or run alone.
  struct Case {
    int presses;
    bool flip;
    std::vector<std::string> order;
  };
  const Case cases[] = {
      {1, false, {"AAAAAA", "CCCCCC", "BBBBBB", "DDDDDD"}},  // level descending, ties by code descending
      {0, true, {"DDDDDD", "CCCCCC", "BBBBBB", "AAAAAA"}},   // level ascending
      {1, false, {"DDDDDD", "CCCCCC", "BBBBBB", "AAAAAA"}},  // registration descending
      {1, false, {"AAAAAA", "DDDDDD", "CCCCCC", "BBBBBB"}},  // favourites first when descending
      {0, true, {"DDDDDD", "CCCCCC", "BBBBBB", "AAAAAA"}},   // favourites last when ascending
  };
  for (const Case& c : cases) {
    // The presses come before the flip. For example, the first case turns login time into level, 9
    // down to 2, and the second only flips it to 2 up to 9; CCCCCC stays ahead of BBBBBB both
    // times, as the tie at level 5 does not turn round.
    for (int i = 0; i < c.presses; ++i) l->pushSort();
    if (c.flip) l->pushSortOrder();
    EXPECT_EQ(codes(*l), c.order) << l->sortMenuState() << " " << l->sortByAscending();
  }
}

TEST_F(FriendList, RequestsCycleTwoSortsAndHaveNoRegistrationColumn) {
  VLUIFriendLayer* l = open(VLUIFriendLayer::Requests);
  ASSERT_TRUE(l);
  EXPECT_EQ(codes(*l), (std::vector<std::string>{"REQONE"}));
  EXPECT_EQ(l->numberOfCellsInTableView(*l->tableView()), 5u);
  // Two presses lead from login time to level and back, where the friends' list goes on to
  // registration and favourites.
  l->pushSort();
  EXPECT_EQ(l->sortMenuState(), VLUIFriendLayer::Level);
  l->pushSort();
  EXPECT_EQ(l->sortMenuState(), VLUIFriendLayer::LoginTime);
  EXPECT_FALSE(hasText(*l, fnd::localized("friend_text10")));
}

TEST_F(FriendList, ApprovingMakesAFriendAndDropsTheNotice) {
  server.setReply("/friend2/approve", "SUCCESS");
  VLUIFriendLayer* l = open(VLUIFriendLayer::Requests);
  eng::MenuItem* accept = button(*l, "REQONE", fnd::localized("friend_text1"));
  ASSERT_TRUE(accept);
  accept->activate();
  advance(0.1);
  EXPECT_TRUE(l->sortedFriendList().empty());
  // Approval keeps the row and turns its apply from 1 to 0. REQONE was saved last, so back() is
  // its row.
  EXPECT_EQ(data().friendData().back().get("apply").intValue(), 0);
  // Only one notice is dropped, the first with the request's isu: event 1 goes and event 2 stays.
  ASSERT_EQ(data().activityData().size(), 1u);
  EXPECT_EQ(data().activityData().front().get("event_id").intValue(), 2);
  const auto sent = server.requests().back();
  EXPECT_EQ(sent.path, "/friend2/approve");
  EXPECT_EQ(sent.param("friend_code"), "REQONE");
  ASSERT_TRUE(dialogOn(*l));
  EXPECT_EQ(dialogOn(*l)->titleLabel()->string(), fnd::localized("n105title"));
}

TEST_F(FriendList, RejectingRemovesTheRequestAndAFailureChangesNothing) {
  // Any answer but SUCCESS would do here; the request must survive it, with all five rows still
  // saved.
  server.setReply("/friend2/reject", "nope");
  VLUIFriendLayer* l = open(VLUIFriendLayer::Requests);
  eng::MenuItem* deny = button(*l, "REQONE", fnd::localized("friend_text2"));
  ASSERT_TRUE(deny);
  deny->activate();
  advance(0.1);
  EXPECT_EQ(l->sortedFriendList().size(), 1u);
  EXPECT_EQ(data().friendData().size(), 5u);
  EXPECT_EQ(dialogOn(*l)->titleLabel()->string(), fnd::localized("n65title"));
  // The failure's dialog is closed first, so the dialog read at the end belongs to the second try.
  dialogOn(*l)->pushOk();
  server.setReply("/friend2/reject", "SUCCESS");
  button(*l, "REQONE", fnd::localized("friend_text2"))->activate();
  advance(0.1);
  EXPECT_TRUE(l->sortedFriendList().empty());
  // Unlike approval, refusal deletes the saved row: five become four.
  EXPECT_EQ(data().friendData().size(), 4u);
  EXPECT_EQ(dialogOn(*l)->titleLabel()->string(), fnd::localized("n106title"));
}

TEST_F(FriendList, RemovingAFriendAsksFirst) {
  server.setReply("/friend2/remove", "SUCCESS");
  VLUIFriendLayer* l = open(VLUIFriendLayer::Friends);
  button(*l, "BBBBBB", fnd::localized("friend_text3"))->activate();
  ASSERT_TRUE(dialogOn(*l));
  // Pressing remove only brings the question; the request leaves after OK.
  EXPECT_EQ(server.count("/friend2/remove"), 0u);
  dialogOn(*l)->pushOk();
  advance(0.1);
  EXPECT_EQ(server.count("/friend2/remove"), 1u);
  EXPECT_EQ(codes(*l), (std::vector<std::string>{"AAAAAA", "CCCCCC", "DDDDDD"}));
  // Three friends and the untouched request remain.
  EXPECT_EQ(data().friendData().size(), 4u);
}

TEST_F(FriendList, AFavouriteIsMarkedWithoutMovingAndTheVisitOpensTheFarm) {
  VLUIFriendLayer* l = open(VLUIFriendLayer::Friends);
  const auto before = codes(*l);
  eng::MenuItem* heart = button(*l, "DDDDDD", "");
  ASSERT_TRUE(heart);
  heart->activate();
  // Index 3 is DDDDDD in the saved rows, whatever order the screen has.
  EXPECT_TRUE(data().friendData()[3].get("favorite").boolValue());
  EXPECT_EQ(codes(*l), before);
  // The reply is no farm, which does not matter: only the code of the visit that opened is
  // checked.
  server.setReply("/farm2/dl", "none");
  button(*l, "CCCCCC", fnd::localized("friend_text4"))->activate();
  stepFrames(1);
  auto* v = dynamic_cast<FriendsScene*>(map->getChildByTag(WorldMapScene::kVisitTag));
  ASSERT_TRUE(v);
  EXPECT_EQ(v->userCode(), "CCCCCC");
}

// Only the largest whole unit is shown and the rest is dropped: 125 seconds give 2 minutes. A
// login time in the future gives dashes.
TEST_F(FriendList, TheTimeSinceTheLastLogin) {
  const fnd::Date now = fnd::Date::now();
  EXPECT_EQ(VLUIFriendLayer::elapsedText(now - 3 * 86400.0 - 5), "3" + fnd::localized("day"));
  EXPECT_EQ(VLUIFriendLayer::elapsedText(now - 7200.0 - 5), "2" + fnd::localized("hr"));
  EXPECT_EQ(VLUIFriendLayer::elapsedText(now - 125.0), "2" + fnd::localized("min"));
  EXPECT_EQ(VLUIFriendLayer::elapsedText(now + 100.0), "-------");
}

TEST_F(FriendList, AStaleListIsDownloadedAndAFailureKeepsTheScreen) {
  // 3601 seconds is one second past an hour, old enough for opening the list to start a download.
  data().setFriendPlistUpdateDate(fnd::Date::now() - 3601);
  server.setReply("/list2/friendlist", socialtest::SocialGameServer::Reply{500, "", 0});
  VLUIFriendLayer* l = open(VLUIFriendLayer::Friends);
  EXPECT_TRUE(l->isLoading());
  ASSERT_TRUE(waitFor([&] { return !l->isLoading(); }));
  EXPECT_TRUE(dialogOn(*l));
  // The update button is still off when the failure is told, and comes back by itself within the
  // next 4.9 seconds.
  EXPECT_FALSE(l->updateMenu()->isEnabled());
  advance(4.9);
  EXPECT_TRUE(l->updateMenu()->isEnabled());
}

TEST_F(FriendList, AFriendWithoutAFarmNameIsNotCalledByThePlayersOwnDefault) {
  fnd::Array rows = data().friendData();
  // Both forms of a missing name are covered, the word NULL and an empty text.
  rows.push_back(friendRow("EEEEEE", "NULL", 3));
  rows.push_back(friendRow("FFFFFF", "", 6));
  data().setFriendData(rows);
  // SetUp built the dictionary from the first five rows, so it is built again to take in the two
  // new ones.
  user->setupFriendDictionary();
  VLUIFriendLayer* l = open(VLUIFriendLayer::Friends);
  ASSERT_TRUE(l);
  l->tableView()->reloadData();
  // The whole table is scrolled through, since the wrong name could stand in a row not in view at
  // first.
  for (float y = l->tableView()->minContainerOffset().y; y <= 0; y += 40) {
    l->tableView()->setContentOffset({0, y});
    EXPECT_FALSE(hasText(*l->tableView(), fnd::localized("fa1_text2"))) << "at " << y;
  }
  for (const char* code : {"EEEEEE", "FFFFFF"}) {
    const auto& sorted = l->sortedFriendList();
    auto row = std::find_if(sorted.begin(), sorted.end(), [&](const fnd::Value& r) { return r.get("code").stringValue() == code; });
    ASSERT_NE(row, sorted.end());
    EXPECT_EQ(social::farmName(*row), fnd::localized("friend_farm_unnamed")) << code;
  }
}

TEST_F(FriendList, PictureOfTheFriendList) {
  VLUIFriendLayer* l = open(VLUIFriendLayer::Friends);
  ASSERT_TRUE(l);
  stepFrames(2);
  eng::SoftwareRenderer r({480, 320}, 1);
  draw(r, "social_friend_list.png");
}

// Up to six letters pass, in either case or full width; a seventh letter, a digit or a sign is
// refused. Empty text passes too, so a code that is too short is stopped at sending, not here.
TEST_F(FriendList, TheSearchFoldsFullWidthLettersAndRefusesOthers) {
  struct Case {
    std::string text;
    bool accepted;
  };
  const Case cases[] = {{"abcdef", true}, {"\xef\xbd\x81\xef\xbd\x82\xef\xbd\x83\xef\xbd\x84\xef\xbd\x85\xef\xbd\x86", true},
                        {"ABCDEFG", false}, {"ABC1", false}, {"AB-", false}, {"", true},
                        {"\xc5\xbf", false}, {"\xc4\xb1", false}};
  for (const Case& c : cases) EXPECT_EQ(VLUIFriendSerchLayer::acceptable(c.text), c.accepted) << c.text;
  EXPECT_EQ(social::foldCode("\xef\xbd\x81\xef\xbd\x82\xef\xbd\x83\xef\xbd\x84\xef\xbd\x85\xef\xbd\x86"), "ABCDEF");
}

TEST_F(FriendList, TheSearchSendsSixLettersAndRefusesTheOwnCode) {
  map->pushMenuSerchFriend();
  VLUIFriendSerchLayer* s = nullptr;
  for (const auto& c : map->children())
    if (auto* l = dynamic_cast<VLUIFriendSerchLayer*>(c.get())) s = l;
  ASSERT_TRUE(s && s->isBuilt());
  // Types a code without the keyboard: opens the field, which blocks the screen's input, sets the
  // text and reports the end of editing, the step that folds the code and may send it.
  auto type = [&](const std::string& text) {
    s->startInputText();
    ASSERT_TRUE(s->textField());
    EXPECT_FALSE(s->isInputEnabled());
    s->textField()->setText(text);
    s->didEndEditing(*s->textField());
  };
  // Five letters are shown as capitals but not sent.
  type("abcde");
  EXPECT_EQ(s->codeLabel()->string(), "ABCDE");
  EXPECT_EQ(s->codeLabel()->color().r, 255);
  EXPECT_EQ(server.count("/friend2/request"), 0u);
  stepFrames(2);
  eng::SoftwareRenderer r({480, 320}, 1);
  draw(r, "social_friend_search.png");
  // ABCDEF is the player's own code, so the screen answers with the dialog itself and the server
  // hears nothing.
  type("abcdef");
  EXPECT_EQ(server.count("/friend2/request"), 0u);
  ASSERT_TRUE(s->getChildByTag(37));
  EXPECT_EQ(dynamic_cast<VLUIConfirmLayer*>(s->getChildByTag(37))->titleLabel()->string(), fnd::localized("n63title"));
  dynamic_cast<VLUIConfirmLayer*>(s->getChildByTag(37))->pushOk();
  server.setReply("/friend2/request", "exist code error");
  // The first complete code of somebody else is the first to be sent, folded to capitals, and the
  // server's answer picks the dialog.
  type("zzzzzz");
  ASSERT_EQ(server.count("/friend2/request"), 1u);
  const auto sent = server.requests().back();
  EXPECT_EQ(sent.param("friend_code"), "ZZZZZZ");
  EXPECT_EQ(sent.param("add_type"), "invite_code");
  EXPECT_EQ(dynamic_cast<VLUIConfirmLayer*>(s->getChildByTag(37))->titleLabel()->string(), fnd::localized("n64title"));
}
