// Save and load of a player record with a full farm (80 x 80 tile records): each stage timed on
// its own (archive, encrypt, atomic write with fsync; read, decrypt, decode), and both whole. The
// yardstick is libplist's bare parse of the same archive bytes (no keyed-archive decoding, no
// objects): BM_LoadFromEncrypted, which decrypts and decodes, should take no longer than
// BM_LibplistParse, and BM_SaveWhole (archive, encrypt, write, fsync) no longer than 15 ms.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <plist/plist.h>
#include <unistd.h>

#include "Data/SaveFile.h"
#include "Data/TileData.h"
#include "Data/UserData.h"
#include "crypto/Cipher.h"
#include "foundation/Files.h"
#include "foundation/KeyedArchive.h"

namespace {

const std::string kKey = "0123456789abcdefghijklmn";

fnd::RefPtr<UserData> fullRecord() {
  auto r = fnd::makeRef<UserData>();
  for (int y = 0; y < 80; ++y) {
    for (int x = 0; x < 80; ++x) {
      auto t = fnd::makeRef<TileData>();
      t->setX(x);
      t->setY(y);
      t->setGID(5 + (x + y) % 20);
      t->setID(100 + (x * y) % 300);
      t->setLevel(1);
      t->setSize((x + y) % 7 ? 11 : 22);
      if ((x + y) % 2) t->setTime(fnd::Date::fromUnix(1700000000 + x * 60 + y));
      if ((x + y) % 3 == 0) t->setTimeCrops(fnd::Date::fromUnix(1700003600 + x + y));
      r->Tiles().set(TileData::tileKey(x, y), fnd::Value(t));
    }
  }
  for (int i = 0; i < 200; ++i) r->foodPossession().set(std::to_string(101 + i), fnd::Value::int32(i));
  return r;
}

const fnd::RefPtr<UserData>& record() {
  static const auto r = fullRecord();
  return r;
}

// A folder of its own, as the game's documents folder is (a save looks through its folder for
// temporary files an interrupted save left), removed at the end.
std::filesystem::path benchPath() {
  struct Folder {
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("mirel-save-bench-" + std::to_string(::getpid()));
    Folder() { std::filesystem::create_directories(dir); }
    ~Folder() {
      std::error_code ec;
      std::filesystem::remove_all(dir, ec);
    }
  };
  static const Folder folder;
  return folder.dir / "settings.dat";
}

void BM_SaveArchive(benchmark::State& state) {
  size_t size = 0;
  for (auto _ : state) size = SaveFile::archive(*record()).size();
  state.counters["bytes"] = static_cast<double>(size);
}

// The archiver's part alone: the record's members into the archive's object table, without the
// binary property-list writing of finish().
void BM_SaveArchiveEncodeOnly(benchmark::State& state) {
  for (auto _ : state) {
    fnd::KeyedArchiver archiver;
    archiver.encodeObject("settings", fnd::Value(record()));
    benchmark::DoNotOptimize(archiver.failed());
  }
}

void BM_SaveEncrypt(benchmark::State& state) {
  const auto plain = SaveFile::archive(*record());
  for (auto _ : state) benchmark::DoNotOptimize(cry::AES256EncryptWithKey(plain, kKey));
}

void BM_SaveWriteAtomically(benchmark::State& state) {
  const auto encrypted = *SaveFile::encode(*record(), kKey);
  for (auto _ : state) benchmark::DoNotOptimize(fnd::files::writeAtomically(benchPath(), encrypted));
}

void BM_SaveWhole(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(SaveFile::write(benchPath(), *record(), kKey));
}

void BM_LoadRead(benchmark::State& state) {
  SaveFile::write(benchPath(), *record(), kKey);
  for (auto _ : state) benchmark::DoNotOptimize(fnd::files::readAll(benchPath()));
}

void BM_LoadDecrypt(benchmark::State& state) {
  const auto encrypted = *SaveFile::encode(*record(), kKey);
  for (auto _ : state) benchmark::DoNotOptimize(cry::AES256DecryptWithKey(encrypted, kKey));
}

void BM_LoadDecode(benchmark::State& state) {
  const auto plain = SaveFile::archive(*record());
  for (auto _ : state) {
    auto result = SaveFile::decode(plain, kKey);
    if (!result.record || result.record->Tiles().size() != 6400) state.SkipWithError("decode failed");
  }
}

// libplist's binary reader on the plain archive bytes: the parse alone (its tree is freed outside
// the timing).
void BM_LibplistParse(benchmark::State& state) {
  const auto plain = SaveFile::archive(*record());
  for (auto _ : state) {
    plist_t root = nullptr;
    plist_from_bin(reinterpret_cast<const char*>(plain.data()), static_cast<uint32_t>(plain.size()), &root);
    if (!root) state.SkipWithError("libplist could not parse the archive");
    state.PauseTiming();
    plist_free(root);
    state.ResumeTiming();
  }
  state.counters["bytes"] = static_cast<double>(plain.size());
}

// The game's load from the bytes of the file: decrypt, parse, decode into the record and its tile
// records (the record is released outside the timing, as libplist's tree is).
void BM_LoadFromEncrypted(benchmark::State& state) {
  const auto encrypted = *SaveFile::encode(*record(), kKey);
  for (auto _ : state) {
    auto result = SaveFile::decode(encrypted, kKey);
    if (!result.record || result.record->Tiles().size() != 6400) state.SkipWithError("decode failed");
    state.PauseTiming();
    result = {};
    state.ResumeTiming();
  }
  state.counters["bytes"] = static_cast<double>(encrypted.size());
}

void BM_LoadWhole(benchmark::State& state) {
  SaveFile::write(benchPath(), *record(), kKey);
  for (auto _ : state) {
    auto bytes = fnd::files::readAll(benchPath());
    auto result = SaveFile::decode(*bytes, kKey);
    if (!result.record || result.record->Tiles().size() != 6400) state.SkipWithError("load failed");
  }
}

}  // namespace

BENCHMARK(BM_SaveArchive)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveArchiveEncodeOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveEncrypt)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveWriteAtomically)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveWhole)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadDecrypt)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadWhole)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibplistParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadFromEncrypted)->Unit(benchmark::kMillisecond);
