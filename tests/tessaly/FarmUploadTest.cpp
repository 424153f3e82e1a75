// The farm snapshot upload from the running User.
#include <gtest/gtest.h>

#include "Data/FarmSnapshot.h"
#include "Data/UserData.h"
#include "User.h"
#include "foundation/RunLoop.h"
#include "support/TestGameServer.h"
#include "tessaly/FarmUpload.h"
#include "tessaly/NetworkClass.h"
#include "tessaly/UserNetworkPlayer.h"

using fnd::Value;

TEST(FarmUpload, SendsTheOwnFarmOnly) {
  testsupport::TestGameServer server("0123456789abcdefghijklmnopqrstuvwxyz0123456789", "1.5");
  server.setReply("/farm2/up", "OK");
  NetworkClass::Config config;
  config.gameServer = server.origin();
  config.checksumSecret = fnd::Secret("0123456789abcdefghijklmnopqrstuvwxyz0123456789");
  config.bundleVersion = "1.5";
  auto net = fnd::makeRef<NetworkClass>(config, std::make_unique<tessaly::ManualReachability>());
  fnd::RefPtr<User> user = User::initForRestart();
  user->status()->setUserCode("ABCDEF");
  user->status()->setAnimationDecos(fnd::Array{Value("404")});
  UserNetworkPlayer player([&] { return user.get(); }, nullptr);
  net->setPlayerSource([&]() -> NetworkPlayer* { return &player; });
  net->setDeviceFacts({});
  net->startNotifier();

  user->setFriendsMode(true);
  EXPECT_FALSE(tessaly::sendFarmData(*user, *net));
  user->setFriendsMode(false);
  ASSERT_TRUE(tessaly::sendFarmData(*user, *net));
  ASSERT_TRUE(fnd::RunLoop::main().runUntil([&] { return server.requestCount() == 1; }, 10));
  EXPECT_TRUE(fnd::dispatch::waitForBackgroundWork(15));
  fnd::RunLoop::main().drain();
  std::string body = server.last().body;
  std::string head = "Content-Type: application/octet-stream;\r\n\r\n";
  auto start = body.find(head);
  ASSERT_NE(start, std::string::npos);
  start += head.size();
  std::string tail = "\r\n--FoD45m\r\n";
  ASSERT_GT(body.size(), start + tail.size());
  std::string archive = body.substr(start, body.size() - start - tail.size());
  std::string error;
  auto snapshot = FarmSnapshot::read(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(archive.data()),
                                                              archive.size()),
                                     &error);
  ASSERT_TRUE(snapshot) << error;
  EXPECT_EQ(snapshot->appversion, "1.5");
  ASSERT_EQ(snapshot->animationdeco.size(), 1u);
  EXPECT_EQ(snapshot->animationdeco[0].stringValue(), "404");
  EXPECT_NE(body.find("name=\"type\";\r\n\r\nfarmdata"), std::string::npos);
}
