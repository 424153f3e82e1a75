#include "engine/TextLayout.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

#include "engine/FontRegistry.h"
#include "foundation/Log.h"

namespace eng::text {
namespace {

constexpr const char* kTag = "text";

bool isSpace(char32_t c) { return c == ' ' || c == '\t'; }

// Closing marks that must not start a line, and opening marks that must not end one.
bool noBreakBefore(char32_t c) {
  static const std::u32string_view marks = U"、。，．・：；？！ー）」』】〉》〕｝］’”ゝゞヽヾぁぃぅぇぉっゃゅょゎァィゥェォッャュョヮヵヶ…‥,.!?:;)]}%";
  return marks.find(c) != std::u32string_view::npos;
}
bool noBreakAfter(char32_t c) {
  static const std::u32string_view marks = U"（「『【〈《〔｛［‘“([{";
  return marks.find(c) != std::u32string_view::npos;
}

bool breakBetween(char32_t a, char32_t b) {
  if (isSpace(b)) return false;
  if (isSpace(a)) return true;
  if (!isCJK(a) && !isCJK(b)) return false;
  return !noBreakBefore(b) && !noBreakAfter(a);
}

}  // namespace

std::u32string decodeUTF8(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    char32_t cp = len == 1 ? c : len == 2 ? (c & 0x1f) : len == 3 ? (c & 0x0f) : (c & 0x07);
    bool ok = len > 0 && i + len <= s.size();
    for (int k = 1; ok && k < len; ++k) {
      unsigned char cc = static_cast<unsigned char>(s[i + k]);
      if ((cc >> 6) != 2) ok = false;
      cp = cp << 6 | (cc & 0x3f);
    }
    if (ok && ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10ffff)) ||
               (cp >= 0xd800 && cp <= 0xdfff)))
      ok = false;
    if (!ok) {
      out.push_back(0xfffd);
      ++i;
      continue;
    }
    out.push_back(cp);
    i += size_t(len);
  }
  return out;
}

std::string encodeUTF8(std::u32string_view text) {
  std::string out;
  for (char32_t c : text) {
    if (c < 0x80) {
      out += char(c);
    } else if (c < 0x800) {
      out += char(0xc0 | (c >> 6));
      out += char(0x80 | (c & 0x3f));
    } else if (c < 0x10000) {
      out += char(0xe0 | (c >> 12));
      out += char(0x80 | ((c >> 6) & 0x3f));
      out += char(0x80 | (c & 0x3f));
    } else {
      out += char(0xf0 | (c >> 18));
      out += char(0x80 | ((c >> 12) & 0x3f));
      out += char(0x80 | ((c >> 6) & 0x3f));
      out += char(0x80 | (c & 0x3f));
    }
  }
  return out;
}

std::string_view capped(std::string_view s) {
  size_t characters = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    // Every byte that is not a continuation byte starts a character (or is a damaged one).
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80 && ++characters > kMaxCharacters) return s.substr(0, i);
  }
  return s;
}

bool isCJK(char32_t c) {
  return (c >= 0x1100 && c <= 0x11ff) ||   // Hangul jamo
         (c >= 0x2e80 && c <= 0x2fdf) ||   // radicals
         (c >= 0x3000 && c <= 0x33ff) ||   // CJK punctuation, kana, compatibility
         (c >= 0x3400 && c <= 0x4dbf) ||   // extension A
         (c >= 0x4e00 && c <= 0x9fff) ||   // unified ideographs
         (c >= 0xa960 && c <= 0xa97f) ||   // Hangul jamo extended
         (c >= 0xac00 && c <= 0xd7ff) ||   // Hangul syllables
         (c >= 0xf900 && c <= 0xfaff) ||   // compatibility ideographs
         (c >= 0xfe30 && c <= 0xfe4f) ||   // compatibility forms
         (c >= 0xff00 && c <= 0xffef) ||   // half- and full-width forms
         (c >= 0x20000 && c <= 0x3ffff);   // supplementary ideographs
}

std::vector<LineSpan> wrapLines(std::u32string_view t, float maxWidth,
                                const std::function<float(size_t, size_t)>& measure) {
  std::vector<LineSpan> lines;
  auto trimmed = [&](size_t b, size_t e) {
    while (e > b && isSpace(t[e - 1])) --e;
    return e;
  };
  size_t p = 0;
  while (true) {
    size_t q = t.find(U'\n', p);
    if (q == std::u32string_view::npos) q = t.size();
    size_t paraEnd = q;
    if (paraEnd > p && t[paraEnd - 1] == U'\r') --paraEnd;
    if (maxWidth <= 0 || p == paraEnd) {
      lines.push_back({p, maxWidth <= 0 ? paraEnd : p});
    } else {
      size_t s = p;
      while (s < paraEnd) {
        size_t fit = 0;
        for (size_t i = s + 1; i <= paraEnd; ++i) {
          if (i < paraEnd && !breakBetween(t[i - 1], t[i])) continue;
          if (measure(s, trimmed(s, i)) <= maxWidth) fit = i;
          else break;
        }
        if (fit == 0) {  // the first word is wider than the box: cut it between characters
          fit = s + 1;
          while (fit < paraEnd && measure(s, fit + 1) <= maxWidth) ++fit;
        }
        lines.push_back({s, trimmed(s, fit)});
        s = fit;
        while (s < paraEnd && isSpace(t[s])) ++s;
      }
    }
    if (q >= t.size()) break;
    p = q + 1;
  }
  return lines;
}

namespace {

struct FontCache {
  std::mutex mutex;
  std::map<std::string, TTF_Font*> fonts;
  bool initialised = false;

  ~FontCache() {
    for (auto& [key, font] : fonts)
      if (font) TTF_CloseFont(font);
    if (initialised) TTF_Quit();
  }

  TTF_Font* open(const FontFile& f, int px) {
    if (!initialised) {
      if (TTF_Init() != 0) {
        fnd::logError(kTag, "cannot start the font library: ", TTF_GetError());
        return nullptr;
      }
      initialised = true;
    }
    std::string key = f.file.string() + "#" + std::to_string(f.index) + "@" + std::to_string(px);
    if (auto it = fonts.find(key); it != fonts.end()) return it->second;
    TTF_Font* font = TTF_OpenFontIndex(f.file.string().c_str(), px, f.index);
    if (!font) fnd::logError(kTag, "cannot open font ", f.file.string(), ": ", TTF_GetError());
    fonts[key] = font;
    return font;
  }
};

FontCache& fontCache() {
  static FontCache cache;
  return cache;
}

}  // namespace

namespace {
// What one layout pass reports besides the image.
struct LayoutInfo {
  Size measured;       // the image's size in points
  TextExtent extent;   // the text's own size, and whether the box cut it
  Rect ink;            // the covered pixels (drawn passes only)
};
std::optional<Image> layout(const TextRequest& req, bool draw, LayoutInfo* info);
}

std::optional<Image> render(const TextRequest& req, Rect* inkPixels, TextExtent* textExtent) {
  LayoutInfo info;
  auto img = layout(req, true, &info);
  if (inkPixels) *inkPixels = info.ink;
  if (textExtent) *textExtent = info.extent;
  return img;
}

Size measure(const TextRequest& req) {
  LayoutInfo info;
  layout(req, false, &info);
  return info.measured;
}

TextExtent extent(const TextRequest& req) {
  LayoutInfo info;
  layout(req, false, &info);
  return info.extent;
}

namespace {

std::optional<Image> layout(const TextRequest& req, bool draw, LayoutInfo* info) {
  const std::string_view head = capped(req.text);
  if (head.size() < req.text.size())
    fnd::logWarning(kTag, "text of ", req.text.size(), " bytes cut to its first ", kMaxCharacters, " characters");
  std::u32string cps = decodeUTF8(head);
  if (cps.empty()) return std::nullopt;
  for (char32_t& c : cps)
    if (c == '\t') c = ' ';  // the faces have no tab glyph
  float scale = req.scale > 0 ? req.scale : 1;
  int px = std::max(1, int(std::lround(req.fontSize * scale)));

  auto& cache = fontCache();
  std::lock_guard lock(cache.mutex);
  // The chain's fonts that open, in its order; a fallback opens only when a character is missing
  // from every font before it (a large face of ideographs, opened at each size for text that
  // never needs it, would hold megabytes apiece).
  const std::vector<FontFile> chain = FontRegistry::shared().chainFor(req.font);
  size_t nextInChain = 0;
  std::vector<TTF_Font*> fonts;
  auto openNext = [&] {
    while (nextInChain < chain.size())
      if (TTF_Font* font = cache.open(chain[nextInChain++], px)) {
        fonts.push_back(font);
        return true;
      }
    return false;
  };
  if (!openNext()) {
    fnd::logError(kTag, "no font to draw \"", req.font, "\"");
    return std::nullopt;
  }

  // Each character goes to the first font of the chain that has it (the primary otherwise).
  std::vector<uint8_t> fontOf(cps.size(), 0);
  for (size_t i = 0; i < cps.size(); ++i) {
    char32_t c = cps[i];
    if (c == '\n' || c == '\r' || isSpace(c)) continue;
    for (size_t k = 0; k < fonts.size() || openNext(); ++k) {
      if (TTF_GlyphIsProvided32(fonts[k], Uint32(c))) {
        fontOf[i] = uint8_t(k);
        break;
      }
    }
  }

  // Runs of one font inside [b, e).
  auto forRuns = [&](size_t b, size_t e, const std::function<void(TTF_Font*, const std::string&)>& fn) {
    size_t i = b;
    while (i < e) {
      size_t j = i + 1;
      while (j < e && fontOf[j] == fontOf[i]) ++j;
      fn(fonts[fontOf[i]], encodeUTF8(std::u32string_view(cps).substr(i, j - i)));
      i = j;
    }
  };
  auto measure = [&](size_t b, size_t e) {
    int total = 0;
    forRuns(b, e, [&](TTF_Font* f, const std::string& s) {
      int w = 0, h = 0;
      if (TTF_SizeUTF8(f, s.c_str(), &w, &h) == 0) total += w;
    });
    return float(total);
  };

  std::vector<LineSpan> lines = wrapLines(cps, req.box.width > 0 ? req.box.width * scale : 0, measure);
  // Lines take the primary face's metrics: fallback glyphs sit on the same baseline, and their ink
  // stays inside the primary's line box (the CJK faces' own line boxes are far taller).
  int ascent = TTF_FontAscent(fonts[0]), descent = -TTF_FontDescent(fonts[0]);
  int lineHeight = std::max(TTF_FontLineSkip(fonts[0]), ascent + descent);
  std::vector<int> widths;
  int textW = 0;
  for (const auto& l : lines) {
    widths.push_back(int(measure(l.begin, l.end)));
    textW = std::max(textW, widths.back());
  }
  int textH = lineHeight * int(lines.size() - 1) + ascent + descent;
  int W = req.box.width > 0 ? int(std::ceil(req.box.width * scale)) : textW;
  int H = req.box.height > 0 ? int(std::ceil(req.box.height * scale)) : textH;
  // A line that ends inside a word (not at a space, a line break or a break between characters)
  // had its word cut to fit the box.
  bool wordCut = false;
  for (size_t n = 0; n + 1 < lines.size(); ++n) {
    const size_t e = lines[n].end;
    if (e == lines[n].begin || e >= cps.size()) continue;
    const char32_t next = cps[e];
    if (next != '\n' && next != '\r' && !isSpace(next) && !breakBetween(cps[e - 1], next)) wordCut = true;
  }
  info->extent = {{textW / scale, textH / scale}, wordCut || textW > W || textH > H};
  constexpr int kMaxSide = 8192;  // larger text images are cut (a runaway text should not take the memory)
  if (W > kMaxSide || H > kMaxSide) {
    fnd::logWarning(kTag, "text of ", cps.size(), " characters cut to ", kMaxSide, " pixels");
    W = std::min(W, kMaxSide);
    H = std::min(H, kMaxSide);
  }
  info->measured = {W / scale, H / scale};
  if (W <= 0 || H <= 0 || !draw) return std::nullopt;
  int inkMinX = W, inkMinY = H, inkMaxX = -1, inkMaxY = -1;

  Image img{W, H, std::vector<uint32_t>(size_t(W) * size_t(H), packRGBA(255, 255, 255, 0))};
  int top = req.vAlign == VAlign::Top ? 0 : req.vAlign == VAlign::Center ? (H - textH) / 2 : H - textH;
  const SDL_Color white{255, 255, 255, 255};
  for (size_t n = 0; n < lines.size(); ++n) {
    int x = req.hAlign == HAlign::Left ? 0 : req.hAlign == HAlign::Center ? (W - widths[n]) / 2 : W - widths[n];
    int baseline = top + int(n) * lineHeight + ascent;
    forRuns(lines[n].begin, lines[n].end, [&](TTF_Font* f, const std::string& s) {
      int w = 0, h = 0;
      TTF_SizeUTF8(f, s.c_str(), &w, &h);
      SDL_Surface* glyphs = TTF_RenderUTF8_Blended(f, s.c_str(), white);
      if (glyphs) {
        SDL_Surface* argb = SDL_ConvertSurfaceFormat(glyphs, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_FreeSurface(glyphs);
        if (argb) {
          SDL_LockSurface(argb);
          int oy = baseline - TTF_FontAscent(f);
          for (int gy = 0; gy < argb->h; ++gy) {
            int y = oy + gy;
            if (y < 0 || y >= H) continue;
            const uint32_t* src = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(argb->pixels) + gy * argb->pitch);
            for (int gx = 0; gx < argb->w; ++gx) {
              int xx = x + gx;
              uint32_t a = src[gx] >> 24;
              if (xx < 0 || xx >= W || a == 0) continue;
              inkMinX = std::min(inkMinX, xx);
              inkMaxX = std::max(inkMaxX, xx);
              inkMinY = std::min(inkMinY, y);
              inkMaxY = std::max(inkMaxY, y);
              uint32_t& d = img.pixels[size_t(y) * W + xx];
              uint32_t da = d >> 24;
              uint32_t out = a + (da * (255 - a) + 127) / 255;
              d = packRGBA(255, 255, 255, uint8_t(std::min<uint32_t>(out, 255)));
            }
          }
          SDL_UnlockSurface(argb);
          SDL_FreeSurface(argb);
        }
      }
      x += w;
    });
  }
  if (inkMaxX >= 0) info->ink = Rect(float(inkMinX), float(inkMinY), float(inkMaxX - inkMinX + 1), float(inkMaxY - inkMinY + 1));
  return img;
}

}  // namespace
}  // namespace eng::text
