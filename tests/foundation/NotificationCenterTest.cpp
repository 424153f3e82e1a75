#include <gtest/gtest.h>

#include "foundation/NotificationCenter.h"

using fnd::Notification;
using fnd::NotificationCenter;
using fnd::Observable;

namespace {

TEST(NotificationCenter, DeliversByNameAndSender) {
  NotificationCenter center;
  int a = 0, b = 0, any = 0, all = 0;
  int senderA = 0, senderB = 0;
  center.addObserver("updatetiles", &senderA, [&](const Notification&) { ++a; });
  center.addObserver("updatetiles", &senderB, [&](const Notification&) { ++b; });
  center.addObserver("updatetiles", nullptr, [&](const Notification& n) {
    ++any;
    EXPECT_EQ(n.name, "updatetiles");
  });
  center.addObserver("", nullptr, [&](const Notification&) { ++all; });
  center.post("updatetiles", &senderA);
  center.post("updatetiles");
  center.post("other", &senderB, fnd::Value::dict({{"k", 1}}));
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 0);
  EXPECT_EQ(any, 2);
  EXPECT_EQ(all, 3);
}

TEST(NotificationCenter, OrderAndRemovalByTokenAndOwner) {
  NotificationCenter center;
  std::vector<int> calls;
  int owner1 = 0, owner2 = 0;
  auto t1 = center.addObserver("n", nullptr, [&](const Notification&) { calls.push_back(1); }, &owner1);
  center.addObserver("n", nullptr, [&](const Notification&) { calls.push_back(2); }, &owner2);
  center.addObserver("m", nullptr, [&](const Notification&) { calls.push_back(3); }, &owner2);
  center.post("n");
  EXPECT_EQ(calls, (std::vector<int>{1, 2}));
  center.removeObserver(t1);
  center.removeObserver(t1);  // twice is harmless
  center.removeObserversOwnedBy(&owner2, "n");
  calls.clear();
  center.post("n");
  center.post("m");
  EXPECT_EQ(calls, (std::vector<int>{3}));
  center.removeObserversOwnedBy(&owner2);
  EXPECT_EQ(center.observerCount(), 0u);
}

TEST(NotificationCenter, ObserversChangingTheListDuringAPost) {
  NotificationCenter center;
  std::vector<std::string> calls;
  NotificationCenter::Token self = 0, victim = 0;
  self = center.addObserver("n", nullptr, [&](const Notification&) {
    calls.push_back("self");
    center.removeObserver(self);  // removes itself while running
    center.removeObserver(victim);  // and one that has not run yet
    center.addObserver("n", nullptr, [&](const Notification&) { calls.push_back("late"); });
  });
  victim = center.addObserver("n", nullptr, [&](const Notification&) { calls.push_back("victim"); });
  center.addObserver("n", nullptr, [&](const Notification&) { calls.push_back("last"); });
  center.post("n");
  EXPECT_EQ(calls, (std::vector<std::string>{"self", "last"}));
  calls.clear();
  center.post("n");
  EXPECT_EQ(calls, (std::vector<std::string>{"last", "late"}));
  // A post from inside a handler is delivered at once.
  NotificationCenter nested;
  int inner = 0;
  nested.addObserver("outer", nullptr, [&](const Notification&) { nested.post("inner"); });
  nested.addObserver("inner", nullptr, [&](const Notification&) { ++inner; });
  nested.post("outer");
  EXPECT_EQ(inner, 1);
}

TEST(Observable, ReportsOldAndNewValues) {
  Observable<int64_t> gold(10);
  std::vector<std::pair<int64_t, int64_t>> seen;
  auto token = gold.observe([&](const int64_t& o, const int64_t& n) { seen.emplace_back(o, n); });
  gold.set(25);
  gold.set(25);
  EXPECT_EQ(seen, (std::vector<std::pair<int64_t, int64_t>>{{10, 25}, {25, 25}}));
  gold.unobserve(token);
  gold.unobserve(token);  // a failure to remove is ignored
  gold.set(1);
  EXPECT_EQ(seen.size(), 2u);
  EXPECT_EQ(gold.get(), 1);

  Observable<int> hp(5);
  int calls = 0;
  Observable<int>::Token first = 0;
  first = hp.observe([&](const int&, const int&) {
    ++calls;
    hp.unobserve(first);
  });
  hp.observe([&](const int&, const int& n) { calls += n; });
  hp.set(3);
  hp.set(4);
  EXPECT_EQ(calls, 1 + 3 + 4);
  Observable<int> copy = hp;
  EXPECT_EQ(copy.get(), 4);
  EXPECT_EQ(copy.observerCount(), 0u);
}

}  // namespace
