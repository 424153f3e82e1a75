// The package lookup and the localized string tables built from resources/strings.
#include <gtest/gtest.h>

#include "foundation/Bundle.h"
#include "TestSupport.h"

namespace {

class BundleTest : public ::testing::Test {
 protected:
  void SetUp() override { bundle.setSearchPaths({std::string(MIREL_BINARY_DIR) + "/resources"}); }
  fnd::Bundle bundle;
};

}  // namespace

TEST_F(BundleTest, LooksUpTheChosenLanguage) {
  struct Case {
    const char* language;
    const char* ok;
    const char* no;
  };
  for (Case c : {Case{"en", "OK", "No"}, Case{"ja", "OK", "いいえ"}, Case{"zh-Hans", "确定", "否"},
                 Case{"zh", "确定", "否"}, Case{"ko", "확인", "아니요"}, Case{"fr", "OK", "No"}}) {
    SCOPED_TRACE(c.language);
    bundle.setLanguage(c.language);
    EXPECT_EQ(bundle.localizedString("button1_OK"), c.ok);
    EXPECT_EQ(bundle.localizedString("button13_NO"), c.no);
  }
}

TEST_F(BundleTest, MissingKeyGivesTheKey) {
  for (const char* lang : {"en", "ja"}) {
    bundle.setLanguage(lang);
    EXPECT_FALSE(bundle.hasLocalizedString("no_such_key_anywhere"));
    EXPECT_EQ(bundle.localizedString("no_such_key_anywhere"), "no_such_key_anywhere");
    EXPECT_EQ(bundle.localizedString("no_such_key_anywhere"), "no_such_key_anywhere");
  }
}

TEST_F(BundleTest, MissingTableGivesKeysAndDoesNotFail) {
  testsupport::ScratchDir empty;
  bundle.setSearchPaths({empty.path()});
  EXPECT_EQ(bundle.localizedString("button1_OK"), "button1_OK");
}

TEST_F(BundleTest, ParsesEscapesCommentsAndSkipsDamagedEntries) {
  std::map<std::string, std::string, std::less<>> table;
  bool clean = fnd::Bundle::parseStringsText(
      "/* header */\n\"a\" = \"line\\none\";\n// note\n\"b\" = \"say \\\"hi\\\"\";\nbroken line\n\"c\"=\"x\";\n", table);
  EXPECT_FALSE(clean);
  EXPECT_EQ(table["a"], "line\none");
  EXPECT_EQ(table["b"], "say \"hi\"");
  EXPECT_EQ(table["c"], "x");
  EXPECT_EQ(table.size(), 3u);
}

TEST_F(BundleTest, ResourcePathsStayInsideThePackage) {
  testsupport::ScratchDir a, b;
  testsupport::writeFile(b / "square.tmx", "<map/>");
  testsupport::writeFile(a / "secret.txt", "x");
  bundle.setSearchPaths({a.path(), b.path()});
  auto found = bundle.pathForResource("square", "tmx");
  ASSERT_TRUE(found);
  EXPECT_EQ(*found, b / "square.tmx");
  EXPECT_EQ(bundle.pathForResource("square.tmx"), found);
  EXPECT_EQ(bundle.pathForResource("square", ".tmx"), found);
  EXPECT_FALSE(bundle.pathForResource("missing", "tmx"));
  EXPECT_FALSE(bundle.pathForResource("../" + a.path().filename().string() + "/secret", "txt"));
  EXPECT_FALSE(bundle.pathForResource((a / "secret.txt").string()));
  EXPECT_FALSE(bundle.pathForResource(""));
}

TEST_F(BundleTest, DefaultFolderIsTheBuiltResources) {
  fnd::Bundle fresh;
  ASSERT_EQ(fresh.searchPaths().size(), 1u);
  if (!std::getenv("MIREL_RESOURCES"))
    EXPECT_EQ(fresh.searchPaths().front(), std::filesystem::path(std::string(MIREL_BINARY_DIR) + "/resources"));
  fresh.setLanguage("en");
  EXPECT_EQ(fresh.localizedString("button2_CANCEL"), "Cancel");
}
