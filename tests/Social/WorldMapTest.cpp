// The world map against the local game server: villages ten to a page with their arrows, label
// and scroll limit; farm names; the signed list requests and the icons they light; the reload and
// its guard; the random list's walk and reshuffle; the invitation button without a campaign; the
// picture of the map.
#include "SocialFixture.h"
#include "support/FarmScreenshot.h"
#include "Social/FriendsScene.h"
#include "foundation/Bundle.h"
#include "foundation/RunLoop.h"
#include "services/Pasteboard.h"

namespace {

std::string farmRows(int n, const std::string& prefix) {
  std::string rows;
  for (int i = 0; i < n; ++i)
    rows += "<dict><key>code</key><string>" + prefix + std::string(1, char('A' + i / 26)) + std::string(1, char('A' + i % 26)) +
            "</string><key>lv</key><string>" + std::to_string(i + 1) +
            "</string><key>icon_id</key><integer>1</integer><key>isu</key><string>isu" + std::to_string(i) +
            "</string><key>farm_name</key><string>Random " + std::to_string(i) + "</string></dict>";
  return socialtest::xmlRows(rows);
}

int villages(WorldMapScene& m) {
  int n = 0;
  for (int t = WorldMapScene::kFirstVillageTag; t < WorldMapScene::kFirstVillageTag + 10; ++t) n += m.mapMenu()->getChildByTag(t) != nullptr;
  return n;
}

}  // namespace

TEST_F(SocialFixture, VillagesComeTenToAPage) {
  struct Case {
    int friends;
    int page;  // the page shown (after nextPage presses)
    int shown;
    const char* label;
    bool back, forward;
  };
  const Case cases[] = {{0, 0, 0, "1/1", false, false},  {10, 0, 10, "1/1", false, false},
                        {11, 0, 10, "1/2", false, true}, {11, 1, 1, "2/2", true, false},
                        {20, 0, 10, "1/2", false, true}, {20, 1, 10, "2/2", true, false}};
  for (const Case& c : cases) {
    setFriends(c.friends);
    WorldMapScene* m = openMap();
    ASSERT_TRUE(m);
    for (int i = 0; i < c.page + 2; ++i) m->nextPage();  // a press past the last page stays there
    for (int i = c.page + 2; i > c.page; --i) m->previousPage();
    while (m->currentPage() < c.page) m->nextPage();
    SCOPED_TRACE(c.friends);
    EXPECT_EQ(m->currentPage(), c.page);
    EXPECT_EQ(villages(*m), c.shown);
    EXPECT_EQ(m->pageLabel()->string(), c.label);
    EXPECT_EQ(m->menuBack()->isVisible(), c.back);
    EXPECT_EQ(m->menuForward()->isVisible(), c.forward);
  }
  setFriends(0);
  EXPECT_FLOAT_EQ(openMap()->mapMinX(), 400 - 416);
}

// The page count reads on its pale blue plate: dark ink, as the caption above it.
TEST_F(SocialFixture, ThePageCountIsDarkOnItsPlate) {
  setFriends(0);
  WorldMapScene* m = openMap();
  ASSERT_TRUE(m);
  const eng::Color3B c = m->pageLabel()->color();
  const int lightness = (299 * c.r + 587 * c.g + 114 * c.b) / 1000;
  EXPECT_LT(lightness, 100) << int(c.r) << "," << int(c.g) << "," << int(c.b);
}

TEST_F(SocialFixture, AVillageNamedNullIsAnUnnamedFarmNotThePlayersOwn) {
  data().setFriendData({friendRow("BBBBBB", "NULL", 7), friendRow("CCCCCC", "Hana", 3)});
  WorldMapScene* m = openMap();
  ASSERT_EQ(villages(*m), 2);
  EXPECT_TRUE(hasText(*m->mapMenu()->getChildByTag(56), fnd::localized("friend_farm_unnamed")));
  EXPECT_FALSE(hasText(*m->mapMenu()->getChildByTag(56), fnd::localized("fa1_text2")));
  EXPECT_TRUE(hasText(*m->mapMenu()->getChildByTag(56), "LV:7 (BBBBBB)"));
  EXPECT_TRUE(hasText(*m->mapMenu()->getChildByTag(57), "Hana"));
}

TEST_F(SocialFixture, TheListsAreSignedAndLightTheirIcons) {
  server.setReply("/list2/random", farmRows(3, "RRRR"), "1");
  server.setReply("/list2/random", farmRows(2, "BBBB"), "2");
  server.setReply("/list2/featured", farmRows(1, "FFFF"));
  WorldMapScene* m = openMap();
  ASSERT_TRUE(waitFor([&] { return m->featuredUserInfo().size() == 1; }));
  EXPECT_EQ(m->randomPlistFlag(), WorldMapScene::Done);
  EXPECT_EQ(m->randomBeginnerPlistFlag(), WorldMapScene::Done);
  EXPECT_EQ(m->randomUserInfo().size(), 3u);
  EXPECT_EQ(m->randomBeginnerUserInfo().size(), 2u);
  EXPECT_TRUE(server.allSigned());
  for (const auto& r : server.requests())
    if (r.path == "/list2/random") {
      EXPECT_TRUE(r.param("type") == "1" || r.param("type") == "2");
    }
  auto* icon = dynamic_cast<eng::ImageMenuItem*>(m->baseIcon(1));
  ASSERT_TRUE(icon);
  EXPECT_EQ(dynamic_cast<eng::Sprite*>(icon->normalImage())->color().r, 255);
}

TEST_F(SocialFixture, AFailedListTriesTwiceAndLeavesItsIconGrey) {
  server.setReply("/list2/random", socialtest::SocialGameServer::Reply{500, "", 0}, "1");
  WorldMapScene* m = openMap();
  EXPECT_EQ(m->randomPlistFlag(), WorldMapScene::Failed);
  EXPECT_EQ(server.count("/list2/random"), 3u);  // two tries of type 1, one of type 2
  auto* icon = dynamic_cast<eng::ImageMenuItem*>(m->baseIcon(1));
  EXPECT_EQ(dynamic_cast<eng::Sprite*>(icon->normalImage())->color().r, 166);
  // A tap on the grey icon only knocks.
  m->callbackRandom();
  EXPECT_FALSE(m->getChildByTag(WorldMapScene::kVisitTag));
}

TEST_F(SocialFixture, TheReloadIsGuardedForThreeSeconds) {
  WorldMapScene* m = openMap();
  const size_t before = server.count("/list2/featured");
  m->pushPlistReload();
  EXPECT_TRUE(m->renshaFlag());
  m->pushPlistReload();  // within 3 s: only the tap sound
  ASSERT_TRUE(waitFor([&] { return server.count("/list2/featured") >= before + 1 && !m->isLoading(); }));
  fnd::dispatch::waitForBackgroundWork(10);
  EXPECT_EQ(server.count("/list2/featured"), before + 1);
  advance(3.1);
  EXPECT_FALSE(m->renshaFlag());
  m->pushPlistReload();
  ASSERT_TRUE(waitFor([&] { return server.count("/list2/featured") == before + 2; }));
  EXPECT_GE(server.count("/list2/friendlist"), 1u);
}

TEST_F(SocialFixture, TheReloadWithoutNetworkShowsTheConnectionError) {
  WorldMapScene* m = openMap();
  setOnline(false);
  m->pushPlistReload();
  ASSERT_TRUE(m->getChildByTag(WorldMapScene::kErrorTag));
  EXPECT_TRUE(hasText(*m->getChildByTag(WorldMapScene::kErrorTag), fnd::localized("n65title")));
  // While the dialog is open the icons only knock.
  m->callbackFeatured();
  EXPECT_FALSE(m->getChildByTag(WorldMapScene::kVisitTag));
}

// A reload for a player without a code whose registration fails shows the connection error, and
// the loading overlay goes as on every other failure: the map is not left dimmed under a spinner.
TEST_F(SocialFixture, AReloadWhoseRegistrationFailsLeavesNoLoadingOverlay) {
  WorldMapScene* m = openMap();
  data().setUserCode("");
  advance(3.1);  // past the reload's guard
  m->pushPlistReload();
  ASSERT_TRUE(waitFor([&] { return m->getChildByTag(WorldMapScene::kErrorTag) != nullptr; }, 5));
  EXPECT_GE(server.count("/registration2/uuid"), 1u);
  EXPECT_TRUE(waitFor([&] { return !m->isLoading(); }, 2));
}

TEST_F(SocialFixture, TheRandomListWalksTenRowsThenReshuffles) {
  server.setReply("/list2/random", farmRows(15, "RRRR"), "1");
  server.setReply("/farm2/dl", "no farm");
  WorldMapScene* m = openMap();
  ASSERT_EQ(m->randomUserInfo().size(), 15u);
  m->callbackRandom();
  FriendsScene* v = dynamic_cast<FriendsScene*>(m->getChildByTag(WorldMapScene::kVisitTag));
  ASSERT_TRUE(v);
  EXPECT_EQ(v->userCode(), m->randomUserInfo()[0].get("code").stringValue());
  EXPECT_EQ(m->currentRandomIndex(), 0);
  for (int press = 1; press <= 10; ++press) {
    ASSERT_TRUE(m->nextRandomScene()) << press;
    EXPECT_EQ(m->nextRandomScene(), nullptr);  // within 3 s of the last one
    const auto* shown = dynamic_cast<FriendsScene*>(m->getChildByTag(WorldMapScene::kVisitTag));
    EXPECT_EQ(shown->userCode(), m->randomUserInfo()[size_t(m->currentRandomIndex())].get("code").stringValue());
    EXPECT_EQ(m->currentRandomIndex(), press % 10);
    advance(3.1);
  }
  EXPECT_EQ(m->randomUserInfo().size(), 10u);
}

TEST_F(SocialFixture, TheShuffleKeepsTheRowsAndLeavesOneAlone) {
  fnd::Array rows;
  for (int i = 0; i < 12; ++i) rows.push_back(i);
  fnd::Array shuffled = WorldMapScene::randomizedArray(rows, 123456);
  EXPECT_TRUE(std::is_permutation(shuffled.begin(), shuffled.end(), rows.begin(),
                                  [](const fnd::Value& a, const fnd::Value& b) { return a.intValue() == b.intValue(); }));
  fnd::Array one;
  one.push_back(7);
  EXPECT_EQ(WorldMapScene::randomizedArray(one, 99).front().intValue(), 7);
}

TEST_F(SocialFixture, WithoutACampaignTheInviteButtonCopiesTheCode) {
  WorldMapScene* m = openMap();
  ASSERT_FALSE(m->inviteCampaign());
  m->pushInvalidInviteCode();
  EXPECT_EQ(svc::Pasteboard::general().string(), "ABCDEF");
  VLUIConfirmLayer* d = dialogOn(*m);
  ASSERT_TRUE(d);
  EXPECT_TRUE(hasText(*d, fnd::localized("n127content") + "\n" + fnd::localized("invite_text6") + "ABCDEF"));
}

TEST_F(SocialFixture, AStaleFriendListIsShownAndDownloadedAgain) {
  setFriends(3, 7200);
  server.setReply("/list2/friendlist", socialtest::xmlRows(
      "<dict><key>code</key><string>NEWONE</string><key>farm_name</key><string>Fresh</string><key>apply</key><integer>0</integer></dict>"));
  WorldMapScene* m = openMap();
  ASSERT_TRUE(m->friends());
  ASSERT_TRUE(waitFor([&] { return m->friends()->size() == 1; }));
  EXPECT_EQ(villages(*m), 1);
  EXPECT_TRUE(hasText(*m->mapMenu()->getChildByTag(56), "Fresh"));
}

TEST_F(SocialFixture, PictureOfTheWorldMap) {
  setFriends(8);
  server.setReply("/list2/random", farmRows(3, "RRRR"), "1");
  WorldMapScene* m = openMap();
  stepFrames(2);
  eng::SoftwareRenderer r({480, 320}, 1);
  draw(r, "social_world_map.png");
  // The map's picture fills the screen; the villages stand on it.
  EXPECT_LT(farmshot::screenShare(r, 0x000000, 4), 0.05);
  EXPECT_EQ(villages(*m), 8);
}
