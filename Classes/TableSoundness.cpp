#include "TableSoundness.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace tables {
namespace {

constexpr RowReference kInvitation[] = {{"sd_id", "MarketSdMirel", "id", nullptr, 0}};
// A sale of type 1 puts jewel packs on sale, one of type 2 market items; type 3 names none.
constexpr RowReference kSales[] = {
    {"sale_id1", "HeartsMirel", "id", "sale_type", 1},   {"sale_id2", "HeartsMirel", "id", "sale_type", 1},
    {"sale_id3", "HeartsMirel", "id", "sale_type", 1},   {"sale_id1", "MarketSdMirel", "id", "sale_type", 2},
    {"sale_id2", "MarketSdMirel", "id", "sale_type", 2}, {"sale_id3", "MarketSdMirel", "id", "sale_type", 2}};
constexpr RowReference kDecoRoulette[] = {{"series_id", "DecoSeries", "series_id", nullptr, 0}};
constexpr RowReference kEvent[] = {{"reward_deco_id", "MarketSdMirel", "id", nullptr, 0},
                                   {"chara_id", "CharaMirel", "id", nullptr, 0},
                                   {"special_favorite_food", "FoodMirel", "id", nullptr, 0},
                                   {"favorite_food1", "FoodMirel", "id", nullptr, 0},
                                   {"favorite_food2", "FoodMirel", "id", nullptr, 0},
                                   {"favorite_food3", "FoodMirel", "id", nullptr, 0}};

constexpr TableReferences kReferences[] = {
    {"Invitation", kInvitation}, {"Sales", kSales}, {"DecoRoulette", kDecoRoulette}, {"event", kEvent}};

// Lengths of time in hours: a sale, a roulette series, an invitation campaign.
constexpr const char* kHourColumns[] = {"sale_hour", "hour"};
// Start dates: a sale's, a roulette series', an invitation campaign's. The screens count from them,
// so a text in their place would end the campaign or sale unseen.
constexpr const char* kDateColumns[] = {"updated_at"};

// A text that is a number as a whole ("nan", "1e999", "-inf") and no finite one.
bool isNonFiniteNumberText(const std::string& text) {
  if (text.empty() || text.size() > 64) return false;
  errno = 0;
  char* end = nullptr;
  const double d = std::strtod(text.c_str(), &end);
  return end && *end == '\0' && end != text.c_str() && !std::isfinite(d);
}

// The first non-finite number in `v` (itself, or in a list or record it holds), as text.
std::optional<std::string> nonFinite(const fnd::Value& v, int depth = 0) {
  if (depth > 16) return std::nullopt;  // the parser bounds the depth; this only keeps the walk finite
  if (v.isReal() && !std::isfinite(v.doubleValue())) return v.stringValue();
  if (v.isString() && isNonFiniteNumberText(v.stringValue())) return "\"" + v.stringValue() + "\"";
  if (v.isArray())
    for (const fnd::Value& e : *v.array())
      if (auto bad = nonFinite(e, depth + 1)) return bad;
  if (v.isDict())
    for (const auto& [key, e] : *v.dict())
      if (auto bad = nonFinite(e, depth + 1)) return bad;
  return std::nullopt;
}

std::string rowName(size_t i) { return "row " + std::to_string(i + 1) + ": "; }

}  // namespace

std::span<const TableReferences> rowReferences() { return kReferences; }

std::optional<std::string> unsoundRows(std::string_view table, const fnd::Array& rows, const RowLookup& names) {
  const TableReferences* refs = nullptr;
  for (const TableReferences& t : kReferences)
    if (table == t.table) refs = &t;
  for (size_t i = 0; i < rows.size(); ++i) {
    const fnd::Value& row = rows[i];
    if (row.isDict())
      for (const auto& [column, v] : *row.dict())
        if (auto bad = nonFinite(v)) return rowName(i) + column.stringValue() + " is " + *bad + ", not a finite number";
    for (const char* column : kHourColumns) {
      const fnd::Value& hours = row.get(column);
      if (!hours.isNull() && hours.doubleValue() < 0)
        return rowName(i) + column + " is " + hours.stringValue().substr(0, 40) + ", a negative length of time";
    }
    for (const char* column : kDateColumns) {
      const fnd::Value& start = row.get(column);
      if (!start.isNull() && !start.isDate())
        return rowName(i) + column + " is " + start.stringValue().substr(0, 40) + ", not a date";
    }
    if (!refs) continue;
    for (const RowReference& r : refs->references) {
      if (r.onlyIf && row.get(r.onlyIf).longLongValue() != r.onlyIfValue) continue;
      const fnd::Value& id = row.get(r.column);
      if (id.isNull()) continue;  // a missing column names nothing
      if (!names(r.table, r.idColumn, id.longLongValue()))
        return rowName(i) + r.column + " is " + id.stringValue().substr(0, 40) + ", which names no row of " + r.table;
    }
  }
  return std::nullopt;
}

}  // namespace tables
