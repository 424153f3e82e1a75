#pragma once
// What a downloaded data table must hold besides its payout bounds (TablePayoutBounds.h) before it
// is taken: every number finite (no NaN, no infinity, in any column and any nested value, also as
// text), no negative length of time, every start date ("updated_at") a date, and every id that names a row of another table naming one
// (a decoration, a food, a character, a jewel pack or a roulette series the game has).
//
// One table of table name -> id column -> table it names serves every refreshed table; a column
// the table does not hold is not checked.
//
// Each row must also be one the game can use: its whole-number columns (ids, the ids it names,
// counts, prices, weights, hours) hold integers (no real, truth value or text; a table in the text
// form, which writes every value as text, holds them as texts of whole numbers), no length of time
// is longer than a century, no two rows share an id, an event ends after it starts and counts no
// negative time, a sale is of a kind there is (1 to 3), and a roulette box has a prize to draw.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "foundation/Value.h"

namespace tables {

struct RowReference {
  const char* column;      // the id column of the downloaded table
  const char* table;       // the table whose rows it names
  const char* idColumn;    // the column of that table that holds the ids
  const char* onlyIf;      // when set, the reference holds only in rows where this column ...
  int64_t onlyIfValue;     // ... has this value (a sale's items are jewel packs or market items)
};

struct TableReferences {
  const char* table;
  std::span<const RowReference> references;
};

// Every refreshed table's id columns.
std::span<const TableReferences> rowReferences();

// True when `table` has a row whose `idColumn` is `id`.
using RowLookup = std::function<bool(std::string_view table, std::string_view idColumn, int64_t id)>;

// Why the rows of the downloaded `table` are unsound ("row 2: max_hp is nan, not a finite number"),
// or nothing when they are sound.
std::optional<std::string> unsoundRows(std::string_view table, const fnd::Array& rows, const RowLookup& names);

}  // namespace tables
