#pragma once
// What the player object needs of the data-table store: a table's rows by its name. The store
// implements it; tests give a small fake.

#include <string_view>

#include "foundation/Value.h"

class DataTableSource {
 public:
  virtual ~DataTableSource() = default;
  // The rows of a table (an array of dictionaries), or an empty array when it cannot be loaded.
  virtual fnd::Array getPlistArray(std::string_view name) = 0;

  // The game's store, installed at launch (none until then).
  static DataTableSource* shared();
  static void setShared(DataTableSource* source);
};
