// Guarded callbacks and weak references: they reach their object while it lives and nothing after.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "foundation/Lifetime.h"

namespace {

struct Owner {
  int calls = 0;
  fnd::Lifetime life;
  const fnd::Lifetime& lifetime() const { return life; }
  std::function<void()> callback() {
    return life.guard([this] { ++calls; });
  }
};

}  // namespace

TEST(Lifetime, GuardedCallbackRunsWhileTheOwnerLivesAndNotAfter) {
  struct Counter {
    int* total;
    fnd::Lifetime life;
  };
  int total = 0;
  std::function<void()> later;
  {
    auto counter = std::make_unique<Counter>(Counter{&total, {}});
    later = counter->life.guard([c = counter.get()] { ++*c->total; });
    later();
    later();
    EXPECT_EQ(total, 2);
  }
  // The counter is gone: the call does nothing and reads nothing of it.
  later();
  EXPECT_EQ(total, 2);
}

TEST(Lifetime, EndStopsCallbacksAndWeakReferencesBeforeTheOwnerIsDestroyed) {
  Owner owner;
  auto cb = owner.callback();
  fnd::WeakRef<Owner> weak(&owner);
  EXPECT_EQ(weak.get(), &owner);
  owner.life.end();
  cb();
  EXPECT_EQ(owner.calls, 0);
  EXPECT_EQ(weak.get(), nullptr);
  EXPECT_FALSE(owner.life.alive());
}

TEST(Lifetime, ACopiedOwnerHasALifetimeOfItsOwn) {
  auto original = std::make_unique<Owner>();
  Owner copy = *original;
  fnd::WeakRef<Owner> toCopy(&copy);
  original.reset();
  EXPECT_EQ(toCopy.get(), &copy);
  EXPECT_TRUE(copy.life.alive());
}

TEST(Lifetime, AGuardedCallWithAResultGivesTheDefaultOnceTheOwnerIsGone) {
  auto life = std::make_unique<fnd::Lifetime>();
  auto answer = life->guard([](int x) { return x * 2; });
  EXPECT_EQ(answer(21), 42);
  life.reset();
  EXPECT_EQ(answer(21), 0);
  EXPECT_FALSE(fnd::WeakRef<Owner>(nullptr));
}
