// The running game's context: found through the platform application's delegate, read by VLUtil's
// shared-object operations and by the rooms below the context, and gone with its owner.
#include <gtest/gtest.h>

#include "Data/DataTableSource.h"
#include "GameContext.h"
#include "UILayers/RootNaviViewController.h"
#include "User.h"
#include "Util/VLUtil.h"
#include "services/Application.h"

namespace {

class RowsOfOneTable : public DataTableSource {
 public:
  fnd::Array getPlistArray(std::string_view name) override {
    if (name == "MarketSdMirel") return {fnd::Value::dict({{"id", 7}, {"name_en", "Bench"}})};
    return {};
  }
};

// An application delegate that owns no game context.
class PlainDelegate : public svc::ApplicationDelegate {};

TEST(GameContextTest, AStandInIsTheRunningGamesContextWhileItLives) {
  RowsOfOneTable tables;
  fnd::RefPtr<User> player = User::initForRestart();
  {
    ScopedGameContext standIn;
    GameContext& context = standIn.gameContext();
    context.user = player;
    context.plist = &tables;
    EXPECT_EQ(svc::Application::shared().delegate(), &standIn);
    EXPECT_EQ(GameContext::running(), &context);
    EXPECT_EQ(VLUtil::sharedUser(), player.get());
    EXPECT_EQ(VLUtil::sharedUserData(), player->status());
    EXPECT_EQ(VLUtil::sharedPlist(), &tables);
    EXPECT_EQ(VLUtil::sharedNetWork(), nullptr);
    EXPECT_EQ(VLUtil::sharedAppDelegate(), nullptr);
    // The record and the game-server client, below the context, reach the same store.
    EXPECT_EQ(DataTableSource::running(), &tables);
    EXPECT_EQ(DataTableSource::running()->getMarketkeyvalueByID(7, "name_en"), fnd::Value("Bench"));
  }
  EXPECT_EQ(svc::Application::shared().delegate(), nullptr);
  EXPECT_EQ(GameContext::running(), nullptr);
  EXPECT_EQ(VLUtil::sharedUser(), nullptr);
  EXPECT_EQ(VLUtil::sharedPlist(), nullptr);
  EXPECT_EQ(DataTableSource::running(), nullptr);
  EXPECT_EQ(player->refCount(), 1);  // the context let go of the player
}

TEST(GameContextTest, ADelegateWithoutAContextSharesNothing) {
  PlainDelegate plain;
  svc::Application::shared().setDelegate(&plain);
  EXPECT_EQ(GameContext::running(), nullptr);
  EXPECT_EQ(GameContext::runningStore(), nullptr);
  EXPECT_EQ(VLUtil::sharedUser(), nullptr);
  EXPECT_EQ(VLUtil::sharedUserData(), nullptr);
  EXPECT_EQ(DataTableSource::running(), nullptr);
  svc::Application::shared().setDelegate(nullptr);
}

TEST(GameContextTest, UsageEventsGoToTheContextsSinkWhenItHasOne) {
  ScopedGameContext standIn;
  std::vector<std::string> seen;
  standIn.gameContext().usageSink = [&](std::string_view e) { seen.emplace_back(e); };
  VLUtil::logEvent("f_popupw2_sell_comfirmation_yes");
  EXPECT_EQ(seen, std::vector<std::string>{"f_popupw2_sell_comfirmation_yes"});
}

TEST(GameContextTest, TheRootControllerIsMadeIntoTheRunningContextOnceAndGoesWithIt) {
  EXPECT_EQ(RootNaviViewController::ofRunningGame(), nullptr);  // no running game, no window root
  {
    ScopedGameContext standIn;
    RootNaviViewController* root = RootNaviViewController::ofRunningGame();
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(root->isNavigationBarHidden());
    EXPECT_EQ(standIn.gameContext().viewController.get(), root);
    EXPECT_EQ(RootNaviViewController::ofRunningGame(), root);  // the same one for the whole run
  }
  EXPECT_EQ(RootNaviViewController::ofRunningGame(), nullptr);
}

}  // namespace
