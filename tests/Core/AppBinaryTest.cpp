// The game binary itself: a headless run on a fresh home draws the title into a PNG file and
// leaves no save behind (the tutorial is not finished). The program is $MIREL_BINARY, else the one
// this build made (test_Core is built after it).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <sys/stat.h>

#include "Data/SaveFile.h"
#include "Data/UserData.h"
#include "TestSupport.h"
#include "User.h"
#include "crypto/Cipher.h"
#include "engine/Texture.h"
#include "foundation/Files.h"
#include "foundation/KeyedArchive.h"

namespace {

const char* binary() {
  if (const char* env = std::getenv("MIREL_BINARY"); env && *env) return env;
  static const std::string built = std::string(MIREL_BINARY_DIR) + "/mirel";
  return std::filesystem::exists(built) ? built.c_str() : nullptr;
}

// Runs the binary with arguments (paths from a scratch folder need no quoting beyond this); its
// exit status and standard output.
int run(const std::string& args, std::string* out = nullptr) {
  std::string command = std::string("'") + binary() + "' " + args + " 2>/dev/null";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return -1;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0)
    if (out) out->append(buf, n);
  int status = ::pclose(pipe);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(AppBinary, HeadlessScreenshotShowsTheFirstSceneAndLeavesNoSave) {
  if (!binary()) GTEST_SKIP() << "the game binary is not built";
  testsupport::ScratchDir scratch;
  const auto home = scratch / "home";
  const auto png = scratch / "out.png";
  ASSERT_EQ(run("--headless --frames 120 --screenshot '" + png.string() + "' --home '" + home.string() + "'"), 0);

  auto bytes = fnd::files::readAll(png);
  ASSERT_TRUE(bytes);
  auto image = eng::decodeImage(*bytes, "out.png");
  ASSERT_TRUE(image && image->valid());
  EXPECT_EQ(image->width, 960);
  EXPECT_EQ(image->height, 640);
  // The title is drawn: its background and buttons, not an empty frame of one colour.
  size_t dark = 0;
  for (uint32_t p : image->pixels) {
    eng::Color4B c = eng::unpackRGBA(p);
    if (c.r < 16 && c.g < 16 && c.b < 16) ++dark;
  }
  EXPECT_LT(dark, image->pixels.size() / 4);

  for (const char* name : {"settings.dat", "settings1.dat", "settings2.dat", "settings3.dat", "settings4.dat"})
    EXPECT_FALSE(std::filesystem::exists(home / "Documents" / name)) << name;
}

TEST(AppBinary, HelpListsTheOptionsAndBadOptionsFail) {
  if (!binary()) GTEST_SKIP() << "the game binary is not built";
  std::string out;
  ASSERT_EQ(run("--help", &out), 0);
  for (const char* option : {"--headless", "--frames", "--screenshot", "--script", "--farm", "--home", "--settings", "--help",
                             "MIREL_DEVICE=phone|phone-retina|phone-568", "MIREL_HOME"})
    EXPECT_NE(out.find(option), std::string::npos) << option;
  EXPECT_EQ(run("--frames"), 2);
  EXPECT_EQ(run("--frames -3"), 2);
  EXPECT_EQ(run("--bogus"), 2);
}

TEST(AppBinary, AScriptDrivesTheHeadlessGame) {
  if (!binary()) GTEST_SKIP() << "the game binary is not built";
  testsupport::ScratchDir scratch;
  const auto shot = scratch / "shot.png";
  testsupport::writeFile(scratch / "play.txt", "frames 10\ntap 240 160\nbackground\nforeground\nscreenshot " +
                                                   shot.string() + "\n");
  ASSERT_EQ(run("--script '" + (scratch / "play.txt").string() + "' --home '" + (scratch / "home").string() + "'"), 0);
  EXPECT_TRUE(std::filesystem::exists(shot));
}

TEST(AppBinary, AMissingOrBrokenScriptIsRefusedBeforeTheGameStarts) {
  if (!binary()) GTEST_SKIP() << "the game binary is not built";
  testsupport::ScratchDir scratch;
  const auto home = scratch / "home";
  testsupport::writeFile(scratch / "bad.txt", "frames 5\ntap nowhere\n");
  for (const char* script : {"bad.txt", "missing.txt"}) {
    SCOPED_TRACE(script);
    EXPECT_EQ(run("--script '" + (scratch / script).string() + "' --home '" + home.string() + "'"), 2);
    // Nothing ran: the game made no files in its home.
    EXPECT_FALSE(std::filesystem::exists(home));
  }
}

TEST(AppBinary, HelpGivesTheScriptCommands) {
  if (!binary()) GTEST_SKIP() << "the game binary is not built";
  std::string out;
  ASSERT_EQ(run("--help", &out), 0);
  for (const char* syntax : {"tap X Y [HOLD]", "drag X1 Y1 X2 Y2 FRAMES", "pinch CX CY FROM TO FRAMES", "frames N",
                             "wait SECONDS", "advance SECONDS", "screenshot PATH", "dump [PATH]", "[x, y, width, height]"})
    EXPECT_NE(out.find(syntax), std::string::npos) << syntax;
}

// A finished game whose "Gold" was written as a text: what a damaged or hand-edited save holds.
class GoldAsText : public fnd::Codable {
 public:
  explicit GoldAsText(const UserData& record) : record_(record) {}
  std::string className() const override { return "UserData"; }
  void encodeWithCoder(fnd::KeyedArchiver& coder) const override {
    record_.encodeWithCoder(coder);
    coder.encodeObject("Gold", fnd::Value("123456789"));
  }

 private:
  const UserData& record_;
};

// The real game on damaged saves: a FIFO where the save should be is not waited on, and a save
// with a member of the wrong kind loads the rest, keeps the original beside it, and the game's
// save at exit leaves both.
TEST(AppBinary, DamagedSavesNeitherHangTheGameNorCostThePlayerTheFile) {
  if (!binary()) GTEST_SKIP() << "the game binary is not built";
  {
    testsupport::ScratchDir scratch;
    const auto documents = scratch / "home" / "Documents";
    std::filesystem::create_directories(documents);
    ASSERT_EQ(::mkfifo((documents / "settings.dat").c_str(), 0600), 0);
    // Bounded, so that a game that waits on the FIFO fails here instead of stalling the tests.
    const std::string command = std::string("timeout 60 '") + binary() + "' --headless --frames 10 --home '" +
                                (scratch / "home").string() + "' > /dev/null 2>&1";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "124: the game waited on the FIFO";
  }
  testsupport::ScratchDir scratch;
  const auto documents = scratch / "home" / "Documents";
  std::filesystem::create_directories(documents);
  UserData record;
  record.setTutorialFinished(true);
  record.setLv(9);
  UserData::registerClass();
  fnd::KeyedArchiver archiver;
  archiver.encodeObject(SaveFile::kRecordKey, fnd::Value(fnd::makeRef<GoldAsText>(record)));
  const auto sealed = cry::AES256EncryptWithKey(archiver.finish(), User::cipherKey().reveal());
  ASSERT_TRUE(sealed);
  const std::string damaged(sealed->begin(), sealed->end());
  testsupport::writeFile(documents / "settings.dat", damaged);
  ASSERT_EQ(run("--headless --frames 10 --home '" + (scratch / "home").string() + "'"), 0);
  std::vector<std::filesystem::path> aside;
  for (const auto& e : std::filesystem::directory_iterator(documents))
    if (e.path().filename().string().rfind("settings.dat.unreadable-", 0) == 0) aside.push_back(e.path());
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(testsupport::readFile(aside[0]), damaged);
  auto saved = SaveFile::decode(fnd::files::readAll(documents / "settings.dat").value_or(std::vector<uint8_t>{}),
                                User::cipherKey().reveal());
  ASSERT_TRUE(saved.record) << saved.error;
  EXPECT_TRUE(saved.unusable.empty());  // written again by the game
  EXPECT_EQ(saved.record->Lv(), 9);     // with the rest of the record
}

}  // namespace
