#pragma once
// Text layout for labels: UTF-8 decoding, line breaking in a box (words on spaces, and between
// CJK characters, which have no spaces), and rendering to a white coverage image through SDL_ttf
// with per-character font fallback.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Geometry.h"
#include "engine/Texture.h"

namespace eng {

enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Center, Bottom };

namespace text {

// Invalid sequences become U+FFFD.
std::u32string decodeUTF8(std::string_view utf8);
std::string encodeUTF8(std::u32string_view text);

// Ideographs, kana, Hangul, CJK punctuation and full-width forms: a line may break on either side.
bool isCJK(char32_t c);

struct LineSpan {
  size_t begin = 0, end = 0;  // code point indices; spaces where the line broke are left out
};

// Breaks text into lines. "\n" always breaks. With maxWidth > 0 a line ends at the last break
// opportunity that fits; a word wider than the box is cut between characters (at least one per
// line). `measure(begin, end)` gives the width of the code points [begin, end).
std::vector<LineSpan> wrapLines(std::u32string_view text, float maxWidth,
                                const std::function<float(size_t begin, size_t end)>& measure);

// Most characters laid out for one text; the rest is cut before any decoding or shaping (no
// label shows that many, and a runaway text must not cost memory or time).
inline constexpr size_t kMaxCharacters = 8192;
// The head of a UTF-8 text that holds at most kMaxCharacters characters, cut between characters.
std::string_view capped(std::string_view utf8);

struct TextRequest {
  std::string text;
  std::string font;          // a face name of the FontRegistry
  float fontSize = 12;       // points
  Size box;                  // points; width 0 = no wrapping, height 0 = as tall as the text
  HAlign hAlign = HAlign::Left;
  VAlign vAlign = VAlign::Top;
  float scale = 1;           // pixels per point
};

// The text laid out in the request's box: its own size in points (the widest line by the lines'
// height), and whether the box cuts it (a word broken between characters, or text past the box's
// edges).
struct TextExtent {
  Size text;
  bool cut = false;
};

// White pixels with the text's coverage as alpha; nothing for empty text or when no font loads.
// `inkPixels`, when given, receives the rectangle of the pixels the glyphs cover (image pixels,
// origin top left; empty when nothing shows); `textExtent`, the extent of the same layout (what
// extent() gives for the request).
std::optional<Image> render(const TextRequest& request, Rect* inkPixels = nullptr, TextExtent* textExtent = nullptr);
// The size in points the rendered text would have (the box where one is given), without drawing.
Size measure(const TextRequest& request);

// The extent of the text, without drawing.
TextExtent extent(const TextRequest& request);

}  // namespace text
}  // namespace eng
