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

// A reply of the game server's limited-event requests pays, or picks a payout, with fields no
// hash covers: the reward tiers of an event record ("event record"), the paid play's price
// ("event property"), the player's points ("event point") and rank ("event rank"). Each is bounded
// as the tables' payouts are; a reply beyond its bounds is refused whole.
std::span<const TableBounds> replyBounds();

// Why `record`, the record of the reply named `reply`, lies beyond its bounds ("reward_jewel_1 is
// 1000000, beyond 0 to 260"), or nothing when it keeps them. A bounded field must be a number or a
// text that reads whole as one: "lots", NaN or an infinity is beyond any bound. A missing field
// pays nothing and passes.
std::optional<std::string> replyBeyondBounds(std::string_view reply, const fnd::Value& record);

// A reply that pays outright, with fields no hash covers: the help screen's apology gift ("gift":
// "coin" and "vc"). Each bounded field must be a whole number (a JSON integer, never a text, a real
// or a truth value) within what the game ever grants at once; a missing field pays nothing.
std::span<const TableBounds> grantBounds();

// Why the grant `record` of the reply named `reply` lies beyond its bounds ("vc is 1000000, beyond
// 0 to 260"; "vc is 999999, not a whole number"), or nothing when it keeps them.
std::optional<std::string> grantBeyondBounds(std::string_view reply, const fnd::Value& record);

}  // namespace tables
