// The farm map "square.tmx": an isometric map with the tile sets and the three layers the game
// reads. The game draws everything that stands on the map itself; the layers hold the ground art
// ("base"), the cleared plots ("land", empty at first) and the logic cells ("hatake", empty).
#include <algorithm>
#include <cmath>
#include <sstream>

#include <zlib.h>

#include "Image.h"
#include "Painter.h"
#include "ResBuild.h"
#include "foundation/Log.h"
#include "foundation/Plist.h"

namespace resbuild {

namespace {
constexpr const char* kTag = "resbuild";

std::string base64(const std::vector<uint8_t>& bytes) {
  static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    uint32_t v = uint32_t(bytes[i]) << 16 | (i + 1 < bytes.size() ? uint32_t(bytes[i + 1]) << 8 : 0) |
                 (i + 2 < bytes.size() ? uint32_t(bytes[i + 2]) : 0);
    out += digits[(v >> 18) & 63];
    out += digits[(v >> 12) & 63];
    out += i + 1 < bytes.size() ? digits[(v >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? digits[v & 63] : '=';
  }
  return out;
}

// Layer data the way the common map readers take it: 32-bit little-endian GIDs, zlib, base64.
std::optional<std::string> encodeCells(const std::vector<int>& cells) {
  std::vector<uint8_t> raw;
  raw.reserve(cells.size() * 4);
  for (int gid : cells)
    for (int s = 0; s < 32; s += 8) raw.push_back(uint8_t(uint32_t(gid) >> s));
  uLongf size = compressBound(uLong(raw.size()));
  std::vector<uint8_t> packed(size);
  if (compress2(packed.data(), &size, raw.data(), uLong(raw.size()), 9) != Z_OK) return std::nullopt;
  packed.resize(size);
  return base64(packed);
}

Image blank(int w, int h) { return Image{w, h, std::vector<uint32_t>(size_t(w) * h, 0)}; }

bool inRange(const Json& pair, int v) {
  return pair.is_array() && pair.size() == 2 && v >= pair[0].get<int>() && v <= pair[1].get<int>();
}
}  // namespace

bool buildMap(const fs::path& mapJson, const fs::path& outDir) {
  auto json = readJson(mapJson);
  if (!json) return false;
  const Json& m = *json;
  const int W = m.value("width", 0), H = m.value("height", 0), tw = m.value("tilewidth", 0), th = m.value("tileheight", 0);
  if (W <= 0 || H <= 0 || tw <= 0 || th <= 0 || !m.contains("blocks") || !m.contains("playable_area")) {
    fnd::logError(kTag, "map: ", mapJson.string(), " lacks its size, blocks or farm area");
    return false;
  }
  // Ground art of the game's tiles: grass on the farm (the cross, the start block, every block and
  // market), meadow on the rest of the expansion diamond, forest outside.
  std::vector<int> ground(size_t(W) * H, 37);
  auto grassAround = [&](int cx, int cy) {
    for (int y = cy - 3; y <= cy + 2; ++y)
      for (int x = cx - 3; x <= cx + 2; ++x)
        if (x >= 0 && y >= 0 && x < W && y < H) ground[size_t(y) * W + x] = 34 + ((x + y) & 1);
  };
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      if (x + y >= 50 && x + y <= 110 && std::abs(x - y) <= 30) ground[size_t(y) * W + x] = 36;
      for (const Json& band : m["playable_area"])
        if (inRange(band["x"], x) && inRange(band["y"], y)) ground[size_t(y) * W + x] = 34 + ((x + y) & 1);
    }
  for (const Json& b : m["blocks"]) grassAround(b[0].get<int>(), b[1].get<int>());
  for (const Json& b : m.value("markets", Json::array())) grassAround(b[0].get<int>(), b[1].get<int>());
  if (m.contains("start_block")) grassAround(m["start_block"][0].get<int>(), m["start_block"][1].get<int>());
  // The game's tile (x, y) is the diamond around the layer position of cell (x, y), which is where
  // the layer draws cell (x, y + 1): the ground of tile (x, y) goes into cell (x, y + 1).
  std::vector<int> base(size_t(W) * H, 37);
  for (int y = 1; y < H; ++y)
    for (int x = 0; x < W; ++x) base[size_t(y) * W + x] = ground[size_t(y - 1) * W + x];
  std::vector<int> land(size_t(W) * H, 0), hatake(size_t(W) * H, 0);
  hatake[0] = 26;  // keeps the layer's tile set in use; (0, 0) lies far outside the farm

  std::ostringstream x;
  x << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    << "<map version=\"1.0\" orientation=\"" << m.value("orientation", "isometric") << "\" width=\"" << W << "\" height=\"" << H
    << "\" tilewidth=\"" << tw << "\" tileheight=\"" << th << "\">\n";
  for (const Json& t : m.value("tilesets", Json::array())) {
    const int w = t.value("tilewidth", tw), h = t.value("tileheight", th), n = t.value("tilecount", 1);
    x << " <tileset firstgid=\"" << t.value("firstgid", 1) << "\" name=\"" << t.value("name", "") << "\" tilewidth=\"" << w
      << "\" tileheight=\"" << h << "\" tilecount=\"" << n << "\">\n"
      << "  <image source=\"" << t.value("image", "") << "\" width=\"" << w * n << "\" height=\"" << h << "\"/>\n"
      << " </tileset>\n";
  }
  const std::pair<const char*, const std::vector<int>*> layers[] = {{"base", &base}, {"land", &land}, {"hatake", &hatake}};
  for (const auto& [name, cells] : layers) {
    auto data = encodeCells(*cells);
    if (!data) {
      fnd::logError(kTag, "map: layer ", name, " could not be packed");
      return false;
    }
    // The logic layer holds tile states, never drawn: its tiles are transparent and it is hidden.
    const bool hidden = std::string(name) == "hatake";
    x << " <layer name=\"" << name << "\" width=\"" << W << "\" height=\"" << H << "\"" << (hidden ? " visible=\"0\"" : "")
      << ">\n  <data encoding=\"base64\" compression=\"zlib\">\n   " << *data << "\n  </data>\n </layer>\n";
  }
  x << "</map>\n";
  bool ok = writeFile(outDir / "square.tmx", x.str());

  // Tile-set pictures, drawn from the looks the map names (templates and palette of resources/art).
  auto painter = Painter::open(mapJson.parent_path().parent_path() / "art", kEmojiFont);
  const Json pictures = m.value("tile_pictures", Json::object());
  if (!painter || !pictures.contains("tiles_base.png") || !pictures.contains("tiles_land.png")) {
    fnd::logError(kTag, "map: the tile pictures cannot be drawn (art templates or \"tile_pictures\" missing)");
    return false;
  }
  auto drawn = [&](const Json& look, int w, int h) -> std::optional<Image> {
    Json entry = look;
    entry["name"] = "map tile";
    return painter->draw(entry, w, h);
  };
  auto paste = [](Image& into, const Image& part, int x0, int y0) {
    for (int y = 0; y < part.height; ++y)
      std::copy_n(&part.pixels[size_t(y) * part.width], part.width, &into.pixels[size_t(y0 + y) * into.width + x0]);
  };
  Image hatakeTiles = blank(tw * 32, th);
  // The game writes a cleared 2 x 2 plot anchored at tile (x, y) into cell (x - 1, y + 2); the
  // picture stands on that cell's bottom edge, so the plot's soil is centred across the picture's
  // width on its bottom edge.
  Image landTile = blank(240, 100);
  const Json& landLook = pictures["tiles_land.png"];
  const Json fp = landLook.value("footprint", Json::array({40, 20, 160, 80}));
  auto soil = drawn(landLook, fp[2].get<int>(), fp[3].get<int>());
  if (soil) paste(landTile, *soil, fp[0].get<int>(), fp[1].get<int>());
  Image baseTiles = blank(tw * 4, th);
  const Json& groundLooks = pictures["tiles_base.png"];
  for (int i = 0; i < 4 && i < int(groundLooks.size()); ++i)
    if (auto tile = drawn(groundLooks[size_t(i)], tw, th)) paste(baseTiles, *tile, i * tw, 0);
    else ok = false;
  ok = soil && groundLooks.size() == 4 && ok;
  ok = writeFile(outDir / "tiles_hatake.png", encodePNG(hatakeTiles)) && ok;
  ok = writeFile(outDir / "tiles_land.png", encodePNG(landTile)) && ok;
  ok = writeFile(outDir / "tiles_base.png", encodePNG(baseTiles)) && ok;
  return ok;
}

bool buildParticles(const fs::path& particlesJson, const fs::path& outDir) {
  auto json = readJson(particlesJson);
  if (!json || !json->contains("effects")) {
    fnd::logError(kTag, "particles: ", particlesJson.string(), " has no effects");
    return false;
  }
  bool ok = true;
  for (const Json& e : (*json)["effects"]) {
    Json body = e;
    const std::string file = body.value("file", "");
    body.erase("file");
    body.erase("name");
    auto value = tableValue(body, file);
    auto xml = value ? fnd::plist::writeXML(*value) : std::vector<uint8_t>{};
    if (file.empty() || xml.empty()) {
      fnd::logError(kTag, "particles: effect ", e.value("name", "?"), " cannot be written");
      ok = false;
      continue;
    }
    ok = writeFile(outDir / file, xml) && ok;
  }
  return ok;
}

}  // namespace resbuild
