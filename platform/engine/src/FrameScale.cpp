#include "FrameScale.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#define MIREL_AVX2_SCALE 1
#endif

namespace eng {
namespace {

// Where window column (or row) i of a box n long samples a frame line m long: the first of the two
// frame pixels and the second's weight out of 256.
struct Tap {
  int at;
  uint32_t weight;
};
Tap tapOf(int i, int n, int m) {
  const double s = (i + 0.5) * double(m) / double(n) - 0.5;
  if (s <= 0) return {0, 0};
  if (s >= m - 1) return {m - 1, 0};
  const int at = int(std::floor(s));
  return {at, uint32_t(std::lround((s - at) * 256))};
}

// a + (b - a) * w / 256 on the red and blue (mask 0xff00ff) or the green (0xff00) channels at once.
inline uint32_t mix(uint32_t a, uint32_t b, uint32_t w) {
  const uint32_t rb = ((a & 0xff00ff) * (256 - w) + (b & 0xff00ff) * w) >> 8;
  const uint32_t g = ((a & 0xff00) * (256 - w) + (b & 0xff00) * w) >> 8;
  return (rb & 0xff00ff) | (g & 0xff00);
}

#if defined(__SSE2__)
// mix on two pixels a vector half, their channels in 16-bit lanes: each lane's a * (256 - w) +
// b * w stays below 65536, so the lanes give mix's sums and its truncation exactly.
inline __m128i mixLanes(__m128i a, __m128i b, __m128i w, __m128i iw) {
  return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(a, iw), _mm_mullo_epi16(b, w)), 8);
}

// mix on four pixels, the weights of each pixel's channels in w (and 256 - w in iw), low and high
// pair apart. The pixels' top bytes are left out, as mix leaves them.
inline __m128i mix4(__m128i a, __m128i b, __m128i wLo, __m128i iwLo, __m128i wHi, __m128i iwHi) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i lo = mixLanes(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero), wLo, iwLo);
  const __m128i hi = mixLanes(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero), wHi, iwHi);
  return _mm_and_si128(_mm_packus_epi16(lo, hi), _mm_set1_epi32(0xffffff));
}
#endif

// n window columns of one frame row mixed across, as mix mixes each pair of neighbours: each
// column's two frame pixels and its weight (and that four times over, and 256 - it, per column).
void mixAcross(const uint32_t* row, const int* lefts, const int* rights, const uint16_t* w, const uint16_t* iw,
               const uint32_t* weights, size_t n, uint32_t* out) {
  size_t i = 0;
#if defined(__SSE2__)
  auto load = [](const uint16_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
  for (; i + 4 <= n; i += 4) {
    const __m128i a = _mm_set_epi32(int(row[lefts[i + 3]]), int(row[lefts[i + 2]]), int(row[lefts[i + 1]]), int(row[lefts[i]]));
    const __m128i b = _mm_set_epi32(int(row[rights[i + 3]]), int(row[rights[i + 2]]), int(row[rights[i + 1]]), int(row[rights[i]]));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                     mix4(a, b, load(w + 4 * i), load(iw + 4 * i), load(w + 4 * i + 8), load(iw + 4 * i + 8)));
  }
#else
  (void)w;
  (void)iw;
#endif
  for (; i < n; ++i) out[i] = mix(row[lefts[i]], row[rights[i]], weights[i]);
}

// Rows a and b mixed down with one weight into out, n pixels.
void mixDown(const uint32_t* a, const uint32_t* b, uint32_t w, uint32_t* out, size_t n) {
  if (w == 0) {
    for (size_t i = 0; i < n; ++i) out[i] = a[i] & 0xffffff;
    return;
  }
  size_t i = 0;
#if defined(__SSE2__)
  const __m128i wv = _mm_set1_epi16(short(w)), iwv = _mm_set1_epi16(short(256 - w));
  for (; i + 4 <= n; i += 4) {
    const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
    const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), mix4(va, vb, wv, iwv, wv, iwv));
  }
#endif
  for (; i < n; ++i) out[i] = mix(a[i], b[i], w);
}

#if defined(MIREL_AVX2_SCALE)
// Asked once, at start-up (the processor's features are read first: this may run before they
// would be otherwise).
const bool kWideLanes = [] {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") != 0;
}();

// mixLanes on four pixels a vector, in 16-bit lanes, as a * 256 + (b - a) * w: the same sum, one
// product fewer (it lies in 0..65280, so the lanes' wrapping sums give it exactly).
__attribute__((target("avx2"))) inline __m256i mixLanes8(__m256i a, __m256i b, __m256i w) {
  return _mm256_srli_epi16(_mm256_add_epi16(_mm256_slli_epi16(a, 8), _mm256_mullo_epi16(_mm256_sub_epi16(b, a), w)), 8);
}

// mix on eight pixels, their channels widened to 16-bit lanes four pixels at a time: the same
// sums and truncation as mix4. The weights of pixels 0-3 and 4-7 lie in wLo and wHi, four lanes
// a pixel.
__attribute__((target("avx2"))) inline __m256i mix8(__m256i a, __m256i b, __m256i wLo, __m256i wHi) {
  const __m256i lo = mixLanes8(_mm256_cvtepu8_epi16(_mm256_castsi256_si128(a)), _mm256_cvtepu8_epi16(_mm256_castsi256_si128(b)), wLo);
  const __m256i hi = mixLanes8(_mm256_cvtepu8_epi16(_mm256_extracti128_si256(a, 1)), _mm256_cvtepu8_epi16(_mm256_extracti128_si256(b, 1)), wHi);
  // The pack takes its halves lane by lane (pixels 0 1 4 5 2 3 6 7): back into order.
  const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(lo, hi), 0xd8);
  return _mm256_and_si256(packed, _mm256_set1_epi32(0xffffff));
}

__attribute__((target("avx2"))) inline __m256i loadWide(const void* p) {
  return _mm256_loadu_si256(static_cast<const __m256i*>(p));
}

// mixAcross eight window columns at a time where the eight take both their frame pixels from
// the eight frame pixels from `froms[i]` on (`picks[i]` says which, left ones in its low eight
// bytes and right ones in its high): one load and two permutes in place of sixteen reads. Groups
// whose pixels lie further apart are left to the narrower lanes. Returns the columns done.
__attribute__((target("avx2"))) size_t mixAcrossWide(const uint32_t* row, const int* froms, const uint8_t* picks,
                                                     const uint16_t* w, size_t n, uint32_t* out) {
  auto group = [&](size_t i) __attribute__((target("avx2"))) {
    const __m256i frame = loadWide(row + froms[i]);
    const __m128i pick = _mm_loadu_si128(reinterpret_cast<const __m128i*>(picks + 16 * i));
    const __m256i a = _mm256_permutevar8x32_epi32(frame, _mm256_cvtepu8_epi32(pick));
    const __m256i b = _mm256_permutevar8x32_epi32(frame, _mm256_cvtepu8_epi32(_mm_srli_si128(pick, 8)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), mix8(a, b, loadWide(w + 4 * i), loadWide(w + 4 * i + 16)));
  };
  size_t i = 0;
  for (; i + 8 <= n && froms[i] >= 0; i += 8) group(i);
  // The last few columns as the end of a group that reaches back over columns done (they come
  // out the same again).
  if (i < n && i + 8 > n && n >= 8 && froms[n - 8] >= 0) {
    group(n - 8);
    i = n;
  }
  return i;
}

// mixDown eight pixels at a time; returns the pixels done.
__attribute__((target("avx2"))) size_t mixDownWide(const uint32_t* a, const uint32_t* b, uint32_t w, uint32_t* out, size_t n) {
  const __m256i wv = _mm256_set1_epi16(short(w));
  auto group = [&](size_t i) __attribute__((target("avx2"))) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), mix8(loadWide(a + i), loadWide(b + i), wv, wv));
  };
  size_t i = 0;
  for (; i + 8 <= n; i += 8) group(i);
  // The last few pixels as the end of a group reaching back over pixels done.
  if (i < n && n >= 8) {
    group(n - 8);
    i = n;
  }
  return i;
}
#else
constexpr bool kWideLanes = false;
#endif

// Differences at most this many equal pixels apart (across or down) share a box: a box's reach
// takes in a frame pixel beyond each of its sides, so boxes nearer than that would scale the
// pixels between them twice.
constexpr int kJoinGap = 3;
// What scaling a box costs beyond its pixels, in window pixels' worth of work.
constexpr int64_t kBoxCost = 8;
// Changes strewn across a row in more places than this are not boxed one by one.
constexpr size_t kMostOpen = 512;
// Boxes this many pixels wide or narrower have their rows fetched ahead.
constexpr int kFetchedAheadWidth = 512;

// Calls found(a, b) for each run [a, b) of columns in [x0, x1) where rows `now` and `before`
// differ, differences at most kJoinGap equal pixels apart in one run.
// With `keep`, the pixels of `now` are copied into `before` where they differ (in whole groups
// of pixels about them), the two rows then alike.
template <bool keep, class Found>
void differingRuns(const uint32_t* now, std::conditional_t<keep, uint32_t*, const uint32_t*> before, int x0, int x1, Found&& found) {
  int runA = -1, runB = -1;
  auto note = [&](int first, int last) {
    if (runA >= 0 && first - runB <= kJoinGap) {
      runB = last + 1;
      return;
    }
    if (runA >= 0) found(runA, runB);
    runA = first;
    runB = last + 1;
  };
  int x = x0;
#if defined(__SSE2__)
  auto load = [](const uint32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
  const __m128i zero = _mm_setzero_si128();
  // The 32 pixels from column `at` on, those before column `from` left out (looked at already).
  auto block = [&](int at, int from) __attribute__((always_inline)) {
    const uint32_t* p = now + at;
    const uint32_t* q = before + at;
    auto differ = [&](int k) { return _mm_xor_si128(load(p + 4 * k), load(q + 4 * k)); };
    const __m128i any = _mm_or_si128(_mm_or_si128(_mm_or_si128(differ(0), differ(1)), _mm_or_si128(differ(2), differ(3))),
                                     _mm_or_si128(_mm_or_si128(differ(4), differ(5)), _mm_or_si128(differ(6), differ(7))));
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(any, zero)) == 0xffff) return;
    // Equal pixels' lanes all ones, packed down to a byte a pixel: one bit per pixel that differs
    // (the pixels read again, still at hand).
    auto same = [&](int k) { return _mm_cmpeq_epi32(differ(k), zero); };
    const __m128i lo = _mm_packs_epi16(_mm_packs_epi32(same(0), same(1)), _mm_packs_epi32(same(2), same(3)));
    const __m128i hi = _mm_packs_epi16(_mm_packs_epi32(same(4), same(5)), _mm_packs_epi32(same(6), same(7)));
    const uint64_t differs = ~(unsigned(_mm_movemask_epi8(lo)) | unsigned(_mm_movemask_epi8(hi)) << 16) & (0xffffffffu << (from - at));
    if (!differs) return;
    if constexpr (keep)
      for (int k = 0; k < 8; ++k) _mm_storeu_si128(reinterpret_cast<__m128i*>(before + at + 4 * k), load(p + 4 * k));
    // Each differing pixel's bit spread over the kJoinGap pixels after it: a run of set bits is
    // then one run of differences (ending kJoinGap bits before the set bits do), and note joins
    // it to the last block's run where they lie near enough.
    static_assert(kJoinGap == 3, "the spread below covers three pixels");
    uint64_t spread = differs | differs << 1 | differs << 2 | differs << 3;
    while (spread) {
      const int first = __builtin_ctzll(spread);
      const int end = first + __builtin_ctzll(~(spread >> first));
      note(at + first, at + end - 1 - kJoinGap);
      spread &= ~uint64_t(0) << end;
    }
  };
  for (; x + 32 <= x1; x += 32) block(x, x);
  // The last pixels as the end of a block reaching back over some looked at already.
  if (x < x1 && x1 - x0 >= 32) {
    block(x1 - 32, x);
    x = x1;
  }
#endif
  for (; x < x1; ++x)
    if (now[x] != before[x]) {
      note(x, x);
      if constexpr (keep) before[x] = now[x];
    }
  if (runA >= 0) found(runA, runB);
}

template <bool keep>
void boxDifferences(const uint32_t* now, size_t nowPitch, std::conditional_t<keep, uint32_t*, const uint32_t*> before, size_t beforePitch,
                    PixelBox within, size_t most, std::vector<PixelBox>& out) {
  if (within.w <= 0 || within.h <= 0) return;
  // Boxes still open to the rows below (columns x0..x1, rows y0..y1), and those closed.
  struct Box {
    int x0, x1, y0, y1;
  };
  // The open boxes lie in order of their left sides; a row's runs come from left to right, so
  // each run looks at the boxes from the first that does not end far left of it. (A box only
  // chosen well: every run goes into some box whichever it finds.)
  std::vector<Box> open, closed;
  bool tooMany = false;
  int stoppedAt = within.y + within.h;  // the row after the last looked at
  for (int y = within.y; y < within.y + within.h && !tooMany; ++y) {
    stoppedAt = y + 1;
    // A box that more than kJoinGap equal rows have passed under is done.
    size_t kept = 0;
    for (const Box& o : open) {
      if (y - o.y1 > kJoinGap) closed.push_back(o);
      else open[kept++] = o;
    }
    open.resize(kept);
    size_t from = 0;
#if defined(__SSE2__)
    // The rows two below on their way in: a narrow box's rows lie far apart in memory, beyond
    // what the processor fetches ahead on its own (it keeps up with long rows).
    if (y + 2 < within.y + within.h && within.w <= kFetchedAheadWidth)
      for (int x = within.x; x < within.x + within.w; x += 16) {
        _mm_prefetch(reinterpret_cast<const char*>(now + size_t(y + 2) * nowPitch + x), _MM_HINT_T0);
        _mm_prefetch(reinterpret_cast<const char*>(before + size_t(y + 2) * beforePitch + x), _MM_HINT_T0);
      }
#endif
    differingRuns<keep>(now + size_t(y) * nowPitch, before + size_t(y) * beforePitch, within.x, within.x + within.w, [&](int a, int b) {
      // The run goes into the open box near it that it would widen least, so long as the equal
      // pixels that takes in cost less than a box of its own would (its reach a row above and
      // below, and the box's own work) and the run is not lost in a far wider box (a ring's
      // sides under its top: the middle between them stays out).
      const int run = b - a;
      const int64_t ownCost = kBoxCost + 2 * int64_t(run + 2);
      while (from < open.size() && a - open[from].x1 > kJoinGap) ++from;
      size_t best = open.size();
      int64_t bestWaste = ownCost + 1;
      for (size_t i = from; i < open.size() && open[i].x0 - b <= kJoinGap; ++i) {
        const Box& o = open[i];
        if (a - o.x1 > kJoinGap) continue;
        const int width = std::max(o.x1, b) - std::min(o.x0, a);
        if (width - run > run + 2 * (kJoinGap + 1)) continue;
        const int64_t waste = int64_t(width - (o.x1 - o.x0)) * (o.y1 - o.y0) + (width - run) + int64_t(y - o.y1) * width;
        if (waste < bestWaste) {
          best = i;
          bestWaste = waste;
        }
      }
      if (best < open.size()) {
        Box& o = open[best];
        o = {std::min(o.x0, a), std::max(o.x1, b), o.y0, y + 1};
        // Widened to the left, it moves back into order.
        for (size_t i = best; i > 0 && open[i - 1].x0 > open[i].x0; --i) std::swap(open[i - 1], open[i]);
        return;
      }
      const auto at = std::upper_bound(open.begin() + std::ptrdiff_t(from), open.end(), a, [](int x, const Box& o) { return x < o.x0; });
      open.insert(at, Box{a, b, y, y + 1});
      tooMany = tooMany || open.size() + closed.size() > most || open.size() > kMostOpen;
    });
  }
  if (tooMany) {
    // The rows not looked at are copied whole.
    if constexpr (keep)
      for (int y = stoppedAt; y < within.y + within.h; ++y)
        std::copy_n(now + size_t(y) * nowPitch + within.x, within.w, before + size_t(y) * beforePitch + within.x);
    out.push_back(within);
    return;
  }
  closed.insert(closed.end(), open.begin(), open.end());
  for (const Box& b : closed) out.push_back({b.x0, b.y0, b.x1 - b.x0, b.y1 - b.y0});
}

}  // namespace

void differingBoxes(const uint32_t* now, size_t nowPitch, const uint32_t* before, size_t beforePitch, PixelBox within,
                    size_t most, std::vector<PixelBox>& out) {
  boxDifferences<false>(now, nowPitch, before, beforePitch, within, most, out);
}

void keepDifferingBoxes(const uint32_t* now, size_t nowPitch, uint32_t* before, size_t beforePitch, PixelBox within, size_t most,
                        std::vector<PixelBox>& out) {
  boxDifferences<true>(now, nowPitch, before, beforePitch, within, most, out);
}

FrameScaler::FrameScaler(int fw, int fh, PixelBox to, bool wideLanes) : fw_(fw), fh_(fh), to_(to), wide_(wideLanes && kWideLanes) {
  if (fw <= 0 || fh <= 0 || to.w <= 0 || to.h <= 0) return;
  const size_t n = size_t(to.w);
  lefts_.resize(n);
  rights_.resize(n);
  weights_.resize(n);
  w16_.resize(4 * n);
  iw16_.resize(4 * n);
  for (size_t i = 0; i < n; ++i) {
    const Tap c = tapOf(int(i), to.w, fw);
    lefts_[i] = c.at;
    rights_[i] = c.at + 1 < fw ? c.at + 1 : c.at;
    weights_[i] = c.weight;
    for (size_t k = 0; k < 4; ++k) {
      w16_[4 * i + k] = uint16_t(c.weight);
      iw16_[4 * i + k] = uint16_t(256 - c.weight);
    }
  }
  if (wide_) {
    // Each run of eight window columns from column i on reads the eight frame pixels from
    // froms_[i] on (as far left as its first column's left pixel, and no further right than
    // the row's end), when both pixels of all eight lie among them.
    froms_.assign(n, -1);
    picks_.assign(16 * n, 0);
    for (size_t i = 0; i + 8 <= n && fw >= 8; ++i) {
      const int from = std::min(lefts_[i], fw - 8);
      if (rights_[i + 7] - from >= 8) continue;
      froms_[i] = from;
      for (size_t k = 0; k < 8; ++k) {
        picks_[16 * i + k] = uint8_t(lefts_[i + k] - from);
        picks_[16 * i + 8 + k] = uint8_t(rights_[i + k] - from);
      }
    }
  }
  rows_.resize(size_t(to.h));
  aboves_.resize(size_t(to.h));
  belows_.resize(size_t(to.h));
  for (int y = 0; y < to.h; ++y) {
    const Tap r = tapOf(y, to.h, fh);
    rows_[size_t(y)] = {r.at, r.weight};
    aboves_[size_t(y)] = r.at;
    belows_[size_t(y)] = r.at + 1 < fh ? r.at + 1 : r.at;
  }
  // The frame columns (rows) either side of each window column's (row's) sample only move on
  // from one window column to the next: those that take in a span of frame columns lie side by
  // side, from the first window column whose second frame column reaches the span to the first
  // whose first lies beyond it.
  auto firstAtLeast = [](const std::vector<int>& taps, int m) {
    std::vector<int> out(size_t(m) + 1);
    size_t i = 0;
    for (int v = 0; v <= m; ++v) {
      while (i < taps.size() && taps[i] < v) ++i;
      out[size_t(v)] = int(i);
    }
    return out;
  };
  leftsFrom_ = firstAtLeast(lefts_, fw);
  rightsFrom_ = firstAtLeast(rights_, fw);
  abovesFrom_ = firstAtLeast(aboves_, fh);
  belowsFrom_ = firstAtLeast(belows_, fh);
}

bool FrameScaler::scales(int fw, int fh, PixelBox to) const {
  return fw == fw_ && fh == fh_ && to.x == to_.x && to.y == to_.y && to.w == to_.w && to.h == to_.h;
}

// Each frame row the region needs is mixed across once, into one of two rows kept (the rows
// above and below the window row's sample); each window row is then the two mixed down. The
// same sums and truncations as mixing the four pixels of each window pixel in turn.
void FrameScaler::scale(const uint32_t* frame, size_t framePitch, uint32_t* dst, size_t dstPitch, PixelBox region) {
  const int x0 = std::max(region.x, to_.x), x1 = std::min(region.x + region.w, to_.x + to_.w);
  const int y0 = std::max(region.y, to_.y), y1 = std::min(region.y + region.h, to_.y + to_.h);
  if (x0 >= x1 || y0 >= y1 || fw_ <= 0 || fh_ <= 0) return;
  const size_t n = size_t(x1 - x0), c = size_t(x0 - to_.x);
  if (mixed_.size() < 2 * n) mixed_.resize(2 * n);
  uint32_t* kept[2] = {mixed_.data(), mixed_.data() + n};
  int keptRow[2] = {-1, -1};
  auto across = [&](int r) -> const uint32_t* {
    for (int k = 0; k < 2; ++k)
      if (keptRow[k] == r) return kept[k];
    // The row kept longer ago makes way.
    const int k = keptRow[0] < keptRow[1] ? 0 : 1;
    const uint32_t* line = frame + size_t(r) * framePitch;
    size_t done = 0;
#if defined(MIREL_AVX2_SCALE)
    if (wide_) done = mixAcrossWide(line, froms_.data() + c, picks_.data() + 16 * c, w16_.data() + 4 * c, n, kept[k]);
#endif
    const size_t at = c + done;
    mixAcross(line, lefts_.data() + at, rights_.data() + at, w16_.data() + 4 * at, iw16_.data() + 4 * at, weights_.data() + at, n - done,
              kept[k] + done);
    keptRow[k] = r;
    return kept[k];
  };
  for (int y = y0; y < y1; ++y) {
    const Row row = rows_[size_t(y - to_.y)];
    const int below = row.at + 1 < fh_ ? row.at + 1 : row.at;
    const uint32_t* upper = across(row.at);
    const uint32_t* lower = row.weight ? across(below) : upper;
    uint32_t* out = dst + size_t(y) * dstPitch + x0;
#if defined(__SSE2__)
    // The window row two below on its way in to be written: the window's pixels are seldom at
    // hand, and a part's rows lie far apart in memory.
    if (y + 2 < y1)
      for (size_t x = 0; x < n; x += 16) __builtin_prefetch(out + 2 * dstPitch + x, 1);
#endif
    size_t done = 0;
#if defined(MIREL_AVX2_SCALE)
    if (wide_ && row.weight) done = mixDownWide(upper, lower, row.weight, out, n);
#endif
    mixDown(upper + done, lower + done, row.weight, out + done, n - done);
  }
}

PixelBox FrameScaler::reach(int x0, int y0, int x1, int y1) const {
  if (lefts_.empty() || x0 >= x1 || y0 >= y1) return {to_.x, to_.y, 0, 0};
  // The window columns (rows) from the first whose second frame pixel is x0 or further on, to
  // the first whose first is x1 or further on.
  auto at = [](const std::vector<int>& firstAtLeast, int v) { return firstAtLeast[size_t(std::clamp(v, 0, int(firstAtLeast.size()) - 1))]; };
  const int left = at(rightsFrom_, x0), right = std::max(left, at(leftsFrom_, x1));
  const int top = at(belowsFrom_, y0), bottom = std::max(top, at(abovesFrom_, y1));
  if (left >= right || top >= bottom) return {to_.x, to_.y, 0, 0};
  return {to_.x + left, to_.y + top, right - left, bottom - top};
}

void scaleFrameBilinear(const uint32_t* frame, size_t framePitch, int fw, int fh, uint32_t* dst, size_t dstPitch,
                        PixelBox to, PixelBox region) {
  FrameScaler(fw, fh, to).scale(frame, framePitch, dst, dstPitch, region);
}

PixelBox scaledReach(int x0, int y0, int x1, int y1, int fw, int fh, PixelBox to) {
  // A window pixel blends the frame pixels on either side of its sample: one frame pixel more
  // on each side reaches every window pixel that may have changed.
  const double sx = double(to.w) / fw, sy = double(to.h) / fh;
  const int left = std::max(to.x, to.x + int(std::floor((x0 - 1) * sx))), right = std::min(to.x + to.w, to.x + int(std::ceil((x1 + 1) * sx)));
  const int top = std::max(to.y, to.y + int(std::floor((y0 - 1) * sy))), bottom = std::min(to.y + to.h, to.y + int(std::ceil((y1 + 1) * sy)));
  return {left, top, std::max(0, right - left), std::max(0, bottom - top)};
}

}  // namespace eng
