#pragma once
// A sound game server for the limited event: the running event (id 1, paper toss), the previous
// one (id 9) with its reward tiers, the player's points and rank, a ranking and the paid play's
// window, every reply signed with the test's hash constant.
#include <string>

#include "GameRun.h"
#include "TestSupport.h"
#include "tessaly/EventReplies.h"

namespace e2e {

inline constexpr const char* kEventHashConstant = "e2eEventHC12";

inline std::string eventHash(const std::string& text) { return *tessaly::eventHash(text + kEventHashConstant); }

// Serves the sound event replies; the caller's game then reads them signed with its constant.
inline void serveSoundEvent(GameRun& game) {
  game.setSetting("event_hash_constant", kEventHashConstant);
  const std::string own = "code = ABCDEF; random = r7; hash = " + eventHash("ABCDEFr7") + "; ";
  testsupport::TestGameServer& server = game.gameServer();
  server.setReply("/event2/getCurrentEvent",
                  "( { current_event_id = 1; current_team_type = 0; current_minigame_type = 1; current_event_status = 1; "
                  "last_event_id = 9; last_team_type = 0; last_minigame_type = 0; last_event_status = 3; "
                  "next_event_id = 2; random = c1; hash = " + eventHash("192c1") + "; } )");
  server.setReply("/event2/point", "( { " + own + "rank = 7; point = 930; } )");
  server.setReply("/event2/rank_my", "( { " + own + "rank = 7; point = 930; name = Hana; icon = 1; } )");
  server.setReply("/event2/rank_all", "( { rank = 1; code = QWERTY; name = Top; icon = 1; point = 999; } )");
  server.setReply("/event2/event",
                  "( { event_id = 9; reward_rank_1 = 2; reward_jewel_1 = 50; reward_deko_1 = 431; reward_rank_2 = 11; "
                  "reward_jewel_2 = 20; reward_deko_2 = 0; reward_rank_3 = 101; reward_jewel_3 = 0; reward_deko_3 = 0; } )");
  server.setReply("/event2/getProperty", "( { event_id = 1; updated_at = \"2025/12/31 12:00\"; sale_hour = 24; jewel = 5; "
                                         "random = p1; hash = " + eventHash("1p1") + "; } )");
  server.setReply("/event2/result", "( { result = SUCCESS; } )");
}

}  // namespace e2e
