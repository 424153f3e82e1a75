#pragma once
// A sound game server for the limited event: the running event (id 1, paper toss), the previous
// one (id 9) with its reward tiers, the player's points and rank, a ranking of ten players with
// long farm names (each farm the same small one) and the paid play's window, every reply signed
// with the test's hash constant.
#include <string>

#include "GameRun.h"
#include "TestSupport.h"
#include "VisitedFarm.h"
#include "tessaly/EventReplies.h"

namespace e2e {

inline constexpr const char* kEventHashConstant = "e2eEventHC12";

inline std::string eventHash(const std::string& text) { return *tessaly::eventHash(text + kEventHashConstant); }

// The top ten of the running event: names as long as players give their farms, points in the
// hundred thousands.
inline std::string topTenRows() {
  const char* names[10] = {"Momo's Sweet Farm by the Brook", "Hana's Honey Meadow and Orchard", "Carrot Corner of the Valley",
                           "The Rabbit Hollow of Sunny Hills", "Grandma Ume's Candy Garden", "Blossom Field Under the Moon",
                           "Little Clover Patch Farmstead", "Marshmallow Meadows East", "Whiskers' Wonderful Acres",
                           "The Long Road Home Farm"};
  std::string out = "( ";
  for (int i = 0; i < 10; ++i)
    out += std::string(i ? ", " : "") + "{ rank = " + std::to_string(i + 1) + "; code = RANK" + char('A' + i) +
           "Z; name = \"" + names[i] + "\"; icon = 1; point = " + std::to_string(987654 - 45678 * i) + "; }";
  return out + " )";
}

// The server's answer to the player's own points (the player ABCDEF, rank 7).
inline std::string ownPointsReply(long long points) {
  return "( { code = ABCDEF; random = r7; hash = " + eventHash("ABCDEFr7") + "; rank = 7; point = " + std::to_string(points) +
         "; } )";
}

// Serves the sound event replies; the caller's game then reads them signed with its constant.
inline void serveSoundEvent(GameRun& game) {
  game.setSetting("event_hash_constant", kEventHashConstant);
  const std::string own = "code = ABCDEF; random = r7; hash = " + eventHash("ABCDEFr7") + "; ";
  testsupport::TestGameServer& server = game.gameServer();
  server.setReply("/event2/getCurrentEvent",
                  "( { current_event_id = 1; current_team_type = 0; current_minigame_type = 1; current_event_status = 1; "
                  "last_event_id = 9; last_team_type = 0; last_minigame_type = 0; last_event_status = 3; "
                  "next_event_id = 2; random = c1; hash = " + eventHash("192c1") + "; } )");
  server.setReply("/event2/point", ownPointsReply(930));
  server.setReply("/event2/rank_my", "( { " + own + "rank = 7; point = 930; name = Hana; icon = 1; } )");
  server.setReply("/event2/rank_all", topTenRows());
  // Each ranked farm: a block of decorations in the middle of the map, where a visit looks first.
  FarmSnapshot middle = testsupport::gridSnapshot(0, 0);
  for (int y = 37; y < 43; ++y)
    for (int x = 37; x < 43; ++x) {
      auto t = fnd::makeRef<TileData>();
      t->setX(x);
      t->setY(y);
      t->setID(403);
      t->setGID(10);
      middle.tiles.set(TileData::tileKey(x, y), fnd::Value(t));
    }
  const std::vector<uint8_t> farm = middle.archive();
  server.setReply("/farm2/dl", std::string(farm.begin(), farm.end()));
  server.setReply("/event2/event",
                  "( { event_id = 9; reward_rank_1 = 2; reward_jewel_1 = 50; reward_deko_1 = 431; reward_rank_2 = 11; "
                  "reward_jewel_2 = 20; reward_deko_2 = 0; reward_rank_3 = 101; reward_jewel_3 = 0; reward_deko_3 = 0; } )");
  server.setReply("/event2/getProperty", "( { event_id = 1; updated_at = \"2025/12/31 12:00\"; sale_hour = 24; jewel = 5; "
                                         "random = p1; hash = " + eventHash("1p1") + "; } )");
  server.setReply("/event2/result", "( { result = SUCCESS; } )");
}

}  // namespace e2e
