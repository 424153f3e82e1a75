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

  // The table store of the running game, for the record and the game-server client, which sit
  // below the game context (GameContext::plist): the store of the platform application's delegate
  // when that holds one; null before the launch made it.
  static DataTableSource* running();
};

// What the rooms below the game context see of its owner: the table store.
class DataTableSourceHolder {
 public:
  virtual DataTableSource* heldTables() = 0;

 protected:
  ~DataTableSourceHolder() = default;
};
