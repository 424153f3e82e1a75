#include "Data/FarmSnapshot.h"

#include "Data/TileData.h"
#include "foundation/KeyedArchive.h"
#include "foundation/Settings.h"

namespace {

bool fail(std::string* error, std::string message) {
  if (error) *error = std::move(message);
  return false;
}

}  // namespace

FarmSnapshot FarmSnapshot::fromRecord(const UserData& status, std::string_view appVersion) {
  FarmSnapshot s;
  s.tiles = status.Tiles();
  s.animationdeco = status.AnimationDecos();
  s.appversion = std::string(appVersion);
  return s;
}

FarmSnapshot FarmSnapshot::fromRecord(const UserData& status) {
  return fromRecord(status, fnd::Settings::shared().string("bundle_version"));
}

fnd::Value FarmSnapshot::toValue() const {
  fnd::Dict d;
  d.set("tiles", fnd::Value(tiles));
  d.set("animationdeco", fnd::Value(animationdeco));
  if (appversion) d.set("appversion", fnd::Value(*appversion));
  return fnd::Value(std::move(d));
}

std::vector<uint8_t> FarmSnapshot::archive() const {
  TileData::registerClass();
  fnd::KeyedArchiver archiver;
  archiver.encodeObject(toValue());  // without a key: the archive's "$0"
  return archiver.finish();
}

std::optional<FarmSnapshot> FarmSnapshot::read(std::span<const uint8_t> bytes, std::string* error) {
  TileData::registerClass();
  fnd::KeyedUnarchiver::Options options;
  options.allowedClasses = std::vector<std::string>{"TileData"};
  std::string openError;
  auto reader = fnd::KeyedUnarchiver::open(bytes, options, &openError);
  if (!reader) {
    fail(error, "not a keyed archive (" + openError + ")");
    return std::nullopt;
  }
  const fnd::Value root = reader->decodeObject();
  if (reader->failed()) {
    fail(error, "the archive cannot be decoded (" + reader->error() + ")");
    return std::nullopt;
  }
  if (!root.isDict()) {
    fail(error, "the archive's root is a " + root.typeName() + ", not a dictionary");
    return std::nullopt;
  }
  FarmSnapshot s;
  const fnd::Value& tiles = root.get("tiles");
  if (tiles.isDict()) {
    for (const auto& [key, value] : *tiles.dict()) {
      if (!key.isString() || !value.objectAs<TileData>()) {
        fail(error, "\"tiles\" holds an entry that is not a tile record under a text key");
        return std::nullopt;
      }
      s.tiles.set(key, value);
    }
  } else if (!tiles.isNull()) {
    fail(error, "\"tiles\" is a " + tiles.typeName() + ", not a dictionary");
    return std::nullopt;
  } else {
    s.hasTiles = false;
  }
  const fnd::Value& decos = root.get("animationdeco");
  if (decos.isArray()) {
    for (const auto& item : *decos.array()) {
      if (!item.isString() && !item.isNumber()) {
        fail(error, "\"animationdeco\" holds a " + item.typeName());
        return std::nullopt;
      }
    }
    s.animationdeco = *decos.array();
  } else if (!decos.isNull()) {
    fail(error, "\"animationdeco\" is a " + decos.typeName() + ", not an array");
    return std::nullopt;
  }
  const fnd::Value& version = root.get("appversion");
  if (version.isString()) {
    s.appversion = *version.string();
  } else if (!version.isNull()) {
    fail(error, "\"appversion\" is a " + version.typeName() + ", not a text");
    return std::nullopt;
  }
  return s;
}
