// The quick XML reader against the full one: every list it reads, it reads to the same values
// (kinds and integer widths included); every list it leaves, the full reader still reads.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "PlistInternal.h"
#include "TestSupport.h"

using namespace fnd;
namespace fs = std::filesystem;

namespace {

// Equal values of the same kind and width, dictionaries in the same order.
::testing::AssertionResult same(const Value& a, const Value& b, const std::string& at = "/") {
  auto differ = [&](const std::string& what) { return ::testing::AssertionFailure() << at << ": " << what; };
  if (a.kind() != b.kind()) return differ("kinds " + a.typeName() + " and " + b.typeName());
  if (a.isInteger() && a.isWide() != b.isWide()) return differ("integer widths");
  if (a.isReal() && a.isFloat() != b.isFloat()) return differ("real widths");
  if (const Array* x = a.array()) {
    const Array& y = *b.array();
    if (x->size() != y.size()) return differ("array lengths");
    for (size_t i = 0; i < x->size(); ++i)
      if (auto r = same((*x)[i], y[i], at + std::to_string(i) + "/"); !r) return r;
    return ::testing::AssertionSuccess();
  }
  if (const Dict* x = a.dict()) {
    const Dict& y = *b.dict();
    if (x->size() != y.size()) return differ("dictionary sizes");
    auto yi = y.begin();
    for (auto xi = x->begin(); xi != x->end(); ++xi, ++yi) {
      if (auto r = same(xi->first, yi->first, at + "(key)"); !r) return r;
      if (auto r = same(xi->second, yi->second, at + xi->first.stringValue() + "/"); !r) return r;
    }
    return ::testing::AssertionSuccess();
  }
  return a == b ? ::testing::AssertionSuccess() : differ("values " + a.stringValue() + " and " + b.stringValue());
}

std::string list(const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
         "<plist version=\"1.0\">\n" + body + "\n</plist>\n";
}

}  // namespace

TEST(PlistXmlPlain, ReadsPlainListsAsTheFullReaderDoes) {
  const std::vector<std::string> plain = {
      list("<dict>\n\t<key>frames</key>\n\t<dict>\n\t\t<key>a.png</key>\n\t\t<dict>\n\t\t\t<key>frame</key>\n"
           "\t\t\t<string>{{2,4},{40,8}}</string>\n\t\t\t<key>rotated</key>\n\t\t\t<false/>\n\t\t</dict>\n\t</dict>\n"
           "\t<key>metadata</key>\n\t<dict><key>format</key><integer>2</integer></dict>\n</dict>"),
      list("<array><true/><false/><string></string><string> two  words\tand\na line </string><string>a > b</string></array>"),
      list("<dict><key></key><string>empty key</string><key> spaced key </key><array></array><key>d</key><dict></dict></dict>"),
      list("<array><integer>0</integer><integer>-1</integer><integer>2147483647</integer><integer>2147483648</integer>"
           "<integer>-2147483648</integer><integer>-2147483649</integer><integer>999999999999999999</integer>"
           "<integer>-999999999999999999</integer></array>"),
      list("<array><array><array><dict><key>k</key><array><string>deep</string></array></dict></array></array></array>"),
      "<plist version=\"1.0\"><string>no prolog</string></plist>",
      "\n  <plist><dict><key>a</key><integer>7</integer></dict></plist>\r\n\r\n",
  };
  for (const std::string& text : plain) {
    SCOPED_TRACE(text);
    auto quick = plist::detail::readPlainXml(text);
    ASSERT_TRUE(quick);
    std::string error;
    auto full = plist::detail::readXmlFully(text, &error);
    ASSERT_TRUE(full) << error;
    EXPECT_TRUE(same(*quick, *full));
  }
}

// What the quick reader does not read it leaves whole to the full one, which gives the answer.
TEST(PlistXmlPlain, LeavesEverythingElseToTheFullReader) {
  const std::vector<std::string> others = {
      list("<string>fish &amp; chips</string>"),
      list("<string>&#65;</string>"),
      list("<!-- a comment --><string>x</string>"),
      list("<string><![CDATA[<raw>]]></string>"),
      list("<dict/>"),
      list("<array/>"),
      list("<string/>"),
      list("<real>1.5</real>"),
      list("<date>2020-01-02T03:04:05Z</date>"),
      list("<data>AAEC</data>"),
      list("<integer>007</integer>"),
      list("<integer>+5</integer>"),
      list("<integer> 5 </integer>"),
      list("<integer>-0</integer>"),
      list("<integer>18446744073709551615</integer>"),
      list("<dict><key>a</key><integer>1</integer><key>a</key><integer>2</integer></dict>"),
      list("<string>line\r\nends</string>"),
      list("<string>caf\xC3\xA9</string>"),
      list("<true></true>"),
      "\xEF\xBB\xBF" + list("<string>after a byte-order mark</string>"),
      list("<string>x</string>") + "<string>after the root</string>",
      list("<dict><key>a</key></dict>"),
      list("<string>unclosed"),
      "<?xml version=\"1.0\"?><!DOCTYPE plist [<!ENTITY e \"x\">]><plist><string>&e;</string></plist>",
      "<plist/>",
  };
  for (const std::string& text : others) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(plist::detail::readPlainXml(text));
    std::string readError, fullError;
    auto read = plist::detail::readXml(text, &readError);
    auto full = plist::detail::readXmlFully(text, &fullError);
    ASSERT_EQ(bool(read), bool(full));
    if (read) EXPECT_TRUE(same(*read, *full));
    else EXPECT_EQ(readError, fullError);
  }
}

// The lists the game ships and the test corpora: each is read to the full reader's values.
TEST(PlistXmlPlain, ReadsTheShippedListsAsTheFullReaderDoes) {
  int plainLists = 0;
  for (const fs::path& folder : {fs::path(MIREL_BINARY_DIR) / "resources", fs::path(MIREL_TEST_DATA)}) {
    ASSERT_TRUE(fs::is_directory(folder)) << folder;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
      if (entry.path().extension() != ".plist") continue;
      const std::string text = testsupport::readFile(entry.path());
      if (text.rfind("bplist", 0) == 0 || text.find("<plist") == std::string::npos) continue;
      SCOPED_TRACE(entry.path().string());
      std::string error;
      auto full = plist::detail::readXmlFully(text, &error);
      auto quick = plist::detail::readPlainXml(text);
      if (!quick) continue;
      ++plainLists;
      ASSERT_TRUE(full) << error;
      EXPECT_TRUE(same(*quick, *full));
    }
  }
  EXPECT_GT(plainLists, 20);  // the sprite frame lists at least
}
