// Line breaking in a text box (a table of cases with every character 10 wide), and real text
// drawn through the font chain: Latin, CJK and mixed lines.
#include <gtest/gtest.h>

#include "engine/FontRegistry.h"
#include "engine/TextLayout.h"

using namespace eng;

namespace {

std::vector<std::string> wrap(const std::string& s, float width) {
  std::u32string t = text::decodeUTF8(s);
  auto spans = text::wrapLines(t, width, [](size_t b, size_t e) { return float(e - b) * 10; });
  std::vector<std::string> out;
  for (auto& l : spans) out.push_back(text::encodeUTF8(std::u32string_view(t).substr(l.begin, l.end - l.begin)));
  return out;
}

int coverage(const Image& img, int x0, int x1) {
  int n = 0;
  for (int y = 0; y < img.height; ++y)
    for (int x = std::max(0, x0); x < std::min(img.width, x1); ++x) n += (img.pixels[size_t(y) * img.width + x] >> 24) > 0;
  return n;
}

}  // namespace

TEST(LabelWrap, Cases) {
  struct Case {
    const char* text;
    float width;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"hello world", 0, {"hello world"}},                       // no box: no wrapping
      {"hello world", 110, {"hello world"}},                     // fits exactly
      {"hello world", 100, {"hello", "world"}},
      {"hello world", 60, {"hello", "world"}},                   // the space at the break is dropped
      {"a b c d", 30, {"a b", "c d"}},
      {"first\nsecond", 200, {"first", "second"}},               // "\n" always breaks
      {"first\n\nthird", 200, {"first", "", "third"}},           // an empty line keeps its place
      {"line\r\nnext", 0, {"line", "next"}},
      {"abcdefghij", 40, {"abcd", "efgh", "ij"}},               // a word wider than the box is cut
      {"ab cdefghij", 40, {"ab", "cdef", "ghij"}},
      {"x", 5, {"x"}},                                           // at least one character per line
      {"あいうえおかき", 30, {"あいう", "えおか", "き"}},        // CJK breaks between characters
      {"あいう。えお", 30, {"あい", "う。え", "お"}},            // "。" does not start a line
      {"「あいう", 30, {"「あい", "う"}},                         // "「" does not end a line
      {"Lv 10 の村", 60, {"Lv 10", "の村"}},                    // mixed: words and CJK
      {"日本語text", 40, {"日本語", "text"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " @ " + std::to_string(c.width));
    EXPECT_EQ(wrap(c.text, c.width), c.lines);
  }
}

TEST(LabelWrap, Utf8RoundTripAndDamagedInput) {
  std::string mixed = "A é あ 한 𠀋";
  EXPECT_EQ(text::encodeUTF8(text::decodeUTF8(mixed)), mixed);
  EXPECT_EQ(text::decodeUTF8(std::string("a\xff" "b\xe3\x81")), (std::u32string{U'a', 0xfffd, U'b', 0xfffd, 0xfffd}));
  EXPECT_TRUE(text::isCJK(U'あ'));
  EXPECT_TRUE(text::isCJK(U'한'));
  EXPECT_TRUE(text::isCJK(U'中'));
  EXPECT_FALSE(text::isCJK(U'A'));
}

TEST(LabelText, FontChainsCoverTheGamesFaces) {
  for (const char* face : {"Cochin", "Cochin-BoldItalic", "Georgia-Bold", "Helvetica", "Helvetica-Bold"}) {
    auto chain = FontRegistry::shared().chainFor(face);
    ASSERT_EQ(chain.size(), 2u) << face;  // a Latin face and a CJK fallback, both installed
  }
  // The CJK cut follows the language: shared ideographs get that language's forms.
  const std::pair<const char*, int> regions[] = {{"zh", 2}, {"zh-Hant", 3}, {"ko", 1}, {"en", 0}, {"ja", 0}};
  for (const auto& [lang, face] : regions) {
    FontRegistry::shared().setLanguage(lang);
    EXPECT_EQ(FontRegistry::shared().chainFor("Cochin")[1].index, face) << lang;
    EXPECT_EQ(FontRegistry::shared().chainFor("Cochin")[0].index, 0) << lang;
  }
  FontRegistry::shared().setLanguage("zh");
  text::TextRequest zh{"直骨", "Cochin", 24, {}, HAlign::Left, VAlign::Top, 1};
  auto zhImage = text::render(zh);
  FontRegistry::shared().setLanguage("ja");
  auto jaImage = text::render(zh);
  ASSERT_TRUE(zhImage && jaImage);
  EXPECT_NE(zhImage->pixels, jaImage->pixels);  // the regional glyph forms differ
  auto unknown = FontRegistry::shared().chainFor("NoSuchFont");
  EXPECT_EQ(unknown.size(), FontRegistry::shared().chainFor("Cochin").size());
}

TEST(LabelText, LatinCjkAndMixedTextDraw) {
  for (const char* s : {"Harvest", "収穫しました", "수확", "收获", "Lv 5 の村"}) {
    text::TextRequest r{s, "Cochin", 16, {}, HAlign::Left, VAlign::Top, 1};
    auto img = text::render(r);
    ASSERT_TRUE(img) << s;
    EXPECT_GT(coverage(*img, 0, img->width), 20) << s;
  }
  // In a mixed line the CJK part (drawn by the fallback face) covers pixels right of the Latin part.
  text::TextRequest latin{"Lv 5 ", "Cochin", 16, {}, HAlign::Left, VAlign::Top, 1};
  text::TextRequest mixed{"Lv 5 の村", "Cochin", 16, {}, HAlign::Left, VAlign::Top, 1};
  auto a = text::render(latin), b = text::render(mixed);
  ASSERT_TRUE(a && b);
  EXPECT_GT(b->width, a->width + 20);
  Size m = text::measure(mixed);
  EXPECT_EQ(m, (Size{float(b->width), float(b->height)}));
  EXPECT_GT(coverage(*b, a->width, b->width), 30);
  // Drawn white: the colour comes from the label's tint.
  for (uint32_t p : b->pixels) ASSERT_EQ(p & 0xffffff, 0xffffffu);
}

TEST(LabelText, BoxAlignmentAndScale) {
  text::TextRequest r{"Hi", "Helvetica", 10, {100, 40}, HAlign::Right, VAlign::Bottom, 2};
  auto img = text::render(r);
  ASSERT_TRUE(img);
  EXPECT_EQ(img->width, 200);
  EXPECT_EQ(img->height, 80);
  EXPECT_EQ(coverage(*img, 0, 100), 0);    // right-aligned: the left half is empty
  EXPECT_GT(coverage(*img, 150, 200), 10);
  int topRows = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 200; ++x) topRows += (img->pixels[size_t(y) * 200 + x] >> 24) > 0;
  EXPECT_EQ(topRows, 0);                     // bottom-aligned: the top half is empty
  text::TextRequest centred{"Hi", "Helvetica", 10, {100, 40}, HAlign::Center, VAlign::Center, 1};
  auto c = text::render(centred);
  ASSERT_TRUE(c);
  EXPECT_GT(coverage(*c, 35, 65), 10);
  EXPECT_EQ(coverage(*c, 0, 30), 0);
  text::TextRequest none;
  none.font = "Cochin";
  EXPECT_FALSE(text::render(none));
}

// A runaway text (a damaged save's farm name of megabytes) is cut to its head before layout: it
// measures and draws as that head does, in bounded time and memory.
TEST(LabelText, RunawayTextIsCutBeforeLayout) {
  EXPECT_EQ(text::capped("short"), "short");
  const std::string kana = "あ";  // three bytes
  std::string many;
  for (size_t i = 0; i < text::kMaxCharacters + 5; ++i) many += kana;
  EXPECT_EQ(text::capped(many).size(), text::kMaxCharacters * kana.size());  // cut between characters

  const std::string huge(8u << 20, 'W');
  text::TextRequest runaway{huge, "Cochin", 12, {300, 0}, HAlign::Left, VAlign::Top, 1};
  text::TextRequest head{std::string(text::kMaxCharacters, 'W'), "Cochin", 12, {300, 0}, HAlign::Left, VAlign::Top, 1};
  EXPECT_EQ(text::measure(runaway), text::measure(head));
  auto img = text::render(runaway);
  ASSERT_TRUE(img);
  EXPECT_LE(img->height, 8192);
}
