// The friend search by code as the player meets it: the code typed on the keyboard into the
// screen's text field and sent, and the screen's answers to the social network's login state,
// with the application delegate holding the login and the platform's stand-in social network
// answering it.
#include <memory>

#include "SocialFixture.h"
#include "App/VelloranAppDelegate.h"
#include "Social/VLUIFriendSerchLayer.h"
#include "TestGameContext.h"
#include "engine/EngineView.h"
#include "engine/Touch.h"
#include "foundation/Bundle.h"
#include "foundation/Lifetime.h"
#include "foundation/NotificationCenter.h"
#include "foundation/RunLoop.h"
#include "services/SocialNetwork.h"
#include "ui/View.h"

namespace {

constexpr const char* kMe = "/me?fields=id,name";

class FriendSearch : public SocialFixture {
 protected:
  void SetUp() override {
    SocialFixture::SetUp();
    social = std::make_shared<svc::FakeSocialNetwork>();
    svc::SocialNetwork::setShared(social);
    app = std::make_unique<VelloranAppDelegate>();
    app->setUser(user);
    testsupport::gameContext().host = app.get();
    ASSERT_TRUE(openMap());
  }
  void TearDown() override {
    testsupport::gameContext().host = nullptr;
    app.reset();
    svc::SocialNetwork::setShared(nullptr);
    SocialFixture::TearDown();
  }
  VLUIFriendSerchLayer* openSearch() {
    map->pushMenuSerchFriend();
    for (const auto& c : map->children())
      if (auto* l = dynamic_cast<VLUIFriendSerchLayer*>(c.get())) return l;
    return nullptr;
  }
  // The dialog the login state brought, once the state change has reached the main thread.
  VLUIConfirmLayer* loginDialog(VLUIFriendSerchLayer& s) {
    waitFor([&] { return dialogOn(s) != nullptr; }, 5);
    return dialogOn(s);
  }

  std::shared_ptr<svc::FakeSocialNetwork> social;
  std::unique_ptr<VelloranAppDelegate> app;
};

TEST_F(FriendSearch, ACodeTypedOnTheKeyboardIsShownFoldedAndSent) {
  VLUIFriendSerchLayer* s = openSearch();
  ASSERT_TRUE(s && s->isBuilt());
  stepFrames(1);
  server.setReply("/friend2/request", "ok");
  // The code button, tapped with a finger, opens the field over it with the keyboard up.
  eng::Node* code = s->codeLabel()->parent();
  tap(code);
  ASSERT_NE(s->textField(), nullptr);
  ui::EngineHostView& keyboard = ui::EngineHostView::shared();
  EXPECT_EQ(keyboard.firstResponder(), s->textField());
  // Key by key: small letters come out as capitals; a digit and a seventh letter are refused.
  for (char key : std::string("zy1xwvut")) keyboard.typeText(std::string(1, key));
  EXPECT_EQ(s->textField()->text(), "ZYXWVU");
  keyboard.typeReturn();
  stepFrames(1);
  EXPECT_EQ(s->textField(), nullptr) << "the field goes with the keyboard";
  EXPECT_EQ(s->codeLabel()->string(), "ZYXWVU");
  ASSERT_EQ(server.count("/friend2/request"), 1u);
  EXPECT_EQ(server.requests().back().param("friend_code"), "ZYXWVU");
  EXPECT_EQ(server.requests().back().param("add_type"), "invite_code");
  ASSERT_NE(dynamic_cast<VLUIConfirmLayer*>(s->getChildByTag(37)), nullptr);
  EXPECT_EQ(dynamic_cast<VLUIConfirmLayer*>(s->getChildByTag(37))->titleLabel()->string(), fnd::localized("n61title"));
}

TEST_F(FriendSearch, ALoginStateChangeIsToldAndEndsTheMapsLoading) {
  struct Case {
    const char* what;
    bool loginSucceeds;
    const char* title;
    bool friendsAsked;
  } cases[] = {{"logged in", true, "n118title", true}, {"login failed", false, "n119title", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VLUIFriendSerchLayer* s = openSearch();
    ASSERT_TRUE(s && s->isBuilt());
    social->graphPaths.clear();
    social->scriptLogin(c.loginSucceeds);
    social->scriptGraph(kMe, fnd::Value::dict({{"id", "900"}, {"name", "Me"}}));
    map->startNowLoading();
    app->FB35OpenSessionWithAllowLoginUI(true);
    VLUIConfirmLayer* dialog = loginDialog(*s);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->titleLabel()->string(), fnd::localized(c.title));
    EXPECT_EQ(dialog->zOrder(), 2999);
    EXPECT_FALSE(map->isLoading());
    waitFor([&] { return !social->graphPaths.empty(); }, 0.5);
    EXPECT_EQ(!social->graphPaths.empty() && social->graphPaths.front() == kMe, c.friendsAsked);
    if (c.friendsAsked) EXPECT_TRUE(waitFor([&] { return data().fb_id() == "900"; }, 5));
    dialog->pushOk();
    app->FB35CloseSession();
    fnd::RunLoop::main().drain();
    s->removeFromParentAndCleanup(true);
    map->setIsInputEnabled(true);
  }
}

TEST_F(FriendSearch, TheSearchStopsListeningWhenItGoes) {
  fnd::NotificationCenter& center = fnd::NotificationCenter::defaultCenter();
  const size_t before = center.observerCount();
  VLUIFriendSerchLayer* s = openSearch();
  ASSERT_TRUE(s && s->isBuilt());
  EXPECT_EQ(center.observerCount(), before + 1);
  fnd::WeakRef<VLUIFriendSerchLayer> gone(s);
  s->pushCancel();
  fnd::RunLoop::main().drain();
  stepFrames(1);
  ASSERT_FALSE(gone.get()) << "the screen is destroyed once it leaves the map";
  EXPECT_EQ(center.observerCount(), before);
  // A later login finds no screen to tell, and the map shows no dialog of its own.
  social->scriptLogin(true);
  app->FB35OpenSessionWithAllowLoginUI(true);
  fnd::RunLoop::main().drain();
  stepFrames(1);
  EXPECT_EQ(dialogOn(*map), nullptr);
}

}  // namespace
