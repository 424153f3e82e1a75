// The test game server itself: it must catch a request that is signed wrongly.
#include <gtest/gtest.h>

#include "crypto/Digest.h"
#include "foundation/Url.h"
#include "support/TestGameServer.h"

using testsupport::TestGameServer;

TEST(TestGameServer, RefusesBadSignaturesAndRecordsEverything) {
  const std::string secret = "0123456789abcdefghijklmnopqrstuvwxyz0123456789";
  TestGameServer server(secret, "1.5");
  server.setReply("/list2/get_apply", "12");
  fnd::URLSession& session = fnd::URLSession::shared();
  const std::string good = "/list2/get_apply?code=A&type=code&tstamp=1&platform=ios&app_ver=1.5";
  struct Case {
    std::string target, csum;
    int status;
  } cases[] = {
      {good, cry::sha256HexOfText(good + secret), 200},
      {good, cry::sha256HexOfText(good + "other"), 403},
      {good, "", 403},
      {"/list2/get_apply?code=A&type=code", cry::sha256HexOfText("/list2/get_apply?code=A&type=code" + secret), 403},
      {"/list2/get_apply?code=A&tstamp=1&platform=ios&app_ver=9",
       cry::sha256HexOfText("/list2/get_apply?code=A&tstamp=1&platform=ios&app_ver=9" + secret), 403},
  };
  for (const auto& c : cases) {
    fnd::URLRequest request(server.origin() + c.target, 5);
    if (!c.csum.empty()) request.setHeader("X-CSUM", c.csum);
    fnd::URLResult result = session.sendSynchronous(request);
    EXPECT_EQ(result.status(), c.status) << c.target;
    EXPECT_EQ(server.last().target, c.target);
  }
  EXPECT_EQ(server.requestCount(), 5u);
  // Event requests are not signed; a path without a reply is 404.
  fnd::URLResult event = session.sendSynchronous(fnd::URLRequest(server.origin() + "/event2/point?code=A", 5));
  EXPECT_EQ(event.status(), 404);
  EXPECT_FALSE(server.last().isSigned);
}
