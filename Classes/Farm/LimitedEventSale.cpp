#include "Farm/LimitedEventSale.h"

#include "Data/UserData.h"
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
