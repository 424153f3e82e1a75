#pragma once
// The bounds the payouts of a downloaded data table keep. The table cipher is no signature (its key
// is in every client), so a refreshed table ("Sales", "Invitation", "DecoRoulette", "event") is
// taken only while every row pays within what the shipped tables pay: a grant of jewels, a price,
// a discount, a roulette weight or a fragment count beyond its bound refuses the whole table.
//
// One table of table name -> checked columns -> bound serves every refreshed table; a table or a
// column it does not name is not checked.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "foundation/Value.h"

namespace tables {

struct ColumnBound {
  const char* column;
  int64_t least, most;  // the value, read as a number, lies in [least, most]
};

struct TableBounds {
  const char* table;
  std::span<const ColumnBound> columns;
};

// Every refreshed table's checked columns.
std::span<const TableBounds> payoutBounds();

// Why the rows of `table` pay beyond their bounds ("row 3: reward1 is 1000000, beyond 0 to 260"),
// or nothing when they keep them (or the table has no bounds).
std::optional<std::string> payoutBeyondBounds(std::string_view table, const fnd::Array& rows);

}  // namespace tables
