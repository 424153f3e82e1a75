#include "TablePayoutBounds.h"

#include <cmath>
#include <cstdlib>
#include <limits>

namespace tables {
namespace {

// No single grant gives more jewels than the largest pack the jewel shop sells ("HeartsMirel":
// 260 jewels), and no price asks more than that pack holds; the shipped grants are 1 to 10.
constexpr int64_t kMostJewels = 260;
// A sale takes at most 90 % off ("sale_percentage" counts tenths of a percent): never a free or a
// negative price. The shipped sales take 20 and 30 %.
constexpr int64_t kMostSaleTenths = 900;
// A roulette box holds each prize as many times as its weight; the shipped weights are 0 to 15.
constexpr int64_t kMostRouletteWeight = 1000;
// Fragment points of one event cross-breeding try; the largest shipped step of "Fragments" needs
// 450, the shipped tries give 100 and 250.
constexpr int64_t kMostFragmentPoints = 1000;

constexpr ColumnBound kInvitation[] = {
    {"reward1", 0, kMostJewels}, {"reward2", 0, kMostJewels}, {"reward3", 0, kMostJewels}, {"reward4", 0, kMostJewels}};
constexpr ColumnBound kSales[] = {{"sale_percentage", 0, kMostSaleTenths}};
constexpr ColumnBound kDecoRoulette[] = {
    {"sr_amount", 0, kMostRouletteWeight},  {"r1_amount", 0, kMostRouletteWeight},  {"r2_amount", 0, kMostRouletteWeight},
    {"r3_amount", 0, kMostRouletteWeight},  {"r4_amount", 0, kMostRouletteWeight},  {"r5_amount", 0, kMostRouletteWeight},
    {"r6_amount", 0, kMostRouletteWeight},  {"r7_amount", 0, kMostRouletteWeight},  {"r8_amount", 0, kMostRouletteWeight},
    {"r9_amount", 0, kMostRouletteWeight},  {"r10_amount", 0, kMostRouletteWeight}, {"r11_amount", 0, kMostRouletteWeight},
    {"r12_amount", 0, kMostRouletteWeight}, {"r13_amount", 0, kMostRouletteWeight}, {"r14_amount", 0, kMostRouletteWeight}};
constexpr ColumnBound kEvent[] = {{"reward_heart_count", 0, kMostJewels},
                                  {"required_jewel", 0, kMostJewels},
                                  {"sweet_price_for_paid_action", 0, kMostJewels},
                                  {"special_favorite_food_normal", 0, kMostFragmentPoints},
                                  {"special_favorite_food_special", 0, kMostFragmentPoints}};

constexpr TableBounds kBounds[] = {
    {"Invitation", kInvitation}, {"Sales", kSales}, {"DecoRoulette", kDecoRoulette}, {"event", kEvent}};

}  // namespace

std::span<const TableBounds> payoutBounds() { return kBounds; }

std::optional<std::string> payoutBeyondBounds(std::string_view table, const fnd::Array& rows) {
  for (const TableBounds& t : kBounds) {
    if (table != t.table) continue;
    for (size_t i = 0; i < rows.size(); ++i) {
      for (const ColumnBound& b : t.columns) {
        const fnd::Value& v = rows[i].get(b.column);
        if (v.isNull()) continue;  // a missing column pays nothing
        const double n = v.doubleValue();
        if (n >= double(b.least) && n <= double(b.most)) continue;
        return "row " + std::to_string(i + 1) + ": " + b.column + " is " + v.stringValue().substr(0, 40) + ", beyond " +
               std::to_string(b.least) + " to " + std::to_string(b.most);
      }
    }
  }
  return std::nullopt;
}

// --- replies ---

namespace {

// An event's points count the damage of its plays, which the player record keeps in 32 bits and
// each round adds to: a billion is far beyond any event's count and leaves a round room to add.
constexpr int64_t kMostEventPoints = 1000000000;
// A rank is a place from 1 on; 0 is the server's "no rank".
constexpr int64_t kMostRank = std::numeric_limits<int32_t>::max();
// A decoration is named by its item id; an id beyond 32 bits would wrap into another item's.
constexpr int64_t kMostItemId = std::numeric_limits<int32_t>::max();

constexpr ColumnBound kEventRecord[] = {
    {"reward_jewel_1", 0, kMostJewels}, {"reward_jewel_2", 0, kMostJewels}, {"reward_jewel_3", 0, kMostJewels},
    {"reward_jewel_4", 0, kMostJewels}, {"reward_jewel_5", 0, kMostJewels}, {"reward_jewel_6", 0, kMostJewels},
    {"reward_deko_1", 0, kMostItemId},  {"reward_deko_2", 0, kMostItemId},  {"reward_deko_3", 0, kMostItemId},
    {"reward_deko_4", 0, kMostItemId},  {"reward_deko_5", 0, kMostItemId},  {"reward_deko_6", 0, kMostItemId}};
constexpr ColumnBound kEventProperty[] = {{"jewel", 0, kMostJewels}};
constexpr ColumnBound kEventPoint[] = {{"point", 0, kMostEventPoints}};
constexpr ColumnBound kEventRank[] = {{"rank", 0, kMostRank}, {"point", 0, kMostEventPoints}};

constexpr TableBounds kReplyBounds[] = {{"event record", kEventRecord},
                                        {"event property", kEventProperty},
                                        {"event point", kEventPoint},
                                        {"event rank", kEventRank}};

// The value as a finite number: a number, or a text that reads whole as one.
std::optional<double> finiteNumber(const fnd::Value& v) {
  double n = 0;
  switch (v.kind()) {
    case fnd::Value::Kind::Bool:
    case fnd::Value::Kind::Integer:
    case fnd::Value::Kind::Real:
      n = v.doubleValue();
      break;
    case fnd::Value::Kind::String: {
      const std::string text = v.stringValue();
      char* end = nullptr;
      n = std::strtod(text.c_str(), &end);
      if (text.empty() || end != text.c_str() + text.size()) return std::nullopt;
      break;
    }
    default:
      return std::nullopt;
  }
  if (!std::isfinite(n)) return std::nullopt;
  return n;
}

}  // namespace

std::span<const TableBounds> replyBounds() { return kReplyBounds; }

std::optional<std::string> replyBeyondBounds(std::string_view reply, const fnd::Value& record) {
  for (const TableBounds& t : kReplyBounds) {
    if (reply != t.table) continue;
    for (const ColumnBound& b : t.columns) {
      const fnd::Value& v = record.get(b.column);
      if (v.isNull()) continue;
      const std::optional<double> n = finiteNumber(v);
      if (n && *n >= double(b.least) && *n <= double(b.most)) continue;
      return std::string(b.column) + " is " + v.stringValue().substr(0, 40) + ", beyond " + std::to_string(b.least) +
             " to " + std::to_string(b.most);
    }
  }
  return std::nullopt;
}

// --- outright grants ---

namespace {

// The largest coin grant the game makes at once: its largest coin pack ("HeartsMirel": 6000
// coins); a quest pays at most 300.
constexpr int64_t kMostCoins = 6000;

constexpr ColumnBound kGift[] = {{"coin", 0, kMostCoins}, {"vc", 0, kMostJewels}};

constexpr TableBounds kGrantBounds[] = {{"gift", kGift}};

}  // namespace

std::span<const TableBounds> grantBounds() { return kGrantBounds; }

std::optional<std::string> grantBeyondBounds(std::string_view reply, const fnd::Value& record) {
  for (const TableBounds& t : kGrantBounds) {
    if (reply != t.table) continue;
    for (const ColumnBound& b : t.columns) {
      const fnd::Value& v = record.get(b.column);
      if (v.isNull()) continue;
      if (v.kind() != fnd::Value::Kind::Integer)
        return std::string(b.column) + " is " + v.stringValue().substr(0, 40) + ", not a whole number";
      const int64_t n = v.longLongValue();
      if (n >= b.least && n <= b.most) continue;
      return std::string(b.column) + " is " + std::to_string(n) + ", beyond " + std::to_string(b.least) + " to " +
             std::to_string(b.most);
    }
  }
  return std::nullopt;
}

}  // namespace tables
