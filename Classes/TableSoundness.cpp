#include "TableSoundness.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <set>

#include "foundation/Date.h"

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

// --- the kinds and ranges of the columns a row is used by ---

// The columns each refreshed table holds as whole numbers: its ids, the ids it names, its counts,
// prices, weights and lengths of time. A real (259.9), a truth value or a text is no such number.
struct IntegerColumns {
  const char* table;
  std::span<const char* const> columns;
};
constexpr const char* kInvitationIntegers[] = {"id", "hour", "reward1", "reward2", "reward3", "reward4", "sd_id"};
constexpr const char* kSalesIntegers[] = {"id",       "sale_hour", "sale_type", "sale_percentage",
                                          "sale_id1", "sale_id2",  "sale_id3"};
constexpr const char* kDecoRouletteIntegers[] = {
    "id",         "series_id",  "sale_hour",  "sr_amount",  "r1_amount",  "r2_amount",  "r3_amount",
    "r4_amount",  "r5_amount",  "r6_amount",  "r7_amount",  "r8_amount",  "r9_amount",  "r10_amount",
    "r11_amount", "r12_amount", "r13_amount", "r14_amount"};
constexpr const char* kEventIntegers[] = {"id",
                                          "event_id",
                                          "chara_id",
                                          "time_to_action",
                                          "sweet_price_for_paid_action",
                                          "story_start_id",
                                          "story_end_id",
                                          "reward_deco_id",
                                          "reward_heart_count",
                                          "special_favorite_food",
                                          "favorite_food1",
                                          "favorite_food2",
                                          "favorite_food3",
                                          "special_favorite_food_normal",
                                          "special_favorite_food_special",
                                          "required_jewel"};
constexpr IntegerColumns kIntegerColumns[] = {{"Invitation", kInvitationIntegers},
                                              {"Sales", kSalesIntegers},
                                              {"DecoRoulette", kDecoRouletteIntegers},
                                              {"event", kEventIntegers}};

// No campaign, sale or series lasts a century; the shipped campaign lasts ten years. The bound
// keeps a start plus its hours a date the clock can hold.
constexpr int64_t kMostHours = 100 * 366 * 24;
// Lengths of time an event's round counts with (seconds): a negative one runs the round backwards.
constexpr const char* kEventDurations[] = {"time_to_action", "shrinking_speed"};
// The kinds of sale: jewel packs (1), market items (2), a sale that names none (3).
constexpr int64_t kSaleTypes[] = {1, 2, 3};
// A roulette series' box: the weights of its prizes (a row that weighs its prizes must weigh one).
constexpr const char* kRouletteWeights[] = {"sr_amount",  "r1_amount",  "r2_amount",  "r3_amount",  "r4_amount",
                                            "r5_amount",  "r6_amount",  "r7_amount",  "r8_amount",  "r9_amount",
                                            "r10_amount", "r11_amount", "r12_amount", "r13_amount", "r14_amount"};

std::string shown(const fnd::Value& v) { return v.stringValue().substr(0, 40); }

// A table in the text form of a property list holds every value as text; one that holds any
// number, truth value or date is typed, and its whole numbers must be integers.
bool isTyped(const fnd::Array& rows) {
  for (const fnd::Value& row : rows)
    if (const fnd::Dict* d = row.dict())
      for (const auto& [column, v] : *d)
        if (v.isNumber() || v.isDate()) return true;
  return false;
}

// A text that reads whole as a decimal integer ("12", "-3"), as the text form writes one.
bool isIntegerText(const fnd::Value& v) {
  const std::string* s = v.string();
  if (!s || s->empty() || s->size() > 19) return false;
  const size_t from = (*s)[0] == '-' ? 1 : 0;
  if (from == s->size()) return false;
  return std::all_of(s->begin() + long(from), s->end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Why the rows of `table` hold a value no row can be used with, or nothing.
std::optional<std::string> unsoundColumns(std::string_view table, const fnd::Array& rows) {
  std::span<const char* const> integers;
  for (const IntegerColumns& t : kIntegerColumns)
    if (table == t.table) integers = t.columns;
  const bool typed = isTyped(rows);
  std::set<int64_t> ids;
  for (size_t i = 0; i < rows.size(); ++i) {
    const fnd::Value& row = rows[i];
    for (const char* column : integers) {
      const fnd::Value& v = row.get(column);
      if (!v.isNull() && !v.isInteger() && (typed || !isIntegerText(v)))
        return rowName(i) + column + " is " + (v.isString() ? "\"" + shown(v) + "\"" : shown(v)) + ", not a whole number";
    }
    for (const char* column : kHourColumns) {
      const fnd::Value& hours = row.get(column);
      if (!hours.isNull() && hours.doubleValue() > double(kMostHours))
        return rowName(i) + column + " is " + shown(hours) + ", longer than " + std::to_string(kMostHours) + " hours";
    }
    if (const fnd::Value& id = row.get("id"); !id.isNull() && !ids.insert(id.longLongValue()).second)
      return rowName(i) + "id " + shown(id) + " is the id of an earlier row";
    if (table == "event") {
      for (const char* column : kEventDurations) {
        const fnd::Value& v = row.get(column);
        if (!v.isNull() && v.doubleValue() < 0) return rowName(i) + column + " is " + shown(v) + ", a negative length of time";
      }
      const fnd::Date* start = row.get("start_date").date();
      const fnd::Date* end = row.get("end_date").date();
      if (start && end && !(*start < *end))
        return rowName(i) + "end_date " + row.get("end_date").stringValue() + " is not after start_date " +
               row.get("start_date").stringValue();
    }
    if (table == "Sales") {
      const fnd::Value& type = row.get("sale_type");
      if (!type.isNull() && std::find(std::begin(kSaleTypes), std::end(kSaleTypes), type.longLongValue()) == std::end(kSaleTypes))
        return rowName(i) + "sale_type is " + shown(type) + ", no kind of sale";
    }
    if (table == "DecoRoulette") {
      bool weighed = false;
      int64_t weights = 0;
      for (const char* column : kRouletteWeights) {
        const fnd::Value& v = row.get(column);
        weighed = weighed || !v.isNull();
        weights += std::max<int64_t>(0, v.longLongValue());
      }
      if (weighed && weights == 0) return rowName(i) + "every prize weighs 0: the box holds nothing to draw";
    }
  }
  return std::nullopt;
}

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
  if (auto bad = unsoundColumns(table, rows)) return bad;
  return std::nullopt;
}

}  // namespace tables
