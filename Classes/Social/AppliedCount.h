#pragma once
// The game server's count of players who applied the player's code ("/list2/get_apply") is an
// unsigned number in a plain reply. It only ever grows, and between two answers it grows by the
// players who entered the code meanwhile, never by thousands; an answer that went down, or that
// rose by more than kMostNewApplications since the count already paid, is logged and pays
// nothing, and the paid count stays where it was.
#include <cstdint>

namespace social {

inline constexpr int64_t kMostNewApplications = 1000;

enum class AppliedCountAnswer {
  Unchanged,  // nothing new (or no answer): nothing to pay
  Pays,       // a believable rise: pay it and keep the answer as the paid count
  Refused,    // went down or rose beyond belief: logged, nothing paid, nothing kept
};

// Judges a count `answered` by the server against the count `paid` so far; `what` names the
// count in the log line. A failed request (-1) is Unchanged.
AppliedCountAnswer judgeAppliedCount(int32_t paid, int32_t answered, const char* what);

}  // namespace social
