#pragma once
// How each kind of player-record member is held, made new, written to and read from the keyed
// archive, shown as a value and set from one. UserDataMembers.h names the kind of every member;
// the code that walks the members calls these traits, so each rule lives in one place.

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "Data/TileData.h"
#include "foundation/KeyedArchive.h"
#include "foundation/Log.h"
#include "foundation/Value.h"

namespace mirel::userdata {

// The tokens of the default and absent columns that are not plain numbers.
enum class Init { Empty, None, FarmName, Now, Epoch, NowMinus10, PackageMajor, PackageMinor, PackageBuild };

// How far a member may go in a player's record. `size` bounds a loaded text (characters) or list
// or map (entries): a larger one is refused before it is built, noted as unusable and read as
// absent (the file holding it is kept aside). `lo`..`hi` is the range a player's number stays in:
// a loaded value outside it is kept as it is and logged once.
struct Limit {
  uint64_t size = 0;  // 0: no bound
  int64_t lo = std::numeric_limits<int64_t>::min();
  int64_t hi = std::numeric_limits<int64_t>::max();
};

// The tokens of the limit column.
namespace limits {
inline constexpr Limit Any{};
constexpr Limit Text(uint64_t characters) { return Limit{characters}; }
constexpr Limit Entries(uint64_t entries) { return Limit{entries}; }
inline constexpr Limit NonNegative{0, 0, std::numeric_limits<int64_t>::max()};
// The player's level: 1 and up (31 is the highest XP reaches; the level table goes to 100).
inline constexpr Limit Level{0, 1, 100};
}  // namespace limits

// What a new or loaded record takes from outside: one "now" for all its dates, the localized farm
// name and the version of the package's table set.
struct Context {
  fnd::Date now;
  std::string farmName;
  int32_t packageMajor = 0;
  int32_t packageMinor = 0;
  int32_t packageBuild = 0;
};

namespace detail {

template <typename T, typename S>
T number(const Context& c, S column) {
  if constexpr (std::is_same_v<S, Init>) {
    switch (column) {
      case Init::PackageMajor: return static_cast<T>(c.packageMajor);
      case Init::PackageMinor: return static_cast<T>(c.packageMinor);
      case Init::PackageBuild: return static_cast<T>(c.packageBuild);
      default: return T{};
    }
  } else {
    return static_cast<T>(column);
  }
}

inline std::optional<fnd::Date> date(const Context& c, Init column) {
  switch (column) {
    case Init::Now: return c.now;
    case Init::NowMinus10: return c.now - 10.0;
    case Init::Epoch: return fnd::Date::fromUnix(0);
    default: return std::nullopt;
  }
}

// Integers set from a value: numbers by value, texts by the platform's head-of-text rule.
inline bool integerFrom(const fnd::Value& v, int64_t& out) {
  if (!v.isNumber() && !v.isString()) return false;
  out = v.longLongValue();
  return true;
}

// How a value that does not fit a member is named in the load's notes.
inline std::string describe(const fnd::Value& v) {
  switch (v.kind()) {
    case fnd::Value::Kind::Null: return "nothing";
    case fnd::Value::Kind::Bool: return "a boolean";
    case fnd::Value::Kind::Integer: return "the integer " + v.stringValue();
    case fnd::Value::Kind::Real: return "the number " + v.stringValue();
    case fnd::Value::Kind::String: return "a text";
    case fnd::Value::Kind::Data: return "data";
    case fnd::Value::Kind::Date: return "a date";
    case fnd::Value::Kind::Array: return "a list";
    case fnd::Value::Kind::Dict: return "a map";
    case fnd::Value::Kind::Point: return "a point";
    case fnd::Value::Kind::Object: return "a " + v.typeName() + " record";
  }
  return "an unknown value";
}

// Notes on the coder that the member under `key` holds a value it cannot take; the member then
// reads as it would when absent.
// `owner` names the record when it is not the player record ("a tile record's ").
inline void unusable(fnd::KeyedUnarchiver& u, std::string_view key, std::string_view expected, const fnd::Value& found,
                     std::string_view owner = {}) {
  u.noteUnusable(std::string(owner) + "\"" + std::string(key) + "\" holds " + describe(found) + " where " +
                 std::string(expected) + " belongs");
}

// The number under `key`: nothing when absent; a value of another kind is noted and gives nothing.
inline std::optional<fnd::Value> numberAt(fnd::KeyedUnarchiver& u, std::string_view key, std::string_view expected,
                                          std::string_view owner = {}) {
  if (!u.containsValue(key)) return std::nullopt;
  if (auto n = u.decodeNumber(key)) return n;
  const fnd::Value found = u.decodeObject(key);
  if (!u.failed()) unusable(u, key, expected, found, owner);
  return std::nullopt;
}

// An integer member: integers and booleans as stored, a real without a fraction as the integer it
// is. A real with a fraction, a value out of the member's range or one of another kind is noted
// (it would be lost on the next save) and reads 0.
template <typename T>
T integerAt(fnd::KeyedUnarchiver& u, std::string_view key, std::string_view owner = {}) {
  const char* expected = sizeof(T) == 8 ? "a 64-bit integer" : "a 32-bit integer";
  const auto n = numberAt(u, key, expected, owner);
  if (!n) return T{0};
  if (n->isReal()) {
    const double d = n->doubleValue();
    // The range check is on doubles: 2^63 itself is not representable as int64.
    const double lo = static_cast<double>(std::numeric_limits<T>::min());
    const double hi = -lo;
    if (!std::isfinite(d) || std::trunc(d) != d || d < lo || d >= hi) {
      unusable(u, key, expected, *n, owner);
      return T{0};
    }
    return static_cast<T>(d);
  }
  const int64_t i = n->longLongValue();
  if constexpr (sizeof(T) < 8) {
    if (i < std::numeric_limits<T>::min() || i > std::numeric_limits<T>::max()) {
      unusable(u, key, expected, *n, owner);
      return T{0};
    }
  }
  return static_cast<T>(i);
}

// An object member: the decoded object when `fits` takes it; none (null) is taken as empty; any
// other value is noted and gives null.
// `take`: the member keeps the value as its own (a list or map it changes in place).
template <typename Fits>
fnd::Value objectAt(fnd::KeyedUnarchiver& u, std::string_view key, std::string_view expected, Fits fits,
                    std::string_view owner = {}, bool take = false) {
  fnd::Value v = take ? u.takeObject(key) : u.decodeObject(key);
  if (v.isNull() || fits(v)) return v;
  // A value that failed to decode fails the whole archive; only a decoded one of the wrong kind is noted.
  if (!u.failed()) unusable(u, key, expected, v, owner);
  return fnd::Value();
}

// Logs a loaded number outside the range a player's record stays in; the value is kept.
inline void checkRange(std::string_view key, int64_t v, const Limit& limit) {
  if (v >= limit.lo && v <= limit.hi) return;
  fnd::logWarning("UserData", "the saved \"", key, "\" is ", v, ", outside ", limit.lo, " to ", limit.hi,
                  " where a player's record stays; it is loaded as it is");
}

// True (and noted on the coder: the member then reads as absent) when the object under `key` is
// larger than the member's bound; checked before the object is built.
// `what` names the kind and `unit` what its size counts ("a text", "characters").
inline bool oversized(fnd::KeyedUnarchiver& u, std::string_view key, std::string_view what, std::string_view unit,
                      const Limit& limit) {
  if (limit.size == 0) return false;
  const auto size = u.sizeOf(key);
  if (!size || *size <= limit.size) return false;
  u.noteUnusable("\"" + std::string(key) + "\" holds " + std::string(what) + " of " + std::to_string(*size) + " " +
                 std::string(unit) + ", above the " + std::to_string(limit.size) + " a player's record can need");
  return true;
}

inline int32_t clampToInt32(int64_t v) {
  if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

template <typename T, bool Clamp, bool Observed>
struct Integer {
  using type = T;
  static constexpr bool archived = true;
  static constexpr bool clamps = Clamp;
  static constexpr bool observed = Observed;
  template <typename S> static T make(const Context& c, S column) { return number<T>(c, column); }
  // A stored or absent 0 becomes the absent column (0 for all but the members where 0 means unset).
  template <typename S> static T fromArchived(T stored, const Context& c, S absent) {
    return stored == 0 ? number<T>(c, absent) : stored;
  }
  static T checked(std::string_view key, T v, const Limit& limit) {
    checkRange(key, static_cast<int64_t>(v), limit);
    return v;
  }
  static fnd::Value toValue(T v) {
    if constexpr (sizeof(T) == 8) return fnd::Value::int64(v);
    else return fnd::Value::int32(v);
  }
  static bool fromValue(const fnd::Value& v, T& out) {
    int64_t i = 0;
    if (!integerFrom(v, i)) return false;
    if constexpr (sizeof(T) == 8) out = i;
    else out = clampToInt32(i);
    return true;
  }
  static T store(T v) {
    if constexpr (Clamp) return v < 0 ? T{0} : v;
    else return v;
  }
};

// An integer archived at its own width ("int" or "int64").
template <typename T, bool Clamp, bool Observed>
struct NativeInteger : Integer<T, Clamp, Observed> {
  using Base = Integer<T, Clamp, Observed>;
  static constexpr const char* name = sizeof(T) == 8 ? "int64" : "int";
  static void encode(fnd::KeyedArchiver& a, std::string_view key, T v) {
    if constexpr (sizeof(T) == 8) a.encodeInt64(key, v);
    else a.encodeInt32(key, v);
  }
  template <typename S>
  static T decode(fnd::KeyedUnarchiver& u, std::string_view key, const Context& c, S absent, const Limit& limit) {
    return Base::checked(key, Base::fromArchived(integerAt<T>(u, key), c, absent), limit);
  }
};

}  // namespace detail

struct Int32 : detail::NativeInteger<int32_t, false, false> {};
struct Int32Clamp : detail::NativeInteger<int32_t, true, false> {};
struct Int64 : detail::NativeInteger<int64_t, false, false> {};
struct Int64Clamp : detail::NativeInteger<int64_t, true, false> {};
struct Int64Observed : detail::NativeInteger<int64_t, true, true> {};
// Held as a 32-bit integer; written sign-extended as a 64-bit one. A stored value beyond 32 bits
// is refused like any 32-bit member's, not wrapped into a different level. Its changes are
// reported to observers.
struct LvInt : detail::Integer<int32_t, false, true> {
  static constexpr const char* name = "int as int64";
  static void encode(fnd::KeyedArchiver& a, std::string_view key, int32_t v) { a.encodeInt64(key, static_cast<int64_t>(v)); }
  template <typename S>
  static int32_t decode(fnd::KeyedUnarchiver& u, std::string_view key, const Context& c, S absent, const Limit& limit) {
    return checked(key, fromArchived(detail::integerAt<int32_t>(u, key), c, absent), limit);
  }
};
// Held as a 32-bit integer, written as a double of the same value, read back dropping any fraction.
struct IntAsDouble : detail::Integer<int32_t, false, false> {
  static constexpr const char* name = "int as double";
  static void encode(fnd::KeyedArchiver& a, std::string_view key, int32_t v) { a.encodeDouble(key, static_cast<double>(v)); }
  template <typename S>
  static int32_t decode(fnd::KeyedUnarchiver& u, std::string_view key, const Context& c, S absent, const Limit& limit) {
    const auto n = detail::numberAt(u, key, "a number");
    const double d = n ? n->doubleValue() : 0.0;
    int32_t v = 0;
    if (std::isfinite(d)) v = detail::clampToInt32(static_cast<int64_t>(std::trunc(std::fmax(std::fmin(d, 9.0e18), -9.0e18))));
    return checked(key, fromArchived(v, c, absent), limit);
  }
};

struct Bool {
  using type = bool;
  static constexpr const char* name = "bool";
  static constexpr bool archived = true, clamps = false, observed = false;
  static bool make(const Context&, bool column) { return column; }
  static void encode(fnd::KeyedArchiver& a, std::string_view key, bool v) { a.encodeBool(key, v); }
  static bool decode(fnd::KeyedUnarchiver& u, std::string_view key, const Context&, bool, const Limit&) {
    const auto n = detail::numberAt(u, key, "a boolean");
    return n && n->boolValue();
  }
  static fnd::Value toValue(bool v) { return fnd::Value(v); }
  static bool fromValue(const fnd::Value& v, bool& out) {
    if (!v.isNumber() && !v.isString()) return false;
    out = v.boolValue();
    return true;
  }
  static bool store(bool v) { return v; }
};

struct Float {
  using type = float;
  static constexpr const char* name = "float";
  static constexpr bool archived = true, clamps = false, observed = false;
  static float make(const Context&, float column) { return column; }
  static void encode(fnd::KeyedArchiver& a, std::string_view key, float v) { a.encodeFloat(key, v); }
  static float decode(fnd::KeyedUnarchiver& u, std::string_view key, const Context&, float, const Limit&) {
    const auto n = detail::numberAt(u, key, "a number");
    return n ? n->floatValue() : 0.0f;
  }
  static fnd::Value toValue(float v) { return fnd::Value::float32(v); }
  static bool fromValue(const fnd::Value& v, float& out) {
    if (!v.isNumber() && !v.isString()) return false;
    out = v.floatValue();
    return true;
  }
  static float store(float v) { return v; }
};

struct String {
  using type = std::string;
  static constexpr const char* name = "string";
  static constexpr bool archived = true, clamps = false, observed = false;
  static std::string make(const Context& c, Init column) { return column == Init::FarmName ? c.farmName : std::string(); }
  static void encode(fnd::KeyedArchiver& a, std::string_view key, const std::string& v) { a.encodeObject(key, fnd::Value(v)); }
  static std::string decode(fnd::KeyedUnarchiver& u, std::string_view key, const Context& c, Init absent,
                            const Limit& limit) {
    if (!u.containsValue(key) || detail::oversized(u, key, "a text", "characters", limit)) return make(c, absent);
    const fnd::Value v = detail::objectAt(u, key, "a text", [](const fnd::Value& x) { return x.isString(); });
    return v.isString() ? *v.string() : std::string();
  }
  static fnd::Value toValue(const std::string& v) { return fnd::Value(v); }
  static bool fromValue(const fnd::Value& v, std::string& out) {
    if (!v.isString()) return false;
    out = *v.string();
    return true;
  }
  static std::string store(std::string v) { return v; }
};

// A text that may be none (the installation identifier).
struct OptString {
  using type = std::optional<std::string>;
  static constexpr const char* name = "string or none";
  static constexpr bool archived = true, clamps = false, observed = false;
  static type make(const Context&, Init column) { return column == Init::None ? type() : type(std::string()); }
  static void encode(fnd::KeyedArchiver& a, std::string_view key, const type& v) {
    a.encodeObject(key, v ? fnd::Value(*v) : fnd::Value());
  }
  static type decode(fnd::KeyedUnarchiver& u, std::string_view key, const Context& c, Init absent, const Limit& limit) {
    if (!u.containsValue(key) || detail::oversized(u, key, "a text", "characters", limit)) return make(c, absent);
    const fnd::Value v = detail::objectAt(u, key, "a text", [](const fnd::Value& x) { return x.isString(); });
    return v.isString() ? type(*v.string()) : type();
  }
  static fnd::Value toValue(const type& v) { return v ? fnd::Value(*v) : fnd::Value(); }
  static bool fromValue(const fnd::Value& v, type& out) {
    if (v.isNull()) { out.reset(); return true; }
    if (!v.isString()) return false;
    out = *v.string();
    return true;
  }
  static type store(type v) { return v; }
};

struct Date {
  using type = std::optional<fnd::Date>;
  static constexpr const char* name = "date";
  static constexpr bool archived = true, clamps = false, observed = false;
  static type make(const Context& c, Init column) { return detail::date(c, column); }
  static void encode(fnd::KeyedArchiver& a, std::string_view key, const type& v) {
    a.encodeObject(key, v ? fnd::Value(*v) : fnd::Value());
  }
  static type decode(fnd::KeyedUnarchiver& u, std::string_view key, const Context& c, Init absent, const Limit&) {
    if (!u.containsValue(key)) return make(c, absent);
    const fnd::Value v = detail::objectAt(u, key, "a date", [](const fnd::Value& x) { return x.isDate(); });
    return v.isDate() ? type(*v.date()) : type();
  }
  static fnd::Value toValue(const type& v) { return v ? fnd::Value(*v) : fnd::Value(); }
  static bool fromValue(const fnd::Value& v, type& out) {
    if (v.isNull()) { out.reset(); return true; }
    if (!v.isDate()) return false;
    out = *v.date();
    return true;
  }
  static type store(type v) { return v; }
};

struct List {
  using type = fnd::Array;
  static constexpr const char* name = "list";
  static constexpr bool archived = true, clamps = false, observed = false;
  static type make(const Context&, Init) { return {}; }
  static void encode(fnd::KeyedArchiver& a, std::string_view key, const type& v) { a.encodeObject(key, v); }
  static type decode(fnd::KeyedUnarchiver& u, std::string_view key, const Context&, Init, const Limit& limit) {
    if (!u.containsValue(key) || detail::oversized(u, key, "a list", "entries", limit)) return type();
    fnd::Value v = detail::objectAt(u, key, "a list", [](const fnd::Value& x) { return x.isArray(); }, {}, true);
    return v.isArray() ? std::move(*v.mutableArray()) : type();
  }
  static fnd::Value toValue(const type& v) { return fnd::Value(v); }
  static bool fromValue(const fnd::Value& v, type& out) {
    if (!v.isArray()) return false;
    out = *v.array();
    return true;
  }
  static type store(type v) { return v; }
};

struct Map {
  using type = fnd::Dict;
  static constexpr const char* name = "map";
  static constexpr bool archived = true, clamps = false, observed = false;
  static type make(const Context&, Init) { return {}; }
  static void encode(fnd::KeyedArchiver& a, std::string_view key, const type& v) { a.encodeObject(key, v); }
  static type decode(fnd::KeyedUnarchiver& u, std::string_view key, const Context&, Init, const Limit& limit) {
    if (!u.containsValue(key) || detail::oversized(u, key, "a map", "entries", limit)) return type();
    fnd::Value v = detail::objectAt(u, key, "a map", [](const fnd::Value& x) { return x.isDict(); }, {}, true);
    return v.isDict() ? std::move(*v.mutableDict()) : type();
  }
  static fnd::Value toValue(const type& v) { return fnd::Value(v); }
  static bool fromValue(const fnd::Value& v, type& out) {
    if (!v.isDict()) return false;
    out = *v.dict();
    return true;
  }
  static type store(type v) { return v; }
};

// The farm's tile records by tile tag text. An entry that is not a tile record is noted and left
// out (the file that held it is kept); the farm goes on with the others.
struct TileMap : Map {
  static constexpr const char* name = "map of tile records";
  static type decode(fnd::KeyedUnarchiver& u, std::string_view key, const Context& c, Init absent, const Limit& limit) {
    type tiles = Map::decode(u, key, c, absent, limit);
    std::vector<fnd::Value> unusable;
    for (const auto& [tag, v] : tiles) {
      if (v.objectAs<TileData>()) continue;
      u.noteUnusable("\"" + std::string(key) + "\" entry \"" + tag.stringValue() + "\" holds " + detail::describe(v) +
                     " where a tile record belongs");
      unusable.push_back(tag);
    }
    for (const auto& tag : unusable) tiles.erase(tag);
    return tiles;
  }
  static bool fromValue(const fnd::Value& v, type& out) {
    if (!v.isDict()) return false;
    for (const auto& [tag, tile] : *v.dict())
      if (!tile.objectAs<TileData>()) return false;
    out = *v.dict();
    return true;
  }
};

// Held in memory only: never written, never read, none after loading.
struct MemoryList {
  using type = std::optional<fnd::Array>;
  static constexpr const char* name = "list (not archived)";
  static constexpr bool archived = false, clamps = false, observed = false;
  static type make(const Context&, Init) { return std::nullopt; }
  static void encode(fnd::KeyedArchiver&, std::string_view, const type&) {}
  static type decode(fnd::KeyedUnarchiver&, std::string_view, const Context&, Init, const Limit&) { return std::nullopt; }
  static fnd::Value toValue(const type& v) { return v ? fnd::Value(*v) : fnd::Value(); }
  static bool fromValue(const fnd::Value& v, type& out) {
    if (v.isNull()) { out.reset(); return true; }
    if (!v.isArray()) return false;
    out = *v.array();
    return true;
  }
  static type store(type v) { return v; }
};

}  // namespace mirel::userdata
