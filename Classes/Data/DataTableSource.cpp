#include "Data/DataTableSource.h"

#include <atomic>


namespace {
std::atomic<DataTableSource*> gShared{nullptr};
}  // namespace

DataTableSource* DataTableSource::shared() { return gShared.load(); }
void DataTableSource::setShared(DataTableSource* source) { gShared.store(source); }

fnd::Value DataTableSource::getMarketkeyvalueByID(int id, std::string_view key) {
  fnd::Array rows = getPlistArray("MarketSdMirel");
  if (const fnd::Value* row = fnd::coll::firstWhere(rows, "id", id)) return row->get(key);
  return {};
}
