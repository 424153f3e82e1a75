#include "Data/TileData.h"

#include <mutex>

#include "Data/UserDataKinds.h"

std::string TileData::tileKey(int32_t x, int32_t y) { return std::to_string(tileTag(x, y)); }

fnd::RefPtr<TileData> TileData::initWithTileData(const TileData& other) {
  auto t = fnd::makeRef<TileData>();
  t->GID_ = other.GID_;
  t->ID_ = other.ID_;
  t->size_ = other.size_;
  t->TimeLeftCrops_ = other.TimeLeftCrops_;
  t->TimeCrops_ = other.TimeCrops_;
  t->TimeLeft_ = other.TimeLeft_;
  t->Time_ = other.Time_;
  t->x_ = other.x_;
  t->y_ = other.y_;
  t->level_ = other.level_;
  t->flip_ = other.flip_;
  return t;
}

fnd::RefPtr<TileData> TileData::initWithCoder(fnd::KeyedUnarchiver& coder) {
  using namespace mirel::userdata::detail;
  constexpr std::string_view kOwner = "a tile record's ";
  auto t = fnd::makeRef<TileData>();
  auto date = [&](std::string_view key) -> std::optional<fnd::Date> {
    if (!coder.containsValue(key)) return std::nullopt;  // omitted when none
    const fnd::Value v = objectAt(coder, key, "a date", [](const fnd::Value& x) { return x.isDate(); }, kOwner);
    if (const fnd::Date* d = v.date()) return *d;
    return std::nullopt;
  };
  auto integer = [&](std::string_view key) { return integerAt<int32_t>(coder, key, kOwner); };
  t->GID_ = integer("gid");
  t->Time_ = date("time");
  t->x_ = integer("x");
  t->y_ = integer("y");
  t->level_ = integer("level");
  t->TimeCrops_ = date("timecrops");
  t->ID_ = integer("id");
  const auto flip = numberAt(coder, "flip_flag", "a boolean", kOwner);
  t->flip_ = flip && flip->boolValue();
  // No default here: a record archived without "size" loads 0.
  t->size_ = integer("size");
  return t;
}

void TileData::encodeWithCoder(fnd::KeyedArchiver& coder) const {
  coder.encodeInt32("gid", GID_);
  if (Time_) coder.encodeObject("time", fnd::Value(*Time_));
  coder.encodeInt32("x", x_);
  coder.encodeInt32("y", y_);
  coder.encodeInt32("level", level_);
  if (TimeCrops_) coder.encodeObject("timecrops", fnd::Value(*TimeCrops_));
  coder.encodeInt32("id", ID_);
  coder.encodeBool("flip_flag", flip_);
  coder.encodeInt32("size", size_);
}

bool TileData::isEqual(const fnd::Codable& other) const {
  const auto* o = dynamic_cast<const TileData*>(&other);
  return o && GID_ == o->GID_ && Time_ == o->Time_ && x_ == o->x_ && y_ == o->y_ && level_ == o->level_ &&
         TimeCrops_ == o->TimeCrops_ && ID_ == o->ID_ && flip_ == o->flip_ && size_ == o->size_;
}

void TileData::registerClass() {
  static std::once_flag once;
  std::call_once(once, [] {
    fnd::ClassRegistry::add("TileData", [](fnd::KeyedUnarchiver& coder) -> fnd::RefPtr<fnd::Codable> {
      return TileData::initWithCoder(coder);
    });
  });
}
