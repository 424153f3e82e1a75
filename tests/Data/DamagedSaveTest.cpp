// Damaged saves, one table: for each kind of damage, what the game's load does (the record it goes
// on with, the copy it keeps aside), what a save afterwards leaves on disk, and what
// `mirelctl save check` reports. Nothing a damaged file holds may be lost.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "Data/SaveFile.h"
#include "Data/TileData.h"
#include "Data/UserData.h"
#include "Mirelctl.h"
#include "TestSupport.h"
#include "User.h"
#include "crypto/Cipher.h"
#include "foundation/Files.h"
#include "foundation/KeyedArchive.h"
#include "foundation/Log.h"
#include "foundation/UserDefaults.h"

namespace {

namespace fs = std::filesystem;
using testsupport::readFile;
using testsupport::writeFile;

// Archives a record, then writes over some of its keys with values of other kinds, as a damaged
// or hand-edited file would hold them.
class Tampered : public fnd::Codable {
 public:
  Tampered(const UserData& record, std::function<void(fnd::KeyedArchiver&)> tamper)
      : record_(record), tamper_(std::move(tamper)) {}
  std::string className() const override { return "UserData"; }
  void encodeWithCoder(fnd::KeyedArchiver& coder) const override {
    record_.encodeWithCoder(coder);
    if (tamper_) tamper_(coder);
  }

 private:
  const UserData& record_;
  std::function<void(fnd::KeyedArchiver&)> tamper_;
};

// A tile record that writes one of its keys with a value of another kind.
class TileWithKey : public TileData {
 public:
  explicit TileWithKey(fnd::Value gid) : gid_(std::move(gid)) {}
  std::string className() const override { return "TileData"; }
  void encodeWithCoder(fnd::KeyedArchiver& coder) const override {
    TileData::encodeWithCoder(coder);
    if (gid_.isReal()) coder.encodeDouble("gid", gid_.doubleValue());
    else coder.encodeObject("gid", gid_);
  }

 private:
  fnd::Value gid_;
};

// A finished game with coins, a level and one tile record (at tile tag 323).
fnd::RefPtr<UserData> goodRecord() {
  auto r = fnd::makeRef<UserData>();
  r->setTutorialFinished(true);
  r->setGold(4321);
  r->setLv(7);
  r->setFarmName("Clover Hill");
  auto t = fnd::makeRef<TileData>();
  t->setX(3);
  t->setY(4);
  t->setID(1007);
  r->Tiles().set(TileData::tileKey(3, 4), fnd::Value(t));
  return r;
}

std::string encrypted(const UserData& record, std::function<void(fnd::KeyedArchiver&)> tamper = {}) {
  UserData::registerClass();
  TileData::registerClass();
  fnd::KeyedArchiver archiver;
  archiver.encodeObject(SaveFile::kRecordKey, fnd::Value(fnd::makeRef<Tampered>(record, std::move(tamper))));
  const auto plain = archiver.finish();
  const auto bytes = cry::AES256EncryptWithKey(plain, User::cipherKey().reveal());
  return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

std::string withTile(const fnd::Value& entry) {
  auto r = goodRecord();
  r->Tiles().set("99", entry);
  return encrypted(*r);
}

enum class Load { Whole, Partly, NewRecord };

struct Case {
  const char* what;
  // Writes the damaged save at the path (bytes, or something other than a file).
  std::function<void(const fs::path&)> make;
  Load load;
  const char* noted;                            // what the log names ("" when nothing)
  std::function<void(const UserData&)> loaded;  // checks of the record the game goes on with
  bool keptAside;
  bool checkFails;        // mirelctl save check exits with a failure
  const char* checkSays;  // part of its report
};

std::function<void(const fs::path&)> bytes(std::string content) {
  return [content](const fs::path& p) { writeFile(p, content); };
}

// A friend list of `rows` rows, as the game server's list would be stored.
fnd::Array friendRows(int rows) {
  fnd::Array list;
  for (int i = 0; i < rows; ++i) {
    fnd::Dict row;
    row.set("code", "F" + std::to_string(i));
    row.set("name", "Friend " + std::to_string(i));
    list.push_back(fnd::Value(std::move(row)));
  }
  return list;
}

// The good record's archive with "Gold" rewritten by another archiver as the unsigned 2^64 - 1
// (a 16-byte integer in the binary property list), then encrypted.
std::function<void(const fs::path&)> unsignedGold() {
  return [](const fs::path& p) {
    const fs::path plain = p.string() + ".plain", script = p.string() + ".py";
    const auto archive = SaveFile::archive(*goodRecord());
    writeFile(plain, std::string(archive.begin(), archive.end()));
    writeFile(script, R"PY(
import plistlib, sys
a = plistlib.load(open(sys.argv[1], 'rb'))
for o in a['$objects']:
    if isinstance(o, dict) and 'Gold' in o:
        o['Gold'] = 2**64 - 1
plistlib.dump(a, open(sys.argv[1], 'wb'), fmt=plistlib.FMT_BINARY)
)PY");
    ASSERT_EQ(std::system(("python3 '" + script.string() + "' '" + plain.string() + "'").c_str()), 0);
    const std::string rewritten = readFile(plain);
    fs::remove(plain);
    fs::remove(script);
    const auto enc = cry::AES256EncryptWithKey(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(rewritten.data()),
                                                                        rewritten.size()),
                                               User::cipherKey().reveal());
    ASSERT_TRUE(enc);
    writeFile(p, std::string(enc->begin(), enc->end()));
  };
}

std::vector<Case> cases() {
  auto good = goodRecord();
  auto gold = [](int64_t v) { return [v](const UserData& r) { EXPECT_EQ(r.Gold(), v); }; };
  auto nothing = [](const UserData&) {};
  // The good tile record stays; the entry that is none is left out of the farm.
  auto tilesWithout99 = [](const UserData& r) {
    EXPECT_NE(r.Tiles().get("323").objectAs<TileData>(), nullptr);
    EXPECT_FALSE(r.Tiles().contains("99"));
  };
  return {
      {"a sound save", bytes(encrypted(*good)), Load::Whole, "", gold(4321), false, false, "a player record"},
      // Kinds the decoding rules take: an integer stored as a real without a fraction and the
      // reverse, a boolean as an integer, none for a text, a real with a fraction for the member
      // whose rule drops it.
      {"integers stored as reals and the reverse",
       bytes(encrypted(*good,
                       [](fnd::KeyedArchiver& a) {
                         a.encodeDouble("Gold", 9000.0);
                         a.encodeInt32("appvermemory", 3);
                         a.encodeInt64("tutorial", 1);
                         a.encodeDouble("lastRebootMilSec", 12.75);
                         a.encodeInt32("Lv", 7);
                         a.encodeObject("userCode", fnd::Value());
                       })),
       Load::Whole, "",
       [](const UserData& r) {
         EXPECT_EQ(r.Gold(), 9000);
         EXPECT_EQ(r.appvermemory(), 3.0f);
         EXPECT_TRUE(r.tutorialFinished());
         EXPECT_EQ(r.lastRebootMilSec(), 12);
         EXPECT_EQ(r.userCode(), "");
       },
       false, false, "a player record"},
      {"a tile record with a real where an integer belongs", bytes([] {
         auto r = goodRecord();
         r->Tiles().set("5", fnd::Value(fnd::makeRef<TileWithKey>(fnd::Value(17.0))));
         return encrypted(*r);
       }()),
       Load::Whole, "",
       [](const UserData& r) {
         const auto* t = r.Tiles().get("5").objectAs<TileData>();
         ASSERT_NE(t, nullptr);
         EXPECT_EQ(t->GID(), 17);
       },
       false, false, "a player record"},
      // Wrong kinds: the member reads as absent, the rest loads, the file is kept.
      {"Gold as a text",
       bytes(encrypted(*good, [](fnd::KeyedArchiver& a) { a.encodeObject("Gold", fnd::Value("123456789")); })),
       Load::Partly, "\"Gold\"", gold(0), true, true, "\"Gold\" holds a text"},
      {"Lv with a fraction", bytes(encrypted(*good, [](fnd::KeyedArchiver& a) { a.encodeDouble("Lv", 3.75); })),
       Load::Partly, "\"Lv\"", [](const UserData& r) { EXPECT_EQ(r.Lv(), 0); }, true, true, "\"Lv\" holds the number 3.75"},
      // Archived as a 64-bit integer, but held in 32 bits: a wider value is refused, not wrapped.
      {"Lv of 2^31", bytes(encrypted(*good, [](fnd::KeyedArchiver& a) { a.encodeInt64("Lv", int64_t{1} << 31); })),
       Load::Partly, "\"Lv\"", [](const UserData& r) { EXPECT_EQ(r.Lv(), 0); }, true, true,
       "\"Lv\" holds the integer 2147483648"},
      {"Lv of 2^32 + 7", bytes(encrypted(*good, [](fnd::KeyedArchiver& a) { a.encodeInt64("Lv", (int64_t{1} << 32) + 7); })),
       Load::Partly, "\"Lv\"", [](const UserData& r) { EXPECT_EQ(r.Lv(), 0); }, true, true, "\"Lv\" holds the integer"},
      {"tutorial as a text",
       bytes(encrypted(*good, [](fnd::KeyedArchiver& a) { a.encodeObject("tutorial", fnd::Value("yes")); })),
       Load::Partly, "\"tutorial\"", [](const UserData& r) { EXPECT_FALSE(r.tutorialFinished()); }, true, true,
       "\"tutorial\" holds a text"},
      {"UserTiles as a list",
       bytes(encrypted(*good, [](fnd::KeyedArchiver& a) { a.encodeObject("UserTiles", fnd::Value::array({1, 2})); })),
       Load::Partly, "\"UserTiles\"", [](const UserData& r) { EXPECT_TRUE(r.Tiles().empty()); }, true, true,
       "\"UserTiles\" holds a list"},
      {"farmName as a number", bytes(encrypted(*good, [](fnd::KeyedArchiver& a) { a.encodeInt32("farmName", 42); })),
       Load::Partly, "\"farmName\"", [](const UserData& r) { EXPECT_EQ(r.farmName(), ""); }, true, true,
       "\"farmName\" holds the integer 42"},
      {"an int member above 32 bits",
       bytes(encrypted(*good, [](fnd::KeyedArchiver& a) { a.encodeInt64("hatake_num", int64_t{1} << 40); })),
       Load::Partly, "\"hatake_num\"", [](const UserData& r) { EXPECT_EQ(r.hatake_num(), 3); }, true, true,
       "\"hatake_num\" holds the integer"},
      // An unsigned value above the signed range never reads as a negative one.
      {"Gold as the unsigned 2^64 - 1", unsignedGold(), Load::Partly, "\"Gold\"", gold(0), true, true,
       "\"Gold\" holds the number"},
      // Beyond what a player's record can need: refused before it is built, read as absent.
      {"a farm name above its bound", bytes([] {
         auto r = goodRecord();
         r->setFarmName(std::string(300, 'n'));
         return encrypted(*r);
       }()),
       Load::Partly, "\"farmName\"", [](const UserData& r) { EXPECT_LT(r.farmName().size(), 300u); }, true, true,
       "\"farmName\" holds a text of 300"},
      {"a friend list above its bound", bytes([] {
         auto r = goodRecord();
         r->setFriendData(friendRows(10001));
         return encrypted(*r);
       }()),
       Load::Partly, "\"friendData\"", [](const UserData& r) { EXPECT_TRUE(r.friendData().empty()); }, true, true,
       "\"friendData\" holds a list of 10001"},
      {"a tile entry that is a text", bytes(withTile(fnd::Value("grass"))), Load::Partly, "\"99\"", tilesWithout99, true,
       true, "entry \"99\" holds a text"},
      {"a tile entry that is a date", bytes(withTile(fnd::Value(fnd::Date::fromUnix(1700000000)))), Load::Partly,
       "\"99\"", tilesWithout99, true, true, "entry \"99\" holds a date"},
      {"a tile entry that is false", bytes(withTile(fnd::Value(false))), Load::Partly, "\"99\"", tilesWithout99, true,
       true, "entry \"99\" holds a boolean"},
      {"a tile record's gid as a text", bytes([] {
         auto r = goodRecord();
         r->Tiles().set("5", fnd::Value(fnd::makeRef<TileWithKey>(fnd::Value("17"))));
         return encrypted(*r);
       }()),
       Load::Partly, "\"gid\"", gold(4321), true, true, "a tile record's \"gid\" holds a text"},
      // Nothing readable: a new record, the file kept.
      {"garbage", bytes(std::string(3000, 'x')), Load::NewRecord, "not a keyed archive", nothing, true, true,
       "not a readable save file"},
      // Not a file at all: nothing to read, nothing to keep, and never waited on.
      {"a FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, Load::NewRecord,
       "not a regular file", nothing, false, true, "not a regular file"},
  };
}

class DamagedSave : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static testsupport::ScratchDir home;
    setenv("MIREL_HOME", home.path().c_str(), 1);
  }
  void SetUp() override { freshDocuments(); }
  void freshDocuments() {
    documents_ = fnd::files::documents();
    std::error_code ec;
    fs::remove_all(documents_, ec);
    fs::create_directories(documents_);
    fnd::UserDefaults::standard().set("saveSlot", fnd::Value(int64_t{0}));
    fnd::UserDefaults::standard().synchronize();
  }
  std::vector<fs::path> keptAside() const {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(documents_))
      if (e.path().filename().string().rfind("settings.dat.unreadable-", 0) == 0) out.push_back(e.path());
    return out;
  }
  fs::path documents_;
};

TEST_F(DamagedSave, EachKindOfDamage) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.what);
    freshDocuments();
    const fs::path path = documents_ / "settings.dat";
    c.make(path);
    const bool regular = fnd::files::isRegularFile(path);
    const std::string original = regular ? readFile(path) : std::string();

    // The maintainer's check, through the real program, before the game touches the file.
    auto check = testsupport::runMirelctl("save check '" + path.string() + "'", true, "timeout 60");
    EXPECT_EQ(check.status != 0, c.checkFails) << check.out;
    EXPECT_NE(check.status, 124) << "mirelctl did not return";
    EXPECT_NE(check.out.find(c.checkSays), std::string::npos) << check.out;

    std::vector<std::string> errors;
    auto old = fnd::setLogSink([&](fnd::LogLevel level, std::string_view, std::string_view message) {
      if (level == fnd::LogLevel::Error) errors.emplace_back(message);
    });
    auto user = User::init();
    fnd::setLogSink(old);

    const UserData& r = *user->status();
    switch (c.load) {
      case Load::Whole:
        EXPECT_TRUE(errors.empty()) << errors.front();
        EXPECT_EQ(r.Lv(), 7);
        EXPECT_EQ(r.farmName(), "Clover Hill");
        break;
      case Load::Partly:
        // The rest of the record is there; the log names the member and where the file is kept.
        if (std::string(c.noted) != "\"UserTiles\"") EXPECT_NE(r.Tiles().get("323").objectAs<TileData>(), nullptr);
        if (std::string(c.noted) != "\"farmName\"") EXPECT_EQ(r.farmName(), "Clover Hill");
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find(c.noted), std::string::npos) << errors[0];
        EXPECT_NE(errors[0].find("kept as"), std::string::npos) << errors[0];
        break;
      case Load::NewRecord:
        EXPECT_EQ(r.Lv(), 1);
        EXPECT_EQ(r.Jewel(), 3);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find(c.noted), std::string::npos) << errors[0];
        break;
    }
    c.loaded(r);
    if (regular) EXPECT_EQ(readFile(path), original);  // the load changes nothing on disk

    const auto aside = keptAside();
    ASSERT_EQ(aside.size(), c.keptAside ? 1u : 0u);
    if (c.keptAside) EXPECT_EQ(readFile(aside[0]), original);

    // The next save: the kept copy stays as it was, the new file reads whole, and the next launch
    // keeps nothing more.
    user->status()->setTutorialFinished(true);
    ASSERT_TRUE(user->saveSettings());
    EXPECT_EQ(keptAside().size(), c.keptAside ? 1u : 0u);
    if (c.keptAside) EXPECT_EQ(readFile(aside[0]), original);
    auto again = SaveFile::decode(fnd::files::readAll(path).value_or(std::vector<uint8_t>{}), User::cipherKey().reveal());
    ASSERT_TRUE(again.record) << again.error;
    EXPECT_TRUE(again.unusable.empty());
    User::init();
    EXPECT_EQ(keptAside().size(), c.keptAside ? 1u : 0u);
  }
}

// Numbers outside the range a player's record stays in load as they are (and are saved back so),
// each named once in the log; nothing is kept aside, for nothing is lost.
TEST_F(DamagedSave, OutOfRangeNumbersLoadAsTheyAreWithOneLogLineEach) {
  const fs::path path = documents_ / "settings.dat";
  writeFile(path, encrypted(*goodRecord(), [](fnd::KeyedArchiver& a) {
    a.encodeInt64("Gold", -7);
    a.encodeInt64("Jewel", -1);
    a.encodeInt64("XP", -3);
    a.encodeInt32("mushroomMirel", -2);
    a.encodeInt64("Lv", -4);
  }));
  fnd::RefPtr<User> user;
  std::vector<testsupport::LogCapture::Line> lines;
  {
    testsupport::LogCapture log;
    user = User::init();
    lines = log.lines();
  }
  const UserData& r = *user->status();
  EXPECT_EQ(r.Gold(), -7);
  EXPECT_EQ(r.Jewel(), -1);
  EXPECT_EQ(r.XP(), -3);
  EXPECT_EQ(r.mushroomMirel(), -2);
  EXPECT_EQ(r.Lv(), -4);
  for (const std::string key : {"Gold", "Jewel", "XP", "mushroomMirel", "Lv"}) {
    size_t named = 0;
    for (const auto& l : lines)
      if (l.level == fnd::LogLevel::Warning && l.message.find("\"" + key + "\" is -") != std::string::npos) ++named;
    EXPECT_EQ(named, 1u) << key;
  }
  for (const auto& l : lines) EXPECT_NE(l.level, fnd::LogLevel::Error) << l.message;
  EXPECT_TRUE(keptAside().empty());
  ASSERT_TRUE(user->saveSettings());
  auto again = SaveFile::decode(fnd::files::readAll(path).value_or(std::vector<uint8_t>{}), User::cipherKey().reveal());
  ASSERT_TRUE(again.record) << again.error;
  EXPECT_EQ(again.record->Gold(), -7);
  EXPECT_EQ(again.record->Lv(), -4);
}

// A process's resident memory in kilobytes: "VmRSS" now, or "VmHWM" its peak; -1 when unknown.
long residentKB(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::string key = std::string(field) + ":";
  while (std::getline(status, line))
    if (line.rfind(key, 0) == 0) return std::strtol(line.c_str() + key.size(), nullptr, 10);
  return -1;
}

// The resident memory (megabytes) a child process adds while it runs `work`: its peak less what it
// held when it started, the pages it shares with this test, which has run other tests before
// (under a sanitizer those are many); -1 when it failed.
double grownMegabytesOf(const std::function<bool()>& work) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return -1;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(pipeFds[0]);
    const long start = residentKB("VmRSS");
    const bool ok = work();
    const long grown = residentKB("VmHWM") - start;
    const std::string text = std::to_string(ok && start >= 0 ? grown : -1);
    (void)!::write(pipeFds[1], text.data(), text.size());
    _exit(ok ? 0 : 1);
  }
  ::close(pipeFds[1]);
  std::string text;
  char buf[64];
  ssize_t n;
  while (pid > 0 && (n = ::read(pipeFds[0], buf, sizeof buf)) > 0) text.append(buf, size_t(n));
  ::close(pipeFds[0]);
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  const long grown = std::strtol(text.c_str(), nullptr, 10);
  return grown < 0 ? -1 : static_cast<double>(grown) / 1024.0;
}

// A save with a member far beyond its bound (a 50 MB farm name, 200,000 friend rows) loads the rest
// of the record without ever building that member: the game's memory stays far below what the
// member would take.
TEST_F(DamagedSave, AHugeMemberIsRefusedWithoutBuildingIt) {
  struct Huge {
    const char* what;
    std::function<void(UserData&)> fill;
    std::function<bool(const UserData&)> refused;
  };
  const Huge cases[] = {
      {"a 50 MB farm name", [](UserData& r) { r.setFarmName(std::string(50u << 20, 'n')); },
       [](const UserData& r) { return r.farmName().size() < 300; }},
      {"200,000 friend rows", [](UserData& r) { r.setFriendData(friendRows(200000)); },
       [](const UserData& r) { return r.friendData().empty(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    freshDocuments();
    const fs::path path = documents_ / "settings.dat";
    // Written by a process of its own, so that the memory it took is not counted below.
    ASSERT_GE(grownMegabytesOf([&] {
                auto r = goodRecord();
                c.fill(*r);
                return SaveFile::write(path, *r, User::cipherKey().reveal());
              }),
              0);
    const double grown = grownMegabytesOf([&] {
      testsupport::LogCapture quiet;
      auto user = User::init();
      return c.refused(*user->status()) && user->status()->Gold() == 4321;
    });
    ASSERT_GE(grown, 0) << "the load failed or kept the member";
    // Reading and deciphering the file take about twice its size (some 100 MB for the farm name);
    // the member built on top of them would take 50 MB more.
    EXPECT_LT(grown, 140);
    EXPECT_EQ(keptAside().size(), 1u);
  }
}

// A write cut short leaves its temporary file; the next save removes it, and nothing else.
TEST_F(DamagedSave, TemporaryFilesOfAnInterruptedSaveGoAtTheNextSave) {
  const fs::path path = documents_ / "settings.dat";
  writeFile(path, encrypted(*goodRecord()));
  writeFile(documents_ / ".settings.dat.tmp-Ab12Cd", std::string(600000, 'z'));
  writeFile(documents_ / ".settings1.dat.tmp-Ab12Cd", "another slot's, left alone");
  writeFile(documents_ / "settings.dat.tmp-notours", "not a name the save makes");
  auto user = User::init();
  EXPECT_EQ(user->status()->Gold(), 4321);
  EXPECT_TRUE(fs::exists(documents_ / ".settings.dat.tmp-Ab12Cd"));  // loading removes nothing
  ASSERT_TRUE(user->saveSettings());
  EXPECT_FALSE(fs::exists(documents_ / ".settings.dat.tmp-Ab12Cd"));
  EXPECT_TRUE(fs::exists(documents_ / ".settings1.dat.tmp-Ab12Cd"));
  EXPECT_TRUE(fs::exists(documents_ / "settings.dat.tmp-notours"));
  EXPECT_EQ(User::init()->status()->Gold(), 4321);
}

}  // namespace
