// What protects the player's save at the edges of a run: a file-size limit makes the save at exit
// fail with a logged error (the old save stands, and a headless run says so by its exit status)
// instead of killing the game in mid-write; a malformed cipher key stops the game before anything
// could be written with another key.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <limits>
#include <string>

#include "GameRun.h"
#include "TestSupport.h"

namespace {

namespace fs = std::filesystem;
using e2e::GameRun;

using e2e::haveBinaries;

// A friend list long enough to make the save far larger than the game's other files.
std::string friendListSet(int rows) {
  std::string list = "[";
  for (int i = 0; i < rows; ++i)
    list += std::string(i ? "," : "") + "{\"code\":\"F" + std::to_string(i) + "\",\"name\":\"Friend " + std::to_string(i) + "\"}";
  return " --set 'friendData=" + list + "]'";
}

TEST(SaveSafety, AFileSizeLimitFailsTheExitSaveWithALogLineAndTheOldSaveStands) {
  if (!haveBinaries()) GTEST_SKIP() << "the game binaries are not built";
  testsupport::ScratchDir scratch;
  GameRun game(scratch.path());
  game.makeSave(e2e::farmSave() + friendListSet(1500));
  const std::string before = e2e::fileText(game.savePath());
  ASSERT_GT(before.size(), 40000u);
  auto r = game.runWithFileSizeLimit("--farm --frames 10", 16384);
  EXPECT_EQ(r.status, 5) << r.log;
  EXPECT_NE(r.log.find("could not be saved at exit"), std::string::npos) << r.log;
  EXPECT_NE(r.log.find("File too large"), std::string::npos) << r.log;
  EXPECT_EQ(e2e::fileText(game.savePath()), before);
  // Without the limit the same run saves and ends well.
  auto free = game.run("--farm --frames 10");
  EXPECT_EQ(free.status, 0) << free.log;
  EXPECT_NE(e2e::fileText(game.savePath()), before);
}

TEST(SaveSafety, AMalformedCipherKeyStopsTheGameBeforeItStarts) {
  if (!haveBinaries()) GTEST_SKIP() << "the game binaries are not built";
  struct Case {
    const char* what;
    nlohmann::json key;
    int status;
  };
  const Case cases[] = {
      {"23 characters", "abcdefghijklmnopqrstuvw", 4},
      {"a blank inside", "abcdefghijk mnopqrstuvwx", 4},
      {"not a text", 123456789, 4},
      {"24 printable characters", "abcdefghijklmnopqrstuvwx", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::ScratchDir scratch;
    GameRun game(scratch.path());
    game.setSetting("cipher_key", c.key);
    game.gameServer().setReply("/registration2/uuid", "QWERTY");
    auto r = game.run("--headless --frames 5");
    EXPECT_EQ(r.status, c.status) << r.log;
    if (c.status == 0) continue;
    EXPECT_NE(r.log.find("\"cipher_key\" is malformed"), std::string::npos) << r.log;
    EXPECT_EQ(r.log.find(c.key.dump()), std::string::npos) << "the key's value reached the log";
    EXPECT_EQ(game.gameServer().requestCount(), 0u);
    EXPECT_FALSE(fs::exists(game.home() / "Library" / "Preferences"));
  }
}

// Under umask 000 a first launch makes its folders and private files for its owner alone: the save,
// the usage log (it carries the player's code and device identifiers) and the notification schedule
// are 0600, the folders 0700, so no other local user can read them or put another save in place.
TEST(SaveSafety, UnderAnOpenUmaskTheGamesFoldersAndPrivateFilesAreTheOwnersOnly) {
  if (!haveBinaries()) GTEST_SKIP() << "the game binaries are not built";
  testsupport::ScratchDir scratch;
  GameRun game(scratch.path());
  game.gameServer().setReply("/registration2/uuid", "QWERTY");
  fs::remove_all(game.home());
  const mode_t old = ::umask(0);
  auto r = game.run("--headless --frames 30");
  ::umask(old);
  ASSERT_EQ(r.status, 0) << r.log;
  auto mode = [](const fs::path& p) { return fs::status(p).permissions() & fs::perms::all; };
  for (const char* folder : {"", "Documents", "Library", "Library/Preferences", "tmp"}) {
    SCOPED_TRACE(folder);
    ASSERT_TRUE(fs::is_directory(game.home() / folder));
    EXPECT_EQ(mode(game.home() / folder), fs::perms::owner_all);
  }
  for (const char* file : {"Documents/Analytics.log", "Documents/LocalNotifications.plist", "Library/Preferences/mirel.plist"}) {
    SCOPED_TRACE(file);
    ASSERT_TRUE(fs::is_regular_file(game.home() / file));
    EXPECT_EQ(mode(game.home() / file), fs::perms::owner_read | fs::perms::owner_write);
  }
}

}  // namespace

namespace {

TEST(SaveSafety, BalancesBeyondWhatTheGameCanReachLoadWithAWarningAndStandAsTheyAre) {
  if (!e2e::haveBinaries()) GTEST_SKIP() << "the game binaries are not built";
  testsupport::ScratchDir scratch;
  GameRun game(scratch.path());
  game.makeSave(e2e::farmSave(5, " --set Jewel=9223372036854775807 --set total_coin_gained=-9223372036854775409"));
  auto r = game.run("--farm --frames 10");
  EXPECT_EQ(r.status, 0) << r.log;
  EXPECT_NE(r.log.find("the save's Jewel is 9223372036854775807, beyond what the game can reach"), std::string::npos)
      << r.log;
  EXPECT_NE(r.log.find("the save's total_coin_gained is -9223372036854775409, beyond"), std::string::npos) << r.log;
  EXPECT_EQ(r.log.find("the save's Gold is"), std::string::npos) << r.log;
  EXPECT_EQ(game.saveDump().value("Jewel", int64_t(0)), std::numeric_limits<int64_t>::max());
}

}  // namespace

namespace {

TEST(SaveSafety, ASecondGameOnADataFolderInUseRefusesToStartUntilTheFirstIsGone) {
  if (!e2e::haveBinaries()) GTEST_SKIP() << "the game binaries are not built";
  testsupport::ScratchDir scratch, other;
  GameRun game(scratch.path());
  game.makeSave(e2e::farmSave(5, " --set Jewel=50"));
  // The first game plays on for as long as the test needs it.
  const pid_t first = game.start("--farm --frames 100000000", "");
  ASSERT_GT(first, 0);
  const fs::path lock = game.home() / "mirel.lock";
  for (int i = 0; i < 200 && !fs::exists(lock); ++i) ::usleep(50000);
  ASSERT_TRUE(fs::exists(lock)) << e2e::fileText(game.gameLogPath());
  ::usleep(200000);
  // A second game on the same folder: the same home, its own output.
  GameRun second(other.path());
  const std::string onFirstHome = "--home '" + game.home().string() + "' --farm --frames 10";
  const std::string saveBefore = e2e::fileText(game.savePath());
  auto refused = second.run(onFirstHome);
  EXPECT_EQ(refused.status, 6) << refused.log;
  EXPECT_NE(refused.log.find("Another game of mirel is running on the data folder " + game.home().string()),
            std::string::npos)
      << refused.log;
  EXPECT_EQ(e2e::fileText(game.savePath()), saveBefore) << "the refused game wrote nothing";
  // Killed, the first game leaves the folder free.
  ::kill(first, SIGKILL);
  int raw = 0;
  ::waitpid(first, &raw, 0);
  auto after = second.run(onFirstHome);
  EXPECT_EQ(after.status, 0) << after.log;
  EXPECT_EQ(after.log.find("Another game of mirel"), std::string::npos) << after.log;
  // Ended well, a game leaves it free too.
  auto again = second.run(onFirstHome);
  EXPECT_EQ(again.status, 0) << again.log;
}

}  // namespace

namespace {

// The save opens whatever the system's OpenSSL configuration says: one that loads only providers
// without the save's cipher (as a locked-down system's may) once had the save set aside as
// unreadable and a new farm begun.
TEST(SaveSafety, ASystemOpenSslConfigurationWithoutTheCipherStillOpensTheSave) {
  if (!e2e::haveBinaries()) GTEST_SKIP() << "the game binaries are not built";
  testsupport::ScratchDir scratch;
  GameRun game(scratch.path());
  game.makeSave(e2e::farmSave(5, " --set Jewel=777"));
  testsupport::writeFile(scratch.path() / "openssl.cnf",
                         "openssl_conf = init\n[init]\nproviders = only\n[only]\nbase = base\n[base]\nactivate = 1\n");
  game.setEnvironment("OPENSSL_CONF", (scratch.path() / "openssl.cnf").string());
  auto r = game.run("--farm --frames 10");
  EXPECT_EQ(r.status, 0) << r.log;
  EXPECT_EQ(r.log.find("cannot be read"), std::string::npos) << r.log;
  EXPECT_EQ(r.log.find("is damaged"), std::string::npos) << r.log;  // the enciphered tables
  for (const auto& entry : fs::directory_iterator(game.home() / "Documents"))
    EXPECT_EQ(entry.path().filename().string().find("unreadable"), std::string::npos) << entry.path();
  EXPECT_EQ(game.saveDump().value("Jewel", int64_t(0)), 777);
}

}  // namespace

namespace {

// A headless run asked to end by a signal (a time limit's SIGTERM, Ctrl+C, a closed terminal)
// ends as at the end of its frames or script: the play so far is saved (here the farm's first
// layout, written at the exit save) and the status says which signal ended it.
TEST(SaveSafety, AHeadlessRunEndedByASignalSavesItsPlay) {
  if (!e2e::haveBinaries()) GTEST_SKIP() << "the game binaries are not built";
  struct Case {
    int signal;
    bool scripted;  // a script far longer than the test, with a screenshot asked for at its end; else frames
  } cases[] = {{SIGTERM, false}, {SIGINT, false}, {SIGHUP, true}};
  for (const Case& c : cases) {
    testsupport::ScratchDir scratch;
    GameRun game(scratch.path());
    game.makeSave(e2e::farmSave(5));
    ASSERT_TRUE(game.saveDump()["Tiles"].empty());
    const fs::path script = scratch.path() / "long.txt", shot = scratch.path() / "shot.png";
    testsupport::writeFile(script, "frames 60\nwait 1000000\n");
    const std::string arguments = c.scripted ? "--farm --script '" + script.string() + "' --screenshot '" + shot.string() + "'"
                                             : "--farm --frames 100000000";
    const pid_t pid = game.start(arguments, "");
    ASSERT_GT(pid, 0);
    for (int i = 0; i < 300 && e2e::fileText(game.gameLogPath()).find("the farm takes taps") == std::string::npos; ++i)
      ::usleep(50000);
    ASSERT_NE(e2e::fileText(game.gameLogPath()).find("the farm takes taps"), std::string::npos)
        << e2e::fileText(game.gameLogPath());
    ::kill(pid, c.signal);
    int raw = 0;
    ASSERT_EQ(::waitpid(pid, &raw, 0), pid);
    const std::string log = e2e::fileText(game.gameLogPath());
    ASSERT_TRUE(WIFEXITED(raw)) << "signal " << c.signal << " killed the game: " << log;
    EXPECT_EQ(WEXITSTATUS(raw), 128 + c.signal) << log;
    EXPECT_FALSE(game.saveDump()["Tiles"].empty()) << "signal " << c.signal;
    EXPECT_FALSE(fs::exists(shot)) << "a run cut short takes no screenshot";
  }
}

}  // namespace
