// The player object: its three initialisers, save slots, the tutorial rule, a damaged slot file at
// launch, the log buffer, the constant touch priorities, the language columns and the table lookups.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>

#include "Data/DataTableSource.h"
#include "Data/SaveFile.h"
#include "Data/UserLanguage.h"
#include "TestGameContext.h"
#include "TestSupport.h"
#include "User.h"
#include "foundation/Files.h"
#include "foundation/Log.h"
#include "foundation/UserDefaults.h"

namespace {

namespace fs = std::filesystem;
using testsupport::readFile;
using testsupport::writeFile;

// One scratch home per test program; each test starts with empty documents and slot 0.
class UserTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static testsupport::ScratchDir home;
    setenv("MIREL_HOME", home.path().c_str(), 1);
  }
  void SetUp() override {
    documents_ = fnd::files::documents();
    std::error_code ec;
    fs::remove_all(documents_, ec);
    fs::create_directories(documents_);
    setSlot(0);
  }
  static void setSlot(int64_t slot) {
    fnd::UserDefaults::standard().set("saveSlot", fnd::Value(slot));
    fnd::UserDefaults::standard().synchronize();
  }
  std::vector<fs::path> keptAside(const std::string& name) const {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(documents_))
      if (e.path().filename().string().rfind(name + ".unreadable-", 0) == 0) out.push_back(e.path());
    return out;
  }
  fs::path documents_;
};

TEST_F(UserTest, SlotFilesAreSeparate) {
  setSlot(3);
  auto user = User::init();
  EXPECT_EQ(user->saveSlot(), 3);
  user->status()->setTutorialFinished(true);
  user->status()->setGold(4242);
  ASSERT_TRUE(user->saveSettings());
  EXPECT_TRUE(fs::exists(documents_ / "settings3.dat"));
  EXPECT_FALSE(fs::exists(documents_ / "settings.dat"));

  setSlot(0);
  EXPECT_EQ(User::init()->status()->Gold(), 0);
  setSlot(3);
  EXPECT_EQ(User::reinit()->status()->Gold(), 4242);
  EXPECT_EQ(User::initForRestart()->status()->Gold(), 0);  // a reset reads no file
}

TEST_F(UserTest, NothingIsSavedBeforeTheTutorialIsFinished) {
  UserData old;
  old.setGold(5);
  ASSERT_TRUE(SaveFile::write(documents_ / "settings.dat", old, User::cipherKey().reveal()));
  const std::string before = readFile(documents_ / "settings.dat");

  auto user = User::init();
  ASSERT_EQ(user->status()->Gold(), 5);
  user->status()->setGold(900);
  EXPECT_TRUE(user->saveSettings());
  EXPECT_EQ(readFile(documents_ / "settings.dat"), before);
}

TEST_F(UserTest, DamagedSaveAtLaunchIsKeptBeforeTheNextSave) {
  const std::string damaged = "this is not a save file, but it may be all that is left of one";
  writeFile(documents_ / "settings.dat", damaged);

  std::vector<std::string> errors;
  auto old = fnd::setLogSink([&](fnd::LogLevel level, std::string_view, std::string_view message) {
    if (level == fnd::LogLevel::Error) errors.emplace_back(message);
  });
  auto user = User::init();
  fnd::setLogSink(old);
  EXPECT_EQ(user->status()->Lv(), 1);
  EXPECT_EQ(user->status()->Jewel(), 3);
  ASSERT_EQ(keptAside("settings.dat").size(), 1u);
  // The maintainer learns which file, why, and where it is kept.
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("settings.dat"), std::string::npos) << errors[0];
  EXPECT_NE(errors[0].find("not a keyed archive"), std::string::npos) << errors[0];
  EXPECT_NE(errors[0].find(keptAside("settings.dat")[0].filename().string()), std::string::npos) << errors[0];

  user->status()->setTutorialFinished(true);
  ASSERT_TRUE(user->saveSettings());
  const auto aside = keptAside("settings.dat");
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(readFile(aside[0]), damaged);
  EXPECT_EQ(User::init()->status()->tutorialFinished(), true);
}

// A save larger than any a player's record makes is not read into memory: the game starts with a
// new record, and the first save moves the file aside whole before it writes the new one.
TEST_F(UserTest, AnOversizedSaveIsMovedAsideWithoutBeingRead) {
  const fs::path path = documents_ / "settings.dat";
  writeFile(path, "head of a very large file");
  fs::resize_file(path, SaveFile::kMaxFileBytes + 1);  // sparse: no disk nor memory taken
  auto user = User::init();
  EXPECT_EQ(user->status()->Lv(), 1);
  EXPECT_TRUE(keptAside("settings.dat").empty());  // kept in place until a save would replace it
  user->status()->setTutorialFinished(true);
  ASSERT_TRUE(user->saveSettings());
  const auto aside = keptAside("settings.dat");
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(fs::file_size(aside[0]), SaveFile::kMaxFileBytes + 1);
  EXPECT_EQ(User::init()->status()->tutorialFinished(), true);
}

// The save holds the social network's access token and the preferences the player's state: both
// are the owner's alone, whatever the umask, and stay so when written again.
TEST_F(UserTest, TheSaveAndThePreferencesAreTheOwnersAlone) {
  const mode_t old = ::umask(0);
  auto user = User::init();
  user->status()->setTutorialFinished(true);
  user->status()->setAccessToken("social-token");
  ASSERT_TRUE(user->saveSettings());
  ASSERT_TRUE(user->saveSettings());
  fnd::UserDefaults::standard().set("cachedDeviceToken", "0a1bff");
  ASSERT_TRUE(fnd::UserDefaults::standard().synchronize());
  ::umask(old);
  const fs::path preferences = fnd::UserDefaults::standard().file();
  for (const fs::path& file : {documents_ / "settings.dat", preferences}) {
    SCOPED_TRACE(file.string());
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
  }
}

TEST_F(UserTest, InitialiserState) {
  auto launch = User::init();
  auto slotChange = User::reinit();
  auto restart = User::initForRestart();
  EXPECT_EQ(launch->expandLevel(), 1);
  EXPECT_EQ(slotChange->expandLevel(), 0);
  EXPECT_EQ(restart->expandLevel(), 0);
  for (User* u : {launch.get(), slotChange.get(), restart.get()}) {
    EXPECT_EQ(u->satchelCapacity(), 10);
    EXPECT_EQ(u->defaultFontName(), "Cochin");
    EXPECT_TRUE(u->logBuffer().empty());
    EXPECT_TRUE(u->Tiles().empty());
    EXPECT_EQ(u->AnimationDecos(), nullptr);
    EXPECT_FALSE(u->validForAutoCollectMushrooms());
  }
  EXPECT_TRUE(launch->friendDictionary().isDict());
  EXPECT_TRUE(restart->friendDictionary().isNull());
}

TEST_F(UserTest, TouchPrioritiesAreConstant) {
  auto u = User::init();
  u->setTouchPriority(5);
  u->setMenuPriority(5);
  u->setBlockPriority(5);
  EXPECT_EQ(u->touchPriority(), 0);
  EXPECT_EQ(u->menuPriority(), -128);
  EXPECT_EQ(u->blockPriority(), -1);
}

TEST_F(UserTest, LogBufferKeepsTheLastEight) {
  auto u = User::init();
  for (int i = 1; i <= 9; ++i) u->pushLogEvent("e" + std::to_string(i));
  const std::vector<std::string> expected = {"e2", "e3", "e4", "e5", "e6", "e7", "e8", "e9"};
  EXPECT_EQ(u->logBuffer(), expected);
}

TEST_F(UserTest, FriendDictionaryByCode) {
  auto u = User::init();
  u->status()->setFriendData(fnd::Array{fnd::Value::dict({{"code", "ABCDEF"}, {"name", "Ann"}}),
                                        fnd::Value::dict({{"name", "no code"}}),
                                        fnd::Value::dict({{"code", "QWERTY"}, {"name", "Bo"}})});
  u->setupFriendDictionary();
  ASSERT_TRUE(u->friendDictionary().isDict());
  EXPECT_EQ(u->friendDictionary().count(), 2u);
  EXPECT_EQ(u->friendDictionary().get("QWERTY").get("name"), fnd::Value("Bo"));
}

class FakeTables : public DataTableSource {
 public:
  fnd::Array getPlistArray(std::string_view name) override {
    reads.emplace_back(name);
    if (name == "ExpansionPrice")
      return {fnd::Value::dict({{"id", "1"}, {"expansion_price", 500}}), fnd::Value::dict({{"id", 2}, {"expansion_price", 900}})};
    if (name == "ExpansionHeart") return {fnd::Value::dict({{"id", 1}, {"expansion_heart", 5}})};
    if (name == "Satchel") return {fnd::Value::dict({{"id", "3"}, {"shroom_limit", 40}})};
    if (name == "Shrooms") return {fnd::Value::dict({{"id", 7}, {"pop_proportion", 20}})};
    if (name == "PlistVersion")
      return {fnd::Value::dict({{"major", 1}, {"minor", 0}, {"buid", 3}}), fnd::Value::dict({{"major", 2}, {"minor", 4}, {"buid", 8}})};
    return {};
  }
  std::vector<std::string> reads;
};

TEST_F(UserTest, TableLookupsAreBuiltOnceFromTheStore) {
  FakeTables tables;
  testsupport::gameContext().plist = &tables;
  auto u = User::init();
  EXPECT_EQ(u->expansionCostByDiamond().get(fnd::Value::int32(1)), fnd::Value(500));  // text id read as a number
  EXPECT_EQ(u->expansionCostByDiamond().get(fnd::Value::int32(2)), fnd::Value(900));
  EXPECT_EQ(u->expansionCostByHeart().get(fnd::Value::int32(1)), fnd::Value(5));
  EXPECT_EQ(u->mushroomSatchel().get("3").get("shroom_limit"), fnd::Value(40));  // the id as stored
  EXPECT_EQ(u->mushroomPopFrequency().get(fnd::Value::int32(7)).get("pop_proportion"), fnd::Value(20));
  const std::vector<std::string> expected = {"PlistVersion", "ExpansionPrice", "ExpansionHeart", "Satchel", "Shrooms"};
  EXPECT_EQ(tables.reads, expected);
  // A new record takes the version of the last "PlistVersion" row.
  EXPECT_EQ(u->status()->major(), 2);
  EXPECT_EQ(u->status()->minor(), 4);
  EXPECT_EQ(u->status()->build(), 8);
  testsupport::gameContext().plist = nullptr;
}

TEST(UserLanguage, ColumnsByWholeLanguageCode) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"ja", "ja"}, {"en", "en"}, {"zh", "zh"}, {"zh-Hans", "zh"}, {"zh-Hant", "zh"}, {"ko", "ko"},
      {"ja-JP", "en"}, {"fr", "en"}, {"", "en"}, {"zh-TW", "en"}};
  for (const auto& [language, prefix] : cases) {
    UserLanguage l(language);
    EXPECT_EQ(l.prefix(), prefix) << language;
    EXPECT_EQ(l.name(), "name_" + prefix);
    EXPECT_EQ(l.title(), "title_" + prefix);
    EXPECT_EQ(l.description(), "description_" + prefix);
  }
}

}  // namespace
