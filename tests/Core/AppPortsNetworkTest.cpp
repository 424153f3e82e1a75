// The game-server client the launch makes: its usage log reports the player of the moment.
#include <gtest/gtest.h>

#include "App/AppPorts.h"
#include "Data/UserData.h"
#include "TestGameContext.h"
#include "User.h"
#include "Util/VLUtil.h"
#include "engine/HeadlessClock.h"
#include "tessaly/NetworkClass.h"

namespace {

TEST(AppPortsNetwork, TheUsageLogReportsTheCurrentPlayer) {
  eng::HeadlessClock clock;
  fnd::RefPtr<User> first = User::initForRestart();
  first->status()->setUserCode("ABCDEF");
  first->status()->setStartTime(clock.clock().now() - 7200);
  testsupport::gameContext().user = first;
  AppPorts ports;
  fnd::RefPtr<NetworkClass> network = ports.makeNetwork();
  ASSERT_TRUE(network);
  network->logEvent("f_map");
  // The recent-events buffer and the retention markers (two hours in) of that player.
  ASSERT_FALSE(first->logBuffer().empty());
  EXPECT_EQ(first->logBuffer().back(), "f_map");
  EXPECT_TRUE(first->status()->one_day());
  auto record = network->usageLog().eventRecord("f_map", true);
  EXPECT_EQ(record["code"], "ABCDEF");
  EXPECT_EQ(record["current_lv"], "1");

  // A game reset installs a new player; the log follows it.
  fnd::RefPtr<User> second = User::initForRestart();
  second->status()->setUserCode("GHIJKL");
  testsupport::gameContext().user = second;
  network->logEvent("menu");
  EXPECT_EQ(second->logBuffer().back(), "menu");
  EXPECT_EQ(first->logBuffer().back(), "f_map");
  EXPECT_EQ(network->usageLog().eventRecord("menu", false)["code"], "GHIJKL");
  network->usageLog().waitForLines();
  testsupport::resetGameContext();
}

}  // namespace
