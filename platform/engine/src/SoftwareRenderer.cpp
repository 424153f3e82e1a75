// The pixel loops are plain integer arithmetic that vectorizes; let GCC do so whatever the build's
// optimization level (the pixels are the same either way).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC optimize("O3")
#endif

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#define MIREL_AVX2_ROWS 1
#endif

#include "ResampledSprites.h"
#include "WideRows.h"
#include "engine/Renderer.h"
#include "engine/Texture.h"
#include "foundation/Log.h"

namespace eng {
namespace {

constexpr const char* kTag = "render";

// Exact rounding division by 255 for 0 <= v <= 65535.
inline uint32_t div255(uint32_t v) {
  v += 128;
  return (v + (v >> 8)) >> 8;
}

inline uint32_t blendPixel(uint32_t dst, uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
  uint32_t ia = 255 - a;
  uint32_t dr = (dst >> 16) & 0xff, dg = (dst >> 8) & 0xff, db = dst & 0xff;
  return div255(r * a + dr * ia) << 16 | div255(g * a + dg * ia) << 8 | div255(b * a + db * ia);
}

// The same for a 0x??RRGGBB source, red and blue blended together in two 16-bit lanes (each lane's
// sum stays below 65536, so the rounding is exactly div255's).
inline uint32_t blendRGB(uint32_t dst, uint32_t src, uint32_t a) {
  uint32_t ia = 255 - a;
  uint32_t rb = (src & 0xff00ff) * a + (dst & 0xff00ff) * ia + 0x800080;
  rb = ((rb + ((rb >> 8) & 0xff00ff)) >> 8) & 0xff00ff;
  uint32_t g = div255(((src >> 8) & 0xff) * a + ((dst >> 8) & 0xff) * ia);
  return rb | g << 8;
}

// A colour as an RGB888 pixel of the frame (its alpha left out).
inline uint32_t framePixel(Color4B c) { return uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b; }

// A 0xAARRGGBB texel times a colour, blended onto an RGB888 pixel. kPlain: the colour is opaque white.
template <bool kPlain>
inline void putTexel(uint32_t& dst, uint32_t p, Color4B c) {
  uint32_t a = p >> 24;
  if constexpr (kPlain) {
    if (a == 255) dst = p & 0xffffff;
    else if (a != 0) dst = blendRGB(dst, p, a);
  } else {
    a = div255(a * c.a);
    if (a == 0) return;
    uint32_t src = div255(((p >> 16) & 0xff) * c.r) << 16 | div255(((p >> 8) & 0xff) * c.g) << 8 | div255((p & 0xff) * c.b);
    dst = a == 255 ? src : blendRGB(dst, src, a);
  }
}

#if defined(__SSE2__)
// div255 in each 16-bit lane (every lane below 65536 before the rounding). For every 16-bit w,
// (w + (w >> 8)) >> 8 is the high half of w * 257: one multiply in place of two shifts and an add.
inline __m128i div255x8(__m128i v) {
  return _mm_mulhi_epu16(_mm_add_epi16(v, _mm_set1_epi16(128)), _mm_set1_epi16(257));
}

// Each 16-bit pixel's alpha lane (the fourth) copied to its four lanes.
inline __m128i alphaLanes(__m128i v) {
  return _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
}

// Two texels (16 bits a channel, B G R A) times the colour (kPlain: opaque white), blended onto
// two pixels: the same rounding as putTexel, which keeps the pixel at alpha 0 and takes the
// texel at alpha 255 by the same formula.
template <bool kPlain>
inline __m128i blend2(__m128i d, __m128i s, __m128i colour) {
  if constexpr (!kPlain) s = div255x8(_mm_mullo_epi16(s, colour));
  const __m128i a = alphaLanes(s), ia = _mm_sub_epi16(_mm_set1_epi16(255), a);
  return div255x8(_mm_add_epi16(_mm_mullo_epi16(s, a), _mm_mullo_epi16(d, ia)));
}
#endif

#if defined(MIREL_AVX2_ROWS)
// div255 and blend2 on sixteen 16-bit lanes (four pixels) at once, for the wider vector unit.
__attribute__((target("avx2"))) inline __m256i div255x16(__m256i v) {
  return _mm256_mulhi_epu16(_mm256_add_epi16(v, _mm256_set1_epi16(128)), _mm256_set1_epi16(257));
}

template <bool kPlain>
__attribute__((target("avx2"))) inline __m256i blend4(__m256i d, __m256i s, __m256i colour) {
  if constexpr (!kPlain) s = div255x16(_mm256_mullo_epi16(s, colour));
  const __m256i a = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(s, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
  const __m256i ia = _mm256_sub_epi16(_mm256_set1_epi16(255), a);
  return div255x16(_mm256_add_epi16(_mm256_mullo_epi16(s, a), _mm256_mullo_epi16(d, ia)));
}

// The lanes of eight below `done`, all bits set (the rest clear).
__attribute__((target("avx2"))) inline __m256i lanesBelow(int done) {
  return _mm256_cmpgt_epi32(_mm256_set1_epi32(done), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
}

// n texels side by side blended onto n pixels as putTexel blends each, eight at a time with the
// processor's wider vector unit: the same sums and roundings as blend2's, lane for lane. The last
// n % 8 of a row of at least eight go as one group of the row's last eight pixels, those blended
// already keeping what they hold (blending them again would blend them twice). Returns how many it
// did: all n from eight on, a multiple of eight below (the rest left to the caller).
template <bool kPlain>
__attribute__((target("avx2"))) int blendRowWide(uint32_t* out, int n, const uint32_t* src, Color4B c) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i alphaBits = _mm256_set1_epi32(int(0xff000000u)), rgb = _mm256_set1_epi32(0xffffff);
  const __m256i colour = _mm256_setr_epi16(c.b, c.g, c.r, c.a, c.b, c.g, c.r, c.a, c.b, c.g, c.r, c.a, c.b, c.g, c.r, c.a);
  int j = 0;
  for (; j + 8 <= n; j += 8) {
    const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + j));
    if (_mm256_testz_si256(s, alphaBits)) continue;  // eight clear texels leave the pixels
    if constexpr (kPlain) {
      if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_and_si256(s, alphaBits), alphaBits)) == -1) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + j), _mm256_and_si256(s, rgb));
        continue;
      }
    }
    const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(out + j));
    const __m256i lo = blend4<kPlain>(_mm256_unpacklo_epi8(d, zero), _mm256_unpacklo_epi8(s, zero), colour);
    const __m256i hi = blend4<kPlain>(_mm256_unpackhi_epi8(d, zero), _mm256_unpackhi_epi8(s, zero), colour);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + j), _mm256_and_si256(_mm256_packus_epi16(lo, hi), rgb));
  }
  if (j == n || n < 8) return j;
  const int at = n - 8;
  const __m256i done = lanesBelow(j - at);
  const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + at));
  // The texels not drawn yet all clear: they leave the pixels.
  if (_mm256_testz_si256(_mm256_andnot_si256(done, s), alphaBits)) return n;
  const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(out + at));
  const __m256i lo = blend4<kPlain>(_mm256_unpacklo_epi8(d, zero), _mm256_unpacklo_epi8(s, zero), colour);
  const __m256i hi = blend4<kPlain>(_mm256_unpackhi_epi8(d, zero), _mm256_unpackhi_epi8(s, zero), colour);
  const __m256i blended = _mm256_and_si256(_mm256_packus_epi16(lo, hi), rgb);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + at), _mm256_blendv_epi8(blended, d, done));
  return n;
}

// Sixteen 16-bit lanes of pixels times 255 - a, plus the colour's own part (times a, plus 128 for
// the rounding), each divided by 255 as div255 divides.
__attribute__((target("avx2"))) inline __m256i shade16(__m256i d, __m256i ia, __m256i own) {
  return _mm256_mulhi_epu16(_mm256_add_epi16(_mm256_mullo_epi16(d, ia), own), _mm256_set1_epi16(257));
}

// Eight pixels shaded as shade16 shades their lanes. (A function of its own, not a lambda: a
// lambda in a function built for the wider unit is not built for it with every compiler.)
__attribute__((target("avx2"))) inline __m256i shade8(__m256i d, __m256i ia, __m256i own) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i lo = shade16(_mm256_unpacklo_epi8(d, zero), ia, own), hi = shade16(_mm256_unpackhi_epi8(d, zero), ia, own);
  return _mm256_and_si256(_mm256_packus_epi16(lo, hi), _mm256_set1_epi32(0xffffff));
}

// n pixels under a colour of alpha a (solid: its RGB888 pixel), as blendRGB blends each, eight at
// a time: the colour's part of each sum is the same for every pixel. The last n % 8 of a row of at
// least eight go as the row's last eight, those shaded already keeping what they hold. Returns how
// many it did: all n from eight on, a multiple of eight below.
__attribute__((target("avx2"))) int shadeRowWide(uint32_t* out, int n, uint32_t solid, uint32_t a) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i s = _mm256_unpacklo_epi8(_mm256_set1_epi32(int(solid)), zero);
  const __m256i own = _mm256_add_epi16(_mm256_mullo_epi16(s, _mm256_set1_epi16(short(a))), _mm256_set1_epi16(128));
  const __m256i ia = _mm256_set1_epi16(short(255 - a));
  int j = 0;
  for (; j + 8 <= n; j += 8) {
    const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(out + j));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + j), shade8(d, ia, own));
  }
  if (j == n || n < 8) return j;
  const int at = n - 8;
  const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(out + at));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + at), _mm256_blendv_epi8(shade8(d, ia, own), d, lanesBelow(j - at)));
  return n;
}

// Asked once, at start-up (the processor's features are read first: this may run before they
// would be otherwise).
const bool kHasWideRows = [] {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") != 0;
}();
bool useWideRows = kHasWideRows;
#endif

// n texels from t by dt (16.16 fixed point, all inside the row) blended onto n pixels as
// putTexel blends each; four at a time where the processor has the vector unit (read as one
// load when they lie side by side, eight at a time then where it has the wider one).
template <bool kPlain>
void blendTexels(uint32_t* out, int n, const uint32_t* trow, int64_t t, int64_t dt, Color4B c) {
  int j = 0;
#if defined(MIREL_AVX2_ROWS)
  if (dt == 65536 && useWideRows && n >= 8) {
    j = blendRowWide<kPlain>(out, n, trow + (t >> 16), c);
    t += dt * j;
  }
#endif
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i colour = _mm_set_epi16(c.a, c.r, c.g, c.b, c.a, c.r, c.g, c.b);
  const __m128i rgb = _mm_set1_epi32(0xffffff);
  for (; j + 4 <= n; j += 4, t += 4 * dt) {
    const __m128i s = dt == 65536 ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(trow + (t >> 16)))
                                  : _mm_set_epi32(int(trow[(t + 3 * dt) >> 16]), int(trow[(t + 2 * dt) >> 16]),
                                                  int(trow[(t + dt) >> 16]), int(trow[t >> 16]));
    // Four clear texels leave the pixels; four opaque ones of an untinted quad are copied.
    const __m128i alpha = _mm_and_si128(s, _mm_set1_epi32(int(0xff000000u)));
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(alpha, zero)) == 0xffff) continue;
    if constexpr (kPlain) {
      if (_mm_movemask_epi8(_mm_cmpeq_epi32(alpha, _mm_set1_epi32(int(0xff000000u)))) == 0xffff) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + j), _mm_and_si128(s, rgb));
        continue;
      }
    }
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + j));
    const __m128i lo = blend2<kPlain>(_mm_unpacklo_epi8(d, zero), _mm_unpacklo_epi8(s, zero), colour);
    const __m128i hi = blend2<kPlain>(_mm_unpackhi_epi8(d, zero), _mm_unpackhi_epi8(s, zero), colour);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + j), _mm_and_si128(_mm_packus_epi16(lo, hi), rgb));
  }
#endif
  for (; j < n; ++j, t += dt) putTexel<kPlain>(out[j], trow[t >> 16], c);
}

// a / b, in 32 bits where both fit (a run's length in 16.16 fixed point always does): the wide
// division costs several times as much.
inline uint64_t quotient(uint64_t a, uint64_t b) {
  return (a | b) >> 32 ? a / b : uint64_t(uint32_t(a) / uint32_t(b));
}

// Pixels of a row whose texels all lie in the texture row, walked a run of like texels at a time
// (the texture's run tables): clear runs are skipped, opaque runs of an untinted quad copied, the
// rest blended texel by texel. The same pixels as blending every texel.
template <bool kPlain>
void texelRuns(uint32_t* row, int n, const uint32_t* trow, const uint8_t* right, const uint8_t* left, int64_t t,
               int64_t dt, Color4B c) {
  constexpr uint8_t kMask = Texture::kRunLengthMask;
  int i = 0;
  while (i < n) {
    const int tx = int(t >> 16);
    uint8_t run;
    int k;
    if (dt == 65536) {
      run = right[tx];
      k = run & kMask;  // one texel a pixel: the run's length, with no division
    } else if (dt > 0) {
      run = right[tx];
      const int64_t end = int64_t(tx + (run & kMask)) << 16;  // the first texel past the run
      k = int(quotient(uint64_t(end - t + dt - 1), uint64_t(dt)));
    } else if (dt < 0) {
      run = left[tx];
      const int64_t start = int64_t(tx - (run & kMask) + 1) << 16;
      k = int(quotient(uint64_t(t - start), uint64_t(-dt))) + 1;
    } else {
      run = right[tx];
      k = n - i;
    }
    k = std::min(k, n - i);
    uint32_t* out = row + i;
    switch (run >> 6) {
      case Texture::kRunClear: break;
      case Texture::kRunOpaque:
        if constexpr (kPlain) {
          if (dt == 65536) {
            const uint32_t* src = trow + tx;
            for (int j = 0; j < k; ++j) out[j] = src[j] & 0xffffff;
          } else {
            int64_t u = t;
            for (int j = 0; j < k; ++j, u += dt) out[j] = trow[u >> 16] & 0xffffff;
          }
          break;
        }
        [[fallthrough]];
      default: blendTexels<kPlain>(out, k, trow, t, dt, c);
    }
    i += k;
    t += dt * k;
  }
}

// Rows shorter than this are blended texel by texel: walking runs would not pay for itself.
constexpr int kRunRowFrom = 16;

// One row of a fast rectangle: n pixels, texel x in 16.16 fixed point from t by dt; the row's
// run tables come from `runs` (called only for rows long enough to use them, and only when
// `runsPay`: not for a small picture, whose rows four texels at a time go faster).
template <bool kPlain, typename Runs>
void texelSpan(uint32_t* row, int n, const uint32_t* trow, const Runs& runs, bool runsPay, int tw, int64_t t, int64_t dt,
               Color4B c) {
  int64_t last = t + dt * (n - 1);
  bool inside = (t >> 16) >= 0 && (t >> 16) < tw && (last >> 16) >= 0 && (last >> 16) < tw;
  // A scaled row of an untinted quad goes four texels at a time (each four skipped, copied or
  // blended as a whole); the run tables pay where texels step one by one or are tinted.
  if (inside && runsPay && n >= kRunRowFrom && !(kPlain && dt != 65536)) {
    const Texture::RowRuns r = runs();
    texelRuns<kPlain>(row, n, trow, r.right, r.left, t, dt, c);
  } else if (inside) {
    blendTexels<kPlain>(row, n, trow, t, dt, c);
  } else {
    for (int i = 0; i < n; ++i, t += dt) {
      int tx = int(t >> 16);
      tx = tx < 0 ? 0 : (tx >= tw ? tw - 1 : tx);
      putTexel<kPlain>(row[i], trow[tx], c);
    }
  }
}

inline int firstCovered(float edge) { return int(std::ceil(edge - 0.5f)); }

// Whether four corners (bl, br, tr, tl) make a rectangle along the axes.
template <typename Point>
bool alongAxes(const Point* v) {
  return v[0].x == v[3].x && v[1].x == v[2].x && v[0].y == v[1].y && v[2].y == v[3].y;
}

// The texel columns [x0, x1) and rows [y0, y1) of a tw x th texture that texture coordinates along
// the axes span, `grow` more on each side, within the texture.
SoftwareRenderer::PixelRect texelRegion(const Vec2 uv[4], int tw, int th, int grow) {
  const int x0 = std::clamp(int(std::floor(std::min(uv[0].x, uv[1].x) * float(tw))) - grow, 0, tw - 1);
  const int x1 = std::clamp(int(std::ceil(std::max(uv[0].x, uv[1].x) * float(tw))) + grow, x0 + 1, tw);
  const int y0 = std::clamp(int(std::floor(std::min(uv[0].y, uv[3].y) * float(th))) - grow, 0, th - 1);
  const int y1 = std::clamp(int(std::ceil(std::max(uv[0].y, uv[3].y) * float(th))) + grow, y0 + 1, th);
  return {x0, y0, x1, y1};
}

inline uint8_t toByte(float v) { return uint8_t(std::clamp(v + 0.5f, 0.0f, 255.0f)); }

}  // namespace

#if defined(MIREL_AVX2_ROWS)
bool wideRows() { return useWideRows; }
void setWideRows(bool on) { useWideRows = on && kHasWideRows; }
#else
bool wideRows() { return false; }
void setWideRows(bool) {}
#endif

SoftwareRenderer::SoftwareRenderer(Size points, float contentScale)
    : width_(std::max(1, int(std::lround(points.width * contentScale)))),
      height_(std::max(1, int(std::lround(points.height * contentScale)))),
      scale_(contentScale > 0 ? contentScale : 1),
      frame_(size_t(width_) * size_t(height_), 0),
      out_(frame_.data()),
      outPitch_(size_t(width_)),
      base_{0, 0, width_, height_},
      changedRects_(1, PixelRect{0, 0, width_, height_}),
      resampled_(std::make_unique<ResampledSprites>()) {}

SoftwareRenderer::~SoftwareRenderer() = default;
SoftwareRenderer::SoftwareRenderer(SoftwareRenderer&&) noexcept = default;
SoftwareRenderer& SoftwareRenderer::operator=(SoftwareRenderer&&) noexcept = default;

void SoftwareRenderer::drawInto(uint32_t* pixels, size_t pitch, bool keep) {
  if (pixels ? pixels == out_ && pitch == outPitch_ : !drawsIntoOutsidePixels()) return;  // drawn there already
  if (!pixels) pitch = size_t(width_);
  if (pitch < size_t(width_)) {
    fnd::logError(kTag, "cannot draw into rows of ", pitch, " pixels for a frame ", width_, " wide");
    return;
  }
  const Pixels before = frameTarget();
  if (pixels) {
    out_ = pixels;
    outPitch_ = pitch;
  } else {
    frame_.assign(size_t(width_) * size_t(height_), 0);
    out_ = frame_.data();
    outPitch_ = size_t(width_);
  }
  if (keep)
    for (int y = 0; y < height_; ++y) std::copy_n(before.at + size_t(y) * before.pitch, width_, row(y));
  freshTarget_ = freshTarget_ || !keep;
  // The renderer's own pixels are not needed while it draws into outside ones.
  if (pixels) std::vector<uint32_t>().swap(frame_);
}

SoftwareRenderer::Pixels SoftwareRenderer::ownPixels(std::vector<uint32_t>& v) const {
  v.resize(size_t(width_) * size_t(height_));
  return {v.data(), size_t(width_)};
}

void SoftwareRenderer::setSkipUnchangedFrames(bool on) {
  skipUnchanged_ = on;
  haveLast_ = false;
  backdropOps_ = 0;
  backdrop_ = {};
  leadLow_ = SIZE_MAX;
  underlayOps_ = underlayPlace_ = 0;
  underlay_ = {};
  staleUnder_.clear();
  changedAt_.clear();
  ops_.clear();
  framing_.clear();
  lastOps_.clear();
  heldTextures_.clear();
  lastHeldTextures_.clear();
}

void SoftwareRenderer::beginFrame(Color4B clear) {
  clips_.clear();
  resampled_->sweep(++frameCount_);
  if (skipUnchanged_) {
    clear_ = clear;
    ops_.clear();
    framing_.clear();
    heldTextures_.clear();
    return;
  }
  const uint32_t v = framePixel(clear);
  for (int y = 0; y < height_; ++y) std::fill_n(row(y), width_, v);
  stats_ = {};
  changed_ = true;
  freshTarget_ = false;
  changedRects_.assign(1, {0, 0, width_, height_});
}

namespace {

// An op the same as last frame's changes the same pixels.
void inheritBox(const SoftwareRenderer::ListedOp& op, const SoftwareRenderer::ListedOp& last) {
  op.box = last.box;
  op.boxKnown = last.boxKnown;
}

// The bytes of an op that make what it draws: its texture, corners, texture coordinates, colours,
// clip and kind, with no padding among them (so equal bytes are the same op, and an op's floats
// are told apart as their bits, -0 from 0).
using ListedOp = SoftwareRenderer::ListedOp;
constexpr size_t kOpBytes = offsetof(ListedOp, kind) + sizeof(ListedOp::Kind);
static_assert(std::is_trivially_copyable_v<ListedOp>);
static_assert(offsetof(ListedOp, kind) ==
              sizeof(ListedOp::texture) + sizeof(ListedOp::corners) + sizeof(ListedOp::uv) + sizeof(ListedOp::colors) + sizeof(Rect));

bool sameOp(const ListedOp& a, const ListedOp& b) { return std::memcmp(&a, &b, kOpBytes) == 0; }

}  // namespace

// The pixels a quad may change, within the frame (empty when it lies outside or its corners are
// not finite): a quad along the axes with its edges on pixel boundaries covers just its box, any
// other one pixel wider all round; a picture's clear texels change none. Worked out once an op.
SoftwareRenderer::ClipRect SoftwareRenderer::opBox(const ListedOp& op) const {
  if (op.boxKnown) return op.box;
  const Vec2* c = op.corners;
  float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
  for (int k = 0; k < 4; ++k) {
    x0 = std::min(x0, c[k].x);
    y0 = std::min(y0, c[k].y);
    x1 = std::max(x1, c[k].x);
    y1 = std::max(y1, c[k].y);
  }
  ClipRect box{0, 0, 0, 0};
  if (x0 <= x1 && y0 <= y1 && x1 >= -4 && y1 >= -4 && x0 <= float(width_) + 4 && y0 <= float(height_) + 4) {
    const bool exact = alongAxes(c) && x0 == std::floor(x0) &&
                       x1 == std::floor(x1) && y0 == std::floor(y0) && y1 == std::floor(y1);
    const int grow = exact ? 0 : 1;
    box = {std::max(0, int(std::floor(x0)) - grow), std::max(0, int(std::floor(y0)) - grow),
           std::min(width_, int(std::ceil(x1)) + 2 * grow), std::min(height_, int(std::ceil(y1)) + 2 * grow)};
    if (op.kind == ListedOp::Quad && !box.empty()) box = inkPixels(op, box);
  }
  op.box = box;
  op.boxKnown = true;
  return box;
}

// A quad along the axes, its texture along them too, changes only the pixels that take a texel
// not clear: the box narrows to those of its texels (one past its region on each side, which the
// walk's rounding may reach), mapped to pixels one texel and one pixel wider all round.
SoftwareRenderer::ClipRect SoftwareRenderer::inkPixels(const ListedOp& op, ClipRect box) const {
  const Vec2* c = op.corners;
  const Vec2* uv = op.uv;
  const Texture& t = *op.texture;
  if (!alongAxes(c) || !alongAxes(uv) || !t.pixelsReady()) return box;
  for (int k = 0; k < 4; ++k)
    if (!(uv[k].x >= 0 && uv[k].x <= 1 && uv[k].y >= 0 && uv[k].y <= 1)) return box;
  const int tw = t.pixelsWide(), th = t.pixelsHigh();
  const PixelRect region = texelRegion(uv, tw, th, 1);
  const OpaqueKey key{t.serial(), region.x0, region.y0, region.x1, region.y1};
  auto known = ink_.find(key);
  if (known == ink_.end()) {
    if (ink_.size() > kMostOpaqueRegions) ink_.clear();
    known = ink_.emplace(key, inkTexels(t, region.x0, region.y0, region.x1, region.y1)).first;
  }
  const PixelRect ink = known->second;
  if (ink.empty()) return {0, 0, 0, 0};
  // The pixels along one axis whose centres fall on texel coordinates in [k0 - 1, k1 + 1), for
  // quad edges pa and pb at texel coordinates ta and tb.
  auto pixels = [](float pa, float pb, float ta, float tb, int k0, int k1, int& lo, int& hi) {
    if (!(ta != tb)) return false;
    const double per = (double(pb) - pa) / (double(tb) - ta);
    const double e0 = pa + (k0 - 1 - double(ta)) * per, e1 = pa + (k1 + 1 - double(ta)) * per;
    if (!std::isfinite(e0) || !std::isfinite(e1)) return false;
    // Kept within reach of an int: the box they narrow lies within the frame.
    lo = int(std::clamp(std::floor(std::min(e0, e1)) - 1, -1.0, 1e7));
    hi = int(std::clamp(std::ceil(std::max(e0, e1)) + 1, -1.0, 1e7));
    return true;
  };
  int lo, hi;
  if (pixels(c[0].x, c[1].x, uv[0].x * float(tw), uv[1].x * float(tw), ink.x0, ink.x1, lo, hi)) {
    box.x0 = std::max(box.x0, lo);
    box.x1 = std::min(box.x1, hi);
  }
  if (pixels(c[0].y, c[3].y, uv[0].y * float(th), uv[3].y * float(th), ink.y0, ink.y1, lo, hi)) {
    box.y0 = std::max(box.y0, lo);
    box.y1 = std::min(box.y1, hi);
  }
  return box.empty() ? ClipRect{0, 0, 0, 0} : box;
}

// The box of the texels not wholly clear in a region (empty when all are).
SoftwareRenderer::PixelRect SoftwareRenderer::inkTexels(const Texture& t, int x0, int y0, int x1, int y1) {
  const int tw = t.pixelsWide();
  const uint32_t* px = t.pixels();
  PixelRect ink{x1, y1, x0, y0};
  for (int y = y0; y < y1; ++y) {
    const uint32_t* row = px + size_t(y) * tw;
    int l = x0;
    while (l < x1 && row[l] < 0x01000000u) ++l;
    if (l == x1) continue;
    int r = x1;
    while (row[r - 1] < 0x01000000u) --r;
    ink = {std::min(ink.x0, l), std::min(ink.y0, y), std::max(ink.x1, r), y + 1};
  }
  return ink.empty() ? PixelRect{0, 0, 0, 0} : ink;
}

namespace {

using PixelRect = SoftwareRenderer::PixelRect;

bool overlap(const PixelRect& a, const PixelRect& b) { return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1; }

PixelRect unite(const PixelRect& a, const PixelRect& b) {
  return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

// The part of a that lies in b (empty when none does).
PixelRect within(const PixelRect& a, const PixelRect& b) {
  const PixelRect r{std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
  return r.empty() ? PixelRect{0, 0, 0, 0} : r;
}

}  // namespace

// Adds a box to a set of changed boxes, keeping them apart: a box that overlaps others takes them
// in, and past the most boxes the two whose union adds the fewest pixels become one.
void SoftwareRenderer::addChangedRect(std::vector<PixelRect>& rects, ClipRect box) {
  while (!box.empty()) {
    bool grew = false;
    for (size_t k = 0; k < rects.size();) {
      if (overlap(rects[k], box)) {
        box = unite(box, rects[k]);
        rects[k] = rects.back();
        rects.pop_back();
        grew = true;
      } else {
        ++k;
      }
    }
    if (grew) continue;  // the larger box may reach boxes it did not before
    if (rects.size() < kMaxChangedRects) {
      rects.push_back(box);
      return;
    }
    // Full: of the kept boxes and the new one, the two whose union costs the fewest pixels join.
    rects.push_back(box);
    size_t bestA = 0, bestB = 1;
    uint64_t bestCost = UINT64_MAX;
    std::vector<uint64_t> areas(rects.size());  // each box's own, worked out once for all its pairs
    for (size_t i = 0; i < rects.size(); ++i) areas[i] = rects[i].area();
    for (size_t i = 0; i < rects.size(); ++i)
      for (size_t j = i + 1; j < rects.size(); ++j) {
        const uint64_t cost = unite(rects[i], rects[j]).area() - areas[i] - areas[j];
        if (cost < bestCost) bestCost = cost, bestA = i, bestB = j;
      }
    box = unite(rects[bestA], rects[bestB]);
    rects.erase(rects.begin() + std::ptrdiff_t(bestB));
    rects.erase(rects.begin() + std::ptrdiff_t(bestA));
  }
}

// Each box less the pixels of `hole`: the part of a box that reaches into it becomes up to four
// boxes around it (the rows above and below, then the columns beside), still none overlapping.
void SoftwareRenderer::cutAround(std::vector<PixelRect>& rects, PixelRect hole) {
  const size_t n = rects.size();
  for (size_t k = 0; k < n; ++k) {
    const PixelRect r = rects[k];
    if (!overlap(r, hole)) continue;
    const int y0 = std::max(r.y0, hole.y0), y1 = std::min(r.y1, hole.y1);
    const PixelRect pieces[4] = {{r.x0, r.y0, r.x1, y0}, {r.x0, y1, r.x1, r.y1}, {r.x0, y0, std::min(r.x1, hole.x0), y1},
                                 {std::max(r.x0, hole.x1), y0, r.x1, y1}};
    rects[k] = {0, 0, 0, 0};
    for (const PixelRect& p : pieces)
      if (!p.empty()) rects.push_back(p);
  }
  rects.erase(std::remove_if(rects.begin(), rects.end(), [](const PixelRect& r) { return r.empty(); }), rects.end());
}

// The frame reads no pixel of the underlay under keepOut: the underlay's mending there waits
// (staleUnder_) until a frame may read them, when it is done with the frame's own. A box waiting
// always lies in the keepOut of every frame since it was left.
void SoftwareRenderer::mendUnderlayLater(PixelRect keepOut) {
  const auto inside = [&keepOut](const PixelRect& r) {
    return keepOut.x0 <= r.x0 && keepOut.y0 <= r.y0 && r.x1 <= keepOut.x1 && r.y1 <= keepOut.y1;
  };
  size_t kept = 0;
  for (const PixelRect& r : staleUnder_) {
    if (inside(r)) staleUnder_[kept++] = r;
    else addChangedRect(underRects_, r);
  }
  staleUnder_.resize(kept);
  if (keepOut.empty()) return;
  for (const PixelRect& r : underRects_)
    if (const PixelRect part = within(r, keepOut); !part.empty()) addChangedRect(staleUnder_, part);
  cutAround(underRects_, keepOut);
}

// Past half the frame, one pass over the whole costs less than many over parts: the whole frame,
// or, when not all of it has to be drawn, all of it but the box keepOut (the middle of a window over
// the farm).
void SoftwareRenderer::wholeWhenLarge(std::vector<PixelRect>& rects, bool whole, PixelRect keepOut) const {
  uint64_t area = 0;
  for (const PixelRect& r : rects) area += r.area();
  const PixelRect all{0, 0, width_, height_};
  if (!whole && area * 2 <= all.area()) return;
  rects.assign(1, all);
  keepOut = {std::max(keepOut.x0, 0), std::max(keepOut.y0, 0), std::min(keepOut.x1, width_), std::min(keepOut.y1, height_)};
  if (whole || keepOut.empty()) return;
  rects.clear();
  for (const PixelRect& r : {PixelRect{0, 0, width_, keepOut.y0}, PixelRect{0, keepOut.y1, width_, height_},
                             PixelRect{0, keepOut.y0, keepOut.x0, keepOut.y1}, PixelRect{keepOut.x1, keepOut.y0, width_, keepOut.y1}})
    if (!r.empty()) rects.push_back(r);
}

// The biggest box of pixels that no op up to lastChanged can show through: an occluder's, listed
// after it (none: empty).
SoftwareRenderer::PixelRect SoftwareRenderer::unchangedUnder(size_t lastChanged) const {
  PixelRect best{0, 0, 0, 0};
  for (const Occluder& o : occluders_)
    if (o.op > lastChanged && o.box.area() > best.area()) best = o.box;
  return best;
}

// The frame's list against the last one's, op by op. A pixel outside the boxes of the ops that
// differ is covered by the same ops in the same order, so it keeps its value; only the boxes are
// drawn again (each op in order, clipped to the boxes it reaches). A change of clips or of the
// list's length draws all.
//
// Two stored pictures spare drawing what lies under the boxes: the backdrop, the leading ops that
// stay the same from frame to frame (a map's ground); and the underlay, every op below a long
// stretch of ops that keep changing (bubbles bobbing over a crowded farm), kept up to date where
// an op below the stretch changes. The boxes start from the underlay when there is one.
void SoftwareRenderer::endFrame() {
  if (!skipUnchanged_) return;
  changedRects_.clear();
  underRects_.clear();
  const size_t lead = unchangedLead();
  if (lead < backdropOps_) backdropOps_ = 0;  // an op the backdrop holds has changed
  const bool sameLength = haveLast_ && lastOps_.size() == ops_.size();
  if (!sameLength) changedAt_.assign(ops_.size(), 0);
  bool whole = !sameLength || !(lastClear_ == clear_) || freshTarget_;
  if (!whole) findOccluders(lead);
  size_t lastChanged = 0;
  for (size_t i = lead; i < ops_.size() && !whole; ++i) {
    if (sameOp(ops_[i], lastOps_[i])) {
      inheritBox(ops_[i], lastOps_[i]);
      continue;
    }
    if (ops_[i].kind == ListedOp::PushClip || ops_[i].kind == ListedOp::PopClip) whole = true;
    changedAt_[i] = frameCount_;
    lastChanged = i;
    for (const ClipRect box : {opBox(ops_[i]), opBox(lastOps_[i])}) {
      // The underlay is mended wherever an op under its place changed; the frame only where the
      // change can be seen.
      if (i < underlayOps_) addChangedRect(underRects_, box);
      if (!hidden(box, i)) addChangedRect(changedRects_, box);
    }
  }
  if (whole && lead < underlayOps_) underlayOps_ = 0;  // an op the underlay holds has changed
  if (!underRects_.empty()) wholeWhenLarge(underRects_, whole);
  // No pixel under an opaque op listed after every change changes: the boxes are cut around it.
  const PixelRect keepOut = whole ? PixelRect{0, 0, 0, 0} : unchangedUnder(lastChanged);
  if (!keepOut.empty()) cutAround(changedRects_, keepOut);
  wholeWhenLarge(changedRects_, whole, keepOut);
  if (underlayOps_) mendUnderlayLater(keepOut);
  else staleUnder_.clear();
  if (changedRects_.empty()) {
    // Nothing that can be seen changed; the underlay is still mended where an op under it did,
    // or it would show the old op once what hides it goes.
    if (underlayOps_ && !underRects_.empty())
      drawRange(ownPixels(underlay_), underRects_, backdropOps_, underlayOps_, backdropOps_ ? &backdrop_ : nullptr);
    changed_ = false;
    stats_ = lastStats_;
    nextList();
    return;
  }
  // A lead that stays put from frame to frame is drawn once; the boxes start from it. While the
  // lead moves (the map scrolls) nothing is kept.
  if (lead < kBackdropLeastOps) leadLow_ = SIZE_MAX;
  else leadLow_ = std::min(leadLow_, lead);
  if (backdropOps_ == 0 && haveLast_ && lead >= kBackdropLeastOps && lead < ops_.size()) {
    backdropStats_ = drawRange(ownPixels(backdrop_), {PixelRect{0, 0, width_, height_}}, 0, leadLow_, nullptr);
    backdropOps_ = leadLow_;
  }
  if (!whole) keepUnderlay();
  const std::vector<uint32_t>* backdrop = backdropOps_ ? &backdrop_ : nullptr;
  if (underlayOps_) {
    if (!underRects_.empty()) drawRange(ownPixels(underlay_), underRects_, backdropOps_, underlayOps_, backdrop);
    stats_ = addStats(underlayStats_, drawRange(frameTarget(), changedRects_, underlayOps_, ops_.size(), &underlay_));
  } else {
    stats_ = addStats(backdropOps_ ? backdropStats_ : RenderStats{}, drawRange(frameTarget(), changedRects_, backdropOps_, ops_.size(), backdrop));
  }
  nextList();
  lastClear_ = clear_;
  lastStats_ = stats_;
  haveLast_ = true;
  changed_ = true;
  freshTarget_ = false;
}

// The big opaque quads and fills of the frame from `from` on, outside every clip (a window's
// panel over the farm), the kMostOccluders biggest of them by their pixels in the frame: a change
// wholly under one drawn after it cannot be seen.
void SoftwareRenderer::findOccluders(size_t from) {
  occluders_.clear();
  const PixelRect frame{0, 0, width_, height_};
  int depth = 0;
  for (size_t i = 0; i < ops_.size(); ++i) {
    const ListedOp& op = ops_[i];
    if (op.kind == ListedOp::PushClip) ++depth;
    else if (op.kind == ListedOp::PopClip) depth = std::max(0, depth - 1);
    if (i < from || depth > 0 || (op.kind != ListedOp::Quad && op.kind != ListedOp::Fill)) continue;
    const Vec2* c = op.corners;
    if (op.colors[0].a != 255 || !alongAxes(c)) continue;
    // Most ops are small pictures: a covered side is shorter than the corners' span plus one, so
    // a span too small by a margin (for the float sums) cannot make an occluder.
    if ((std::fabs(c[1].x - c[0].x) + 2) * (std::fabs(c[3].y - c[0].y) + 2) < float(kLeastOccluderPixels)) continue;
    PixelRect r{firstCovered(std::min(c[0].x, c[1].x)), firstCovered(std::min(c[0].y, c[3].y)),
                firstCovered(std::max(c[0].x, c[1].x)), firstCovered(std::max(c[0].y, c[3].y))};
    if (r.area() < kLeastOccluderPixels) continue;
    // Only the pixels it hides in the frame count: a big picture off the frame hides nothing.
    if (within(r, frame).area() < kLeastOccluderPixels / 4) continue;
    if (op.kind == ListedOp::Fill) {
      if (!(op.colors[1] == op.colors[0] && op.colors[2] == op.colors[0] && op.colors[3] == op.colors[0])) continue;
    } else {
      if (!opaqueMiddle(op, r)) continue;
    }
    r = within(r, frame);
    if (r.area() < kLeastOccluderPixels / 4) continue;
    occluders_.push_back({i, r});
  }
  // The biggest hide the most: past kMostOccluders the smaller ones are left out.
  if (occluders_.size() > kMostOccluders) {
    std::stable_sort(occluders_.begin(), occluders_.end(),
                     [](const Occluder& a, const Occluder& b) { return a.box.area() > b.box.area(); });
    occluders_.resize(kMostOccluders);
  }
}

bool SoftwareRenderer::hidden(const PixelRect& box, size_t op) const {
  if (box.empty()) return true;  // off the frame
  for (const Occluder& o : occluders_)
    if (o.op > op && o.box.x0 <= box.x0 && o.box.y0 <= box.y0 && box.x1 <= o.box.x1 && box.y1 <= o.box.y1) return true;
  return false;
}

// A picture with a soft or rounded edge (a window's panel, a bubble) hides what lies under its
// opaque middle. Narrows the quad's pixels r to pixels that take only opaque texels: those of
// the region's opaque middle, less two texels' worth on each side for the walk's rounding (all
// of them on a side where the region is opaque up to the texture's edge). False when there is
// no such middle, or the texture's pixels are not made yet.
bool SoftwareRenderer::opaqueMiddle(const ListedOp& op, PixelRect& r) {
  const Texture& t = *op.texture;
  const Vec2* uv = op.uv;
  if (!alongAxes(uv) || !t.pixelsReady()) return false;
  const int tw = t.pixelsWide(), th = t.pixelsHigh();
  const auto [x0, y0, x1, y1] = texelRegion(uv, tw, th, 0);
  const OpaqueKey key{t.serial(), x0, y0, x1, y1};
  auto known = opaque_.find(key);
  if (known == opaque_.end()) {
    if (opaque_.size() > kMostOpaqueRegions) opaque_.clear();
    known = opaque_.emplace(key, opaqueInsets(t, x0, y0, x1, y1)).first;
  }
  Insets in = known->second;
  if (!in.found) return false;
  // A side of the region inside the texture is drawn in as well, by the margin alone: the walk's
  // rounding may give the quad's last pixels the texel just past the region (a neighbour in a
  // sheet, maybe clear). At the texture's own edges the walk keeps to the edge texels.
  auto margin = [](int texels, bool inner) { return texels || inner ? texels + 2 : 0; };
  in = {margin(in.left, x0 > 0), margin(in.top, y0 > 0), margin(in.right, x1 < tw), margin(in.bottom, y1 < th), true};
  if (in.left + in.top + in.right + in.bottom == 0) return true;
  // Texture coordinates past the texture's edges stretch its edge texels, here not all opaque,
  // over the quad's sides, further in than the insets below reach: no middle is taken then.
  for (int k = 0; k < 4; ++k)
    if (!(uv[k].x >= 0 && uv[k].x <= 1 && uv[k].y >= 0 && uv[k].y <= 1)) return false;
  // The texel sides as the pixel sides: a quad may show its texels mirrored either way.
  const Vec2* c = op.corners;
  if ((c[0].x < c[1].x) != (uv[0].x < uv[1].x)) std::swap(in.left, in.right);
  if ((c[0].y < c[3].y) != (uv[0].y < uv[3].y)) std::swap(in.top, in.bottom);
  const float perX = float(r.x1 - r.x0) / (std::fabs(uv[1].x - uv[0].x) * float(tw));
  const float perY = float(r.y1 - r.y0) / (std::fabs(uv[3].y - uv[0].y) * float(th));
  if (!(perX > 0 && perY > 0 && std::isfinite(perX) && std::isfinite(perY))) return false;
  auto pixels = [](int texels, float per) { return texels ? int(std::ceil(float(texels) * per)) + 1 : 0; };
  r = {r.x0 + pixels(in.left, perX), r.y0 + pixels(in.top, perY), r.x1 - pixels(in.right, perX),
       r.y1 - pixels(in.bottom, perY)};
  return !r.empty();
}

// The texel region's opaque middle, as how far each side is drawn in: each side that still
// holds a texel not wholly opaque moves in by one, until none does; the middle found is then
// checked whole (a hole inside it means none).
SoftwareRenderer::Insets SoftwareRenderer::opaqueInsets(const Texture& t, int x0, int y0, int x1, int y1) {
  const int tw = t.pixelsWide();
  const uint32_t* px = t.pixels();
  auto opaque = [&](int x, int y) { return px[size_t(y) * tw + x] >= 0xff000000u; };
  auto rowOpaque = [&](int y, int l, int r) {
    for (int x = l; x < r; ++x)
      if (!opaque(x, y)) return false;
    return true;
  };
  auto columnOpaque = [&](int x, int t0, int b) {
    for (int y = t0; y < b; ++y)
      if (!opaque(x, y)) return false;
    return true;
  };
  int l = x0, r = x1, top = y0, b = y1;
  while (l < r && top < b) {
    const bool up = !rowOpaque(top, l, r), down = !rowOpaque(b - 1, l, r);
    const bool left = !columnOpaque(l, top, b), right = !columnOpaque(r - 1, top, b);
    if (!up && !down && !left && !right) break;
    top += up;
    b -= down;
    l += left;
    r -= right;
  }
  Insets in{l - x0, top - y0, x1 - r, y1 - b, false};
  if (l >= r || top >= b) return in;
  for (int y = top; y < b; ++y)
    if (!rowOpaque(y, l, r)) return in;
  in.found = true;
  return in;
}

// The underlay's place: the start of the longest stretch of ops that all changed within the last
// kRecentFrames frames, when it holds at least kStretchLeastOps ops (0: none). A place seen in
// two frames running is taken, and the underlay drawn anew there; no stretch drops it.
void SoftwareRenderer::keepUnderlay() {
  size_t best = 0, bestLength = 0, run = 0;
  for (size_t i = backdropOps_; i < changedAt_.size(); ++i) {
    const bool recent = changedAt_[i] != 0 && frameCount_ - changedAt_[i] < kRecentFrames;
    run = recent ? run + 1 : 0;
    if (run > bestLength) bestLength = run, best = i + 1 - run;
  }
  const size_t place = bestLength >= kStretchLeastOps && best >= backdropOps_ + kBackdropLeastOps ? best : 0;
  const bool steady = place == underlayPlace_;
  underlayPlace_ = place;
  if (!steady || place == underlayOps_) return;
  underlayOps_ = place;
  underRects_.clear();
  staleUnder_.clear();
  if (place == 0) return;
  const std::vector<uint32_t>* backdrop = backdropOps_ ? &backdrop_ : nullptr;
  underlayStats_ = addStats(backdropOps_ ? backdropStats_ : RenderStats{},
                            drawRange(ownPixels(underlay_), {PixelRect{0, 0, width_, height_}}, backdropOps_, place, backdrop));
}

// How many leading ops of the frame's list are those of the last frame's (none after a change of
// the clear colour).
size_t SoftwareRenderer::unchangedLead() const {
  if (!haveLast_ || !(lastClear_ == clear_)) return 0;
  const size_t n = std::min(ops_.size(), lastOps_.size());
  size_t i = 0;
  for (; i < n && sameOp(ops_[i], lastOps_[i]); ++i) inheritBox(ops_[i], lastOps_[i]);
  return i;
}

RenderStats SoftwareRenderer::addStats(RenderStats a, RenderStats b) { return {a.quads + b.quads, a.culled + b.culled}; }

// Draws the listed ops [begin, end) into `target` within the boxes, in order: each box first takes
// the pixels of `start` (the picture after ops [0, begin)) or the clear colour, then each op is
// drawn into each box its own box reaches, the clips applied as they were listed. Returns the
// ops' stats: each op counts once (culled when it reaches no pixel drawn anew), as in a frame
// drawn whole.
RenderStats SoftwareRenderer::drawRange(Pixels target, const std::vector<PixelRect>& boxes, size_t begin, size_t end,
                                        const std::vector<uint32_t>* start) {
  const Pixels outer{out_, outPitch_};
  out_ = target.at;
  outPitch_ = target.pitch;
  const RenderStats outerStats = stats_;
  stats_ = {};
  clips_.clear();
  // The ops before the range are drawn already; their clips still hold for the ops in it. Only
  // the clips and fills are looked at (framing_), not the many quads between them.
  size_t f = 0;
  for (; f < framing_.size() && framing_[f] < begin; ++f) {
    const ListedOp& op = ops_[framing_[f]];
    if (op.kind == ListedOp::PushClip) pushClipNow(op.clip);
    else if (op.kind == ListedOp::PopClip) popClipNow();
  }
  const bool whole = boxes.size() == 1 && boxes[0].area() == uint64_t(width_) * uint64_t(height_);
  PixelRect bounds = boxes.empty() ? PixelRect{0, 0, 0, 0} : boxes[0];
  for (const PixelRect& r : boxes) bounds = unite(bounds, r);
  // What an opaque fill over the whole frame (outside every clip) covers is not drawn: the ops
  // before the last such fill count, but touch no pixel (nor their textures' pixels).
  size_t from = begin;
  int depth = int(clips_.size());
  for (; f < framing_.size() && framing_[f] < end; ++f) {
    const size_t i = framing_[f];
    const ListedOp& op = ops_[i];
    if (op.kind == ListedOp::PushClip) ++depth;
    else if (op.kind == ListedOp::PopClip) depth = std::max(0, depth - 1);
    else if (op.kind == ListedOp::Fill && depth == 0 && coversFrame(op)) from = i;
  }
  if (from > begin) {
    for (size_t i = begin; i < from; ++i) stats_.quads += ops_[i].kind == ListedOp::Quad || ops_[i].kind == ListedOp::Fill;
    clips_.clear();
  }
  // The ops that may reach a box, in order with the clips among them. Most ops of a crowded farm
  // lie off the frame or far from every box: one test leaves them out.
  rangeOps_.clear();
  for (size_t i = from; i < end; ++i) {
    const ListedOp& op = ops_[i];
    const bool clip = op.kind == ListedOp::PushClip || op.kind == ListedOp::PopClip;
    if (!clip) ++stats_.quads;
    const PixelRect box = clip ? PixelRect{0, 0, 0, 0} : (whole ? boxes[0] : opBox(op));
    if (clip || overlap(bounds, box)) rangeOps_.push_back({box, i, false, false});
    else ++stats_.culled;  // it reaches no pixel drawn anew
  }
  // Box by box, each drawn whole before the next (the boxes do not overlap, so the order among
  // them changes no pixel): the box's pixels stay at hand from its start to its last op.
  const uint32_t v = framePixel(clear_);
  rangeClips_ = clips_;
  for (size_t k = 0; k < boxes.size(); ++k) {
    const PixelRect& r = boxes[k];
    for (int y = r.y0; y < r.y1; ++y) {
      uint32_t* to = row(y) + r.x0;
      if (start) std::copy_n(&(*start)[size_t(y) * width_ + r.x0], r.x1 - r.x0, to);
      else std::fill_n(to, r.x1 - r.x0, v);
    }
    clips_ = rangeClips_;
    base_ = r;
    for (RangeOp& e : rangeOps_) {
      const ListedOp& op = ops_[e.op];
      switch (op.kind) {
        case ListedOp::PushClip: pushClipNow(op.clip); continue;
        case ListedOp::PopClip:
          // An unmatched pop is told of once, not once a box.
          if (k == 0 || !clips_.empty()) popClipNow();
          continue;
        case ListedOp::Quad:
        case ListedOp::Fill: break;
      }
      if (!overlap(r, e.box)) continue;
      // Drawing counts each call; the op is counted once, here and below.
      const RenderStats before = stats_;
      if (op.kind == ListedOp::Quad) drawQuadNow(*op.texture, op.corners, op.uv, op.colors[0]);
      else fillQuadNow(op.corners, op.colors);
      e.culled = e.culled || stats_.culled != before.culled;
      stats_ = before;
      e.reached = true;
    }
  }
  // Each op counts once: culled when it reached no box, or was culled in one it reached.
  for (const RangeOp& e : rangeOps_) {
    const ListedOp::Kind kind = ops_[e.op].kind;
    if ((kind == ListedOp::Quad || kind == ListedOp::Fill) && (!e.reached || e.culled)) ++stats_.culled;
  }
  base_ = {0, 0, width_, height_};
  clips_.clear();
  const RenderStats drawn = stats_;
  stats_ = outerStats;
  out_ = outer.at;
  outPitch_ = outer.pitch;
  return drawn;
}

// An axis-aligned fill of one opaque colour whose pixels are every pixel of the frame.
bool SoftwareRenderer::coversFrame(const ListedOp& op) const {
  const Color4B c = op.colors[0];
  if (c.a != 255 || !(op.colors[1] == c && op.colors[2] == c && op.colors[3] == c)) return false;
  Vec2 v[4];
  std::copy(op.corners, op.corners + 4, v);
  if (!alongAxes(v)) return false;
  const float x0 = std::min(v[0].x, v[1].x), x1 = std::max(v[0].x, v[1].x);
  const float y0 = std::min(v[0].y, v[3].y), y1 = std::max(v[0].y, v[3].y);
  return firstCovered(x0) <= 0 && firstCovered(x1) >= width_ && firstCovered(y0) <= 0 && firstCovered(y1) >= height_;
}

uint64_t SoftwareRenderer::redrawnPixels() const {
  if (!changed_) return 0;
  uint64_t n = 0;
  for (const PixelRect& r : changedRects_) n += r.area();
  return n;
}

void SoftwareRenderer::pushClip(const Rect& r) {
  if (!skipUnchanged_) return pushClipNow(r);
  framing_.push_back(ops_.size());
  ListedOp& op = ops_.emplace_back();
  op.kind = ListedOp::PushClip;
  op.clip = r;
}

void SoftwareRenderer::popClip() {
  if (!skipUnchanged_) return popClipNow();
  framing_.push_back(ops_.size());
  ops_.emplace_back().kind = ListedOp::PopClip;
}

// The frame's list becomes the last one: its textures stay held while it is, those of the list
// before go.
void SoftwareRenderer::nextList() {
  lastOps_.swap(ops_);
  ops_.clear();
  framing_.clear();
  lastHeldTextures_.swap(heldTextures_);
  heldTextures_.clear();
}

// A farm's quads take their pictures from a few sheets, often two in turn (a bubble and its
// icon): a look at the last few held spares holding a texture once an op.
void SoftwareRenderer::holdTexture(const Texture& texture) {
  const size_t n = heldTextures_.size();
  for (size_t k = n; k > 0 && k + 4 > n; --k)
    if (heldTextures_[k - 1].get() == &texture) return;
  heldTextures_.emplace_back(const_cast<Texture*>(&texture));
}

// Pixels run along whole multiples of 1 / scale_ points, and the frame's height is whole pixels, so
// a point at whole multiples lies on pixel corners both ways; a step of a whole number of pixels
// does too.
Affine SoftwareRenderer::atWhole(const Affine& toWorld, bool points) const {
  const float steps = points && scale_ >= 2 ? scale_ / std::floor(scale_) : scale_;  // steps a point
  Affine m = toWorld;
  m.tx = std::floor(m.tx * steps + 0.5f) / steps;
  m.ty = std::floor(m.ty * steps + 0.5f) / steps;
  return std::isfinite(m.tx) && std::isfinite(m.ty) ? m : toWorld;
}

Rect SoftwareRenderer::visibleWorldRect() const {
  // The listed clips are not applied yet while listing: the frame is the bound then.
  ClipRect c = clips_.empty() || skipUnchanged_ ? ClipRect{0, 0, width_, height_} : clips_.back();
  return {float(c.x0) / scale_, float(height_ - c.y1) / scale_, float(c.x1 - c.x0) / scale_, float(c.y1 - c.y0) / scale_};
}

void SoftwareRenderer::pushClipNow(const Rect& r) {
  Vec2 a = toPixels(r.origin), b = toPixels({r.maxX(), r.maxY()});
  ClipRect c{firstCovered(std::min(a.x, b.x)), firstCovered(std::min(a.y, b.y)), firstCovered(std::max(a.x, b.x)),
             firstCovered(std::max(a.y, b.y))};
  ClipRect top = clips_.empty() ? ClipRect{0, 0, width_, height_} : clips_.back();
  c.x0 = std::clamp(c.x0, top.x0, top.x1);
  c.x1 = std::clamp(c.x1, c.x0, top.x1);
  c.y0 = std::clamp(c.y0, top.y0, top.y1);
  c.y1 = std::clamp(c.y1, c.y0, top.y1);
  clips_.push_back(c);
}

void SoftwareRenderer::popClipNow() {
  if (clips_.empty()) {
    fnd::logWarning(kTag, "popClip without pushClip");
    return;
  }
  clips_.pop_back();
}

// Axis-aligned quads whose texture coordinates run along the axes (the common sprite): a plain
// row walk with fixed-point texel steps. Returns false when the quad is not of that kind.
bool SoftwareRenderer::fastRect(const Texture* tex, const PixelVertex v[4], Color4B color) {
  if (!alongAxes(v)) return false;
  if (tex && !(v[0].u == v[3].u && v[1].u == v[2].u && v[0].v == v[1].v && v[2].v == v[3].v)) return false;
  float xa = v[0].x, xb = v[1].x, ua = v[0].u, ub = v[1].u;
  float ya = v[0].y, yb = v[3].y, va = v[0].v, vb = v[3].v;
  if (xa == xb || ya == yb) return true;  // nothing covered
  if (xa > xb) { std::swap(xa, xb); std::swap(ua, ub); }
  if (ya > yb) { std::swap(ya, yb); std::swap(va, vb); }
  ClipRect clip = clips_.empty() ? ClipRect{0, 0, width_, height_} : clips_.back();
  int i0 = std::max(firstCovered(xa), clip.x0), i1 = std::min(firstCovered(xb), clip.x1);
  int j0 = std::max(firstCovered(ya), clip.y0), j1 = std::min(firstCovered(yb), clip.y1);
  if (i0 >= i1 || j0 >= j1) {
    ++stats_.culled;
    return true;
  }
  // Only the pixels inside the box drawn anew (base_) are written, each with the texel the whole
  // frame would give it.
  const int wi0 = std::max(i0, base_.x0), wi1 = std::min(i1, base_.x1);
  const int wj0 = std::max(j0, base_.y0), wj1 = std::min(j1, base_.y1);
  if (wi0 >= wi1 || wj0 >= wj1) return true;
  if (!tex) {
    if (color.a == 0) return true;
    const uint32_t solid = framePixel(color);
    for (int j = wj0; j < wj1; ++j) {
      uint32_t* row = this->row(j);
      if (color.a == 255) {
        std::fill(row + wi0, row + wi1, solid);
      } else {
        int i = wi0;
#if defined(MIREL_AVX2_ROWS)
        if (useWideRows) i += shadeRowWide(row + wi0, wi1 - wi0, solid, color.a);
#endif
        for (; i < wi1; ++i) row[i] = blendRGB(row[i], solid, color.a);
      }
    }
    return true;
  }
  const bool plain = color.r == 255 && color.g == 255 && color.b == 255 && color.a == 255;
  // The texel walk starts at the quad's own left edge, wherever a clip cuts into it: each pixel
  // takes the same texel however the quad is clipped, so a scaled quad is drawn from its
  // resampled picture once it has one, clipped or not.
  const int x0 = firstCovered(xa), y0 = firstCovered(ya);
  ColumnWalk walk = columnWalk(xa, xb, ua, ub, x0, tex->pixelsWide());
  if (walk.dt != 65536) {
    const ResampledSprites::Quad q{tex, xa, xb, ya, yb, ua, ub, va, vb, x0, firstCovered(xb), y0, firstCovered(yb)};
    if (const ResampledSprites::Picture* picture = resampled_->find(q, frameCount_)) {
      // One texel a pixel, each row only where its texels are not all clear.
      const Texture& p = *picture->texture;
      const int pw = p.pixelsWide();
      for (int j = wj0; j < wj1; ++j) {
        const int r = j - y0;
        const ResampledSprites::Span span = picture->spans[size_t(r)];
        const int a = std::max(wi0, x0 + span.first), b = std::min(wi1, x0 + span.last);
        if (a >= b) continue;
        const uint32_t* trow = p.pixels() + size_t(r) * pw;
        uint32_t* row = this->row(j);
        auto runs = [&p, r] { return p.rowRuns(r); };
        if (plain) texelSpan<true>(row + a, b - a, trow, runs, false, pw, int64_t(a - x0) << 16, 65536, color);
        else texelSpan<false>(row + a, b - a, trow, runs, false, pw, int64_t(a - x0) << 16, 65536, color);
      }
      return true;
    }
  }
  const int tw = tex->pixelsWide(), th = tex->pixelsHigh();
  const uint32_t* texels = tex->pixels();
  const int64_t tx0 = walk.t0 + walk.dt * (wi0 - x0), dtx = walk.dt;
  for (int j = wj0; j < wj1; ++j) {
    const int ty = rowTexel(ya, yb, va, vb, j, th);
    const size_t at = size_t(ty) * tw;
    const uint32_t* trow = texels + at;
    uint32_t* row = this->row(j);
    auto runs = [tex, ty] { return tex->rowRuns(ty); };
    if (plain) texelSpan<true>(row + wi0, wi1 - wi0, trow, runs, true, tw, tx0, dtx, color);
    else texelSpan<false>(row + wi0, wi1 - wi0, trow, runs, true, tw, tx0, dtx, color);
  }
  return true;
}

void SoftwareRenderer::triangle(const Texture* tex, PixelVertex a, PixelVertex b, PixelVertex c, Color4B color,
                                bool perVertexColour) {
  float area = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
  if (!(std::fabs(area) > 0) || !std::isfinite(area)) return;
  if (area < 0) {
    std::swap(b, c);
    area = -area;
  }
  // Every pixel is tested and sampled on its own here, so the box drawn anew simply narrows the clip.
  ClipRect clip = clips_.empty() ? ClipRect{0, 0, width_, height_} : clips_.back();
  clip = {std::max(clip.x0, base_.x0), std::max(clip.y0, base_.y0), std::min(clip.x1, base_.x1), std::min(clip.y1, base_.y1)};
  int i0 = std::max(firstCovered(std::min({a.x, b.x, c.x})), clip.x0);
  int i1 = std::min(firstCovered(std::max({a.x, b.x, c.x})) + 1, clip.x1);
  int j0 = std::max(firstCovered(std::min({a.y, b.y, c.y})), clip.y0);
  int j1 = std::min(firstCovered(std::max({a.y, b.y, c.y})) + 1, clip.y1);
  if (i0 >= i1 || j0 >= j1) return;

  struct Edge {
    float ax, ay, dx, dy;
    bool owner;  // an edge passing through a pixel centre belongs to one of its two triangles
    float at(float px, float py) const { return dx * (py - ay) - dy * (px - ax); }
    bool inside(float e) const { return e > 0 || (e == 0 && owner); }
  };
  auto edge = [](const PixelVertex& p, const PixelVertex& q) {
    float dx = q.x - p.x, dy = q.y - p.y;
    return Edge{p.x, p.y, dx, dy, dy > 0 || (dy == 0 && dx < 0)};
  };
  Edge eab = edge(a, b), ebc = edge(b, c), eca = edge(c, a);
  const float inv = 1.0f / area;
  const int tw = tex ? tex->pixelsWide() : 0, th = tex ? tex->pixelsHigh() : 0;
  const bool plain = color.r == 255 && color.g == 255 && color.b == 255 && color.a == 255;

  for (int j = j0; j < j1; ++j) {
    float py = j + 0.5f;
    // Narrow the row to the span the edges allow, then test each pixel exactly.
    float lo = float(i0), hi = float(i1);
    bool empty = false;
    for (const Edge* e : {&eab, &ebc, &eca}) {
      float k = -e->dy;  // dE/dx
      float e0 = e->dx * (py - e->ay) + e->dy * e->ax;  // E = e0 + k x
      if (k > 0) lo = std::max(lo, -e0 / k - 1.0f);
      else if (k < 0) hi = std::min(hi, -e0 / k + 1.0f);
      else if (!e->inside(e0)) empty = true;
    }
    if (empty || lo >= hi) continue;
    int s0 = std::max(i0, int(std::floor(lo))), s1 = std::min(i1, int(std::ceil(hi)) + 1);
    uint32_t* row = this->row(j);
    for (int i = s0; i < s1; ++i) {
      float px = i + 0.5f;
      float wc = eab.at(px, py), wa = ebc.at(px, py), wb = eca.at(px, py);
      if (!eab.inside(wc) || !ebc.inside(wa) || !eca.inside(wb)) continue;
      wa *= inv;
      wb *= inv;
      wc *= inv;
      Color4B col = color;
      if (perVertexColour) {
        col = {toByte(wa * a.c.r + wb * b.c.r + wc * c.c.r), toByte(wa * a.c.g + wb * b.c.g + wc * c.c.g),
               toByte(wa * a.c.b + wb * b.c.b + wc * c.c.b), toByte(wa * a.c.a + wb * b.c.a + wc * c.c.a)};
      }
      if (tex) {
        int tx = int(std::floor((wa * a.u + wb * b.u + wc * c.u) * tw));
        int ty = int(std::floor((wa * a.v + wb * b.v + wc * c.v) * th));
        tx = std::clamp(tx, 0, tw - 1);
        ty = std::clamp(ty, 0, th - 1);
        if (plain && !perVertexColour) putTexel<true>(row[i], tex->argb(tx, ty), col);
        else putTexel<false>(row[i], tex->argb(tx, ty), col);
      } else if (col.a == 255) {
        row[i] = framePixel(col);
      } else if (col.a != 0) {
        row[i] = blendPixel(row[i], col.r, col.g, col.b, col.a);
      }
    }
  }
}

// A quad's corners in pixels. The edges of a quad along the axes are moved to the pixel boundaries
// where its covered pixels start and end: it covers the same pixels, its texture is stretched over
// exactly those, and a quad that moves by less than a pixel's step (a bobbing bubble) keeps its
// pixels, so a frame where nothing moved by a whole pixel is the same frame.
//
// Every quad listed passes here, so the corners are worked out in registers and written once, and
// the boundaries found as whole numbers without a float rounding step: within the bound below,
// ceil(v) is v's integer part plus one when that part lies below it.
void SoftwareRenderer::quadInPixels(const Vec2 corners[4], Vec2 out[4]) const {
  Vec2 p[4];
  for (int k = 0; k < 4; ++k) p[k] = toPixels(corners[k]);
  // Far beyond the frame a float no longer holds the boundary; such a quad is culled anyway.
  bool near = alongAxes(p);
  for (int k = 0; k < 4 && near; ++k) near = std::fabs(p[k].x) < 1e6f && std::fabs(p[k].y) < 1e6f;
  if (!near) {
    std::copy(p, p + 4, out);
    return;
  }
  auto boundary = [](float edge) {
    const float v = edge - 0.5f;  // firstCovered's own sum
    const int whole = int(v);
    return float(whole + (float(whole) < v ? 1 : 0));
  };
  const float x0 = boundary(p[0].x), x1 = boundary(p[1].x), y0 = boundary(p[0].y), y1 = boundary(p[3].y);
  out[0] = {x0, y0};
  out[1] = {x1, y0};
  out[2] = {x1, y1};
  out[3] = {x0, y1};
}

void SoftwareRenderer::drawTexturedQuad(const Texture& texture, const Vec2 corners[4], const Vec2 uv[4], Color4B color) {
  texture.markUsed();  // listed, if not rasterized: its pixels stay
  if (!skipUnchanged_) {
    Vec2 pixels[4];
    quadInPixels(corners, pixels);
    return drawQuadNow(texture, pixels, uv, color);
  }
  holdTexture(texture);
  ListedOp& op = ops_.emplace_back();
  op.texture = &texture;
  quadInPixels(corners, op.corners);
  std::copy(uv, uv + 4, op.uv);
  op.colors[0] = color;
}

void SoftwareRenderer::fillQuad(const Vec2 corners[4], const Color4B colors[4]) {
  Vec2 pixels[4];
  for (int k = 0; k < 4; ++k) pixels[k] = toPixels(corners[k]);
  if (!skipUnchanged_) return fillQuadNow(pixels, colors);
  framing_.push_back(ops_.size());
  ListedOp& op = ops_.emplace_back();
  op.kind = ListedOp::Fill;
  std::copy(pixels, pixels + 4, op.corners);
  std::copy(colors, colors + 4, op.colors);
}

void SoftwareRenderer::drawQuadNow(const Texture& texture, const Vec2 corners[4], const Vec2 uv[4], Color4B color) {
  ++stats_.quads;
  if (color.a == 0) return;
  PixelVertex v[4];
  for (int k = 0; k < 4; ++k) {
    v[k] = {corners[k].x, corners[k].y, uv[k].x, uv[k].y, color};
  }
  if (fastRect(&texture, v, color)) return;
  triangle(&texture, v[0], v[1], v[2], color, false);
  triangle(&texture, v[0], v[2], v[3], color, false);
}

void SoftwareRenderer::fillQuadNow(const Vec2 corners[4], const Color4B colors[4]) {
  ++stats_.quads;
  PixelVertex v[4];
  for (int k = 0; k < 4; ++k) {
    v[k] = {corners[k].x, corners[k].y, 0, 0, colors[k]};
  }
  bool uniform = colors[0] == colors[1] && colors[1] == colors[2] && colors[2] == colors[3];
  if (uniform && fastRect(nullptr, v, colors[0])) return;
  triangle(nullptr, v[0], v[1], v[2], colors[0], !uniform);
  triangle(nullptr, v[0], v[2], v[3], colors[0], !uniform);
}

std::vector<uint8_t> SoftwareRenderer::captureRGBA() const {
  std::vector<uint8_t> out(size_t(width_) * size_t(height_) * 4);
  uint8_t* to = out.data();
  for (int y = 0; y < height_; ++y) {
    const uint32_t* from = row(y);
    for (int x = 0; x < width_; ++x, to += 4) {
      const uint32_t p = from[x];
      to[0] = uint8_t(p >> 16);
      to[1] = uint8_t(p >> 8);
      to[2] = uint8_t(p);
      to[3] = 255;
    }
  }
  return out;
}

bool SoftwareRenderer::capturePNG(const std::filesystem::path& path) const {
  auto rgba = captureRGBA();
  return writePNG(path, rgba.data(), width_, height_);
}

std::unique_ptr<Renderer> createSoftwareRenderer(Size points, float contentScale) {
  return std::make_unique<SoftwareRenderer>(points, contentScale);
}

}  // namespace eng
