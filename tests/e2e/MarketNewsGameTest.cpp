// The built game, headless, with a limited decoration series or a market sale in the downloaded
// tables: the market opened from the HUD during the series marks it as seen in the save and
// announces it; a sale that ends while the market is open leaves the market's banner within a
// second.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "GameRun.h"
#include "TestSupport.h"

namespace {

namespace fs = std::filesystem;

const std::string kFarmSave = e2e::farmSave(10, " --set Gold=5000 --set decoNotificationCount=1");

// A downloaded table of one row, as the game keeps it (a plain property list is read as well as a
// ciphered one).
void storeTable(e2e::GameRun& game, const std::string& name, const std::string& row) {
  const fs::path dir = game.home() / "Documents" / "plist";
  fs::create_directories(dir);
  testsupport::writeFile(dir / (name + ".dat"),
                         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><array><dict>" + row +
                             "</dict></array></plist>\n");
}

// The series from 08:00 on the headless clock's first day, for two days.
const std::string kSeriesRow =
    "<key>id</key><integer>1</integer><key>series_id</key><integer>1</integer>"
    "<key>updated_at</key><date>2013-06-01T08:00:00Z</date><key>sale_hour</key><integer>48</integer>"
    "<key>sr_amount</key><integer>1</integer><key>r1_amount</key><integer>4</integer>"
    "<key>r2_amount</key><integer>10</integer><key>r3_amount</key><integer>10</integer>";
// A market sale that ends at 09:06, a minute after the headless clock's start.
const std::string kEndingSaleRow =
    "<key>id</key><integer>1</integer><key>updated_at</key><date>2013-06-01T08:06:00Z</date>"
    "<key>sale_hour</key><integer>1</integer><key>sale_type</key><integer>2</integer>"
    "<key>sale_percentage</key><integer>300</integer><key>sale_id1</key><integer>403</integer>"
    "<key>sale_id2</key><integer>406</integer><key>sale_id3</key><integer>422</integer>";

bool holdsText(const nlohmann::json& node, const std::string& text) {
  if (node.value("text", "").find(text) != std::string::npos) return true;
  if (node.contains("children"))
    for (const auto& c : node["children"])
      if (holdsText(c, text)) return true;
  return false;
}

class MarketNewsGame : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!e2e::haveBinaries()) GTEST_SKIP() << "the game binaries are not built";
  }
  testsupport::ScratchDir scratch;
};

TEST_F(MarketNewsGame, TheMarketOpenedDuringASeriesAnnouncesItAndMarksItSeen) {
  e2e::GameRun game(scratch.path());
  game.makeSave(kFarmSave);
  storeTable(game, "DecoRoulette", kSeriesRow);
  const fs::path opened = scratch.path() / "market.json";
  // The shop button at the bottom right; the market's exit at its top right.
  auto r = game.runScript("frames 120\n"
                          "tap 452 28\n"
                          "frames 60\n"
                          "dump " + opened.string() + "\n"
                          "tap 452 293\n"
                          "frames 60\n");
  ASSERT_EQ(r.status, 0) << r.log;
  const nlohmann::json dump = e2e::dumpOf(opened);
  ASSERT_NE(e2e::findNode(dump, "VLUImarketLayer", 8), nullptr) << r.log;
  const nlohmann::json* banner = e2e::findKind(dump, "AnnouncementBanner");
  ASSERT_NE(banner, nullptr);
  EXPECT_TRUE(banner->value("visible", false));
  EXPECT_TRUE(holdsText(*banner, "The Queen's Garden"));
  auto save = game.saveDump();
  ASSERT_TRUE(save.is_object());
  EXPECT_EQ(save["lastAccessLimitedDecoSeriesID"], 1) << "the series is seen";
}

TEST_F(MarketNewsGame, ASaleThatEndsWhileTheMarketIsOpenLeavesItsBannerWithinASecond) {
  e2e::GameRun game(scratch.path());
  game.makeSave(kFarmSave);
  storeTable(game, "Sales", kEndingSaleRow);
  const fs::path before = scratch.path() / "before.json", after = scratch.path() / "after.json";
  // The sale popup the farm opens is closed first and the market opened: 214 frames, 3.57 s past
  // 09:05. Less than a second before 09:06, when the sale ends, the banner still shows it; less
  // than a second after, it is gone.
  auto r = game.runScript("frames 120\n"
                          "tap 455 297\n"
                          "frames 30\n"
                          "tap 452 28\n"
                          "frames 60\n"
                          "advance 55.5\n"
                          "dump " + before.string() + "\n"
                          "frames 115\n"
                          "dump " + after.string() + "\n");
  ASSERT_EQ(r.status, 0) << r.log;
  const nlohmann::json open = e2e::dumpOf(before), ended = e2e::dumpOf(after);
  ASSERT_NE(e2e::findNode(open, "VLUImarketLayer", 8), nullptr) << r.log;
  const nlohmann::json* shown = e2e::findKind(open, "AnnouncementBanner");
  ASSERT_NE(shown, nullptr);
  EXPECT_TRUE(shown->value("visible", false)) << "the sale is still announced";
  EXPECT_TRUE(holdsText(*shown, "Sale"));
  ASSERT_NE(e2e::findNode(ended, "VLUImarketLayer", 8), nullptr) << "the market stays open";
  const nlohmann::json* gone = e2e::findKind(ended, "AnnouncementBanner");
  ASSERT_NE(gone, nullptr);
  EXPECT_FALSE(gone->value("visible", true)) << "the ended sale is no longer announced";
}

}  // namespace
