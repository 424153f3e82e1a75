#include <gtest/gtest.h>

#include "TestSupport.h"
#include "foundation/Files.h"
#include "foundation/UserDefaults.h"

using fnd::UserDefaults;
using fnd::Value;

namespace {

TEST(UserDefaults, TypedValuesSurviveAReload) {
  testsupport::ScratchDir dir;
  auto file = dir / "Library" / "Preferences" / "mirel.plist";
  {
    UserDefaults d(file);
    EXPECT_EQ(d.integer("saveSlot"), 0);
    EXPECT_FALSE(d.string("cachedDeviceToken"));
    d.set("saveSlot", 3);
    d.set("cachedDeviceToken", "abc123");
    d.set("updateCodeMissed", true);
    d.set("debugUser", false);
    d.set("noticeText", "notice");
    d.remove("noticeText");
    d.set("nothing", Value());  // null removes
    ASSERT_TRUE(d.synchronize());
  }
  UserDefaults d(file);
  EXPECT_EQ(d.integer("saveSlot"), 3);
  EXPECT_EQ(d.string("cachedDeviceToken"), "abc123");
  EXPECT_TRUE(d.boolean("updateCodeMissed"));
  EXPECT_TRUE(d.contains("debugUser"));
  EXPECT_FALSE(d.boolean("debugUser"));
  EXPECT_FALSE(d.contains("noticeText"));
  EXPECT_FALSE(d.contains("nothing"));
  // Conversions between texts and numbers.
  EXPECT_EQ(d.string("saveSlot"), "3");
  d.set("slotText", " 4");
  EXPECT_EQ(d.integer("slotText"), 4);
  d.set("flag", "YES");
  EXPECT_TRUE(d.boolean("flag"));
  // Unsaved changes are dropped by a reload.
  d.reload();
  EXPECT_FALSE(d.contains("slotText"));
}

TEST(UserDefaults, DamagedFileIsKeptAsideAndValuesWithoutPlistFormRefused) {
  testsupport::ScratchDir dir;
  auto file = dir / "prefs.plist";
  testsupport::writeFile(file, "{ unterminated");
  UserDefaults d(file);
  EXPECT_FALSE(d.contains("x"));
  EXPECT_EQ(testsupport::readFile(dir / "prefs.plist.bad"), "{ unterminated");
  d.set("pt", Value::array({Value()}));
  EXPECT_FALSE(d.contains("pt"));
  d.set("ok", 1);
  EXPECT_TRUE(d.synchronize());
  EXPECT_EQ(UserDefaults(file).integer("ok"), 1);
}

TEST(UserDefaults, StandardLivesUnderHome) {
  EXPECT_EQ(UserDefaults::standard().file(), fnd::files::home() / "Library" / "Preferences" / "mirel.plist");
}

}  // namespace
