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
  // One column of the market table's row with that id; null when there is none. This searches
  // the rows for the first with the id; the game's store answers from its id cache.
  virtual fnd::Value getMarketkeyvalueByID(int id, std::string_view key);

  // The game's store, installed at launch (none until then).
  static DataTableSource* shared();
  static void setShared(DataTableSource* source);
};
