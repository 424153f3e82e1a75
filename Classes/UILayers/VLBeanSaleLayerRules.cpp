// The bean-sale rules of VLBeanSaleLayer over the "BeanSales" table and the player's records.
#include <string>

#include "Data/DataTableSource.h"
#include "Data/UserData.h"
#include "UILayers/VLBeanSaleLayer.h"
#include "Util/VLUtil.h"
#include "foundation/Log.h"
#include "foundation/Settings.h"

namespace {

constexpr double kHour = 3600;
constexpr const char* kLog = "beansales";

// The overloads without a date read the clock once through this and pass it on, so one call judges
// its records against a single moment.
fnd::Date localNow() { return VLUtil::localDate(fnd::Date::now()); }

// Null when the key holds no date, so the callers test the pointer before they read through it.
const fnd::Date* dateIn(const fnd::Value& record, const char* key) { return record.get(key).date(); }

std::string text(const fnd::Value& v) { return std::to_string(v.intValue()); }

// Copies a table row into the player's record with its numbers as decimal text. Only types 1 and 2
// may come in: whatever is not 1 gets the keys of a type-2 sale. "updated_at" holds the start of
// the sale, not the time of the copy.
fnd::Value beanSaleRecord(const fnd::Value& row, int type, fnd::Date start, fnd::Date finish) {
  fnd::Dict record;
  record.set("sale_type", fnd::Value(type));
  record.set("updated_at", fnd::Value(start));
  record.set("finish", fnd::Value(finish));
  record.set("sale_percentage", fnd::Value(text(row.get("sale_percentage"))));
  if (type == 1) {
    for (const char* key : {"sale_id1", "sale_id2", "sale_id3", "pos_id1", "pos_id2", "pos_id3"})
      record.set(key, fnd::Value(text(row.get(key))));
  } else {
    for (const char* key : {"sale_idx", "pos_idx"}) record.set(key, fnd::Value(text(row.get(key))));
  }
  return fnd::Value(std::move(record));
}

// A null id is refused before it is turned into a number, so a missing key cannot match a row by
// accident.
bool isFood(const fnd::Value& id) {
  DataTableSource* tables = VLUtil::sharedPlist();
  if (!tables || id.isNull()) return false;
  const int wanted = id.intValue();
  for (const fnd::Value& row : tables->getPlistArray("FoodMirel"))
    if (row.get("id").intValue() == wanted) return true;
  return false;
}

// A chance read as an unsigned number: a negative text is far above 1000.
bool isChance(const fnd::Value& v) {
  const long long n = v.longLongValue();
  return n >= 0 && n <= 1000;
}

// The part common to both sale types, which differ only in the keys they pass. It looks at the
// contents alone; whether the sale is running is left to isExistSale and checkValidation.
bool legal(const fnd::Value& record, std::initializer_list<const char*> ids, std::initializer_list<const char*> chances) {
  for (const char* key : {"sale_percentage", "finish", "updated_at"})
    if (record.get(key).isNull()) return false;
  for (const char* key : ids)
    if (!isFood(record.get(key))) return false;
  for (const char* key : chances)
    if (record.get(key).isNull() || !isChance(record.get(key))) return false;
  return true;
}

UserData* data() { return VLUtil::sharedUserData(); }

}  // namespace

bool VLBeanSaleLayer::isNewSale() { return isNewSale(localNow()); }
bool VLBeanSaleLayer::isExistSale() { return isExistSale(localNow()); }
void VLBeanSaleLayer::checkValidation() { checkValidation(localNow()); }
bool VLBeanSaleLayer::checkSaleType(int type) { return checkSaleType(type, localNow()); }

bool VLBeanSaleLayer::checkLegalForBeanSale(const fnd::Value& record) {
  return legal(record, {"sale_id1", "sale_id2", "sale_id3"}, {"pos_id1", "pos_id2", "pos_id3"});
}

bool VLBeanSaleLayer::checkLegalForBeanXSale(const fnd::Value& record) {
  return legal(record, {"sale_idx"}, {"pos_idx"});
}

bool VLBeanSaleLayer::checkLegalForBeanSale() {
  UserData* d = data();
  return d && !d->beanSaleInfo().empty() && checkLegalForBeanSale(d->beanSaleInfo().front());
}

bool VLBeanSaleLayer::checkLegalForBeanXSale() {
  UserData* d = data();
  return d && !d->beanSaleInfo().empty() && checkLegalForBeanXSale(d->beanSaleInfo().front());
}

// Walks the rows from the last one back and stops with false at the first row that does not
// qualify. False does not mean that nothing changed: a row may have been stored before the walk
// stopped, so callers that need to know whether a sale runs ask isExistSale.
bool VLBeanSaleLayer::isNewSale(fnd::Date now) {
  VLUtil::logEvent("beansales");
  UserData* d = data();
  DataTableSource* tables = VLUtil::sharedPlist();
  if (!d || !tables) return false;
  const fnd::Array rows = tables->getPlistArray("BeanSales");
  if (rows.empty()) return false;
  const std::string version = fnd::Settings::shared().string("bundle_version");
  for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
    const fnd::Value& row = *it;
    if (row.get("app_version").stringValue() != version) return false;
    const int hours = row.get("sale_hour").intValue();
    if (hours == 0) return false;
    const fnd::Date* start = dateIn(row, "updated_at");
    if (!start) {
      fnd::logError(kLog, "\"BeanSales\" row ", row.get("id").intValue(), " has no start date");
      return false;
    }
    const int type = row.get("sale_type").intValue();
    // A start equal to the stored sale date means that this row was taken before, so the record is
    // not built again.
    if ((type != 1 && type != 2) || (d->beanSaleDate() && *d->beanSaleDate() == *start)) return false;
    // Hours become seconds: a sale_hour of 48 adds 48 * 3600 = 172800 s to the start.
    const fnd::Date finish = *start + double(hours) * kHour;
    // Clearing first keeps the list at one record at most. The record and its date are stored
    // before the time test below, so a sale that has yet to begin is already on file when its
    // start comes.
    d->beanSaleInfo().clear();
    d->setBeanSaleDate(*start);
    d->beanSaleInfo().push_back(beanSaleRecord(row, type, *start, finish));
    if (now > finish || *start > now) return false;
  }
  return true;
}

bool VLBeanSaleLayer::isExistSale(fnd::Date now) {
  UserData* d = data();
  if (!d || d->beanSaleInfo().empty()) return false;
  const fnd::Value& first = d->beanSaleInfo().front();
  const fnd::Date* start = dateIn(first, "updated_at");
  const fnd::Date* finish = dateIn(first, "finish");
  // Both ends belong to the sale: it runs at the very second of its start and of its finish.
  return start && finish && *start <= now && now <= *finish;
}

// Each record is judged by its own legality rule (a broken first record does not condemn a sound
// one behind it).
void VLBeanSaleLayer::checkValidation(fnd::Date now) {
  UserData* d = data();
  if (!d) return;
  // A reference to the player's own list, so the erasures below change the stored data.
  fnd::Array& records = d->beanSaleInfo();
  // An erase shifts the list, so the scan starts over after each one and ends with a pass that
  // drops nothing. With {ended, sound, type 0}, the first pass drops the last record, the second
  // the first, and the third leaves the sound one.
  for (bool removed = true; removed && !records.empty();) {
    removed = false;
    for (size_t i = records.size(); i-- > 0;) {
      const fnd::Value& r = records[i];
      const fnd::Date* finish = dateIn(r, "finish");
      const int type = r.get("sale_type").intValue();
      // A record with no finish passes the time test, but types 1 and 2 then fail their legality
      // rule, which requires one.
      const bool drop = (finish && *finish < now) || type == 0 || (type == 1 && !checkLegalForBeanSale(r)) ||
                        (type == 2 && !checkLegalForBeanXSale(r));
      if (!drop) continue;
      fnd::logInfo(kLog, "bean-sale record of type ", type, " dropped");
      records.erase(records.begin() + std::ptrdiff_t(i));
      removed = true;
      break;
    }
  }
}

bool VLBeanSaleLayer::checkSaleType(int type, fnd::Date now) {
  UserData* d = data();
  if (!d || d->beanSaleInfo().empty()) return false;
  // A stored start still ahead of now means that no sale is in force yet. The finish is not looked
  // at here; checkValidation is what takes ended records out.
  if (d->beanSaleDate() && *d->beanSaleDate() > now) return false;
  const fnd::Array& records = d->beanSaleInfo();
  // The newest record of the type decides alone: if it is not legal, an older one of the same type
  // is not tried.
  for (auto it = records.rbegin(); it != records.rend(); ++it) {
    if (it->get("sale_type").intValue() != type) continue;
    if (type == 1) return checkLegalForBeanSale(*it);
    if (type == 2) return checkLegalForBeanXSale(*it);
    return false;
  }
  return false;
}
