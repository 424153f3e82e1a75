// resbuild_featured SOURCE OUTDIR [STAMP]
//
// Writes the default featured farm (resources/featured/featured.json) as the keyed archives
// "Featured.plist" and "Featured_old.plist", through the game's own farm-snapshot coder so the
// farm-visit reader takes it exactly as it takes a downloaded farm.
#include <cstdio>

#include "Data/FarmSnapshot.h"
#include "Data/TileData.h"
#include "ResBuild.h"
#include "foundation/Log.h"

namespace {
constexpr const char* kTag = "resbuild";

bool buildFeatured(const std::filesystem::path& source, const std::filesystem::path& out) {
  auto json = resbuild::readJson(source);
  if (!json || !json->contains("tiles") || !(*json)["tiles"].is_array()) {
    fnd::logError(kTag, "featured: ", source.string(), " has no tiles");
    return false;
  }
  FarmSnapshot snapshot;
  for (const auto& t : (*json)["tiles"]) {
    if (!t.contains("x") || !t.contains("y") || !t.contains("gid")) {
      fnd::logError(kTag, "featured: a tile without its position or state: ", t.dump());
      return false;
    }
    auto tile = fnd::makeRef<TileData>();
    tile->setGID(t["gid"].get<int32_t>());
    tile->setID(t.value("id", 0));
    tile->setSize(t.value("size", 11));
    tile->setX(t["x"].get<int32_t>());
    tile->setY(t["y"].get<int32_t>());
    tile->setLevel(t.value("level", 0));
    tile->setFlip(t.value("flip_flag", false));
    const std::string key = TileData::tileKey(tile->x(), tile->y());
    if (snapshot.tiles.contains(key)) {
      fnd::logError(kTag, "featured: two tiles at ", key);
      return false;
    }
    snapshot.tiles.set(key, fnd::Value(fnd::RefPtr<fnd::Codable>(tile.get())));
  }
  for (const auto& d : json->value("animationdeco", resbuild::Json::array()))
    snapshot.animationdeco.push_back(fnd::Value(d.get<std::string>()));
  if (json->contains("appversion")) snapshot.appversion = (*json)["appversion"].get<std::string>();
  auto bytes = snapshot.archive();
  if (bytes.empty() || !FarmSnapshot::read(bytes)) {
    fnd::logError(kTag, "featured: the snapshot does not read back");
    return false;
  }
  return resbuild::writeFile(out / "Featured.plist", bytes) && resbuild::writeFile(out / "Featured_old.plist", bytes);
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) {
    std::fprintf(stderr, "usage: resbuild_featured SOURCE OUTDIR [STAMP]\n");
    return 2;
  }
  bool ok = buildFeatured(argv[1], argv[2]);
  if (ok && argc == 4) ok = resbuild::writeFile(argv[3], std::string("featured\n"));
  return ok ? 0 : 1;
}
