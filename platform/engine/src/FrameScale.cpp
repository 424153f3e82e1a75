#include "FrameScale.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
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

// The region's columns: where each samples a frame row, and the weights of each four, a pixel's
// channels in 16-bit lanes (low and high pair apart, 256 - w beside w).
struct Columns {
  std::vector<Tap> taps;
  std::vector<int> rights;
#if defined(__SSE2__)
  struct Weights {
    __m128i wLo, iwLo, wHi, iwHi;
  };
  std::vector<Weights> weights;  // a group of four columns each
#endif
  Columns(int x0, int x1, const PixelBox& to, int fw) {
    const size_t n = size_t(x1 - x0);
    taps.resize(n);
    rights.resize(n);
    for (int x = x0; x < x1; ++x) {
      const Tap c = tapOf(x - to.x, to.w, fw);
      taps[size_t(x - x0)] = c;
      rights[size_t(x - x0)] = c.at + 1 < fw ? c.at + 1 : c.at;
    }
#if defined(__SSE2__)
    for (size_t i = 0; i + 4 <= n; i += 4) {
      auto pair = [&](size_t k) {
        const short a = short(taps[k].weight), b = short(taps[k + 1].weight);
        return std::pair{_mm_set_epi16(b, b, b, b, a, a, a, a), _mm_set_epi16(short(256 - b), short(256 - b), short(256 - b),
                                                                              short(256 - b), short(256 - a), short(256 - a),
                                                                              short(256 - a), short(256 - a))};
      };
      const auto [wLo, iwLo] = pair(i);
      const auto [wHi, iwHi] = pair(i + 2);
      weights.push_back({wLo, iwLo, wHi, iwHi});
    }
#endif
  }
};

// The region's columns of one frame row mixed across, as mix mixes each pair of neighbours.
void mixAcross(const uint32_t* row, const Columns& columns, uint32_t* out) {
  const size_t n = columns.taps.size();
  const Tap* taps = columns.taps.data();
  const int* rights = columns.rights.data();
  size_t i = 0;
#if defined(__SSE2__)
  const Columns::Weights* w = columns.weights.data();
  for (; i + 4 <= n; i += 4, ++w) {
    const __m128i a = _mm_set_epi32(int(row[taps[i + 3].at]), int(row[taps[i + 2].at]), int(row[taps[i + 1].at]), int(row[taps[i].at]));
    const __m128i b = _mm_set_epi32(int(row[rights[i + 3]]), int(row[rights[i + 2]]), int(row[rights[i + 1]]), int(row[rights[i]]));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), mix4(a, b, w->wLo, w->iwLo, w->wHi, w->iwHi));
  }
#endif
  for (; i < n; ++i) out[i] = mix(row[taps[i].at], row[rights[i]], taps[i].weight);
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

}  // namespace

// Each frame row the region needs is mixed across once, into one of two rows kept (the rows
// above and below the window row's sample); each window row is then the two mixed down. The
// same sums and truncations as mixing the four pixels of each window pixel in turn.
void scaleFrameBilinear(const uint32_t* frame, size_t framePitch, int fw, int fh, uint32_t* dst, size_t dstPitch,
                        PixelBox to, PixelBox region) {
  const int x0 = std::max(region.x, to.x), x1 = std::min(region.x + region.w, to.x + to.w);
  const int y0 = std::max(region.y, to.y), y1 = std::min(region.y + region.h, to.y + to.h);
  if (x0 >= x1 || y0 >= y1 || fw <= 0 || fh <= 0) return;
  const size_t n = size_t(x1 - x0);
  const Columns columns(x0, x1, to, fw);
  std::vector<uint32_t> mixed(2 * n);
  uint32_t* kept[2] = {mixed.data(), mixed.data() + n};
  int keptRow[2] = {-1, -1};
  auto across = [&](int r) -> const uint32_t* {
    for (int k = 0; k < 2; ++k)
      if (keptRow[k] == r) return kept[k];
    // The row kept longer ago makes way.
    const int k = keptRow[0] < keptRow[1] ? 0 : 1;
    mixAcross(frame + size_t(r) * framePitch, columns, kept[k]);
    keptRow[k] = r;
    return kept[k];
  };
  for (int y = y0; y < y1; ++y) {
    const Tap row = tapOf(y - to.y, to.h, fh);
    const int below = row.at + 1 < fh ? row.at + 1 : row.at;
    const uint32_t* upper = across(row.at);
    const uint32_t* lower = row.weight ? across(below) : upper;
    mixDown(upper, lower, row.weight, dst + size_t(y) * dstPitch + x0, n);
  }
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
