#include "Data/TileData.h"

#include <mutex>

#include "Data/UserDataKinds.h"

namespace {

using namespace mirel::userdata::detail;
constexpr std::string_view kOwner = "a tile record's ";

// How each kind of tile-record member is written to and read from the keyed archive, copied and
// compared. A value the reader cannot take is noted on the coder and reads as absent.
struct Int32Member {
  static void write(fnd::KeyedArchiver& a, std::string_view key, int32_t v) { a.encodeInt32(key, v); }
  static void read(fnd::KeyedUnarchiver& u, std::string_view key, int32_t& v) { v = integerAt<int32_t>(u, key, kOwner); }
  static bool same(int32_t a, int32_t b) { return a == b; }
};

// A date, left out of the archive when there is none.
struct DateMember {
  using type = std::optional<fnd::Date>;
  static void write(fnd::KeyedArchiver& a, std::string_view key, const type& v) {
    if (v) a.encodeObject(key, fnd::Value(*v));
  }
  static void read(fnd::KeyedUnarchiver& u, std::string_view key, type& v) {
    v.reset();
    if (!u.containsValue(key)) return;
    const fnd::Value found = objectAt(u, key, "a date", [](const fnd::Value& x) { return x.isDate(); }, kOwner);
    if (const fnd::Date* d = found.date()) v = *d;
  }
  static bool same(const type& a, const type& b) { return a == b; }
};

struct BoolMember {
  static void write(fnd::KeyedArchiver& a, std::string_view key, bool v) { a.encodeBool(key, v); }
  static void read(fnd::KeyedUnarchiver& u, std::string_view key, bool& v) {
    const auto n = numberAt(u, key, "a boolean", kOwner);
    v = n && n->boolValue();
  }
  static bool same(bool a, bool b) { return a == b; }
};

// Copied with the record; never archived and not part of its equality (the timers' lengths, which
// the farm fills from the item tables).
struct CarriedMember {
  template <typename T> static void write(fnd::KeyedArchiver&, std::string_view, const T&) {}
  template <typename T> static void read(fnd::KeyedUnarchiver&, std::string_view, T&) {}
  template <typename T> static bool same(const T&, const T&) { return true; }
};

}  // namespace

// The one table of a tile record's members, in archive order: M(kind, member, archive key). The
// reader, the writer, the copy and the comparison all walk it. A record archived without "size"
// loads 0 (there is no default on load). The scratch point and ifFromGrowBack are not in it: a copy
// starts with them clear.
#define MIREL_TILEDATA_MEMBERS(M)    \
  M(Int32Member, GID_, "gid")         \
  M(DateMember, Time_, "time")        \
  M(Int32Member, x_, "x")             \
  M(Int32Member, y_, "y")             \
  M(Int32Member, level_, "level")     \
  M(DateMember, TimeCrops_, "timecrops") \
  M(Int32Member, ID_, "id")           \
  M(BoolMember, flip_, "flip_flag")   \
  M(Int32Member, size_, "size")       \
  M(CarriedMember, TimeLeft_, "")     \
  M(CarriedMember, TimeLeftCrops_, "")

std::string TileData::tileKey(int32_t x, int32_t y) { return std::to_string(tileTag(x, y)); }

fnd::RefPtr<TileData> TileData::initWithTileData(const TileData& other) {
  auto t = fnd::makeRef<TileData>();
#define MIREL_TD_COPY(K, m, key) t->m = other.m;
  MIREL_TILEDATA_MEMBERS(MIREL_TD_COPY)
#undef MIREL_TD_COPY
  return t;
}

fnd::RefPtr<TileData> TileData::initWithCoder(fnd::KeyedUnarchiver& coder) {
  auto t = fnd::makeRef<TileData>();
#define MIREL_TD_READ(K, m, key) K::read(coder, key, t->m);
  MIREL_TILEDATA_MEMBERS(MIREL_TD_READ)
#undef MIREL_TD_READ
  return t;
}

void TileData::encodeWithCoder(fnd::KeyedArchiver& coder) const {
#define MIREL_TD_WRITE(K, m, key) K::write(coder, key, m);
  MIREL_TILEDATA_MEMBERS(MIREL_TD_WRITE)
#undef MIREL_TD_WRITE
}

bool TileData::isEqual(const fnd::Codable& other) const {
  const auto* o = dynamic_cast<const TileData*>(&other);
  if (!o) return false;
#define MIREL_TD_SAME(K, m, key) \
  if (!K::same(m, o->m)) return false;
  MIREL_TILEDATA_MEMBERS(MIREL_TD_SAME)
#undef MIREL_TD_SAME
  return true;
}

void TileData::registerClass() {
  static std::once_flag once;
  std::call_once(once, [] {
    fnd::ClassRegistry::add("TileData", [](fnd::KeyedUnarchiver& coder) -> fnd::RefPtr<fnd::Codable> {
      return TileData::initWithCoder(coder);
    });
  });
}
