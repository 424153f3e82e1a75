// The game-server client reads and writes the running player's record.
#include <gtest/gtest.h>

#include "Data/UserData.h"
#include "User.h"
#include "foundation/Log.h"
#include "tessaly/UserNetworkPlayer.h"

using fnd::Value;

TEST(UserNetworkPlayer, ReadsAndWritesTheRunningRecord) {
  fnd::RefPtr<User> user = User::initForRestart();
  UserNetworkPlayer player([&] { return user.get(); }, [] { return std::string("Mirel Farm"); });
  UserData* record = user->status();
  record->setUserCode("ABCDEF");
  record->setUUID(std::string("0F8E3C1A-5B2D-4E6F-9A7B-1C2D3E4F5A6B"));
  record->setDebugMode(true);
  record->setLastPurchaseTime(fnd::Date::fromUnix(1370000000.0));
  record->setLimitedEventInfo(fnd::Array{Value::dict({{"id", 12}})});

  EXPECT_EQ(player.userCode(), "ABCDEF");
  EXPECT_EQ(player.uuid(), "0F8E3C1A-5B2D-4E6F-9A7B-1C2D3E4F5A6B");
  EXPECT_TRUE(player.debugMode());
  EXPECT_EQ(player.lastPurchaseTime(), 1370000000.0);
  EXPECT_EQ(player.limitedEventInfo().at(0).get("id").intValue(), 12);
  EXPECT_EQ(player.defaultFarmName(), "Mirel Farm");

  player.setUserCode("QWERTY");
  player.setLastRebootMilSec(1234567);
  player.setFriendData(Value::array({Value::dict({{"code", "BBBBBB"}, {"favorite", true}})}));
  player.setFriendPlistUpdateDate(1370077500.0);
  player.setupFriendDictionary();
  EXPECT_EQ(record->userCode(), "QWERTY");
  EXPECT_EQ(record->lastRebootMilSec(), 1234567);
  ASSERT_EQ(record->friendData().size(), 1u);
  EXPECT_EQ(record->friendPlistUpdateDate(), fnd::Date::fromUnix(1370077500.0));
  EXPECT_EQ(user->friendDictionary().get("BBBBBB").get("favorite").boolValue(), true);

  // A reset replaces the User: the next call reads the new record.
  user = User::initForRestart();
  EXPECT_EQ(player.userCode(), "");
  EXPECT_FALSE(player.debugMode());
}

TEST(UserNetworkPlayer, NoPlayerObjectGivesEmptyAnswers) {
  UserNetworkPlayer player([] { return static_cast<User*>(nullptr); }, nullptr);
  EXPECT_FALSE(player.userCode());
  EXPECT_EQ(player.lastRebootMilSec(), 0);
  player.setUserCode("ABCDEF");
  player.setFriendData(Value::array({}));
  player.setupFriendDictionary();
  EXPECT_TRUE(player.friendData().isNull());
}

// A server list longer than the record keeps is refused with a logged error (it would be refused
// as damaged when the save is next read); the list in use stays.
TEST(UserNetworkPlayer, AListAboveTheRecordsBoundIsNotStored) {
  fnd::RefPtr<User> user = User::initForRestart();
  UserNetworkPlayer player([&] { return user.get(); }, nullptr);
  player.setFriendData(Value::array({Value::dict({{"code", "BBBBBB"}})}));
  player.setActivityData(Value::array({Value::dict({{"code", "BBBBBB"}})}));
  fnd::Array rows(UserData::member("friendData")->limit.size + 1, Value::dict({{"code", "CCCCCC"}}));
  std::vector<std::string> errors;
  auto old = fnd::setLogSink([&](fnd::LogLevel level, std::string_view, std::string_view message) {
    if (level == fnd::LogLevel::Error) errors.emplace_back(message);
  });
  player.setFriendData(Value(rows));
  player.setActivityData(Value(rows));
  fnd::setLogSink(old);
  EXPECT_EQ(user->status()->friendData().size(), 1u);
  EXPECT_EQ(user->status()->activityData().size(), 1u);
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_NE(errors[0].find("friendData"), std::string::npos) << errors[0];
}
