/*
 * Keeps the player's record of the current event in step with the event table and answers
 * questions from that record. isNewSale starts at the table's last row, rebuilds the record and
 * its two reminders where needed, and resets the progress counters for a row whose id is greater
 * than the saved one. isExistSale and specialFavoriteFood look only at the record's first element,
 * so they find no event until isNewSale has filled it. The dates in the record are already shifted
 * by kDateShift and must not be shifted again.
 */
#include "Farm/LimitedEventSale.h"

#include <random>

#include "Data/DataTableSource.h"
#include "Data/UserData.h"
#include "Util/VLUtil.h"
#include "foundation/Bundle.h"
#include "foundation/Log.h"
#include "foundation/TimeZone.h"
#include "services/LocalNotifications.h"

namespace {
constexpr const char* kLog = "LimitedEvent";

// The record's keys, copied when the row has them (the dates are taken shifted).
constexpr const char* kRecordKeys[] = {
    "event_description_cn", "event_description_en", "event_description_ja", "event_description_ko", "start_date",
    "end_date", "event_title_en", "event_title_ja", "event_title_ko", "event_title_zh", "chara_id", "name_en",
    "name_ja", "name_ko", "name_zh", "event_id", "time_to_action", "story_start_id", "story_end_id",
    "reward_deco_id", "sweet_price_for_paid_action", "special_favorite_food", "attack_power", "required_jewel",
    "special_favorite_food_normal", "special_favorite_food_special", "reward_heart_count", "max_hp",
    "shrinking_speed", "favorite_food1", "favorite_food2", "favorite_food3"};

void scheduleReminders(svc::LocalNotifications& center, const UserData& st, fnd::Date start, fnd::Date end) {
  // Cancelled ahead of the settings check, so a rebuild with notifications turned off still
  // removes the reminders of an earlier one. The same key is written into each reminder's userInfo
  // below, which is what ties them to this call.
  center.cancelWithUserInfo(LimitedEventSale::kNotificationKey);
  if (!st.NotificationOthers()) return;
  // A generator of its own, seeded with the time in whole seconds: the program's random service
  // (wind, shuffles, hints) is left as it is.
  std::minstd_rand draw(static_cast<uint32_t>(static_cast<int64_t>(fnd::Date::now().sinceReference2001())));
  // One draw serves both reminders, so they move by the same number of seconds.
  const int r = LimitedEventSale::reminderOffset(static_cast<uint32_t>(draw()) & 0x7fffffffu);
  // The second reminder's distance from the end (the offset plus half the event) is summed in
  // single precision; the dates themselves stay in double precision, where a second is exact.
  const float beforeEnd = float(r) + float((end - start) / 2);
  // For an event of 10 days (864000 s) and r = 1800 the first entry fires 95400 s before the end
  // and the second 433800 s before it, so the second entry comes earlier in time. Below an event
  // length of 187200 s the order turns round.
  const fnd::Date fires[2] = {end - (93600 + r), end - double(beforeEnd)};
  const char* texts[2] = {"notification_event", "notification_event2"};
  for (int i = 0; i < 2; ++i) {
    svc::LocalNotification n;
    n.fireDate = fires[i];
    n.timeZone = fnd::TimeZone::defaultZone().name();
    n.hasAction = true;
    n.alertBody = fnd::localized(texts[i]);
    n.alertAction = "";
    n.applicationIconBadgeNumber = 1;
    n.userInfo = fnd::Value::dict({{LimitedEventSale::kNotificationKey, fnd::Value(start)}});
    n.soundName = svc::LocalNotifications::kDefaultSoundName;
    center.schedule(std::move(n));
  }
}

void rebuildRecord(UserData& st, const fnd::Value& row, fnd::Date start, fnd::Date end) {
  fnd::Dict record;
  for (const char* key : kRecordKeys) {
    const fnd::Value k(key);
    // The dates come from the caller, already shifted; copying the row's own would leave the
    // record 9 hours away from the start date isNewSale saves and compares.
    if (k.stringValue() == "start_date") record.set(k, fnd::Value(start));
    else if (k.stringValue() == "end_date") record.set(k, fnd::Value(end));
    else LimitedEventSale::setObjectFromDicToDicIfNotNil(row, record, k);
  }
  // Emptied first so that the new record is the only element, since the readers take the front
  // one.
  st.limitedEventInfo().clear();
  st.limitedEventInfo().push_back(fnd::Value(std::move(record)));
}
}  // namespace

// Single precision throughout: the draw becomes a float (the top 64 draws round up to 2^31),
// then the division and the product are float operations, and the integer part is taken. So the
// offset runs from 0 to 3600 inclusive, 3600 for the draws from 0x7fffffc0 up.
int LimitedEventSale::reminderOffset(uint32_t draw31) {
  // A draw of 0x40000000 gives a share of 0.5 and an offset of 1800 seconds.
  const float share = float(draw31 & 0x7fffffffu) / 2147483648.0f;
  return int(share * 3600.0f);
}

void LimitedEventSale::setObjectFromDicToDicIfNotNil(const fnd::Value& from, fnd::Dict& to, const fnd::Value& key) {
  const fnd::Dict* d = from.dict();
  if (!d) return;
  const fnd::Value* v = d->find(key);
  // Missing and null values leave `to` untouched, so a key that is absent from the row is absent
  // from a fresh record as well.
  if (v && !v->isNull()) to.set(key, *v);
}

bool LimitedEventSale::isNewSale(UserData* st, DataTableSource* tables, svc::LocalNotifications* notifications) {
  if (!st || !tables) return false;
  const std::optional<fnd::Date> savedDate = st->miniGameSaleDate();
  const int savedId = st->miniGameEventCurrentId();
  const fnd::Array rows = tables->getPlistArray("event");
  if (rows.empty()) return false;
  svc::LocalNotifications& center = notifications ? *notifications : svc::LocalNotifications::shared();
  for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
    const fnd::Value& row = *it;
    const fnd::Date* rowStart = row.get("start_date").date();
    const fnd::Date* rowEnd = row.get("end_date").date();
    if (!rowStart || !rowEnd) {
      fnd::logError(kLog, "a row of the event table has no start or end date; the event record is left as it is");
      return false;
    }
    const fnd::Date start = *rowStart + kDateShift;
    const fnd::Date end = *rowEnd + kDateShift;
    const int id = row.get("event_id").intValue();
    // A row whose shifted start equals the saved date keeps its record and reminders; with no
    // saved date, or in debug mode, both are rebuilt.
    if (!savedDate || start != *savedDate || st->DebugMode()) {
      rebuildRecord(*st, row, start, end);
      scheduleReminders(center, *st, start, end);
    }
    // The player's progress already belongs to this event or a later one, so the walk stops before
    // the counters are touched. The record may have been rebuilt just above all the same.
    if (savedId >= id) return false;
    // Progress from the earlier event would otherwise carry over, so the counters are cleared
    // together with storing the new id and start date.
    st->setMiniGameEventPlayDestroyed(0);
    st->setMiniGameEventCurrentHP(0);
    st->setMiniGameEventPlayDamageGiven(0);
    st->setMiniGameEventCurrentId(id);
    st->setMiniGameSaleDate(start);
    st->setCrossBreedingSpecialFragments(0);
    st->setMinigameSaleDecoGave(false);
    st->setEventButtonHighlight(0);
    st->setMusoButtonHighligt(0);
    st->setLimitedEventWebViewPopupCount(0);
    const fnd::Date localNow = VLUtil::localDate(fnd::Date::now());
    if (localNow > end || start > localNow) return false;
  }
  return true;
}

void LimitedEventSale::checkValidation(UserData* st) {
  if (!st || st->limitedEventInfo().empty()) return;
  const fnd::Date localNow = VLUtil::localDate(fnd::Date::now());
  fnd::Array& info = st->limitedEventInfo();
  for (size_t i = info.size(); i-- > 0;) {
    const fnd::Date* finish = info[i].get("finish").date();
    if (finish && *finish < localNow) {
      info.erase(info.begin() + long(i));
      // Erasing shrinks the array, so the index goes back to the new size and the walk restarts
      // from the end. The loop condition tests before it decrements, so an emptied array ends the
      // loop without the unsigned index being used.
      i = info.size();
    }
  }
}

bool LimitedEventSale::isExistSale(const UserData* st, fnd::Date now) {
  if (!st) return false;
  const fnd::Array& info = st->limitedEventInfo();
  if (info.empty()) return false;
  const fnd::Date* start = info.front().get("start_date").date();
  const fnd::Date* end = info.front().get("end_date").date();
  if (!start || !end) return false;
  // Both ends belong to the event: one running from second 1000 to 2000 is on at 1000 and at 2000,
  // and off at 2001.
  return *start <= now && now <= *end;
}

int LimitedEventSale::specialFavoriteFood(const UserData* st, fnd::Date now) {
  // This check also guarantees a first element, which front() below relies on.
  if (!isExistSale(st, now)) return 0;
  return st->limitedEventInfo().front().get("special_favorite_food").intValue();
}
