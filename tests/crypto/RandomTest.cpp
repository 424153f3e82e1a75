#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <thread>
#include <vector>

#include "crypto/Random.h"

using cry::Random;

TEST(Random, RandomEqualsTheCLibraryForTheSameSeed) {
  for (uint32_t seed : {0u, 1u, 2u, 42u, 1700000000u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(seed);
    Random ours(99);
    ours.srandom(seed);
    ::srandom(seed);
    for (int i = 0; i < 2000; ++i) ASSERT_EQ(ours.random(), ::random()) << "draw " << i;
  }
}

TEST(Random, RandIsTheSameStreamAsInTheCLibrary) {
  Random ours(5);
  ours.srand(12345);
  ::srand(12345);
  for (int i = 0; i < 500; ++i) {
    ASSERT_EQ(ours.rand(), ::rand());
    ASSERT_EQ(ours.random(), ::random());
  }
}

TEST(Random, SeedingReplaysBothStreams) {
  Random a(7), b(7), c(8);
  std::vector<int64_t> sa, sb, sc;
  for (int i = 0; i < 50; ++i) {
    sa.push_back(a.random()), sa.push_back(a.arc4random());
    sb.push_back(b.random()), sb.push_back(b.arc4random());
    sc.push_back(c.random()), sc.push_back(c.arc4random());
  }
  EXPECT_EQ(sa, sb);
  EXPECT_NE(sa, sc);

  Random fromEntropy1, fromEntropy2;
  std::vector<uint32_t> e1, e2;
  for (int i = 0; i < 4; ++i) e1.push_back(fromEntropy1.arc4random()), e2.push_back(fromEntropy2.arc4random());
  EXPECT_NE(e1, e2);
}

TEST(Random, RangesAndUniformDraws) {
  Random r(2024);
  EXPECT_EQ(r.uniform(0), 0u);
  EXPECT_EQ(r.uniform(1), 0u);
  std::vector<int> buckets(6);
  const int draws = 60000;
  for (int i = 0; i < draws; ++i) {
    uint32_t u = r.uniform(6);
    ASSERT_LT(u, 6u);
    ++buckets[u];
    int32_t v = r.random();
    ASSERT_GE(v, 0);
    double f = r.randomUnit();
    ASSERT_GE(f, 0.0);
    ASSERT_LT(f, 1.0);
  }
  for (int count : buckets) EXPECT_NEAR(count, draws / 6, 600);
  // A bound just above 2^31 is where a plain modulo would be most biased.
  uint32_t big = 0x80000001u, below = 0;
  for (int i = 0; i < 4000; ++i) below += r.uniform(big) < 0x40000000u;
  EXPECT_NEAR(below, 2000, 200);
}

TEST(Random, ConcurrentDrawsLoseNoState) {
  const int threads = 4, perThread = 5000;
  Random reference(31), shared(31);
  std::vector<int32_t> expected;
  for (int i = 0; i < threads * perThread; ++i) expected.push_back(reference.random());

  std::vector<std::vector<int32_t>> got(threads);
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t)
    pool.emplace_back([&, t] {
      for (int i = 0; i < perThread; ++i) got[t].push_back(shared.random());
    });
  for (auto& th : pool) th.join();
  std::vector<int32_t> all;
  for (auto& g : got) all.insert(all.end(), g.begin(), g.end());
  std::sort(all.begin(), all.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(all, expected);
}
