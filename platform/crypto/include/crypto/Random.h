#pragma once
// The one random service of the program. Every random draw of the game goes through
// cry::Random::shared(), so a test can seed it and replay a run exactly.
//
// Two streams:
// - random()/rand(): the additive-feedback generator of the C library (degree 31, separation 3),
//   giving for a srandom(seed) the same 31-bit sequence as glibc's random() would. rand() and
//   srand() are the same stream, as in glibc.
// - arc4random(): 32-bit draws from a separate 64-bit generator (xoshiro256**), and
//   uniform(n) for an unbiased draw below n.
// Both are seeded from the operating system's entropy at first use. Thread-safe.

#include <array>
#include <cstdint>
#include <mutex>

namespace cry {

class Random {
 public:
  static Random& shared();

  Random();                              // seeded from the system's entropy
  explicit Random(uint64_t seed);        // seeded as seed(seed)

  // 31-bit draws, 0 .. 2^31-1.
  void srandom(uint32_t seed);
  int32_t random();
  void srand(uint32_t seed) { srandom(seed); }
  int32_t rand() { return random(); }
  // random() / 2^31: a draw in [0, 1).
  double randomUnit();

  // 32-bit draws and an unbiased draw in [0, n) (0 when n is 0).
  uint32_t arc4random();
  uint32_t uniform(uint32_t n);
  void seedArc4random(uint64_t seed);

  // Seeds both streams from one number (tests), or from the system's entropy.
  void seed(uint64_t seed);
  void seedFromEntropy();

 private:
  void srandomLocked(uint32_t seed);
  int32_t randomLocked();
  uint64_t next64Locked();
  void seedArcLocked(uint64_t seed);

  std::mutex mutex_;
  std::array<uint32_t, 31> table_{};
  unsigned front_ = 3;
  unsigned rear_ = 0;
  std::array<uint64_t, 4> xo_{};
};

}  // namespace cry
