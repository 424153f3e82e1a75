#pragma once
// The picture book's text, shared by its readers: the pages of a chapter from the book table of
// the player's language ("mirel_book_<prefix>", else the English one), the chapters' numerals, and
// the last page index of a reader (the page count made even with a blank last page).
#include <string>
#include <vector>

namespace picturebook {

constexpr int kChapters = 12;

// The numeral of chapter k ("I" for chapter 0 ... "XII" for chapter 11; k is taken modulo 12).
const std::string& chapterNumeral(int k);
// The texts of chapter k (the row with id k + 1): page_01, page_02 ... up to the first missing or
// empty one, each backslash-n pair made a line break. None for a missing row.
std::vector<std::string> chapterTexts(int k);
// The book table's rows are read from this language prefix ("ja", "en" ...); the player's when empty.
std::string bookTableName(const std::string& prefix);
// The last page index for n pages: n - 1 when n is even, n when odd (the blank last page). Never
// below 1, so a chapter without text still has its one blank spread.
int maxPageIndex(int n);

}  // namespace picturebook
