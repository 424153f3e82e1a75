// The encrypted save file: the bytes as other tools read them (openssl and Python's plistlib),
// plain archives, and damaged files, which must never cost the player the game.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>

#include "Data/SaveFile.h"
#include "Data/TileData.h"
#include "Data/UserData.h"
#include "TestSupport.h"
#include "User.h"
#include "crypto/Cipher.h"

namespace {

namespace fs = std::filesystem;
using testsupport::readFile;
using testsupport::ScratchDir;
using testsupport::writeFile;

const std::string kKey = "0123456789abcdefghijklmn";

std::string run(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  EXPECT_EQ(pclose(p), 0) << command;
  return out;
}

// Prints, for the record under "settings", each key with the type plistlib decodes and the value.
const char* kDecodeScript = R"PY(
import json, plistlib, sys, datetime
a = plistlib.load(open(sys.argv[1], 'rb'))
objs = a['$objects']
rec = objs[a['$top']['settings'].data]
out = {'$archiver': a['$archiver'], '$top': sorted(a['$top'].keys())}
cls = objs[rec['$class'].data]
out['$classname'] = cls['$classname']
keys = {}
for k, v in rec.items():
    if k == '$class':
        continue
    if isinstance(v, plistlib.UID):
        o = objs[v.data]
        if o == '$null':
            keys[k] = ['null', None]
        elif isinstance(o, str):
            keys[k] = ['string', o]
        elif isinstance(o, dict) and 'NS.time' in o:
            keys[k] = ['date', o['NS.time']]
        elif isinstance(o, dict):
            keys[k] = ['object', objs[o['$class'].data]['$classname']]
        else:
            keys[k] = [type(o).__name__, None]
    else:
        keys[k] = [type(v).__name__, v]
out['keys'] = keys
tiles = objs[rec['UserTiles'].data]
tile = objs[tiles['NS.objects'][0].data]
out['tileKey'] = objs[tiles['NS.keys'][0].data]
out['tileClass'] = objs[tile['$class'].data]['$classes']
out['tile'] = {k: type(v).__name__ if not isinstance(v, plistlib.UID) else 'ref:' + objs[objs[v.data]['$class'].data]['$classname']
               for k, v in tile.items() if k != '$class'}
print(json.dumps(out))
)PY";

TEST(SaveFile, DecryptsWithOpensslAndDecodesWithPlistlib) {
  ScratchDir dir;
  UserData r;
  r.setGold(int64_t{3} << 32);
  r.setLv(-2);
  r.setAppvermemory(1.5f);
  r.setLastRebootMilSec(1700000000);
  r.setTotal_harvest_sec(86400);
  r.setTotal_jewel_spent(12);
  r.setTutorialFinished(true);
  auto t = fnd::makeRef<TileData>();
  t->setX(1);
  t->setY(1);
  t->setFlip(true);
  t->setTime(fnd::Date::fromUnix(1700000000));
  t->setTimeLeft(30);  // not archived
  r.Tiles().set(TileData::tileKey(1, 1), fnd::Value(t));
  ASSERT_TRUE(SaveFile::write(dir / "settings.dat", r, kKey));

  std::string keyHex;
  for (unsigned char c : kKey) {
    char b[3];
    std::snprintf(b, sizeof b, "%02x", c);
    keyHex += b;
  }
  keyHex += "0000000000000000";  // the 24 key characters zero-filled to 32 bytes
  run("openssl enc -d -aes-256-cbc -K " + keyHex + " -iv 00000000000000000000000000000000 -in " +
      (dir / "settings.dat").string() + " -out " + (dir / "plain.plist").string());
  writeFile(dir / "decode.py", kDecodeScript);
  const auto out = nlohmann::json::parse(run("python3 " + (dir / "decode.py").string() + " " + (dir / "plain.plist").string()));

  EXPECT_EQ(out["$archiver"], "NSKeyedArchiver");
  EXPECT_EQ(out["$classname"], "UserData");
  const auto& keys = out["keys"];
  // Every archived member once under its archive key, and nothing else.
  std::set<std::string> expectedKeys, actualKeys;
  for (const auto& m : UserData::members())
    if (m.archived) expectedKeys.insert(m.archiveKey);
  for (auto it = keys.begin(); it != keys.end(); ++it) actualKeys.insert(it.key());
  EXPECT_EQ(actualKeys, expectedKeys);

  const std::vector<std::tuple<std::string, std::string, nlohmann::json>> kinds = {
      {"UserTiles", "object", "NSMutableDictionary"},
      {"MaxFarmCount", "int", 4},
      {"tutorial", "bool", true},
      {"LastWinTime", "null", nullptr},
      {"LastRabbitPresentTime", "date", nullptr},
      {"miniGameSaleInfo", "object", "NSMutableArray"},
      {"jewel_spent", "int", 12},
      {"total_harvest_sec ", "int", 86400},
      {"Lv", "int", -2},  // sign-extended
      {"Gold", "int", int64_t{3} << 32},
      {"appvermemory", "float", 1.5},
      {"lastRebootMilSec", "float", 1700000000.0},  // a double, not an integer
      {"NotificationCrops", "bool", true},
      {"UUID", "string", ""},
  };
  for (const auto& [key, type, value] : kinds) {
    ASSERT_TRUE(keys.contains(key)) << key;
    EXPECT_EQ(keys[key][0], type) << key;
    if (!value.is_null()) {
      EXPECT_EQ(keys[key][1], value) << key;
    }
  }
  EXPECT_FALSE(keys.contains("limitedEventHashStorage"));

  // A tile record: its nine keys less the missing crop date, integers, a boolean and a date.
  EXPECT_EQ(out["tileKey"], "81");
  EXPECT_EQ(out["tileClass"], nlohmann::json::array({"TileData", "NSObject"}));
  const nlohmann::json expectedTile = {{"gid", "int"}, {"time", "ref:NSDate"}, {"x", "int"}, {"y", "int"},
                                       {"level", "int"}, {"id", "int"}, {"flip_flag", "bool"}, {"size", "int"}};
  EXPECT_EQ(out["tile"], expectedTile);
  EXPECT_FALSE(keys.contains("total_harvest_sec"));
}

TEST(SaveFile, SlotFileNames) {
  const std::vector<std::pair<int64_t, std::string>> cases = {
      {0, "settings.dat"}, {1, "settings1.dat"}, {3, "settings3.dat"}, {4, "settings4.dat"}, {5, "settings.dat"}, {-1, "settings.dat"}};
  for (const auto& [slot, name] : cases) EXPECT_EQ(SaveFile::fileNameForSlot(slot), name) << slot;
}

TEST(SaveFile, PlainArchiveLoads) {
  UserData r;
  r.setGold(1234);
  const auto plain = SaveFile::archive(r);
  auto result = SaveFile::decode(plain, kKey);
  ASSERT_TRUE(result.record) << result.error;
  EXPECT_FALSE(result.encrypted);
  EXPECT_EQ(result.record->Gold(), 1234);

  // The game reads such a file like an encrypted one, and keeps nothing aside.
  ScratchDir dir;
  writeFile(dir / "settings.dat", std::string(plain.begin(), plain.end()));
  auto loaded = User::initForRestart()->loadSettingsFromFile(dir / "settings.dat");
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->Gold(), 1234);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

// Saves made earlier: encrypted by openssl, and the plain archive.
TEST(SaveFile, FixtureSavesRead) {
  for (const char* name : {"save/record-encrypted.dat", "save/record-plain.bplist"}) {
    const std::string bytes = readFile(testsupport::testData(name));
    auto result = SaveFile::decode(std::vector<uint8_t>(bytes.begin(), bytes.end()), kKey);
    ASSERT_TRUE(result.record) << name << ": " << result.error;
    EXPECT_EQ(result.record->Gold(), 3000000000LL) << name;
    EXPECT_TRUE(result.record->tutorialFinished()) << name;
    EXPECT_EQ(result.record->farmName(), "Seed") << name;
    EXPECT_EQ(result.record->foodPossession().get("101"), fnd::Value(3)) << name;
    EXPECT_EQ(result.record->friendData().size(), 1u) << name;
  }
}

TEST(SaveFile, ArchiveWithoutRecordIsNoSave) {
  fnd::KeyedArchiver archiver;
  archiver.encodeObject("other", fnd::Value("x"));
  auto result = SaveFile::decode(archiver.finish(), kKey);
  EXPECT_FALSE(result.record);
  EXPECT_NE(result.error.find("settings"), std::string::npos) << result.error;
}

// Damaged files: the caller keeps its default record, the file stays as it was and a copy is kept
// beside it; loading the same file again keeps no second copy.
TEST(SaveFile, DamagedFilesAreKeptAside) {
  UserData good;
  good.setGold(777);
  const auto encrypted = *SaveFile::encode(good, kKey);
  const auto otherKey = *SaveFile::encode(good, "another key of 24 chars!");
  std::string garbage(4096, '\0');
  for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<char>((i * 7919 + 13) & 0xff);

  const std::vector<std::pair<const char*, std::string>> cases = {
      {"zero-length", ""},
      {"truncated", std::string(encrypted.begin(), encrypted.begin() + encrypted.size() / 2)},
      {"truncated to a block", std::string(encrypted.begin(), encrypted.begin() + 48)},
      {"wrong key", std::string(otherKey.begin(), otherKey.end())},
      {"garbage", garbage},
      {"plist but no archive", "<?xml version=\"1.0\"?><plist version=\"1.0\"><array/></plist>"},
  };
  for (const auto& [what, content] : cases) {
    SCOPED_TRACE(what);
    ScratchDir dir;
    const auto path = dir / "settings.dat";
    writeFile(path, content);
    auto user = User::initForRestart();
    EXPECT_FALSE(user->loadSettingsFromFile(path));
    EXPECT_FALSE(user->loadSettingsFromFile(path));
    EXPECT_EQ(readFile(path), content);
    std::vector<fs::path> aside;
    for (const auto& e : fs::directory_iterator(dir.path()))
      if (e.path().filename().string().rfind("settings.dat.unreadable-", 0) == 0) aside.push_back(e.path());
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(readFile(aside[0]), content);
    EXPECT_FALSE(user->protectedSavePath());
  }
}

TEST(SaveFile, FailedWriteIsReportedAndLeavesTheOldFile) {
  ScratchDir dir;
  UserData r;
  // A folder where the file should be: the write cannot replace it.
  fs::create_directories(dir / "settings.dat" / "inside");
  std::string error;
  EXPECT_FALSE(SaveFile::write(dir / "settings.dat", r, kKey, &error));
  EXPECT_FALSE(error.empty());
  auto user = User::initForRestart();
  EXPECT_FALSE(user->saveSettings(r, dir / "settings.dat"));
  EXPECT_TRUE(fs::is_directory(dir / "settings.dat" / "inside"));
  // A missing folder fails too.
  EXPECT_FALSE(user->saveSettings(r, dir / "no-such-folder" / "settings.dat"));
}

}  // namespace
