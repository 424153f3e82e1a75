#include "crypto/Random.h"

#include "crypto/Uuid.h"

namespace cry {
namespace {

uint64_t splitmix64(uint64_t& x) {
  uint64_t z = (x += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

uint64_t rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

uint64_t entropy64() {
  uint64_t v = 0;
  systemEntropy(&v, sizeof v);
  return v;
}

}  // namespace

Random& Random::shared() {
  static Random instance;
  return instance;
}

Random::Random() { seedFromEntropy(); }

Random::Random(uint64_t s) { seed(s); }

void Random::srandom(uint32_t seed) {
  std::lock_guard lock(mutex_);
  srandomLocked(seed);
}

int32_t Random::random() {
  std::lock_guard lock(mutex_);
  return randomLocked();
}

double Random::randomUnit() { return static_cast<double>(random()) / 2147483648.0; }

uint32_t Random::arc4random() {
  std::lock_guard lock(mutex_);
  return static_cast<uint32_t>(next64Locked() >> 32);
}

uint32_t Random::uniform(uint32_t n) {
  if (n < 2) return 0;
  std::lock_guard lock(mutex_);
  // Reject the low values that would make some results more likely than others.
  const uint32_t floor = static_cast<uint32_t>(-n) % n;
  for (;;) {
    uint32_t r = static_cast<uint32_t>(next64Locked() >> 32);
    if (r >= floor) return r % n;
  }
}

void Random::seedArc4random(uint64_t seed) {
  std::lock_guard lock(mutex_);
  seedArcLocked(seed);
}

void Random::seed(uint64_t seed) {
  std::lock_guard lock(mutex_);
  srandomLocked(static_cast<uint32_t>(seed ^ (seed >> 32)));
  seedArcLocked(seed);
}

void Random::seedFromEntropy() {
  uint64_t a = entropy64(), b = entropy64();
  std::lock_guard lock(mutex_);
  srandomLocked(static_cast<uint32_t>(a));
  seedArcLocked(b);
}

// The C library's TYPE_3 generator: 31 words filled by the Park-Miller minimal standard
// generator from the seed, then 310 draws discarded.
void Random::srandomLocked(uint32_t seed) {
  if (seed == 0) seed = 1;
  table_[0] = seed;
  // The library keeps the seed in a signed 32-bit word: seeds from 2^31 up start negative.
  int32_t word = static_cast<int32_t>(seed);
  for (unsigned i = 1; i < table_.size(); ++i) {
    int32_t hi = word / 127773;
    int32_t lo = word % 127773;
    word = 16807 * lo - 2836 * hi;
    if (word < 0) word += 2147483647;
    table_[i] = static_cast<uint32_t>(word);
  }
  front_ = 3;
  rear_ = 0;
  for (unsigned i = 0; i < table_.size() * 10; ++i) randomLocked();
}

int32_t Random::randomLocked() {
  uint32_t value = table_[front_] += table_[rear_];
  front_ = (front_ + 1) % table_.size();
  rear_ = (rear_ + 1) % table_.size();
  return static_cast<int32_t>(value >> 1);
}

void Random::seedArcLocked(uint64_t seed) {
  for (auto& w : xo_) w = splitmix64(seed);
}

uint64_t Random::next64Locked() {
  const uint64_t result = rotl(xo_[1] * 5, 7) * 9;
  const uint64_t t = xo_[1] << 17;
  xo_[2] ^= xo_[0];
  xo_[3] ^= xo_[1];
  xo_[1] ^= xo_[2];
  xo_[0] ^= xo_[3];
  xo_[2] ^= t;
  xo_[3] = rotl(xo_[3], 45);
  return result;
}

}  // namespace cry
