// The localized-text lookup over a scratch package: the chosen language's text, else the English
// one; a key that no table holds is never handed back to be drawn.
#include <gtest/gtest.h>

#include <filesystem>

#include "TestSupport.h"
#include "foundation/Bundle.h"

namespace {

class BundleStrings : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* language : {"en.lproj", "ja.lproj"}) std::filesystem::create_directories(dir.path() / language);
    testsupport::writeFile(dir.path() / "en.lproj" / "Localizable.strings",
                           "\"fa1_text2\" = \"My Farm\";\n\"bake01\" = \"Not yet\";\n");
    testsupport::writeFile(dir.path() / "ja.lproj" / "Localizable.strings", "\"bake01\" = \"まだ\";\n");
    bundle.setSearchPaths({dir.path()});
  }
  testsupport::ScratchDir dir;
  fnd::Bundle bundle;
};

TEST_F(BundleStrings, AMissingTextFallsBackToEnglishAndAKeyIsNeverReturned) {
  struct Case {
    const char* language;
    const char* key;
    const char* shown;
  };
  const Case cases[] = {
      {"ja", "bake01", "まだ"},          // the chosen language's own text
      {"ja", "fa1_text2", "My Farm"},    // the chosen language lacks it: English
      {"en", "fa1_text2", "My Farm"},
      {"en", "n99title", ""},            // a key no table holds: nothing to draw
      {"ko", "limited_event60", ""},     // no table for the language at all
      {"en", "Done", "Done"},            // a word, not a key: itself
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.language) + " " + c.key);
    bundle.setLanguage(c.language);
    EXPECT_EQ(bundle.localizedString(c.key), c.shown);
  }
}

}  // namespace
