/*
 * Reads the picture book's chapters from the language-dependent data table and turns them into
 * page texts. The player's language picks the table, with English standing in when that table has
 * no rows, and the chapter's row is then read page by page. Numerals and the last page index are
 * worked out separately, without the tables.
 */
#include "UILayers/PictureBookPages.h"

#include <array>

#include "Data/DataTableSource.h"
#include "Data/UserLanguage.h"
#include "User.h"
#include "Util/VLUtil.h"
#include "foundation/Log.h"
#include "foundation/Str.h"

namespace picturebook {

namespace {
// Bound on the pages read from one row (a damaged table cannot make the loop run on).
constexpr int kMaxPages = 99;

DataTableSource* tables() { return VLUtil::sharedPlist(); }

std::string playerPrefix() {
  User* user = VLUtil::sharedUser();
  if (user && user->language()) return user->language()->prefix();
  return UserLanguage().prefix();
}
}  // namespace

const std::string& chapterNumeral(int k) {
  static const std::array<std::string, kChapters> numerals = {"I",   "II",   "III", "IV", "V",  "VI",
                                                              "VII", "VIII", "IX",  "X",  "XI", "XII"};
  // The second modulo is for negative k, whose first remainder is negative in C++: -1 becomes 11,
  // "XII".
  const int i = ((k % kChapters) + kChapters) % kChapters;
  return numerals[size_t(i)];
}

std::string bookTableName(const std::string& prefix) {
  return "mirel_book_" + (prefix.empty() ? playerPrefix() : prefix);
}

std::vector<std::string> chapterTexts(int k) {
  std::vector<std::string> pages;
  DataTableSource* t = tables();
  if (!t) return pages;
  fnd::Array rows = t->getPlistArray(bookTableName(""));
  // The fallback is for the whole table: a chapter absent from a non-empty language table is not
  // looked up in English.
  if (rows.empty()) rows = t->getPlistArray("mirel_book_en");
  for (const fnd::Value& row : rows) {
    if (row.get("id").intValue() != k + 1) continue;
    for (int p = 1; p <= kMaxPages; ++p) {
      const fnd::Value text = row.get(fnd::Value(fnd::str::format("page_%02d", {p})));
      // A gap ends the chapter, so with page_03 empty a filled page_04 is not read.
      if (!text.isString() || text.stringValue().empty()) break;
      std::string page = text.stringValue();
      // The table holds a backslash followed by the letter n. Two characters shrink to one, so the
      // search resumes just past the new line break.
      for (size_t at = page.find("\\n"); at != std::string::npos; at = page.find("\\n", at + 1)) page.replace(at, 2, "\n");
      pages.push_back(std::move(page));
    }
    return pages;
  }
  fnd::logWarning("book", "the picture book has no chapter " + std::to_string(k + 1));
  return pages;
}

// Four pages give 3 and five give 5, so the result is odd and the last spread is complete.
int maxPageIndex(int n) {
  if (n <= 0) return 1;
  return n % 2 == 0 ? n - 1 : n;
}

}  // namespace picturebook
