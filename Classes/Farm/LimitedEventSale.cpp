#include "Farm/LimitedEventSale.h"

#include "Data/UserData.h"
#include "Util/VLUtil.h"
#include "foundation/Value.h"

bool LimitedEventSale::isExistSale(const UserData* st, fnd::Date now) {
  if (!st) return false;
  const fnd::Array& info = st->limitedEventInfo();
  if (info.empty()) return false;
  const fnd::Date* start = info.front().get("start_date").date();
  const fnd::Date* end = info.front().get("end_date").date();
  if (!start || !end) return false;
  return *start <= now && now <= *end;
}

int LimitedEventSale::specialFavoriteFood(const UserData* st, fnd::Date now) {
  if (!isExistSale(st, now)) return 0;
  return st->limitedEventInfo().front().get("special_favorite_food").intValue();
}

void LimitedEventSale::checkValidation(UserData* st, fnd::Date now) {
  if (!st) return;
  fnd::Array& info = st->limitedEventInfo();
  const fnd::Date local = VLUtil::localDate(now);
  std::erase_if(info, [&](const fnd::Value& record) {
    const fnd::Date* finish = record.get("finish").date();
    return finish && *finish < local;
  });
}
