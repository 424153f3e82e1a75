#include "Data/DataTableSource.h"

#include "services/Application.h"

DataTableSource* DataTableSource::running() {
  auto* holder = dynamic_cast<DataTableSourceHolder*>(svc::Application::shared().delegate());
  return holder ? holder->heldTables() : nullptr;
}

fnd::Value DataTableSource::getMarketkeyvalueByID(int id, std::string_view key) {
  fnd::Array rows = getPlistArray("MarketSdMirel");
  if (const fnd::Value* row = fnd::coll::firstWhere(rows, "id", id)) return row->get(key);
  return {};
}
