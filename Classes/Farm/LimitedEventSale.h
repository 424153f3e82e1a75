#pragma once
// The limited event of the moment. The data table "event" lists the events; the newest row is
// taken into the player's record as the only element of UserData.limitedEventInfo (an immutable
// dictionary of the row's keys, its "start_date" and "end_date" moved 9 hours earlier). A row with
// a greater "event_id" than the one the player's progress belongs to starts a new event: the
// progress counters go back to zero. Every rebuild of the record reschedules the event's two
// reminders. The event runs while its "start_date" <= now <= "end_date"; while it runs its
// "special_favorite_food" (a crop id) may be sold, grown and harvested.

#include <functional>

#include "foundation/Date.h"
#include "foundation/Value.h"

class DataTableSource;
class UserData;
namespace svc {
class LocalNotifications;
}

struct LimitedEventSale {
  // The table's dates are moved this far back into the record.
  static constexpr double kDateShift = -32400;
  static constexpr const char* kNotificationKey = "event";

  // Refreshes the record from the table "event" (walking its rows from the newest); false when
  // there is no table, and whenever the walk stopped at a row. `notifications` defaults to the
  // program's one list.
  static bool isNewSale(UserData* status, DataTableSource* tables, svc::LocalNotifications* notifications = nullptr);
  // Removes records whose "finish" date has passed (the records built here carry none).
  static void checkValidation(UserData* status);
  // Copies `key` from `from` to `to` when `from` has a value for it.
  static void setObjectFromDicToDicIfNotNil(const fnd::Value& from, fnd::Dict& to, const fnd::Value& key);

  // Whether the current event runs at `now`. No record, or a record without both dates, is no event.
  static bool isExistSale(const UserData* status, fnd::Date now);
  static bool isExistSale(const UserData* status) { return isExistSale(status, fnd::Date::now()); }
  // The running event's special crop id, 0 when no event runs.
  static int specialFavoriteFood(const UserData* status, fnd::Date now);
  static int specialFavoriteFood(const UserData* status) { return specialFavoriteFood(status, fnd::Date::now()); }

  // The reminders' random offset in seconds (0 to 3600 inclusive) from a 31-bit draw, computed
  // in single precision.
  static int reminderOffset(uint32_t draw31);
};
