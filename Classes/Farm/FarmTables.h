#pragma once
// The rows of the data tables the farm map reads, by id: the item table "MarketSdMirel" and the
// characters "CharaMirel". Built from the game's table store; a missing row or column reads as 0
// or "".

#include <string>
#include <string_view>
#include <unordered_map>

#include "Data/DataTableSource.h"
#include "foundation/Value.h"

class FarmTables {
 public:
  FarmTables() = default;
  // Reads the tables from the store (none: empty tables).
  explicit FarmTables(DataTableSource* source);
  // From rows given directly (tests, tools).
  FarmTables(fnd::Array marketRows, fnd::Array charaRows);

  const fnd::Array& marketRows() const { return market_; }
  // The item row of an id, or null.
  const fnd::Value& item(int id) const;
  int itemInt(int id, std::string_view key) const { return item(id).get(fnd::Value(key)).intValue(); }
  std::string itemString(int id, std::string_view key) const { return item(id).get(fnd::Value(key)).stringValue(); }
  // The "chara_sprite_file" of a character id, or "".
  std::string charaSpriteFile(int id) const;

 private:
  void index();
  fnd::Array market_, chara_;
  std::unordered_map<int, size_t> byId_, charaById_;
};
