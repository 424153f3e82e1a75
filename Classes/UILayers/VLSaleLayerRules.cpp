// The sale rules of VLSaleLayer over the "Sales" table and the player's SaleRecord.
#include <algorithm>

#include "Data/DataTableSource.h"
#include "Data/UserData.h"
#include "UILayers/VLSaleLayer.h"
#include "Util/VLUtil.h"
#include "foundation/Log.h"

namespace {

constexpr double kHour = 3600;

// A missing date becomes the distant past, so a record without a finish counts as over:
// isExistSale answers false and checkValidation drops it.
fnd::Date dateOf(const fnd::Value& v) {
  const fnd::Date* d = v.date();
  return d ? *d : fnd::Date::distantPast();
}

fnd::Value saleRecord(const fnd::Value& row, fnd::Date start, fnd::Date finish) {
  fnd::Dict record;
  record.set("updated_at", fnd::Value(start));
  record.set("finish", fnd::Value(finish));
  for (const char* key : {"sale_type", "sale_percentage", "sale_id1", "sale_id2", "sale_id3"})
    record.set(key, fnd::Value(row.get(key).intValue()));
  return fnd::Value(std::move(record));
}

}  // namespace

fnd::Date VLSaleLayer::localNow() { return VLUtil::localDate(fnd::Date::now()); }

bool VLSaleLayer::isExistSale() { return isExistSale(localNow()); }
bool VLSaleLayer::isNewSale() { return isNewSale(localNow()); }
void VLSaleLayer::checkValidation() { checkValidation(localNow()); }
bool VLSaleLayer::checkSaleType(int kind) { return checkSaleType(kind, localNow()); }

bool VLSaleLayer::isExistSale(fnd::Date now) {
  UserData* d = VLUtil::sharedUserData();
  if (!d || d->saleInfo().empty()) return false;
  const fnd::Value& first = d->saleInfo().front();
  return dateOf(first.get("updated_at")) <= now && now <= dateOf(first.get("finish"));
}

// The rows are walked from the newest: each valid one replaces the record, so the walk ends at the
// oldest row that still runs or at the first one that cannot; a row's start marks it taken.
bool VLSaleLayer::isNewSale(fnd::Date now) {
  VLUtil::logEvent("sales");
  UserData* d = VLUtil::sharedUserData();
  DataTableSource* tables = VLUtil::sharedPlist();
  if (!d || !tables) return false;
  // Copied before the walk, because setSaleDate below changes the stored date; each row is
  // compared with the sale that was held when the call began.
  const std::optional<fnd::Date> taken = d->saleDate();
  const fnd::Array rows = tables->getPlistArray("Sales");
  if (rows.empty()) return false;
  for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
    const fnd::Value& row = *it;
    const int hours = row.get("sale_hour").intValue();
    if (hours <= 0) return false;
    if (!row.get("updated_at").isDate()) {
      fnd::logError("sales", "\"Sales\" row ", row.get("id").intValue(), " has no start date");
      return false;
    }
    const fnd::Date start = dateOf(row.get("updated_at"));
    const fnd::Date finish = start + double(hours) * kHour;
    const int type = row.get("sale_type").intValue();
    if (type < 1 || type > 3 || (taken && start == *taken)) return false;
    // Clearing before the push keeps the record to one sale at most.
    d->saleInfo().clear();
    d->saleInfo().push_back(saleRecord(row, start, finish));
    d->setSaleDate(start);
    // A sale that has not started is already stored at this point, together with its start;
    // checkSaleType reads that start and answers false until it has come.
    if (now > finish || start > now) return false;
  }
  return true;
}

// A sale whose finish equals now is kept, in line with isExistSale, which counts that moment as
// running.
void VLSaleLayer::checkValidation(fnd::Date now) {
  UserData* d = VLUtil::sharedUserData();
  if (!d || d->saleInfo().empty()) return;
  fnd::Array& records = d->saleInfo();
  records.erase(std::remove_if(records.begin(), records.end(),
                               [&](const fnd::Value& r) { return dateOf(r.get("finish")) < now; }),
                records.end());
}

// The finish is not tested here: a sale that is over still counts until checkValidation has
// dropped it.
bool VLSaleLayer::checkSaleType(int kind, fnd::Date now) {
  UserData* d = VLUtil::sharedUserData();
  if (!d || d->saleInfo().empty()) return false;
  if (d->saleDate() && *d->saleDate() > now) return false;
  const fnd::Array& records = d->saleInfo();
  return std::any_of(records.rbegin(), records.rend(),
                     [&](const fnd::Value& r) { return r.get("sale_type").intValue() == kind; });
}

float VLSaleLayer::saleRate(int salePercentage) {
  // The integer division drops tenths of a percent before the clamp: 255 counts as 25 percent,
  // which leaves a rate of 0.75 and turns a cost of 200 into 150.
  const int percent = std::clamp(salePercentage / 10, 0, 100);
  return float(100 - percent) * 0.01f;
}

int VLSaleLayer::salePrice(int cost, int salePercentage) { return int(saleRate(salePercentage) * float(cost)); }
