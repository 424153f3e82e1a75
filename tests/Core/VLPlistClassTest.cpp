// The data-table store on a scratch package, documents and temporary folder, refreshed from a
// real static server on 127.0.0.1.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "CoreTestSupport.h"
#include "Data/UserData.h"
#include "TestSupport.h"
#include "User.h"
#include "TablePayoutBounds.h"
#include "TableReadAhead.h"
#include "TableSoundness.h"
#include "VLPlistClass.h"
#include "crypto/Cipher.h"
#include "foundation/Plist.h"
#include "engine/Animation.h"
#include "engine/Resources.h"

namespace {

using coretest::enciphered;
using coretest::plainXml;
using coretest::rows;
using coretest::write;

int64_t lastId(const std::optional<fnd::Array>& table) {
  return table && !table->empty() ? table->back().get("id").longLongValue() : -1;
}

class VLPlistClassTest : public ::testing::Test {
 protected:
  void SetUp() override {
    record_ = fnd::makeRef<UserData>();
    record_->setTutorialFinished(true);
    // The package: "Sales" (last id 5) plain and enciphered, the other refreshed tables plain.
    write(package_ / "Sales.plist", plainXml(rows({1, 5}, " package")));
    write(package_ / "Sales.dat", enciphered(rows({1, 5}, " package")));
    write(package_ / "event.plist", plainXml(rows({3})));
    write(package_ / "DecoRoulette.plist", plainXml(rows({3})));
    write(package_ / "Invitation.plist", plainXml(rows({3})));
    server_.start();
  }
  void TearDown() override {
    TableReadAhead::shared().finish();
    fnd::RunLoop::main().clear();
  }

  VLPlistClass::Options options() {
    VLPlistClass::Options o;
    o.packageDir = package_;
    o.documentsDir = documents_;
    o.temporaryDir = temporary_;
    o.staticHost = server_.origin();
    o.bundleVersion = "1.5";
    o.cipherKey = fnd::Secret(coretest::kKey);
    o.session = &session_;
    fnd::RefPtr<UserData> record = record_;
    o.record = [record] { return record.get(); };
    return o;
  }
  // Serves a table for the release folder of version 1.5.
  void serve(const std::string& name, const std::vector<uint8_t>& bytes) {
    write(served_ / "plist/mirel/1.5/release" / (name + ".dat"), bytes);
  }
  // A store over the tables the build ships, with the game's own key; null (the test skips) when
  // the resources are not built.
  std::unique_ptr<VLPlistClass> shippedStore() {
    if (!std::filesystem::exists(shipped_ / "Chara.dat")) return nullptr;
    VLPlistClass::Options o = options();
    o.packageDir = shipped_;
    o.cipherKey = User::cipherKey();
    return std::make_unique<VLPlistClass>(o);
  }
  void refresh(VLPlistClass& store, bool clearFirst = true) {
    if (clearFirst) store.temporaryClear();
    store.downloadPlists();
    ASSERT_TRUE(fnd::RunLoop::main().runUntil([&] { return store.downloadsInFlight() == 0; }, 15));
  }

  testsupport::ScratchDir dir_;
  std::filesystem::path package_ = dir_ / "package";
  std::filesystem::path documents_ = dir_ / "Documents";
  std::filesystem::path temporary_ = dir_ / "tmp";
  std::filesystem::path served_ = dir_ / "served";
  std::filesystem::path shipped_ = std::filesystem::path(MIREL_BINARY_DIR) / "resources";
  coretest::StaticServer server_{served_};
  fnd::URLSession session_{std::make_shared<fnd::CurlTransport>()};
  fnd::RefPtr<UserData> record_;
};

TEST_F(VLPlistClassTest, DownloadIsPromotedOnlyWhenItsLastIdIsHigher) {
  struct Case {
    int last;
    bool promoted;
  };
  for (Case c : {Case{4, false}, Case{5, false}, Case{6, true}}) {
    SCOPED_TRACE(c.last);
    std::filesystem::remove_all(documents_);
    serve("Sales", enciphered(rows({1, c.last}, " served")));
    VLPlistClass store(options());
    refresh(store);
    EXPECT_EQ(std::filesystem::exists(store.storedPath("Sales")), c.promoted);
    EXPECT_EQ(lastId(store.loadPlistArray("Sales")), c.promoted ? c.last : 5);
    // A download that is not newer waits in the temporary folder until the next refresh clears it.
    EXPECT_EQ(std::filesystem::exists(store.temporaryPath("Sales")), !c.promoted);
  }
}

// A stored copy counts as last id 0, whatever it holds, so every valid download replaces it: a
// corrected table (a fixed price, a withdrawn row) reaches the player even when its last id is
// not higher, and a table whose last id is absurd never locks out the ones after it.
TEST_F(VLPlistClassTest, EveryValidDownloadReplacesAStoredCopy) {
  const int64_t absurd = INT64_MAX;
  auto table = [](int64_t last, const std::string& mark) {
    fnd::Array out = rows({1}, mark);
    out.push_back(fnd::Value::dict({{"id", last}, {"name_en", "last" + mark}, {"padding", std::string(40, 'x')}}));
    return out;
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> stored;
    int64_t served;
  };
  const Case cases[] = {
      {"an enciphered stored copy, a lower download", enciphered(table(9, " stored")), 7},
      {"an equal download", enciphered(table(9, " stored")), 9},
      {"a plain stored copy with an absurd last id", plainXml(table(absurd, " stored")), 3},
      {"an enciphered stored copy with an absurd last id", enciphered(table(absurd, " stored")), 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(documents_);
    VLPlistClass store(options());
    write(store.storedPath("Sales"), c.stored);
    serve("Sales", enciphered(table(c.served, " served")));
    refresh(store);
    auto rows = store.loadPlistArray("Sales");
    EXPECT_EQ(lastId(rows), c.served);
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->back().get("name_en").stringValue(), "last served");
    EXPECT_FALSE(std::filesystem::exists(store.temporaryPath("Sales")));
  }
  // A download with an absurd last id is taken, and the next one still replaces it.
  std::filesystem::remove_all(documents_);
  VLPlistClass store(options());
  serve("Sales", enciphered(table(absurd, " absurd")));
  refresh(store);
  EXPECT_EQ(lastId(store.loadPlistArray("Sales")), absurd);
  serve("Sales", enciphered(table(4, " after")));
  refresh(store);
  EXPECT_EQ(lastId(store.loadPlistArray("Sales")), 4);
}

TEST_F(VLPlistClassTest, ErrorPageIsNeverATable) {
  // The server answers 404 with a body that would otherwise pass as a newer table.
  server_.server().Get("/plist/mirel/1.5/release/event.dat", [](const httplib::Request&, httplib::Response& res) {
    res.status = 404;
    auto bytes = enciphered(rows({1, 50}));
    res.set_content(std::string(bytes.begin(), bytes.end()), "application/octet-stream");
  });
  VLPlistClass store(options());
  refresh(store);
  EXPECT_FALSE(std::filesystem::exists(store.storedPath("event")));
  EXPECT_FALSE(std::filesystem::exists(store.temporaryPath("event")));
  EXPECT_EQ(lastId(store.loadPlistArray("event")), 3);
}

TEST_F(VLPlistClassTest, StaleTemporaryFileIsNeverPromoted) {
  VLPlistClass store(options());
  // A leftover of an earlier run that would look newest of all.
  write(store.temporaryPath("Sales"), enciphered(rows({1, 100}, " stale")));
  serve("Sales", enciphered(rows({1, 6}, " fresh")));
  refresh(store, /*clearFirst=*/false);
  auto table = store.loadPlistArray("Sales");
  EXPECT_EQ(lastId(table), 6);
  EXPECT_TRUE(std::filesystem::exists(temporary_ / "Sales.dat"));  // the leftover, untouched
  EXPECT_FALSE(std::filesystem::exists(temporary_ / "Sales.dat1"));  // the fresh one was moved
}

TEST_F(VLPlistClassTest, BadDownloadsChangeNothing) {
  serve("Sales", std::vector<uint8_t>(60, 'z'));                    // too short
  serve("event", std::vector<uint8_t>(400, 'z'));                   // no table
  serve("DecoRoulette", enciphered({}));                            // empty table
  VLPlistClass store(options());
  refresh(store);  // "Invitation" is not served at all: 404
  for (const char* name : VLPlistClass::kRefreshedTables) EXPECT_FALSE(std::filesystem::exists(store.storedPath(name))) << name;
  EXPECT_EQ(lastId(store.loadPlistArray("Sales")), 5);
}

TEST_F(VLPlistClassTest, CutOffReplyLeavesNoPartialFile) {
  server_.server().Get("/plist/mirel/1.5/release/Sales.dat", [](const httplib::Request&, httplib::Response& res) {
    auto bytes = enciphered(rows({1, 2, 3, 4, 5, 6, 7, 8, 9}));
    res.set_content_provider(bytes.size(), "application/octet-stream",
                             [bytes](size_t offset, size_t, httplib::DataSink& sink) {
                               if (offset > 0) return false;  // the connection drops half way
                               sink.write(reinterpret_cast<const char*>(bytes.data()), bytes.size() / 2);
                               return true;
                             });
  });
  VLPlistClass store(options());
  refresh(store);
  EXPECT_FALSE(std::filesystem::exists(store.temporaryPath("Sales")));
  EXPECT_FALSE(std::filesystem::exists(store.storedPath("Sales")));
  EXPECT_EQ(lastId(store.loadPlistArray("Sales")), 5);
}

TEST_F(VLPlistClassTest, DownloadUrlNamesVersionAndFolder) {
  VLPlistClass store(options());
  EXPECT_EQ(store.plistUrl("Sales"), server_.origin() + "/plist/mirel/1.5/release/Sales.dat");
  record_->setDebugMode(true);
  EXPECT_EQ(store.plistUrl("event"), server_.origin() + "/plist/mirel/1.5/debug/event.dat");
}

TEST_F(VLPlistClassTest, StoredCopiesWaitForTheTutorial) {
  VLPlistClass store(options());
  write(store.storedPath("Sales"), enciphered(rows({1, 8}, " stored")));
  record_->setTutorialFinished(false);
  EXPECT_EQ(lastId(store.loadPlistArray("Sales")), 5);
  record_->setTutorialFinished(true);
  EXPECT_EQ(lastId(store.loadPlistArray("Sales")), 8);
}

TEST_F(VLPlistClassTest, ATableIsWhatDecodesWhateverItsSize) {
  VLPlistClass store(options());
  // A plain table in the text form, padded with blanks to an exact size.
  auto sized = [](size_t size) {
    std::string text = "({id = 9;})";
    text.insert(1, std::string(size - text.size(), ' '));
    return std::vector<uint8_t>(text.begin(), text.end());
  };
  // One short row, binary and enciphered: well under 100 bytes, as the shipped "Chara" table is.
  const std::vector<uint8_t> small =
      *cry::AES128EncryptWithKey(fnd::plist::writeBinary(fnd::Value(fnd::Array{fnd::Value::dict({{"id", 9}})})), coretest::kKey);
  ASSERT_LT(small.size(), 100u);
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    int64_t expected;  // 5: refused, the package's copy answers
    bool logged;
  };
  for (const Case& c : {Case{"one enciphered row", small, 9, false}, Case{"99 bytes plain", sized(99), 9, false},
                        Case{"11 bytes plain", sized(11), 9, false}, Case{"180 bytes plain", sized(180), 9, false},
                        Case{"damaged", std::vector<uint8_t>(96, 'q'), 5, true},
                        Case{"cut short", std::vector<uint8_t>(small.begin(), small.begin() + 32), 5, true},
                        Case{"empty", {}, 5, true}}) {
    SCOPED_TRACE(c.what);
    write(store.storedPath("Sales"), c.bytes);
    testsupport::LogCapture log;
    EXPECT_EQ(lastId(store.loadPlistArray("Sales")), c.expected);
    EXPECT_EQ(log.contains(fnd::LogLevel::Error, "damaged"), c.logged);
  }
}

TEST_F(VLPlistClassTest, TheShippedTablesLoad) {
  // Every table the build ships, small ones ("Chara") included, with the game's own key.
  auto shipped = shippedStore();
  if (!shipped) GTEST_SKIP() << "the resources are not built";
  VLPlistClass& store = *shipped;
  testsupport::LogCapture log;
  size_t tables = 0;
  for (const auto& entry : std::filesystem::directory_iterator(shipped_)) {
    if (entry.path().extension() != ".dat") continue;
    SCOPED_TRACE(entry.path().filename().string());
    EXPECT_TRUE(store.readTableFile(entry.path()).has_value());
    ++tables;
  }
  EXPECT_GT(tables, 10u);
  EXPECT_LT(std::filesystem::file_size(shipped_ / "Chara.dat"), 100u);
  EXPECT_FALSE(store.charaPlistCache().empty());
  EXPECT_FALSE(log.contains(fnd::LogLevel::Error, "Chara"));
}

TEST_F(VLPlistClassTest, TheShippedRefreshedTablesKeepTheirPayoutBounds) {
  // Every bounded column exists in the shipped table (and its recovery copy), within its bound.
  auto store = shippedStore();
  if (!store) GTEST_SKIP() << "the resources are not built";
  ASSERT_EQ(tables::payoutBounds().size(), std::size(VLPlistClass::kRefreshedTables));
  for (const tables::TableBounds& t : tables::payoutBounds()) {
    for (const std::string file : {std::string(t.table), std::string(t.table) + "_old"}) {
      SCOPED_TRACE(file);
      auto table = store->readTableFile(shipped_ / (file + ".dat"));
      ASSERT_TRUE(table && !table->empty());
      EXPECT_EQ(tables::payoutBeyondBounds(t.table, *table), std::nullopt);
      for (const fnd::Value& row : *table)
        for (const tables::ColumnBound& b : t.columns) EXPECT_FALSE(row.get(b.column).isNull()) << b.column;
    }
  }
}

TEST_F(VLPlistClassTest, ADownloadThatPaysBeyondItsBoundsIsRefused) {
  struct Case {
    const char* table;
    const char* column;
    fnd::Value value;
    bool refused;
  };
  const Case cases[] = {
      {"Invitation", "reward4", 1000000, true},  {"Invitation", "reward1", 260, false},
      {"Sales", "sale_percentage", 1200, true},  {"Sales", "sale_percentage", 500, false},
      {"DecoRoulette", "r3_amount", 2147483647, true}, {"event", "required_jewel", -50, true},
      {"event", "reward_heart_count", std::string("1e9"), true}, {"event", "sweet_price_for_paid_action", 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.table) + " " + c.column + " " + c.value.stringValue());
    std::filesystem::remove_all(documents_);
    std::filesystem::remove_all(served_);
    fnd::Array forged = rows({1, 9}, " forged");
    forged.back().mutableDict()->set(c.column, c.value);
    serve(c.table, enciphered(forged));
    VLPlistClass store(options());
    testsupport::LogCapture log;
    refresh(store);
    EXPECT_EQ(std::filesystem::exists(store.storedPath(c.table)), !c.refused);
    if (c.refused) EXPECT_FALSE(std::filesystem::exists(store.temporaryPath(c.table)));
    // The package's table stays in use (its last id is 5 for "Sales", 3 for the others).
    EXPECT_EQ(lastId(store.loadPlistArray(c.table)), c.refused ? (std::string(c.table) == "Sales" ? 5 : 3) : 9);
    EXPECT_EQ(log.contains(fnd::LogLevel::Error, "pays beyond its bounds"), c.refused);
  }
}

// Numbers nothing would use, ids that name nothing and negative lengths of time refuse a download
// as a payout beyond its bounds does; a roulette whose weights are all 0 is a sound table (what
// a spin over it does is LotteryDraw's).
TEST_F(VLPlistClassTest, ADownloadHoldingWhatNoPartOfTheGameCanUseIsRefused) {
  // The package's tables the ids name: items 431 and 432, food 106, character 524, jewel pack 2,
  // roulette series 1.
  write(package_ / "MarketSdMirel.plist", plainXml(rows({431, 432})));
  write(package_ / "FoodMirel.plist", plainXml(rows({106})));
  write(package_ / "CharaMirel.plist", plainXml(rows({524})));
  write(package_ / "HeartsMirel.plist", plainXml(rows({2})));
  write(package_ / "DecoSeries.plist", plainXml({fnd::Value::dict({{"id", 1}, {"series_id", 1}})}));
  const double nan = std::nan(""), inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* table;
    std::vector<std::pair<const char*, fnd::Value>> columns;
    const char* refusal;  // in the error line; null when the table is taken
  };
  const Case cases[] = {
      {"event", {{"max_hp", nan}}, "max_hp is nan, not a finite number"},
      {"event", {{"shrinking_speed", inf}}, "shrinking_speed is inf, not a finite number"},
      {"event", {{"attack_power", -inf}}, "attack_power is -inf"},
      {"event", {{"max_hp", std::string("nan")}}, "max_hp is \"nan\""},
      {"event", {{"stages", fnd::Value::array({1.5, fnd::Value::dict({{"hp", nan}})})}}, "stages is nan"},
      {"event", {{"max_hp", 400.0}, {"reward_deco_id", 431}, {"chara_id", 524}, {"favorite_food1", 106}}, nullptr},
      {"event", {{"reward_deco_id", 999}}, "reward_deco_id is 999, which names no row of MarketSdMirel"},
      {"event", {{"favorite_food2", 433}}, "favorite_food2 is 433, which names no row of FoodMirel"},
      {"event", {{"chara_id", 1}}, "chara_id is 1, which names no row of CharaMirel"},
      {"Invitation", {{"sd_id", 432}, {"hour", 48}}, nullptr},
      {"Invitation", {{"sd_id", 9999}}, "sd_id is 9999, which names no row of MarketSdMirel"},
      {"Invitation", {{"hour", -1}}, "hour is -1, a negative length of time"},
      {"Invitation", {{"updated_at", std::string("2026/01/01 09:00")}}, "updated_at is 2026/01/01 09:00, not a date"},
      {"Invitation", {{"updated_at", 1767225600}}, "updated_at is 1767225600, not a date"},
      {"Sales", {{"updated_at", std::string("soon")}}, "updated_at is soon, not a date"},
      {"Sales", {{"sale_hour", -24}}, "sale_hour is -24, a negative length of time"},
      {"Sales", {{"sale_type", 2}, {"sale_id1", 431}, {"sale_id2", 432}}, nullptr},
      {"Sales", {{"sale_type", 2}, {"sale_id1", 431}, {"sale_id3", 2}}, "sale_id3 is 2, which names no row of MarketSdMirel"},
      {"Sales", {{"sale_type", 1}, {"sale_id1", 2}}, nullptr},
      {"Sales", {{"sale_type", 1}, {"sale_id1", 431}}, "sale_id1 is 431, which names no row of HeartsMirel"},
      {"Sales", {{"sale_type", 3}, {"sale_id1", 0}}, nullptr},
      {"DecoRoulette", {{"series_id", 7}}, "series_id is 7, which names no row of DecoSeries"},
      {"DecoRoulette", {{"series_id", 1}, {"sale_hour", 48}, {"sr_amount", 0}, {"r1_amount", 4}, {"r14_amount", 0}}, nullptr},
      // Values no row is used with, whatever their bounds.
      {"Invitation", {{"reward1", 259.9}}, "reward1 is 259.9, not a whole number"},
      {"Invitation", {{"reward2", true}}, "reward2 is 1, not a whole number"},
      {"Invitation", {{"sd_id", std::string("432")}}, "sd_id is \"432\", not a whole number"},
      {"Sales", {{"id", 9.0}}, "id is 9, not a whole number"},
      {"Sales", {{"id", std::string("9")}}, "id is \"9\", not a whole number"},
      {"Invitation", {{"hour", int64_t(1) << 62}}, "hour is 4611686018427387904, longer than 878400 hours"},
      {"Invitation", {{"hour", 876000}}, nullptr},
      {"Sales", {{"id", 1}}, "id 1 is the id of an earlier row"},
      {"event",
       {{"start_date", fnd::Date::fromUnix(1767225600)}, {"end_date", fnd::Date::fromUnix(1767225600 - 86400)}},
       "end_date 2025-12-31 00:00:00 +0000 is not after start_date"},
      {"event", {{"start_date", fnd::Date::fromUnix(1767225600)}, {"end_date", fnd::Date::fromUnix(1767225600 + 86400)}},
       nullptr},
      {"DecoRoulette", {{"series_id", 1}, {"sr_amount", 0}, {"r1_amount", 0}, {"r14_amount", 0}},
       "every prize weighs 0: the box holds nothing to draw"},
      {"Sales", {{"sale_type", 99}}, "sale_type is 99, no kind of sale"},
      {"event", {{"shrinking_speed", -4800.0}}, "shrinking_speed is -4800, a negative length of time"},
      {"event", {{"time_to_action", -3}}, "time_to_action is -3, a negative length of time"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.table) + " " + c.columns.front().first + " " + c.columns.front().second.stringValue());
    std::filesystem::remove_all(documents_);
    std::filesystem::remove_all(served_);
    fnd::Array forged = rows({1, 9}, " forged");
    for (const auto& [column, value] : c.columns) forged.back().mutableDict()->set(column, value);
    serve(c.table, enciphered(forged));
    VLPlistClass store(options());
    testsupport::LogCapture log;
    refresh(store);
    EXPECT_EQ(std::filesystem::exists(store.storedPath(c.table)), !c.refusal);
    EXPECT_EQ(lastId(store.loadPlistArray(c.table)), c.refusal ? (std::string(c.table) == "Sales" ? 5 : 3) : 9);
    if (c.refusal) EXPECT_TRUE(log.contains(fnd::LogLevel::Error, std::string("row 2: ") + c.refusal));
    else EXPECT_FALSE(log.contains(fnd::LogLevel::Error, "unsound"));
  }
  // A stored copy made unsound gives way to the package's as one beyond its bounds does.
  VLPlistClass store(options());
  fnd::Array stored = rows({1, 9}, " stored");
  stored.front().mutableDict()->set("max_hp", nan);
  write(store.storedPath("event"), enciphered(stored));
  testsupport::LogCapture log;
  EXPECT_EQ(lastId(store.loadPlistArray("event")), 3);
  EXPECT_TRUE(log.contains(fnd::LogLevel::Error, "row 1: max_hp is nan, not a finite number"));
}

TEST_F(VLPlistClassTest, TheShippedRefreshedTablesAreSound) {
  auto store = shippedStore();
  if (!store) GTEST_SKIP() << "the resources are not built";
  ASSERT_EQ(tables::rowReferences().size(), std::size(VLPlistClass::kRefreshedTables));
  for (const tables::TableReferences& t : tables::rowReferences())
    for (const std::string file : {std::string(t.table), std::string(t.table) + "_old"}) {
      SCOPED_TRACE(file);
      auto table = store->readTableFile(shipped_ / (file + ".dat"));
      ASSERT_TRUE(table && !table->empty());
      EXPECT_EQ(store->whyRefused(t.table, *table), std::nullopt);
    }
}

TEST_F(VLPlistClassTest, AStoredCopyThatPaysBeyondItsBoundsGivesWayToThePackage) {
  VLPlistClass store(options());
  fnd::Array forged = rows({1, 9}, " stored");
  forged.front().mutableDict()->set("reward2", 5000000);
  write(store.storedPath("Invitation"), enciphered(forged));
  testsupport::LogCapture log;
  EXPECT_EQ(lastId(store.loadPlistArray("Invitation")), 3);
  EXPECT_TRUE(log.contains(fnd::LogLevel::Error, "row 1: reward2 is 5000000"));
}

TEST_F(VLPlistClassTest, RecoveryModeReadsTheOldPackageTables) {
  write(package_ / "MarketSdMirel.dat", enciphered(rows({1, 2})));
  write(package_ / "MarketSdMirel_old.dat", enciphered(rows({1, 3})));
  write(package_ / "FoodMirel_old.dat", std::vector<uint8_t>(150, 'q'));  // damaged: the plain one answers
  write(package_ / "FoodMirel_old.plist", plainXml(rows({4})));
  VLPlistClass store(options());
  write(store.storedPath("Sales"), enciphered(rows({1, 8}, " stored")));
  record_->setLocalPlistDebug(true);
  EXPECT_EQ(lastId(store.loadPlistArray("MarketSdMirel")), 3);
  EXPECT_EQ(lastId(store.loadPlistArray("FoodMirel")), 4);
  // A refreshed table still comes from its stored copy, kept under the plain name.
  EXPECT_EQ(lastId(store.loadPlistArray("Sales")), 8);
  EXPECT_FALSE(store.loadPlistArray("Nowhere").has_value());
  EXPECT_TRUE(store.getPlistArray("Nowhere").empty());
}

// What a table read reports, rows and log lines alike, for comparing a read with one read ahead.
struct TableRead {
  std::optional<fnd::Array> rows;
  std::vector<std::string> log;
  bool operator==(const TableRead&) const = default;
};
TableRead readTable(VLPlistClass& store, const std::string& name) {
  testsupport::LogCapture capture;
  TableRead read{store.loadPlistArray(name), {}};
  for (const auto& line : capture.lines())
    read.log.push_back(std::to_string(int(line.level)) + " " + line.tag + ": " + line.message);
  return read;
}

// Tables read ahead give the rows a read gives, and a damaged one is reported the same way, once
// per read; a table read twice answers both reads.
TEST_F(VLPlistClassTest, TablesReadAheadReadAsTheyDoWhenReadOnTheSpot) {
  write(package_ / "QuestMirel.dat", enciphered(rows({1, 2, 3}, " quest")));
  write(package_ / "HeartsMirel.dat", std::vector<uint8_t>(150, 'q'));  // damaged: the plain one answers
  write(package_ / "HeartsMirel.plist", plainXml(rows({7})));
  write(package_ / "CropEvoMirel.dat", {});                             // empty: nothing anywhere
  record_->setTutorialFinished(true);
  VLPlistClass store(options());
  write(store.storedPath("event"), enciphered(rows({1, 9}, " stored")));
  const std::vector<std::string> names = {"QuestMirel", "HeartsMirel", "CropEvoMirel", "event", "Sales", "Nowhere"};
  std::vector<TableRead> onTheSpot;
  for (const auto& name : names) onTheSpot.push_back(readTable(store, name));
  ASSERT_EQ(lastId(onTheSpot[0].rows), 3);
  ASSERT_EQ(lastId(onTheSpot[1].rows), 7);
  ASSERT_FALSE(onTheSpot[1].log.empty());
  ASSERT_EQ(lastId(onTheSpot[3].rows), 9);

  store.readAhead(names);
  for (int pass = 0; pass < 2; ++pass)
    for (size_t i = 0; i < names.size(); ++i) {
      SCOPED_TRACE(names[i] + " read " + std::to_string(pass + 1));
      EXPECT_EQ(readTable(store, names[i]), onTheSpot[i]);
    }
}

// A table file replaced after it was read ahead (a promoted download moves its file in) is read
// anew, and a store with another key never takes rows another key read.
TEST_F(VLPlistClassTest, ATableReadAheadAnswersOnlyForTheFileAndKeyItWasReadWith) {
  write(package_ / "QuestMirel.dat", enciphered(rows({1, 2}, " quest")));
  VLPlistClass::Options otherKey = options();
  otherKey.cipherKey = fnd::Secret("ANOTHER-cipher-key-of-24");
  VLPlistClass other(otherKey);
  const TableRead withOtherKey = readTable(other, "Sales");
  ASSERT_EQ(lastId(withOtherKey.rows), 5);  // the plain package table: the enciphered one does not decipher
  ASSERT_FALSE(withOtherKey.log.empty());

  VLPlistClass store(options());
  store.readAhead({"QuestMirel", "Sales"});
  EXPECT_EQ(lastId(store.loadPlistArray("QuestMirel")), 2);
  write(package_ / "QuestMirel.dat", enciphered(rows({1, 4}, " quest")));
  EXPECT_EQ(lastId(store.loadPlistArray("QuestMirel")), 4);
  EXPECT_EQ(readTable(other, "Sales"), withOtherKey);
}

TEST_F(VLPlistClassTest, DuplicateIdsLaterRowForCachesEarlierForJewels) {
  fnd::Array table{fnd::Value::dict({{"id", 7}, {"name_en", "first"}}), fnd::Value::dict({{"name_en", "no id"}}),
                   fnd::Value::dict({{"id", 7}, {"name_en", "second"}}), fnd::Value::dict({{"id", 8}, {"name_en", "x"}})};
  for (const char* name : {"MarketSdMirel", "FoodMirel", "XpLvMirel", "HeartsMirel"})
    write(package_ / (std::string(name) + ".plist"), plainXml(table));
  VLPlistClass store(options());
  EXPECT_EQ(store.getMarketkeyvalueByID(7, "name_en"), fnd::Value("second"));
  EXPECT_EQ(store.getMarketkeyDictionaryByID(7).get("name_en"), fnd::Value("second"));
  EXPECT_EQ(store.getFoodMirelkeyvalueByID(7, "name_en"), fnd::Value("second"));
  EXPECT_EQ(store.getXpDictionaryByID(7).get("name_en"), fnd::Value("second"));
  EXPECT_EQ(store.getLvXpkeyvalueByID(7, "name_en"), fnd::Value("second"));
  EXPECT_EQ(store.getJewelkeyvalueByID(7, "name_en"), fnd::Value("first"));
  EXPECT_TRUE(store.getMarketkeyvalueByID(99, "name_en").isNull());
  EXPECT_TRUE(store.getMarketkeyvalueByID(8, "no_such_column").isNull());
  EXPECT_TRUE(store.getJewelkeyvalueByID(99, "name_en").isNull());
  ASSERT_NE(store.marketPlistCashe(), nullptr);
  EXPECT_EQ(store.marketPlistCashe()->size(), 2u);  // the row without an id is not indexed
}

TEST_F(VLPlistClassTest, KeptTablesChangeOnlyOnReset) {
  write(package_ / "Chara.plist", plainXml(rows({1})));
  VLPlistClass store(options());
  EXPECT_EQ(store.charaPlistCache().size(), 1u);
  EXPECT_EQ(store.invitationPlistCache().size(), 1u);
  write(package_ / "Chara.plist", plainXml(rows({1, 2})));
  write(store.storedPath("Invitation"), enciphered(rows({3, 4})));
  EXPECT_EQ(store.charaPlistCache().size(), 1u);
  EXPECT_EQ(store.invitationPlistCache().size(), 1u);
  store.resetPlistCashe();
  EXPECT_EQ(store.charaPlistCache().size(), 2u);
  EXPECT_EQ(store.invitationPlistCache().size(), 2u);
}

TEST_F(VLPlistClassTest, BookFallsBackToEnglish) {
  write(package_ / "mirel_book_en.plist", plainXml(rows({1, 2})));
  write(package_ / "mirel_book_ja.plist", plainXml(rows({1})));
  VLPlistClass store(options());
  EXPECT_EQ(store.bookPlistArray("ja")->size(), 1u);
  EXPECT_EQ(store.bookPlistArray("ko")->size(), 2u);
}

TEST_F(VLPlistClassTest, TemporaryClearRemovesTheRefreshedTablesOnly) {
  VLPlistClass store(options());
  for (const char* name : {"PlistVersion", "Sales", "Invitation", "DecoRoulette", "event", "Other"})
    write(store.temporaryPath(name), {1});
  store.temporaryClear();
  for (const char* name : {"PlistVersion", "Sales", "Invitation", "DecoRoulette", "event"})
    EXPECT_FALSE(std::filesystem::exists(store.temporaryPath(name))) << name;
  EXPECT_TRUE(std::filesystem::exists(store.temporaryPath("Other")));
}

TEST(VLPlistClassPackage, BuiltTablesLoadAndAnimationsAreRegistered) {
  const std::filesystem::path built = std::filesystem::path(MIREL_BINARY_DIR) / "resources";
  ASSERT_TRUE(std::filesystem::exists(built / "MarketSdMirel.dat"));
  eng::setResourceSearchPaths({built});
  VLPlistClass::Options o = VLPlistClass::Options::fromSettings();
  o.cipherKey = fnd::Secret(coretest::kKey);
  VLPlistClass store(o);
  EXPECT_FALSE(store.getMarketkeyDictionaryByID(302).isNull());
  EXPECT_FALSE(store.getXpDictionaryByID(2).isNull());
  store.animationCashMake();
  struct Expect {
    const char* name;
    size_t frames;
    float delay;
  };
  for (Expect e : {Expect{"mirel_walk", 8, 0.1f}, Expect{"mirel_idle_roop", 10, 0.15f}, Expect{"sparkle", 4, 0.1f},
                   Expect{"select_glow", 5, 0.15f}, Expect{"mushroom_dance3", 13, 0.15f},
                   Expect{"spore_top", 7, 0.12f}}) {
    eng::Animation* a = eng::AnimationCache::shared().animationByName(e.name);
    ASSERT_NE(a, nullptr) << e.name;
    EXPECT_EQ(a->frames().size(), e.frames) << e.name;
    EXPECT_FLOAT_EQ(a->delayPerUnit(), e.delay) << e.name;
  }
  eng::setResourceSearchPaths({});
}

}  // namespace
