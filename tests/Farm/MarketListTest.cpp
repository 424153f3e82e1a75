/*
 * Checks how VLWindowUtility turns item rows into the market's tabs, unlocks and decoration
 * effects, and how it decides that a picture is present. Each test fills a Tables object in
 * memory, passes its address to the utility with a restarted User, and reads the results back from
 * that user. The lists and the level unlocks are worked out only inside initMarketArray, so it has
 * to run again after a level or a flag changes.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Farm/VLWindowUtility.h"
#include "User.h"
#include "foundation/Files.h"

namespace {

// Stands in for the data files: rows are served by table name, and an unknown name gives an empty
// array. The utility gets a plain pointer to it, so each test declares it first and it outlives
// the utility.
class Tables : public DataTableSource {
 public:
  fnd::Array getPlistArray(std::string_view name) override {
    if (name == "MarketSdMirel") return market;
    if (name == "QuestMirel") return quests;
    if (name == "HeartsMirel") return hearts;
    return {};
  }
  fnd::Array market, quests, hearts;
};

// Pictures named without ".png" count as present; "missing.png" is not anywhere.
fnd::Value row(int id, int sd, int group, int sell, int orders, int mark = 0, int defaultFlag = 0, int lv = 1,
               const char* thumb = "thumb") {
  // For sd_type 1 anime3_file is a fixed name, for the rest it repeats the thumbnail, so passing
  // "missing.png" takes away both pictures of a decoration.
  return fnd::Value::dict({{"id", id},
                           {"sd_type", sd},
                           {"group_code", group},
                           {"sell_flag", sell},
                           {"orders", orders},
                           {"mark_id", mark},
                           {"default_flag", defaultFlag},
                           {"required_lv", lv},
                           {"thmb_file", thumb},
                           {"anime1_file", "a1"},
                           {"anime2_file", "a2"},
                           {"anime3_file", sd == 1 ? "a3" : thumb}});
}

// A tab that is not an array gives an empty list, so the comparison fails with a readable
// difference.
std::vector<int> ids(const fnd::Value& tab) {
  std::vector<int> out;
  if (const fnd::Array* a = tab.array())
    for (auto& r : *a) out.push_back(r.get("id").intValue());
  return out;
}

TEST(MarketList, TabsByListingRules) {
  Tables t;
  t.market = {
      row(1, 1, 1, 1, 5),                 // crop on sale
      row(2, 1, 1, 0, 1),                 // crop not on sale, even with stock
      row(3, 2, 2, 0, 3),                 // decoration not on sale, 2 in stock
      row(4, 2, 2, 0, 2),                 // decoration not on sale, none in stock
      row(5, 2, 3, 1, 9, 1),              // marked: tab 3 and tab 0
      row(6, 1, 1, 2, 4),                 // event crop, its event's special food
      row(7, 1, 1, 2, 3),                 // event crop of another event
      row(8, 2, 2, 1, 1, 0, 0, 1, "missing.png"),  // picture missing
      row(9, 1, 1, 1, 2),                 // second crop, sorts before 1
  };
  auto user = User::initForRestart();
  // Item 2 has stock and still must not be listed, because stock only brings back decorations.
  // Item 3 is the decoration that it does bring back.
  user->status()->warehouse().set("2", fnd::Value(3));
  user->status()->warehouse().set("3", fnd::Value(2));
  VLWindowUtility w(user.get(), &t);
  const fnd::Date now = fnd::Date::now();
  // The event is running now and names item 6, so of the two event crops 6 is listed and 7 is not.
  user->status()->setLimitedEventInfo(fnd::Array{fnd::Value::dict(
      {{"start_date", fnd::Value(now - 100)}, {"end_date", fnd::Value(now + 100)}, {"special_favorite_food", 6}})});
  w.initMarketArray();
  EXPECT_EQ(ids(user->marketArray()[0]), std::vector<int>({5}));
  // Sorted by the orders column and not by id: 2, 4 and 5 for items 9, 6 and 1.
  EXPECT_EQ(ids(user->marketArray()[1]), std::vector<int>({9, 6, 1}));
  EXPECT_EQ(ids(user->marketArray()[2]), std::vector<int>({3}));
  EXPECT_EQ(ids(user->marketArray()[3]), std::vector<int>({5}));
  EXPECT_EQ(w.tagNum(), 101);
  user->status()->setSellFlagOff(true);
  w.initMarketArray();
  // With the flag set, tab 2 also takes item 4, which is neither on sale nor in stock, and item 8,
  // whose picture is missing. The order is again by the orders column: 1, 2, 3.
  EXPECT_EQ(ids(user->marketArray()[2]), std::vector<int>({8, 4, 3}));
}

TEST(MarketList, UnlockByLevelAndDefault) {
  Tables t;
  // Item 1 has the default flag and opens although it asks for level 99; item 2 opens at exactly
  // level 5 and not at 4.
  t.market = {row(1, 2, 2, 1, 1, 0, 1, 99), row(2, 2, 2, 1, 2, 0, 0, 5)};
  auto user = User::initForRestart();
  VLWindowUtility w(user.get(), &t);
  user->status()->setLv(4);
  w.initMarketArray();
  EXPECT_TRUE(user->status()->marketUnlock().contains(fnd::Value(1)));
  EXPECT_FALSE(user->status()->marketUnlock().contains(fnd::Value(2)));
  user->status()->setLv(5);
  w.initMarketArray();
  EXPECT_TRUE(user->status()->marketUnlock().contains(fnd::Value(2)));
}

TEST(MarketList, DecorationEffects) {
  Tables t;
  t.market = {fnd::Value::dict({{"id", 10}, {"effect_code", 7}, {"whole_effect_percentage", 50}}),
              fnd::Value::dict({{"id", 11}, {"effect_code", 10}, {"unlock_table", 3}, {"unlock_id1", 77}}),
              fnd::Value::dict({{"id", 12}, {"effect_code", 10}, {"unlock_table", 1}, {"unlock_id1", 5}, {"unlock_id2", 6}})};
  t.quests = {fnd::Value::dict({{"id", 77}, {"sell_flag", 1}, {"slot1_number_now", 4}})};
  auto user = User::initForRestart();
  UserData& st = *user->status();
  st.setFieldPercentCoin(20);
  VLWindowUtility w(user.get(), &t);
  w.effectCheck(10);
  w.effectCheck(10);
  // The effect adds up for each one placed: 20 + 50 + 50 = 120.
  EXPECT_EQ(st.fieldPercentCoin(), 120);
  w.effectDeleteCheck(10);
  w.effectDeleteCheck(10);
  EXPECT_EQ(st.fieldPercentCoin(), 20);
  w.effectDeleteCheck(10);
  // One removal more than placements: 20 - 50 would be -30, and the total stops at 0.
  EXPECT_EQ(st.fieldPercentCoin(), 0);
  // A quest unlocked by a decoration is added once, however often it is placed.
  w.effectCheck(11);
  w.effectCheck(11);
  ASSERT_EQ(st.questUnlock().size(), 1u);
  // The table row carries 4 here, but a newly unlocked quest starts its count at 0.
  EXPECT_EQ(st.questUnlock()[0].get("slot1_number_now").intValue(), 0);
  EXPECT_EQ(st.unlocked_quest(), 1);
  // The same effect code with unlock_table 1 opens market items instead of a quest, and both ids
  // of the row count.
  w.effectCheck(12);
  EXPECT_TRUE(st.marketUnlock().contains(fnd::Value(5)));
  EXPECT_TRUE(st.marketUnlock().contains(fnd::Value(6)));
}

TEST(MarketList, PictureChecks) {
  auto user = User::initForRestart();
  // The picture check needs no tables, so a null source is enough here.
  VLWindowUtility w(user.get(), nullptr);
  EXPECT_FALSE(w.existCheck(""));
  EXPECT_TRUE(w.existCheck("animation_name"));
  EXPECT_FALSE(w.existCheck("no_such_picture.png"));
  EXPECT_EQ(w.tagNum(), 101);
  // A downloaded picture counts; a name that leaves the pictures folder does not, file or no file.
  const std::filesystem::path docs = fnd::files::documents();
  std::filesystem::create_directories(docs / "pic");
  std::ofstream(docs / "pic" / "downloaded_check.png") << "png";
  // This file really exists one level above pic, so the refusal below comes from the name and not
  // from a missing file.
  std::ofstream(docs / "escaped_check.png") << "png";
  EXPECT_TRUE(w.existCheck("downloaded_check.png"));
  EXPECT_FALSE(w.existCheck("../escaped_check.png"));
  // Up by one from 101: the downloaded picture that was found is counted, while the refused name
  // is not.
  EXPECT_EQ(w.tagNum(), 102);
}

}  // namespace
