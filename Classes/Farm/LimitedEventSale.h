#pragma once
// The limited event's sale window, read from the player's record: the event of the moment is the
// first record of UserData.limitedEventInfo; it runs while its "start_date" <= now <= "end_date".
// While it runs, its "special_favorite_food" (a crop id) may be sold, grown and harvested.

#include "foundation/Date.h"

class UserData;

struct LimitedEventSale {
  // Whether the current event runs at `now`. No record, or a record without both dates, is no event.
  static bool isExistSale(const UserData* status, fnd::Date now);
  static bool isExistSale(const UserData* status) { return isExistSale(status, fnd::Date::now()); }
  // The running event's special crop id, 0 when no event runs.
  static int specialFavoriteFood(const UserData* status, fnd::Date now);
  static int specialFavoriteFood(const UserData* status) { return specialFavoriteFood(status, fnd::Date::now()); }
  // Drops each record whose "finish" date lies before the local date of `now`; a record without
  // "finish" (the current event's) stays.
  static void checkValidation(UserData* status, fnd::Date now);
};
