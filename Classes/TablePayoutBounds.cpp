#include "TablePayoutBounds.h"

#include <cmath>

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

}  // namespace tables
