/*
 * Loads tile maps from TMX XML and draws them. The loading path resolves tilesets and their
 * textures, then decodes the cells of each layer into a row-major array of 32-bit values that hold
 * a tile id plus flip bits. Tilesets are kept sorted by first gid, because turning a gid into a
 * tileset depends on that order. While drawing, a layer asks its map for the tileset behind each
 * cell and caches the resulting world-space quads until a cell, the transform or the visible area
 * changes. Layers point back to their map without owning it, and the map clears that pointer when
 * it dies.
 */
#include "engine/TileMap.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <filesystem>

#include <nlohmann/json.hpp>
#include <pugixml.hpp>
#include <zlib.h>

#include "engine/Director.h"
#include "engine/RenderContext.h"
#include "engine/Resources.h"
#include "foundation/Log.h"

namespace eng {

namespace {

constexpr const char* kTag = "tilemap";

// Standard base64 with padding; whitespace between characters is skipped (TMX indents its data).
std::optional<std::vector<uint8_t>> decodeBase64(std::string_view text) {
  // Maps a character to its 6-bit value, or -1 for a character outside the alphabet; '=' and
  // whitespace are handled before this is called.
  auto value = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  };
  std::vector<uint8_t> out;
  out.reserve(text.size() * 3 / 4);
  // Only the low `bits` bits of acc are still pending; older bits shift upwards and are cut off by
  // the uint8_t cast. For "TW", 19 << 6 | 22 = 1238 with 12 bits pending, so 1238 >> 4 = 77 goes
  // out and 4 bits remain.
  uint32_t acc = 0;
  int bits = 0;
  bool padding = false;
  for (char c : text) {
    if (c == ' ' || c == '\n' || c == '\r' || c == '\t') continue;
    if (c == '=') {
      // The '=' signs are not counted: they only forbid further characters, so text that leaves
      // them out decodes the same way.
      padding = true;
      continue;
    }
    int v = value(c);
    if (v < 0 || padding) return std::nullopt;  // a stray character, or data after the padding
    acc = acc << 6 | uint32_t(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(uint8_t(acc >> bits));
    }
  }
  // Two or three characters in the last group leave 4 or 2 pending bits, which carry no full byte
  // and are dropped; a single one leaves 6 and cannot form a byte.
  if (bits >= 6) return std::nullopt;  // a lone character at the end
  return out;
}

// Inflates zlib (windowBits 15) or gzip (31) data into exactly `expected` bytes, never more.
std::optional<std::vector<uint8_t>> inflateBounded(const std::vector<uint8_t>& in, int windowBits, size_t expected) {
  z_stream zs{};
  if (inflateInit2(&zs, windowBits) != Z_OK) return std::nullopt;
  std::vector<uint8_t> out(expected + 1);  // one spare byte tells "too long" from "exact"
  // zlib declares the input pointer as non-const by default, though inflate only reads from it.
  zs.next_in = const_cast<Bytef*>(in.data());
  zs.avail_in = uInt(in.size());
  zs.next_out = out.data();
  zs.avail_out = uInt(out.size());
  // All input and the whole output buffer are given at once, so one call must reach the end of the
  // stream. Truncated data, or data larger than the buffer, ends with another code and is rejected
  // below.
  int rc = inflate(&zs, Z_FINISH);
  size_t produced = out.size() - zs.avail_out;
  // Runs before the result is judged, so the zlib state is released on failure as well.
  inflateEnd(&zs);
  if (rc != Z_STREAM_END || produced != expected) return std::nullopt;
  out.resize(expected);
  return out;
}

// The cast to unsigned char is required: std::isspace has undefined behaviour for negative char
// values, which UTF-8 bytes can produce.
std::string_view trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// A property without a value attribute takes its value from the element's text, which is where
// long multi-line strings are stored. If a name occurs twice, the later one wins.
TileProperties readProperties(const pugi::xml_node& owner) {
  TileProperties props;
  for (pugi::xml_node p : owner.child("properties").children("property")) {
    std::string value = p.attribute("value") ? p.attribute("value").value() : p.text().get();
    props[p.attribute("name").value()] = value;
  }
  return props;
}

// A missing property and one set to an empty string look the same to the caller.
std::string propertyOf(const TileProperties& props, std::string_view name) {
  auto it = props.find(name);
  return it == props.end() ? std::string() : it->second;
}

// Has static lifetime because propertiesForGID returns it by reference when a tile has no
// properties.
const TileProperties kNoProperties;

}  // namespace

// Succeeds only with exactly cellCount values; each failure is logged and gives nullopt, so no
// partly filled layer comes out. Flip bits stay in the values.
std::optional<std::vector<uint32_t>> decodeTileLayerData(std::string_view text, std::string_view encoding,
                                                          std::string_view compression, size_t cellCount) {
  if (encoding == "csv") {
    if (!compression.empty()) {
      fnd::logError(kTag, "compressed CSV layer data is not supported");
      return std::nullopt;
    }
    std::vector<uint32_t> cells;
    cells.reserve(cellCount);
    std::string_view rest = text;
    while (true) {
      size_t comma = rest.find(',');
      std::string_view item = trim(rest.substr(0, comma));
      // An empty item is accepted only after the last comma. With two cells, "5,6,\n" gives 5 and
      // 6 and skips the blank tail, while "5,,6" fails on its empty middle item.
      if (!item.empty() || comma != std::string_view::npos) {
        uint32_t v = 0;
        auto [end, ec] = std::from_chars(item.data(), item.data() + item.size(), v);
        // The whole item has to be consumed, so "12x" fails, as do a minus sign and a number too
        // large for 32 bits.
        if (ec != std::errc() || end != item.data() + item.size() || item.empty()) {
          fnd::logError(kTag, "bad CSV cell in layer data: '", std::string(item.substr(0, 20)), "'");
          return std::nullopt;
        }
        // Checked before the push, so oversized text stops here and the vector never outgrows its
        // reservation.
        if (cells.size() == cellCount) {
          fnd::logError(kTag, "CSV layer data has more than ", cellCount, " cells");
          return std::nullopt;
        }
        cells.push_back(v);
      }
      if (comma == std::string_view::npos) break;
      rest.remove_prefix(comma + 1);
    }
    if (cells.size() != cellCount) {
      fnd::logError(kTag, "CSV layer data has ", cells.size(), " cells, expected ", cellCount);
      return std::nullopt;
    }
    return cells;
  }
  if (encoding != "base64") {
    fnd::logError(kTag, "unsupported layer data encoding '", std::string(encoding), "'");
    return std::nullopt;
  }
  auto raw = decodeBase64(text);
  if (!raw) {
    fnd::logError(kTag, "layer data is not valid base64");
    return std::nullopt;
  }
  // Each cell takes four bytes in the binary form.
  const size_t expected = cellCount * 4;
  std::vector<uint8_t> bytes;
  if (compression.empty()) {
    bytes = std::move(*raw);
  } else if (compression == "zlib" || compression == "gzip") {
    auto inflated = inflateBounded(*raw, compression == "zlib" ? 15 : 31, expected);
    if (!inflated) {
      fnd::logError(kTag, "layer data does not inflate (", std::string(compression), ") to ", expected, " bytes");
      return std::nullopt;
    }
    bytes = std::move(*inflated);
  } else {
    fnd::logError(kTag, "unsupported layer data compression '", std::string(compression), "'");
    return std::nullopt;
  }
  // Inflated data already has this length; the check matters for uncompressed data, whose size
  // nothing has tested yet.
  if (bytes.size() != expected) {
    fnd::logError(kTag, "layer data holds ", bytes.size(), " bytes, expected ", expected);
    return std::nullopt;
  }
  std::vector<uint32_t> cells(cellCount);
  for (size_t i = 0; i < cellCount; ++i) {
    const uint8_t* b = &bytes[i * 4];
    // Assembled byte by byte as little-endian, so the result does not depend on the host's byte
    // order or alignment. The bytes 01 00 00 80 become 0x80000001.
    cells[i] = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
  }
  return cells;
}

// --- TileSet ---

Rect TileSet::rectForGID(uint32_t gid) const {
  // The masked gid must not be below firstGid, or the unsigned subtraction wraps to a huge id;
  // frameForGID and cellQuad find the matching tileset before they call this.
  uint32_t id = (gid & ~kTileFlipMask) - firstGid;
  float tw = tileSize.width, th = tileSize.height;
  int columns = 1;
  // n tiles have only n - 1 gaps, so one spacing is added before dividing. With margin 1, spacing
  // 2 and 32-pixel tiles, a width of 136 gives 136 / 34 = 4 columns; id 5 is then column 1, row 1,
  // at (35, 35). The minimum of 1 keeps the modulo and division below from dividing by zero.
  if (imageSize.width > 0 && tw > 0) columns = std::max(1, int((imageSize.width - 2 * margin + spacing) / (tw + spacing)));
  float x = float(margin) + float(id % uint32_t(columns)) * (tw + float(spacing));
  float y = float(margin) + float(id / uint32_t(columns)) * (th + float(spacing));
  return {x, y, tw, th};
}

// The frame shows the tile unflipped, since the flip bits are dropped; a caller that needs the
// orientation reads it from tileFlagsAt. Null means no texture or a gid outside this tileset.
fnd::RefPtr<SpriteFrame> TileSet::frameForGID(uint32_t gid) const {
  if (!texture || !containsGID(gid & ~kTileFlipMask)) return nullptr;
  return SpriteFrame::createWithTexture(texture.get(), rectForGID(gid));
}

// --- TileMapLayer ---

bool TileMapLayer::inside(Vec2 tile, int& x, int& y) const {
  // Written as a negated "all in range" test so that NaN, which fails every comparison, counts as
  // outside. Testing before truncation also rejects -0.5, which would otherwise become cell 0. x
  // and y are set only on success.
  if (!(tile.x >= 0 && tile.y >= 0 && tile.x < float(width_) && tile.y < float(height_))) return false;
  x = int(tile.x);
  y = int(tile.y);
  return true;
}

// Outside the layer the result is 0, the same as for an empty cell, but with a warning. A logic
// layer returns its stored value untouched, including the bits that would mean flips elsewhere.
uint32_t TileMapLayer::tileGIDAt(Vec2 tile) const {
  int x, y;
  if (!inside(tile, x, y)) {
    fnd::logWarning(kTag, "tileGIDAt outside layer '", name_, "': (", tile.x, ", ", tile.y, ")");
    return 0;
  }
  uint32_t v = cells_[size_t(y) * width_ + x];
  return logic_ ? v : v & ~kTileFlipMask;
}

// Logic layers report no flags, because tileGIDAt already hands out their full value. Positions
// outside give 0 without a warning.
uint32_t TileMapLayer::tileFlagsAt(Vec2 tile) const {
  int x, y;
  if (logic_ || !inside(tile, x, y)) return 0;
  return cells_[size_t(y) * width_ + x] & kTileFlipMask;
}

void TileMapLayer::setTileGID(uint32_t gid, Vec2 tile) {
  int x, y;
  if (!inside(tile, x, y)) {
    fnd::logWarning(kTag, "setTileGID outside layer '", name_, "': (", tile.x, ", ", tile.y, ")");
    return;
  }
  // Flip bits in gid are stored as passed; the value is not checked against the tilesets.
  cells_[size_t(y) * width_ + x] = gid;
  // Makes the next draw rebuild its quad list; without this the old tile would stay on screen.
  drawnValid_ = false;
}

// Gives the lower-left corner of the cell in the layer's space, where y points up while tile rows
// count down. In a 10 x 10 map of 64 x 32 cells, tile (0, 0) is at (0, 288) when orthogonal and
// (288, 288) when isometric; isometric (9, 9) is at (288, 0). Fractions of a tile are cut off
// first.
Vec2 TileMapLayer::positionAt(Vec2 tile) const {
  Size ts = map_ ? map_->tileSizeInPoints() : Size{};
  float tx = std::trunc(tile.x), ty = std::trunc(tile.y);
  if (map_ && map_->tileOrientation() == TileOrientation::Isometric)
    return {ts.width / 2 * (float(width_) + tx - ty - 1), ts.height / 2 * (2 * float(height_) - tx - ty - 2)};
  return {tx * ts.width, (float(height_) - ty - 1) * ts.height};
}

// Tries the layer's "tileset" property, then a tileset named like the layer, then the owner of the
// first cell that resolves, and last the map's only tileset. A property naming an unknown tileset
// falls through to the next step. The map keeps ownership of the result.
const TileSet* TileMapLayer::tileset() const {
  if (!map_) return nullptr;
  const auto& sets = map_->tilesets();
  auto named = [&sets](std::string_view name) -> const TileSet* {
    for (const auto& ts : sets)
      if (ts->name == name) return ts.get();
    return nullptr;
  };
  if (std::string chosen = propertyNamed("tileset"); !chosen.empty())
    if (const TileSet* ts = named(chosen)) return ts;
  if (const TileSet* ts = named(name_)) return ts;
  // A logic layer's cells are not used to guess a tileset, so such a layer depends on a name or on
  // the map having just one.
  if (!logic_)
    for (uint32_t v : cells_)
      if (v != 0)
        if (const TileSet* ts = map_->tilesetForGID(v)) return ts;
  return sets.size() == 1 ? sets.front().get() : nullptr;
}

std::string TileMapLayer::propertyNamed(std::string_view name) const { return propertyOf(properties_, name); }

// Builds the world-space quad for one cell. False means there is nothing to draw: empty cell,
// unknown gid, no usable texture, or out of view; out is then left untouched. map_ must be set,
// which draw checks first.
bool TileMapLayer::cellQuad(int x, int y, const Rect& visible, CellQuad& out) const {
  uint32_t raw = cells_[size_t(y) * width_ + x];
  uint32_t gid = raw & ~kTileFlipMask;
  if (gid == 0) return false;
  const TileSet* ts = map_->tilesetForGID(gid);
  if (!ts || !ts->texture) return false;
  Texture& tex = *ts->texture;
  Size texSize = tex.contentSize();
  if (texSize.width <= 0 || texSize.height <= 0) return false;
  Rect r = ts->rectForGID(gid);
  // Tiles taller than the map's cells stand on the cell's bottom edge, as the editor draws them.
  Vec2 p = positionAt({float(x), float(y)}) + Vec2(ts->tileOffset.x, -ts->tileOffset.y);
  // Corners run from bottom left to bottom right, top right and top left; the texture coordinates
  // below follow the same order.
  Vec2 corners[4] = {p, p + Vec2(r.size.width, 0), p + Vec2(r.size.width, r.size.height), p + Vec2(0, r.size.height)};
  float l = r.minX() / texSize.width, rr = r.maxX() / texSize.width;
  float t = r.minY() / texSize.height, b = r.maxY() / texSize.height;
  // Image rows count downwards, so the bottom corners take the larger coordinate b.
  Vec2 uv[4] = {{l, b}, {rr, b}, {rr, t}, {l, t}};
  // Flipping exchanges texture coordinates only; the corners stay put, so a flipped tile covers
  // the same area.
  if (raw & kTileFlippedHorizontally) {
    std::swap(uv[0], uv[1]);
    std::swap(uv[2], uv[3]);
  }
  if (raw & kTileFlippedVertically) {
    std::swap(uv[0], uv[3]);
    std::swap(uv[1], uv[2]);
  }
  const Affine& m = worldTransform();
  // Culling happens after this step because `visible` is in world space.
  for (auto& c : corners) c = m.apply(c);
  // A cell wholly outside what can be seen would draw no pixel (a point of margin all round).
  float x0 = corners[0].x, x1 = x0, y0 = corners[0].y, y1 = y0;
  // The transform may rotate the quad, so a bounding box over all four corners is needed rather
  // than two opposite ones.
  for (const Vec2& c : corners) {
    x0 = std::min(x0, c.x);
    x1 = std::max(x1, c.x);
    y0 = std::min(y0, c.y);
    y1 = std::max(y1, c.y);
  }
  if (x1 < visible.minX() - 1 || x0 > visible.maxX() + 1 || y1 < visible.minY() - 1 || y0 > visible.maxY() + 1) return false;
  out.texture = &tex;
  std::copy(corners, corners + 4, out.corners);
  std::copy(uv, uv + 4, out.uv);
  return true;
}

void TileMapLayer::draw(RenderContext& ctx) {
  if (logic_ || !map_ || opacity_ == 0) return;
  const Rect visible = ctx.visibleWorldRect();
  // An unchanged layer reuses its quads. The stored corners already contain the transform and the
  // list is already culled, so a change in either the transform or the view requires a rebuild.
  if (!drawnValid_ || !(drawnTransform_ == worldTransform()) || !(drawnVisible_ == visible)) {
    drawn_.clear();
    CellQuad q;
    // On a map 3 wide and 2 high, s runs from 0 to 3: s = 1 visits (0, 1) and (1, 0), while s = 3
    // visits only (2, 1).
    if (map_->tileOrientation() == TileOrientation::Isometric) {
      // Back to front: the cells of one diagonal x + y = s never overlap each other.
      for (int s = 0; s <= width_ + height_ - 2; ++s)
        for (int x = std::max(0, s - height_ + 1); x <= std::min(s, width_ - 1); ++x)
          if (cellQuad(x, s - x, visible, q)) drawn_.push_back(q);
    } else {
      // Rows go from the top of the map down, so a tall tile of a lower row covers the row above
      // it.
      for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x)
          if (cellQuad(x, y, visible, q)) drawn_.push_back(q);
    }
    drawnTransform_ = worldTransform();
    drawnVisible_ = visible;
    drawnValid_ = true;
  }
  // Opacity is applied here and not stored in the quads, so a fade does not force a rebuild.
  for (const CellQuad& c : drawn_) ctx.drawTexturedQuad(*c.texture, c.corners, c.uv, {255, 255, 255, opacity_});
}

void TileMapLayer::describe(nlohmann::json& out) const {
  out["name"] = name_;
  out["cells"] = {width_, height_};
  if (logic_) out["logic"] = true;
}

// --- TileMap ---

fnd::RefPtr<TileMap> TileMap::create(std::string_view tmx) {
  auto resolved = resolveResource(tmx);
  if (!resolved) {
    fnd::logError(kTag, "map not found: ", std::string(tmx));
    return nullptr;
  }
  auto bytes = readResourceFile(resolved->path);
  if (!bytes) {
    fnd::logError(kTag, "cannot read map ", resolved->path.string());
    return nullptr;
  }
  std::string text(bytes->begin(), bytes->end());
  // The map's own folder becomes the base for relative tileset and image paths.
  return createWithXML(text, resolved->path.parent_path().string());
}

// Only a head start for a later load: on any failure it returns silently, leaving the error
// messages to create.
void TileMap::prefetchTilesetPictures(std::string_view tmx) {
  auto resolved = resolveResource(tmx);
  auto bytes = resolved ? readResourceFile(resolved->path) : std::nullopt;
  pugi::xml_document doc;
  if (!bytes || !doc.load_buffer(bytes->data(), bytes->size())) return;
  // The names the map's load asks the texture cache for: the image beside the map file.
  const std::filesystem::path base(resolved->path.parent_path().string());
  std::vector<std::string> pictures;
  for (pugi::xml_node tileset : doc.child("map").children("tileset")) {
    const char* source = tileset.child("image").attribute("source").value();
    // Tilesets with their own source attribute are skipped, since their image is named in another
    // file that is not read here.
    if (!*tileset.attribute("source").value() && *source) pictures.push_back((base / source).string());
  }
  TextureCache::shared().prefetch(pictures);
}

fnd::RefPtr<TileMap> TileMap::createWithXML(std::string_view xml, const std::string& baseDir) {
  fnd::RefPtr<TileMap> map(new TileMap());
  // A failed load can leave the map half filled, so it is dropped here and callers only ever get a
  // complete map or null.
  if (!map->load(xml, baseDir)) return nullptr;
  return map;
}

bool TileMap::load(std::string_view xml, const std::string& baseDir) {
  pugi::xml_document doc;
  pugi::xml_parse_result parsed = doc.load_buffer(xml.data(), xml.size());
  if (!parsed) {
    fnd::logError(kTag, "map is not valid XML: ", parsed.description());
    return false;
  }
  pugi::xml_node root = doc.child("map");
  if (!root) {
    fnd::logError(kTag, "map has no <map> element");
    return false;
  }
  std::string orientation = root.attribute("orientation").as_string("orthogonal");
  if (orientation == "isometric") {
    orientation_ = TileOrientation::Isometric;
  } else if (orientation == "orthogonal") {
    orientation_ = TileOrientation::Orthogonal;
  } else {
    fnd::logError(kTag, "unsupported map orientation '", orientation, "'");
    return false;
  }
  // Missing or unreadable numbers become 0 and are caught by the size check below.
  width_ = root.attribute("width").as_int();
  height_ = root.attribute("height").as_int();
  tileSize_ = {root.attribute("tilewidth").as_float(), root.attribute("tileheight").as_float()};
  // 1 << 24 cells is far beyond any map of the game and keeps the byte counts in range.
  if (width_ <= 0 || height_ <= 0 || int64_t(width_) * height_ > (1 << 24) || tileSize_.width <= 0 ||
      tileSize_.height <= 0) {
    fnd::logError(kTag, "map has a bad size: ", width_, " x ", height_, " cells of ", tileSize_.width, " x ",
                  tileSize_.height);
    return false;
  }
  properties_ = readProperties(root);
  namespace fs = std::filesystem;
  const fs::path base(baseDir);

  for (pugi::xml_node tsNode : root.children("tileset")) {
    fnd::RefPtr<TileSet> ts(new TileSet());
    // Read from the map's node even for an external tileset, because the first gid belongs to the
    // map's numbering and not to the shared definition.
    ts->firstGid = tsNode.attribute("firstgid").as_uint(1);
    // Declared outside the if because def may point into this document, which must live until the
    // end of the loop pass.
    pugi::xml_document external;
    pugi::xml_node def = tsNode;
    fs::path imageBase = base;
    if (const char* source = tsNode.attribute("source").value(); *source) {
      fs::path tsx = base / source;
      if (!external.load_file(tsx.c_str()) || !external.child("tileset")) {
        fnd::logError(kTag, "cannot read tileset ", tsx.string());
        return false;
      }
      def = external.child("tileset");
      // An external tileset names its image relative to its own file, not to the map.
      imageBase = tsx.parent_path();
    }
    ts->name = def.attribute("name").value();
    // A tileset that gives no tile size takes that of the map.
    ts->tileSize = {def.attribute("tilewidth").as_float(tileSize_.width),
                    def.attribute("tileheight").as_float(tileSize_.height)};
    ts->spacing = def.attribute("spacing").as_int();
    ts->margin = def.attribute("margin").as_int();
    if (pugi::xml_node off = def.child("tileoffset"))
      ts->tileOffset = {off.attribute("x").as_float(), off.attribute("y").as_float()};
    if (pugi::xml_node image = def.child("image")) {
      ts->imageSource = image.attribute("source").value();
      ts->imageSize = {image.attribute("width").as_float(), image.attribute("height").as_float()};
      if (!ts->imageSource.empty()) {
        fs::path imagePath = imageBase / ts->imageSource;
        // With an error code, exists reports a file system problem as false instead of throwing,
        // so it ends in the warning and the map still loads.
        std::error_code ec;
        if (fs::exists(imagePath, ec)) {
          ts->texture = TextureCache::shared().addImage(imagePath.string());
        } else {
          fnd::logWarning(kTag, "tileset image missing: ", imagePath.string(), " (its tiles are not drawn)");
        }
        // Without a declared width, the texture's size stands in, so tile rectangles and the tile
        // count can still be computed.
        if (ts->texture && ts->imageSize.width <= 0) ts->imageSize = ts->texture->contentSize();
      }
    }
    if (ts->imageSize.width > 0 && ts->imageSize.height > 0 && ts->tileSize.width > 0 && ts->tileSize.height > 0) {
      // The same formula as the column count in rectForGID, and the two must stay in step. A
      // partial tile at the edge is not counted: 100 pixels with 32-pixel tiles, no margin and no
      // spacing give 3.
      auto fit = [](float image, float tile, int margin, int spacing) {
        return std::max(0, int((image - 2 * margin + spacing) / (tile + spacing)));
      };
      ts->tileCount = uint32_t(fit(ts->imageSize.width, ts->tileSize.width, ts->margin, ts->spacing) *
                               fit(ts->imageSize.height, ts->tileSize.height, ts->margin, ts->spacing));
    }
    for (pugi::xml_node tile : def.children("tile")) {
      TileProperties props = readProperties(tile);
      // Keyed by the id local to the tileset; propertiesForGID subtracts firstGid to match. Tiles
      // without properties get no entry.
      if (!props.empty()) ts->tileProperties[tile.attribute("id").as_uint()] = std::move(props);
    }
    tilesets_.push_back(ts);
  }
  // tilesetForGID searches from the back and relies on this ascending order, which the file need
  // not provide.
  std::sort(tilesets_.begin(), tilesets_.end(), [](const auto& a, const auto& b) { return a->firstGid < b->firstGid; });

  // An isometric map spans half of width plus height in each direction: 10 x 10 cells of 64 x 32
  // take 640 x 320.
  const Size content = orientation_ == TileOrientation::Isometric
                           ? Size{float(width_ + height_) / 2 * tileSize_.width, float(width_ + height_) / 2 * tileSize_.height}
                           : Size{float(width_) * tileSize_.width, float(height_) * tileSize_.height};
  setContentSize(content);

  int index = 0;
  for (pugi::xml_node layerNode : root.children("layer")) {
    fnd::RefPtr<TileMapLayer> layer(new TileMapLayer());
    layer->map_ = this;
    layer->name_ = layerNode.attribute("name").value();
    layer->width_ = layerNode.attribute("width").as_int(width_);
    layer->height_ = layerNode.attribute("height").as_int(height_);
    if (layer->width_ <= 0 || layer->height_ <= 0 || int64_t(layer->width_) * layer->height_ > (1 << 24)) {
      fnd::logError(kTag, "layer '", layer->name_, "' has a bad size");
      return false;
    }
    const size_t count = size_t(layer->width_) * size_t(layer->height_);
    pugi::xml_node data = layerNode.child("data");
    std::string encoding = data.attribute("encoding").value();
    if (!data) {
      // A layer without a data element is valid and starts out empty.
      layer->cells_.assign(count, 0);
    } else if (encoding.empty()) {
      layer->cells_.reserve(count);
      for (pugi::xml_node t : data.children("tile")) {
        // Surplus tile elements are ignored, while too few make the load fail below.
        if (layer->cells_.size() == count) break;
        layer->cells_.push_back(t.attribute("gid").as_uint());
      }
      if (layer->cells_.size() != count) {
        fnd::logError(kTag, "layer '", layer->name_, "' has ", layer->cells_.size(), " tiles, expected ", count);
        return false;
      }
    } else {
      auto cells = decodeTileLayerData(data.text().get(), encoding, data.attribute("compression").value(), count);
      if (!cells) {
        fnd::logError(kTag, "layer '", layer->name_, "' cannot be read");
        return false;
      }
      layer->cells_ = std::move(*cells);
    }
    layer->properties_ = readProperties(layerNode);
    std::string logic = propertyOf(layer->properties_, "logic");
    layer->logic_ = logic == "true" || logic == "1";
    layer->setVisible(layerNode.attribute("visible").as_int(1) != 0);
    // Clamped first so the cast cannot overflow, then rounded to nearest: 0.5 gives 127.5 + 0.5 =
    // 128.
    layer->opacity_ = uint8_t(std::clamp(layerNode.attribute("opacity").as_float(1), 0.0f, 1.0f) * 255 + 0.5f);
    layer->setContentSize(content);
    // TMX offsets point down and node positions point up, hence the negated y.
    layer->setPosition(layerNode.attribute("offsetx").as_float(), -layerNode.attribute("offsety").as_float());
    layers_.push_back(layer);
    // The rising index is the z order, so layers stack in the order of the file.
    addChild(layer, index++);
  }
  return true;
}

TileMap::~TileMap() {
  // A layer still referenced elsewhere can outlive the map; with the pointer cleared, its draw,
  // tileset and positionAt take their branches for a missing map.
  for (auto& l : layers_) l->map_ = nullptr;
}

// The size stored in the map multiplied by the director's content scale factor; positionAt uses
// the stored size unscaled.
Size TileMap::tileSize() const {
  float s = Director::shared().contentScaleFactor();
  return {tileSize_.width * s, tileSize_.height * s};
}

// Returns the first exact match in file order, or null; the map keeps ownership.
TileMapLayer* TileMap::layerNamed(std::string_view name) const {
  for (const auto& l : layers_)
    if (l->layerName() == name) return l.get();
  return nullptr;
}

// With first gids 1 and 101, gid 150 belongs to the second tileset. If that one has too few tiles
// the result is null; the search does not go on to an earlier tileset.
const TileSet* TileMap::tilesetForGID(uint32_t gid) const {
  gid &= ~kTileFlipMask;
  if (gid == 0) return nullptr;
  // The tileset with the largest first gid not above it, if the gid lies within its image.
  for (auto it = tilesets_.rbegin(); it != tilesets_.rend(); ++it)
    if ((*it)->firstGid <= gid) return (*it)->containsGID(gid) ? it->get() : nullptr;
  return nullptr;
}

std::string TileMap::propertyNamed(std::string_view name) const { return propertyOf(properties_, name); }

// Flip bits are ignored. The reference points into the map's tileset or to a shared empty set, so
// it must not be kept beyond the life of the map.
const TileProperties& TileMap::propertiesForGID(uint32_t gid) const {
  const TileSet* ts = tilesetForGID(gid);
  if (!ts) return kNoProperties;
  auto it = ts->tileProperties.find((gid & ~kTileFlipMask) - ts->firstGid);
  return it == ts->tileProperties.end() ? kNoProperties : it->second;
}

// The same layout as the layer's positionAt, but based on the map's cell counts, so results differ
// for a layer whose size is not that of the map.
Vec2 TileMap::positionAt(Vec2 tile) const {
  float tx = std::trunc(tile.x), ty = std::trunc(tile.y);
  if (orientation_ == TileOrientation::Isometric)
    return {tileSize_.width / 2 * (float(width_) + tx - ty - 1), tileSize_.height / 2 * (2 * float(height_) - tx - ty - 2)};
  return {tx * tileSize_.width, (float(height_) - ty - 1) * tileSize_.height};
}

void TileMap::visit(RenderContext& ctx, const Affine& parentToWorld) {
  if (!visible()) return;
  const Affine world = nodeToParentTransform().then(parentToWorld);
  // The layers first, then everything else added to the map in its own z order. The map holds
  // thousands of children: they are walked in place by index (a child taken out meanwhile stays
  // alive to the end of the frame), and once every layer has been met no child is asked whether it
  // is one.
  auto isLayer = [this](const Node* n) {
    return std::any_of(layers_.begin(), layers_.end(), [n](const auto& l) { return l.get() == n; });
  };
  const std::vector<fnd::RefPtr<Node>>& kids = children();
  size_t layersLeft = layers_.size();
  for (size_t i = 0; i < kids.size() && layersLeft > 0; ++i)
    if (Node* c = kids[i].get(); c && isLayer(c)) {
      --layersLeft;
      c->visit(ctx, world);
    }
  // Counted afresh for the second pass, which skips the layers already drawn.
  layersLeft = layers_.size();
  prefetchFirst();
  // The size is read again on each pass because visiting a child may add or remove others.
  for (size_t i = 0; i < kids.size(); ++i) {
    Node* c = kids[i].get();
    if (!c) continue;
    if (layersLeft > 0 && isLayer(c)) {
      --layersLeft;
      continue;
    }
    prefetchAfter(i);
    c->visit(ctx, world);
  }
}

void TileMap::describe(nlohmann::json& out) const {
  out["orientation"] = orientation_ == TileOrientation::Isometric ? "isometric" : "orthogonal";
  out["cells"] = {width_, height_};
  out["tile"] = {tileSize_.width, tileSize_.height};
}

}  // namespace eng
