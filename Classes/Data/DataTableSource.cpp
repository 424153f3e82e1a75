#include "Data/DataTableSource.h"

#include <atomic>

namespace {
std::atomic<DataTableSource*> gShared{nullptr};
}  // namespace

DataTableSource* DataTableSource::shared() { return gShared.load(); }
void DataTableSource::setShared(DataTableSource* source) { gShared.store(source); }
