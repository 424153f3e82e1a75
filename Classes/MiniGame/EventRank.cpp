#include "MiniGame/EventRank.h"

#include "Data/UserData.h"
#include "foundation/Clock.h"

bool takeOwnEventRank(UserData* st, const std::optional<fnd::Value>& reply, bool renewDate) {
  if (!reply || !reply->array() || !st) return false;
  if (renewDate) st->setLimitedEventUpdateRankingDate(fnd::Clock::shared().now());
  const std::string own = st->userCode();
  for (const fnd::Value& row : *reply->array())
    if (!own.empty() && row.get("code").stringValue() == own) {
      st->setLimitedEventRanking(row.get("rank").intValue());
      break;
    }
  return true;
}

std::optional<int> ownEventPoint(const UserData* st, const std::optional<fnd::Value>& reply) {
  if (!reply || !reply->array() || reply->array()->empty() || !st) return std::nullopt;
  for (const fnd::Value& row : *reply->array())
    if (row.get("code").stringValue() == st->userCode()) return row.get("point").intValue();
  return (*reply->array())[0].get("point").intValue();
}
