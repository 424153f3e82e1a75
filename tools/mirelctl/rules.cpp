// mirelctl rules: the XP, level and quest rules run over the game's data tables.
//   rules xp [--lv N] [--xp N] [--tables DIR] AMOUNT...
//       a fresh record at level N with N XP gains each AMOUNT in turn (addXP).
//   rules quest [--lv N] [--tables DIR] [--active ID[:PROGRESS],...] OP ARGS...
//       with the given quests active, OP is one of: check SD TYPE | snack CROP COUNT |
//       levelup-crop CROP LEVEL | mushrooms N | friends N | complete ID | unlock ID | refresh
// Prints one JSON object: the record's fields before and after, and the events pushed for the
// farm (queued or handed over at once) and the log calls made, in order. DIR holds the built
// tables ("QuestMirel.plist", "XpLvMirel.plist"); by default the resources folder beside the
// program.
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "Command.h"
#include "Data/DataTableSource.h"
#include "Data/UserData.h"
#include "GameContext.h"
#include "User.h"
#include "Util/VLUtilRules.h"
#include "VLEvent.h"
#include "VLEventManager.h"
#include "foundation/Files.h"
#include "foundation/Plist.h"

namespace mirelctl {
namespace {

using nlohmann::ordered_json;

class FolderTables : public DataTableSource {
 public:
  explicit FolderTables(std::filesystem::path dir) : dir_(std::move(dir)) {}
  fnd::Array getPlistArray(std::string_view name) override {
    auto it = cache_.find(std::string(name));
    if (it != cache_.end()) return it->second;
    fnd::Array rows;
    auto bytes = fnd::files::readAll(dir_ / (std::string(name) + ".plist"));
    if (bytes)
      if (auto v = fnd::plist::parse(*bytes); v && v->array()) rows = *v->array();
    cache_[std::string(name)] = rows;
    return rows;
  }

 private:
  std::filesystem::path dir_;
  std::map<std::string, fnd::Array> cache_;
};

class Farm : public VLEventReceiver {
 public:
  void performEventOperation(const std::string&, VLEvent* event) override {
    if (event) seen.push_back(ordered_json{{"how", "direct"}, {"callback", event->eventCallback},
                                           {"value", event->eventValue}, {"priority", event->priority}});
  }
  ordered_json seen = ordered_json::array();
};

std::filesystem::path defaultTables() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path("resources") : exe.parent_path() / "resources";
}

bool toInt(const std::string& text, long long& out) {
  char* end = nullptr;
  errno = 0;
  out = std::strtoll(text.c_str(), &end, 10);
  return !text.empty() && !*end && !errno && out >= INT_MIN && out <= INT_MAX;
}

ordered_json ids(const fnd::Array& list) {
  ordered_json out = ordered_json::array();
  for (const auto& r : list)
    out.push_back({{"id", r.get("id").intValue()}, {"progress", r.get("slot2_number_now").intValue()}});
  return out;
}

ordered_json state(User& user) {
  UserData& d = *user.status();
  return {{"Lv", d.Lv()},
          {"XP", d.XP()},
          {"Gold", d.Gold()},
          {"Jewel", d.Jewel()},
          {"total_coin_gained", d.total_coin_gained()},
          {"total_jewel_gained", d.total_jewel_gained()},
          {"hatake_num_max", d.hatake_num_max()},
          {"xp_to_next_level", user.xp_to_next_level()},
          {"now_xp", user.now_xp()},
          {"questUnlock", ids(d.questUnlock())},
          {"harvestQuestUnlock", ids(d.harvestQuestUnlock())}};
}

int rulesCommand(const Args& args) {
  if (args.empty() || (args[0] != "xp" && args[0] != "quest"))
    return fail("rules: expected 'xp' or 'quest' (see mirelctl help)");
  const bool xp = args[0] == "xp";
  long long lv = 1, startXP = 0;
  std::filesystem::path tablesDir = defaultTables();
  std::vector<std::pair<int32_t, int32_t>> active;
  std::vector<std::string> rest;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](const char* what) -> const std::string* {
      if (i + 1 >= args.size()) return nullptr;
      (void)what;
      return &args[++i];
    };
    if (a == "--lv" || a == "--xp") {
      const std::string* v = value(a.c_str());
      long long n;
      if (!v || !toInt(*v, n)) return fail("rules: " + a + " takes an integer");
      (a == "--lv" ? lv : startXP) = n;
    } else if (a == "--tables") {
      const std::string* v = value("--tables");
      if (!v) return fail("rules: --tables takes a folder");
      tablesDir = *v;
    } else if (a == "--active" && !xp) {
      const std::string* v = value("--active");
      if (!v) return fail("rules: --active takes ID[:PROGRESS],...");
      size_t start = 0;
      while (start <= v->size()) {
        size_t comma = v->find(',', start);
        std::string item = v->substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        size_t colon = item.find(':');
        long long id, progress = 0;
        if (!toInt(item.substr(0, colon), id) || (colon != std::string::npos && !toInt(item.substr(colon + 1), progress)))
          return fail("rules: bad --active entry '" + item + "'");
        active.emplace_back(int32_t(id), int32_t(progress));
        if (comma == std::string::npos) break;
        start = comma + 1;
      }
    } else {
      rest.push_back(a);
    }
  }

  FolderTables tables(tablesDir);
  if (tables.getPlistArray("XpLvMirel").empty() || tables.getPlistArray("QuestMirel").empty())
    return fail("rules: no XpLvMirel/QuestMirel tables in " + tablesDir.string() + " (use --tables DIR)");
  ScopedGameContext game;  // the rules read the tables through the running game's context
  game.gameContext().plist = &tables;
  auto user = User::initForRestart();
  VLEventManager queue;
  Farm farm;
  queue.setRecieverRef(&farm, "startEventRoop", "checkEvent", "handleEvent:");
  VLUtilRules::setRulesHost({[&] { return user.get(); },
                             [&](std::string_view event, int32_t id) {
                               farm.seen.push_back({{"how", "log"}, {"event", std::string(event)}, {"id", id}});
                             },
                             &queue});
  UserData& d = *user->status();
  d.setLv(int32_t(lv));
  d.setXP(startXP);
  user->setXp_to_next_level(VLUtilRules::nextXP());
  user->setNow_xp(VLUtilRules::nowXP());
  for (auto [id, progress] : active) {
    fnd::Value row = VLUtilRules::questInfo(id);
    if (row.isNull()) return fail("rules: no quest " + std::to_string(id) + " in QuestMirel");
    fnd::Value record = VLUtilRules::makeQuestRecord(row);
    record.mutableDict()->set("slot2_number_now", progress);
    (row.get("quest_type").intValue() == 16 ? d.harvestQuestUnlock() : d.questUnlock()).push_back(record);
  }

  ordered_json out;
  out["before"] = state(*user);
  std::vector<long long> n;
  for (size_t i = xp ? 0 : 1; i < rest.size(); ++i) {
    long long v;
    if (!toInt(rest[i], v)) return fail("rules: '" + rest[i] + "' is not an integer");
    n.push_back(v);
  }
  auto need = [&](size_t count) { return n.size() == count; };
  if (xp) {
    if (n.empty()) return fail("rules xp: give at least one AMOUNT");
    for (long long a : n) VLUtilRules::addXP(int32_t(a));
  } else {
    const std::string op = rest.empty() ? "" : rest[0];
    if (op == "check" && need(2)) VLUtilRules::questCheck(int32_t(n[0]), int32_t(n[1]));
    else if (op == "snack" && need(2)) VLUtilRules::collectSnackQuestCheck(int32_t(n[0]), int32_t(n[1]));
    else if (op == "levelup-crop" && need(2)) VLUtilRules::levelUpCropQuestCheck(int32_t(n[0]), int32_t(n[1]));
    else if (op == "mushrooms" && need(1)) VLUtilRules::collectMushroomQuestCheck(int32_t(n[0]));
    else if (op == "friends" && need(1)) VLUtilRules::friendQuestCheck(int32_t(n[0]));
    else if (op == "complete" && need(1)) {
      fnd::Value record = VLUtilRules::unlockedQuestInfo(int32_t(n[0]));
      if (record.isNull()) return fail("rules quest complete: quest " + std::to_string(n[0]) + " is not active");
      VLUtilRules::questComplete(record);
    } else if (op == "unlock" && need(1)) VLUtilRules::questUnlock(int32_t(n[0]));
    else if (op == "refresh" && need(0)) VLUtilRules::refreshQuestFromPlist();
    else
      return fail("rules quest: expected check SD TYPE | snack CROP COUNT | levelup-crop CROP LEVEL | "
                  "mushrooms N | friends N | complete ID | unlock ID | refresh");
  }
  out["after"] = state(*user);
  for (auto& e : queue.snapshot())
    farm.seen.push_back({{"how", "queued"}, {"callback", e->eventCallback}, {"value", e->eventValue},
                         {"priority", e->priority}});
  out["events"] = farm.seen;
  VLUtilRules::setRulesHost({});
  std::printf("%s\n", out.dump(2).c_str());
  return 0;
}

}  // namespace

MIRELCTL_COMMAND("rules", "xp|quest ... (XP, level and quest rules over the data tables)", rulesCommand);

}  // namespace mirelctl
