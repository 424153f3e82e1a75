// XP, levels and the quest engine on small tables and a fresh player record.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Data/DataTableSource.h"
#include "Data/UserData.h"
#include "TestGameContext.h"
#include "User.h"
#include "Util/VLUtilRules.h"
#include "VLEvent.h"
#include "VLEventManager.h"

namespace {

using fnd::Value;

class Tables : public DataTableSource {
 public:
  fnd::Array getPlistArray(std::string_view name) override {
    auto it = tables.find(std::string(name));
    return it == tables.end() ? fnd::Array{} : it->second;
  }
  std::map<std::string, fnd::Array> tables;
};

struct Seen {
  std::string what;  // "log", "direct" or "queued"
  std::string name;
  int32_t value;
  int32_t priority;
  bool operator==(const Seen&) const = default;
};

std::ostream& operator<<(std::ostream& o, const Seen& s) {
  return o << s.what << ":" << s.name << "(" << s.value << ")@" << s.priority;
}

class Recorder : public VLEventReceiver {
 public:
  void performEventOperation(const std::string& operation, VLEvent* event) override {
    if (event) seen.push_back({"direct", event->eventCallback, event->eventValue, event->priority});
  }
  std::vector<Seen> seen;
};

// Levels 1..40: level L begins at (L - 1) * 100 XP and adds L field plots.
fnd::Array levelTable() {
  fnd::Array rows;
  for (int l = 1; l <= 40; ++l)
    rows.push_back(Value::dict({{"id", l}, {"required_xp", (l - 1) * 100}, {"unlock_num_hatake", l}}));
  return rows;
}

Value quest(int id, int type, int sd, int required, int lv, int orders, std::vector<int> unlocks = {},
            int coin = 0, int jewel = 0, int xp = 0, bool enabled = true) {
  fnd::Dict d{{"id", id},          {"quest_type", type}, {"sd_id", sd},       {"required_number", required},
              {"required_lv", lv}, {"sell_flag", enabled ? 1 : 0}, {"orders", orders},
              {"coin", coin},      {"cost_jewel", jewel}, {"xp", xp},          {"name_en", "Quest " + std::to_string(id)}};
  for (int k = 0; k < 5; ++k)
    d.set("unlock_quest_id_" + std::to_string(k + 1), k < int(unlocks.size()) ? unlocks[size_t(k)] : 0);
  return Value(std::move(d));
}

class QuestRules : public ::testing::Test {
 protected:
  void SetUp() override {
    tables.tables["XpLvMirel"] = levelTable();
    testsupport::gameContext().plist = &tables;
    user = User::initForRestart();
    queue.setRecieverRef(&farm, "startEventRoop", "checkEvent", "handleEvent:");
    VLUtilRules::setRulesHost({[this] { return user.get(); },
                               [this](std::string_view e, int32_t id) {
                                 farm.seen.push_back({"log", std::string(e), id, 0});
                               },
                               &queue});
  }
  void TearDown() override {
    VLUtilRules::setRulesHost({});
    testsupport::gameContext().plist = nullptr;
  }
  void setQuests(fnd::Array rows) { tables.tables["QuestMirel"] = std::move(rows); }
  UserData& data() { return *user->status(); }
  void atLevel(int lv, int64_t xp) {
    data().setLv(lv);
    data().setXP(xp);
    user->setXp_to_next_level(VLUtilRules::nextXP());
  }
  // Direct events and log calls as they happened, then the queued events in rank order.
  std::vector<Seen> seen() {
    std::vector<Seen> out = farm.seen;
    for (auto& e : queue.snapshot()) out.push_back({"queued", e->eventCallback, e->eventValue, e->priority});
    return out;
  }
  std::vector<int> ids(const fnd::Array& list) {
    std::vector<int> out;
    for (auto& r : list) out.push_back(r.get("id").intValue());
    return out;
  }
  std::vector<int> progress(const fnd::Array& list) {
    std::vector<int> out;
    for (auto& r : list) out.push_back(r.get("slot2_number_now").intValue());
    return out;
  }
  void activate(std::initializer_list<Value> records, bool harvest = false) {
    for (const Value& r : records) (harvest ? data().harvestQuestUnlock() : data().questUnlock()).push_back(VLUtilRules::makeQuestRecord(r));
  }

  Tables tables;
  fnd::RefPtr<User> user;
  VLEventManager queue;
  Recorder farm;
};

TEST_F(QuestRules, NextAndNowXP) {
  setQuests({});
  struct Case {
    int lv;
    int64_t xp;
    int64_t next, now;
  } cases[] = {
      {1, 0, 100, 0},        // level 1 begins at 0
      {5, 450, 500, 400},    // within level 5
      {5, 250, 500, 200},    // XP below the level's start: the first lower level reached
      {100, 9900, 0, 9900},  // the table has no level 101: it counts as 0
      {150, 0, 9900, 9900},  // above 100 the table is read at level 100
  };
  tables.tables["XpLvMirel"].clear();
  for (int l = 1; l <= 100; ++l)
    tables.tables["XpLvMirel"].push_back(Value::dict({{"id", l}, {"required_xp", (l - 1) * 100}, {"unlock_num_hatake", 1}}));
  for (const Case& c : cases) {
    data().setLv(c.lv);
    data().setXP(c.xp);
    EXPECT_EQ(VLUtilRules::nextXP(), c.next) << "Lv " << c.lv;
    EXPECT_EQ(VLUtilRules::nowXP(), c.now) << "Lv " << c.lv << " XP " << c.xp;
  }
}

TEST_F(QuestRules, LevelThirtyOneIsTheLastGainedThroughXP) {
  setQuests({});
  atLevel(30, 2950);
  VLUtilRules::addXP(50);  // reaches level 31's 3000
  EXPECT_EQ(data().Lv(), 31);
  EXPECT_EQ(data().XP(), 3000);
  VLUtilRules::addXP(5000);  // at 31 nothing changes at all
  EXPECT_EQ(data().Lv(), 31);
  EXPECT_EQ(data().XP(), 3000);
}

TEST_F(QuestRules, OneLevelPerCall) {
  setQuests({});
  atLevel(1, 0);
  VLUtilRules::addXP(250);  // past the starts of levels 2 and 3
  EXPECT_EQ(data().Lv(), 2);
  EXPECT_EQ(user->xp_to_next_level(), 200);
  EXPECT_EQ(user->now_xp(), 100);  // level 2 began at 100
  VLUtilRules::addXP(0);
  EXPECT_EQ(data().Lv(), 3);
  VLUtilRules::addXP(0);  // 250 < 300: no further level
  EXPECT_EQ(data().Lv(), 3);
  EXPECT_EQ(seen(), (std::vector<Seen>{{"queued", "levelUp", 2, 52}, {"queued", "levelUp", 3, 52}}));
}

TEST_F(QuestRules, LevelUpUnlocksItsEnabledQuestsSortedAndGrowsThePlots) {
  setQuests({quest(10, 4, 501, 1, 2, 30), quest(11, 16, 101, 5, 2, 10), quest(12, 3, 0, 1, 2, 20),
             quest(13, 5, 0, 1, 2, 5, {}, 0, 0, 0, false), quest(14, 3, 0, 1, 3, 1)});
  atLevel(1, 90);
  activate({quest(1, 3, 7, 9, 1, 25)});
  const int plots = data().hatake_num_max();
  VLUtilRules::addXP(10);
  EXPECT_EQ(data().Lv(), 2);
  EXPECT_EQ(ids(data().questUnlock()), (std::vector<int>{12, 1, 10}));  // by "orders"
  EXPECT_EQ(ids(data().harvestQuestUnlock()), (std::vector<int>{11}));
  EXPECT_EQ(progress(data().questUnlock()), (std::vector<int>{0, 0, 0}));
  // The row after the level reached: level 3 adds 3 plots.
  EXPECT_EQ(data().hatake_num_max(), plots + 3);
  EXPECT_EQ(seen(), (std::vector<Seen>{{"direct", "questAdded", 0, 61}, {"queued", "levelUp", 2, 52}}));
}

TEST_F(QuestRules, LevelUpWithoutNewQuestsAnnouncesOnlyTheLevel) {
  setQuests({quest(14, 3, 0, 1, 5, 1)});
  atLevel(1, 0);
  VLUtilRules::addXP(100);
  EXPECT_EQ(seen(), (std::vector<Seen>{{"queued", "levelUp", 2, 52}}));
}

TEST_F(QuestRules, AQuestIsNeverUnlockedTwice) {
  setQuests({quest(20, 3, 0, 1, 2, 1), quest(21, 1, 201, 1, 0, 2, {20, 20, 22}), quest(22, 1, 202, 1, 0, 3)});
  atLevel(1, 0);
  activate({quest(20, 3, 0, 1, 2, 1)});
  VLUtilRules::addXP(100);  // level 2 would unlock 20 again
  EXPECT_EQ(ids(data().questUnlock()), (std::vector<int>{20}));
  activate({quest(21, 1, 201, 1, 0, 2, {20, 20, 22})});
  VLUtilRules::questCheck(201, 1);  // completes 21; its follow-ups name 20 twice and 22
  EXPECT_EQ(ids(data().questUnlock()), (std::vector<int>{20, 22}));
  EXPECT_FALSE(VLUtilRules::questUnlock(22));
  EXPECT_EQ(ids(data().questUnlock()), (std::vector<int>{20, 22}));
}

TEST_F(QuestRules, DisabledRowsNeverBecomeActive) {
  setQuests({quest(30, 1, 201, 1, 0, 1, {31}), quest(31, 1, 202, 1, 2, 2, {}, 0, 0, 0, false)});
  atLevel(1, 0);
  activate({quest(30, 1, 201, 1, 0, 1, {31})});
  VLUtilRules::questCheck(201, 1);
  EXPECT_TRUE(data().questUnlock().empty());
  VLUtilRules::addXP(100);
  EXPECT_TRUE(data().questUnlock().empty());
  EXPECT_FALSE(VLUtilRules::questUnlock(31));
}

// Each check against a list holding one record that matches it, one of another type and one of
// another sd: only the matching record moves, to the given progress.
TEST_F(QuestRules, EachCheckMovesOnlyItsQuest) {
  struct Case {
    const char* name;
    int type, sd, required, startProgress;
    std::function<void()> check;
    int expected;  // progress of the matching record afterwards (-1: completed and gone)
  };
  const Case cases[] = {
      {"questCheck", 4, 501, 3, 0, [] { VLUtilRules::questCheck(501, 4); }, 1},
      {"questCheck wrong sd", 4, 501, 3, 0, [] { VLUtilRules::questCheck(502, 4); }, 0},
      {"levelUpCrop", 14, 201, 5, 1, [] { VLUtilRules::levelUpCropQuestCheck(201, 4); }, 4},
      {"levelUpCrop done", 14, 201, 5, 1, [] { VLUtilRules::levelUpCropQuestCheck(201, 5); }, -1},
      {"mushrooms higher", 13, 0, 9, 3, [] { VLUtilRules::collectMushroomQuestCheck(6); }, 6},
      {"mushrooms not higher", 13, 0, 9, 6, [] { VLUtilRules::collectMushroomQuestCheck(6); }, 6},
      {"friends too few", 18, 0, 5, 0, [] { VLUtilRules::friendQuestCheck(4); }, 0},
      {"friends enough", 18, 0, 5, 0, [] { VLUtilRules::friendQuestCheck(7); }, -1},
      {"mini-game score", 18, 0, 50, 0, [] { VLUtilRules::miniGameScoreQuestCheck(1, 40); }, 0},
      {"satchel", 28, 3, 2, 0, [] { VLUtilRules::satchelQuestCheck(3); }, 1},
      {"satchel other level", 28, 3, 1, 0, [] { VLUtilRules::satchelQuestCheck(4); }, 0},
      {"place character", 24, 507, 2, 0, [] { VLUtilRules::placeCharacterQuestCheck(507); }, 1},
      {"invite character", 10, 508, 2, 0, [] { VLUtilRules::inviteCharacterQuestCheck(508); }, 1},
      {"bake sale", 7, 99, 3, 1, [] { VLUtilRules::sellSnackQuestCheck(); }, 1},
      {"mini-game tutorial", 22, 0, 1, 0, [] { VLUtilRules::playMinigameTutorialQuestCheck(); }, -1},
      {"cross-breeding", 26, 0, 2, 0, [] { VLUtilRules::playHybridQuestCheck(); }, 1},
      {"quest tap", 23, 0, 2, 0, [] { VLUtilRules::questTapQuestCheck(); }, 1},
      {"picture book", 29, 0, 2, 0, [] { VLUtilRules::readPictureBookQuestCheck(); }, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    data().setQuestUnlock({});
    farm.seen.clear();
    setQuests({quest(1, c.type, c.sd, c.required, 0, 1), quest(2, c.type == 3 ? 5 : 3, c.sd, 1, 0, 2),
               quest(3, c.type, c.sd + 1000, c.required, 0, 3)});
    activate({quest(1, c.type, c.sd, c.required, 0, 1), quest(2, c.type == 3 ? 5 : 3, c.sd, 1, 0, 2),
              quest(3, c.type, c.sd + 1000, c.required, 0, 3)});
    data().questUnlock()[0].mutableDict()->set("slot2_number_now", c.startProgress);
    // The record of another sd would match the checks that ignore sd: put it out of reach by
    // giving it a type no check here uses.
    data().questUnlock()[2].mutableDict()->set("quest_type", 27);
    c.check();
    const fnd::Array& list = data().questUnlock();
    if (c.expected < 0) {
      EXPECT_EQ(ids(list), (std::vector<int>{2, 3}));
      EXPECT_FALSE(farm.seen.empty());
    } else {
      ASSERT_EQ(ids(list), (std::vector<int>{1, 2, 3}));
      EXPECT_EQ(progress(list), (std::vector<int>{c.expected, 0, 0}));
    }
  }
}

TEST_F(QuestRules, GeneralCheckTakesTheEarlierAndSpecialisedChecksTheLater) {
  setQuests({});
  activate({quest(1, 24, 507, 5, 0, 1), quest(2, 24, 507, 5, 0, 2)});
  VLUtilRules::questCheck(507, 24);
  EXPECT_EQ(progress(data().questUnlock()), (std::vector<int>{1, 0}));
  VLUtilRules::placeCharacterQuestCheck(507);
  EXPECT_EQ(progress(data().questUnlock()), (std::vector<int>{1, 1}));
}

TEST_F(QuestRules, HarvestQuestsCountSnacksFromTheLastRecord) {
  setQuests({});
  activate({quest(40, 16, 101, 10, 0, 1), quest(41, 16, 101, 10, 0, 2), quest(42, 16, 102, 10, 0, 3)}, true);
  VLUtilRules::collectSnackQuestCheck(101, 4);
  VLUtilRules::questCheck(101, 16);
  EXPECT_EQ(progress(data().harvestQuestUnlock()), (std::vector<int>{0, 5, 0}));
  VLUtilRules::collectSnackQuestCheck(101, 5);  // 10: complete
  EXPECT_EQ(ids(data().harvestQuestUnlock()), (std::vector<int>{40, 42}));
  EXPECT_TRUE(data().questUnlock().empty());
}

TEST_F(QuestRules, CompletionOrderRewardsAndXP) {
  setQuests({quest(50, 4, 501, 1, 0, 1, {51, 52}, 120, 2, 100), quest(51, 3, 0, 1, 0, 2), quest(52, 16, 101, 3, 0, 3)});
  atLevel(1, 0);
  activate({quest(50, 4, 501, 1, 0, 1, {51, 52}, 120, 2, 100)});
  const int64_t gold = data().Gold(), jewel = data().Jewel();
  const int64_t gained = data().total_coin_gained(), jewels = data().total_jewel_gained();
  VLUtilRules::questCheck(501, 4);
  EXPECT_EQ(data().Gold(), gold + 120);
  EXPECT_EQ(data().total_coin_gained(), gained + 120);
  EXPECT_EQ(data().Jewel(), jewel + 2);
  EXPECT_EQ(data().total_jewel_gained(), jewels + 2);
  EXPECT_EQ(ids(data().questUnlock()), (std::vector<int>{51}));
  EXPECT_EQ(ids(data().harvestQuestUnlock()), (std::vector<int>{52}));
  EXPECT_EQ(data().Lv(), 2);  // the quest's 100 XP
  EXPECT_EQ(seen(), (std::vector<Seen>{{"log", "q_complete", 50, 0},
                                       {"direct", "handleQuestCompleteEvent", 50, 61},
                                       {"direct", "questAdded", 0, 61},
                                       {"queued", "levelUp", 2, 52}}));
}

TEST_F(QuestRules, QuestCompleteEventCanBeQueued) {
  setQuests({});
  VLUtilRules::generateQuestCompleteEvent(8, false);
  VLUtilRules::generateQuestCompleteEvent(9);
  EXPECT_EQ(seen(), (std::vector<Seen>{{"direct", "handleQuestCompleteEvent", 9, 61},
                                       {"queued", "handleQuestCompleteEvent", 8, 57}}));
}

TEST_F(QuestRules, RefreshCarriesCountersOntoFreshRows) {
  setQuests({quest(60, 3, 0, 9, 0, 1, {}, 500), quest(61, 16, 101, 9, 0, 2), quest(62, 3, 0, 9, 0, 3, {}, 0, 0, 0, false),
             quest(63, 3, 0, 9, 0, 4)});
  activate({quest(63, 3, 0, 9, 0, 4), quest(60, 3, 0, 9, 0, 1, {}, 10), quest(62, 3, 0, 9, 0, 3), quest(64, 3, 0, 9, 0, 5)});
  activate({quest(61, 16, 101, 9, 0, 2)}, true);
  data().questUnlock()[1].mutableDict()->set("slot2_number_now", 4);
  data().harvestQuestUnlock()[0].mutableDict()->set("slot2_number_now", 7);
  VLUtilRules::refreshQuestFromPlist();
  EXPECT_EQ(ids(data().questUnlock()), (std::vector<int>{60, 63}));  // table order; 62 disabled, 64 gone
  EXPECT_EQ(progress(data().questUnlock()), (std::vector<int>{4, 0}));
  EXPECT_EQ(data().questUnlock()[0].get("coin").intValue(), 500);  // the table's new reward
  EXPECT_EQ(ids(data().harvestQuestUnlock()), (std::vector<int>{61}));
  EXPECT_EQ(progress(data().harvestQuestUnlock()), (std::vector<int>{7}));
}

TEST_F(QuestRules, LookupsAndRemoval) {
  fnd::Array rows{quest(70, 3, 0, 1, 0, 1, {}, 1), quest(70, 3, 0, 1, 0, 1, {}, 2)};
  setQuests(rows);
  EXPECT_EQ(VLUtilRules::questInfo(70).get("coin").intValue(), 2);  // searched from the end
  EXPECT_TRUE(VLUtilRules::questInfo(0).isNull());
  EXPECT_TRUE(VLUtilRules::questInfo(71).isNull());
  EXPECT_TRUE(VLUtilRules::questUnlock(70));
  EXPECT_TRUE(VLUtilRules::unlockQuestCheck(70));
  EXPECT_EQ(VLUtilRules::unlockedQuestInfo(70).get("coin").intValue(), 2);
  VLUtilRules::removeQuest(0);
  EXPECT_EQ(data().questUnlock().size(), 1u);
  VLUtilRules::removeQuest(70);
  EXPECT_FALSE(VLUtilRules::unlockQuestCheck(70));
}

TEST_F(QuestRules, NoPlayerNoChange) {
  setQuests({quest(1, 3, 0, 1, 0, 1)});
  VLUtilRules::setRulesHost({});
  VLUtilRules::addXP(100);
  VLUtilRules::questCheck(0, 3);
  EXPECT_EQ(VLUtilRules::nextXP(), 0);
  EXPECT_TRUE(seen().empty());
}

}  // namespace
