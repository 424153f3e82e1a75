#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "foundation/NotificationCenter.h"
#include "foundation/RunLoop.h"
#include "services/Reachability.h"

using svc::Reachability;

namespace {

struct Notices {
  std::vector<const void*> objects;
  fnd::NotificationCenter::Token token;
  Notices() {
    token = fnd::NotificationCenter::defaultCenter().addObserver(
        Reachability::kChangedNotification, nullptr, [this](const fnd::Notification& n) { objects.push_back(n.object); });
  }
  ~Notices() { fnd::NotificationCenter::defaultCenter().removeObserver(token); }
};

void drainMain() {
  for (int i = 0; i < 50 && fnd::RunLoop::main().pending() > 0; ++i) fnd::RunLoop::main().drain();
}

}  // namespace

TEST(Reachability, InjectedFlagsPostTheNoticeOnChange) {
  Notices notices;
  int network = 0;  // stands for the game's network client
  Reachability r([] { return std::optional<uint32_t>(0u); });
  r.setNotificationObject(&network);
  r.injectFlags(Reachability::kReachable);
  ASSERT_EQ(notices.objects.size(), 1u);
  EXPECT_EQ(notices.objects[0], &network);
  EXPECT_EQ(r.flags(), std::optional<uint32_t>(Reachability::kReachable));

  r.injectFlags(Reachability::kReachable);  // no change, no notice
  EXPECT_EQ(notices.objects.size(), 1u);
  r.injectFlags(Reachability::kReachable | Reachability::kIsWWAN);
  r.injectFlags(std::nullopt);  // unreadable
  EXPECT_EQ(notices.objects.size(), 3u);
  EXPECT_EQ(r.flags(), std::nullopt);
}

TEST(Reachability, FirstReadingProbesOnTheCaller) {
  int probes = 0;
  Reachability r([&] {
    ++probes;
    return std::optional<uint32_t>(Reachability::kReachable);
  });
  EXPECT_EQ(r.flags(), std::optional<uint32_t>(Reachability::kReachable));
  EXPECT_EQ(r.flags(), std::optional<uint32_t>(Reachability::kReachable));
  EXPECT_EQ(probes, 1);
}

TEST(Reachability, TheNotifierPostsChangesOnTheMainLoop) {
  Notices notices;
  std::atomic<uint32_t> current{0};
  std::atomic<int> probes{0};
  Reachability r([&] {
    ++probes;
    return std::optional<uint32_t>(current.load());
  });
  r.injectFlags(0u);
  notices.objects.clear();
  ASSERT_TRUE(r.startNotifier(0.05));
  EXPECT_FALSE(r.startNotifier(0.05)) << "started once";
  current = Reachability::kReachable;
  ASSERT_TRUE(fnd::RunLoop::main().runUntil([&] { return !notices.objects.empty(); }, 5.0));
  r.stopNotifier();
  EXPECT_FALSE(r.isNotifying());
  drainMain();
  EXPECT_EQ(notices.objects.size(), 1u);
  EXPECT_EQ(notices.objects[0], &r);
}

TEST(Reachability, TheLinkLocalProbeAnswersReachableAndDirectOrNot) {
  std::optional<uint32_t> flags = Reachability::linkLocalProbe()();
  ASSERT_TRUE(flags);
  EXPECT_TRUE(*flags == 0u || *flags == (Reachability::kReachable | Reachability::kIsDirect)) << *flags;
}

TEST(Reachability, HostProbeOnALocalPort) {
  int server = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(server, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(server, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(::listen(server, 4), 0);
  socklen_t len = sizeof addr;
  ::getsockname(server, reinterpret_cast<sockaddr*>(&addr), &len);
  uint16_t port = ntohs(addr.sin_port);

  EXPECT_EQ(Reachability::hostProbe("127.0.0.1", port, 1.0)(), std::optional<uint32_t>(Reachability::kReachable));
  ::close(server);
  // A refused connection still means the host answered.
  EXPECT_EQ(Reachability::hostProbe("127.0.0.1", port, 1.0)(), std::optional<uint32_t>(Reachability::kReachable));
}

TEST(Reachability, TheFirstReadingIsNoChange) {
  Notices notices;
  std::optional<uint32_t> current = 0u;
  Reachability r([&] { return current; });
  EXPECT_EQ(r.flags(), std::optional<uint32_t>(0u));
  EXPECT_EQ(r.refresh(), std::optional<uint32_t>(0u));
  EXPECT_TRUE(notices.objects.empty()) << "nothing known before the first reading, so nothing changed";
  current = Reachability::kReachable;
  EXPECT_EQ(r.refresh(), current) << "each refresh reads the probe afresh";
  EXPECT_EQ(notices.objects.size(), 1u);
  current = std::nullopt;
  EXPECT_EQ(r.refresh(), std::nullopt);
  EXPECT_EQ(notices.objects.size(), 2u);
}

TEST(Reachability, TheNotifiersFirstReadingIsNoChange) {
  Notices notices;
  std::atomic<int> probes{0};
  Reachability r([&] {
    ++probes;
    return std::optional<uint32_t>(Reachability::kReachable);
  });
  ASSERT_TRUE(r.startNotifier(0.05));
  ASSERT_TRUE(fnd::RunLoop::main().runUntil([&] { return probes.load() >= 3; }, 5.0));
  r.stopNotifier();
  drainMain();
  EXPECT_TRUE(notices.objects.empty());
  EXPECT_EQ(r.flags(), std::optional<uint32_t>(Reachability::kReachable));
}

TEST(Reachability, NothingIsReportedOnceStopped) {
  Notices notices;
  std::atomic<uint32_t> current{0};
  Reachability r([&] { return std::optional<uint32_t>(current.load()); });
  r.injectFlags(0u);
  notices.objects.clear();
  current = Reachability::kReachable;
  ASSERT_TRUE(r.startNotifier(0.05));
  // The worker reads the change and queues its notice on the main run loop; the stop comes
  // before the loop runs it.
  for (int i = 0; i < 500 && fnd::RunLoop::main().pending() == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_GT(fnd::RunLoop::main().pending(), 0u);
  r.stopNotifier();
  drainMain();
  EXPECT_TRUE(notices.objects.empty());

  // A read off the main thread is reported on the main run loop, not on the reader's thread.
  current = 0;
  std::thread([&] { r.refresh(); }).join();
  EXPECT_TRUE(notices.objects.empty());
  drainMain();
  EXPECT_EQ(notices.objects, (std::vector<const void*>{&r}));
}
