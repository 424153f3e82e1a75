#include "MiniGame/EventRank.h"

#include "Data/UserData.h"
#include "TablePayoutBounds.h"
#include "foundation/Clock.h"
#include "foundation/Log.h"

namespace {
constexpr const char* kLog = "LimitedEvent";

// The player's row of a reply list (the row whose "code" is the player's), or null.
const fnd::Value* ownRow(const UserData* st, const fnd::Array& rows) {
  const std::string own = st->userCode();
  if (own.empty()) return nullptr;
  for (const fnd::Value& row : rows)
    if (row.get("code").stringValue() == own) return &row;
  return nullptr;
}
}  // namespace

bool takeOwnEventRank(UserData* st, const std::optional<fnd::Value>& reply, bool renewDate) {
  if (!reply || !reply->array() || !st) return false;
  const fnd::Value* row = ownRow(st, *reply->array());
  if (row) {
    if (auto beyond = tables::replyBeyondBounds("event rank", *row)) {
      fnd::logError(kLog, "the player's rank is refused: ", *beyond, "; the stored rank stays");
      return false;
    }
  }
  if (renewDate) st->setLimitedEventUpdateRankingDate(fnd::Clock::shared().now());
  if (row) st->setLimitedEventRanking(row->get("rank").intValue());
  return true;
}

std::optional<int> ownEventPoint(const UserData* st, const std::optional<fnd::Value>& reply) {
  if (!reply || !reply->array() || reply->array()->empty() || !st) return std::nullopt;
  const fnd::Value* row = ownRow(st, *reply->array());
  if (!row) row = &(*reply->array())[0];
  if (auto beyond = tables::replyBeyondBounds("event point", *row)) {
    fnd::logError(kLog, "the player's points are refused: ", *beyond, "; the stored points stay");
    return std::nullopt;
  }
  return row->get("point").intValue();
}

std::optional<size_t> ownEventRowIndex(const UserData* st, const fnd::Array& rows) {
  const fnd::Value* row = st ? ownRow(st, rows) : nullptr;
  if (!row) return std::nullopt;
  return size_t(row - rows.data());
}
