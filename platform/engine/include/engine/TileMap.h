#pragma once
// Tiled maps read from TMX files (the Tiled editor's XML form): orthogonal and isometric maps,
// tilesets, tile layers and the properties of the map, its layers and its tiles.
//
// Units: the TMX sizes (tile sizes, offsets, image rectangles) are taken as points; a tileset's
// image rectangles are scaled by the texture's own pixels per point. `TileMap::tileSize()` reports
// the tile size in pixels, that is the TMX tile size times the director's content scale.
//
// Layer data: CSV, base64, base64 + zlib and base64 + gzip, or one <tile gid=".."/> element per
// cell. A layer whose data is damaged (bad base64, bad compression, a wrong count of cells) makes
// the map fail to load, logged. Decompression never produces more than width x height x 4 bytes.
//
// Drawing: every layer is a child of the map at z = its index and draws its cells with the frames
// of the tileset that holds each gid (gid 0 is an empty cell). The map draws its layers first and
// then its other children, whatever their z, so things added to the map are always above the tiles.
// A logic layer (TMX layer property "logic" = "true" or "1", or `setLogicLayer(true)`) keeps raw
// values in its cells and is never drawn; a cell whose gid belongs to no tileset is not drawn either.
// Isometric cells are drawn back to front (by x + y).

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Node.h"
#include "engine/SpriteFrame.h"
#include "engine/Texture.h"

namespace eng {

using TileProperties = std::map<std::string, std::string, std::less<>>;

enum class TileOrientation { Orthogonal = 0, Isometric = 2 };

// Bits of a stored gid that flip the tile (kept in the cell; masked out by tileGIDAt).
constexpr uint32_t kTileFlippedHorizontally = 0x80000000u;
constexpr uint32_t kTileFlippedVertically = 0x40000000u;
constexpr uint32_t kTileFlippedDiagonally = 0x20000000u;
constexpr uint32_t kTileFlipMask = kTileFlippedHorizontally | kTileFlippedVertically | kTileFlippedDiagonally;

class TileSet : public fnd::Ref {
 public:
  std::string name;
  uint32_t firstGid = 1;
  Size tileSize;          // points
  Vec2 tileOffset;        // points, y down as in the file
  int spacing = 0, margin = 0;
  std::string imageSource;  // as written in the file
  Size imageSize;           // points, from the file (or the texture when the file gives none)
  uint32_t tileCount = 0;   // tiles in the image (0 when the image size is unknown)
  fnd::RefPtr<Texture> texture;  // null when the image could not be loaded
  std::map<uint32_t, TileProperties> tileProperties;  // by local tile id

  // The rectangle of a gid's picture in the image, in points (y down from the image's top).
  Rect rectForGID(uint32_t gid) const;
  bool containsGID(uint32_t gid) const { return gid >= firstGid && (tileCount == 0 || gid < firstGid + tileCount); }
  // A sprite frame of a gid's picture (for a sprite that shows a tile); null without a texture.
  fnd::RefPtr<SpriteFrame> frameForGID(uint32_t gid) const;
};

class TileMap;

class TileMapLayer : public Node {
 public:
  const std::string& layerName() const { return name_; }
  // The size in cells.
  Size layerSize() const { return {float(width_), float(height_)}; }
  // Tile coordinates are whole numbers carried in floats: they are truncated. Outside the layer
  // the gid is 0 and writes are ignored (logged).
  uint32_t tileGIDAt(Vec2 tile) const;
  // The cell's flip bits (kTileFlipped...).
  uint32_t tileFlagsAt(Vec2 tile) const;
  // Writes a gid (0 clears the cell). A drawn layer keeps the flip bits given in `gid`.
  void setTileGID(uint32_t gid, Vec2 tile);
  void removeTileAt(Vec2 tile) { setTileGID(0, tile); }
  // The lower-left corner of the cell's box in the layer's space, in points.
  Vec2 positionAt(Vec2 tile) const;
  // The layer's tileset: the one its "tileset" property names, else the one named like the layer,
  // else the one of its first non-empty cell, else the map's only tileset; null when none fits
  // (an empty layer on a map of several tilesets).
  const TileSet* tileset() const;
  const TileProperties& properties() const { return properties_; }
  std::string propertyNamed(std::string_view name) const;

  void setLogicLayer(bool logic) { logic_ = logic; }
  bool isLogicLayer() const { return logic_; }
  // Every cell, row by row from the top (y = 0), as stored (flip bits included).
  const std::vector<uint32_t>& cells() const { return cells_; }

  void draw(RenderContext& ctx) override;
  const char* kindName() const override { return "TileMapLayer"; }
  void describe(nlohmann::json& out) const override;

 private:
  friend class TileMap;
  TileMapLayer() = default;
  bool inside(Vec2 tile, int& x, int& y) const;
  // The cell's quad when it can be seen.
  struct CellQuad {
    Texture* texture;
    Vec2 corners[4], uv[4];
  };
  bool cellQuad(int x, int y, const Rect& visible, CellQuad& out) const;

  TileMap* map_ = nullptr;  // the map that made the layer (it holds the layer)
  std::string name_;
  int width_ = 0, height_ = 0;
  std::vector<uint32_t> cells_;
  TileProperties properties_;
  uint8_t opacity_ = 255;
  bool logic_ = false;
  // The quads of the cells last drawn, in order, kept while the layer's transform, what can be
  // seen and the cells stay the same (a still map lists the same quads frame after frame).
  std::vector<CellQuad> drawn_;
  Affine drawnTransform_;
  Rect drawnVisible_;
  bool drawnValid_ = false;
};

class TileMap : public Node {
 public:
  // Reads a TMX file through the resource search paths (or an absolute path); nullptr (logged)
  // when it is missing or damaged.
  static fnd::RefPtr<TileMap> create(std::string_view tmx);
  // The same from the file's text; `baseDir` is where tileset images and external tilesets are.
  static fnd::RefPtr<TileMap> createWithXML(std::string_view xml, const std::string& baseDir = {});
  // Starts reading the pictures of the TMX file's own tilesets ahead (TextureCache::prefetch), for
  // a create of the same file that comes later. Says nothing of a missing or damaged file: the
  // create does.
  static void prefetchTilesetPictures(std::string_view tmx);

  TileMapLayer* layerNamed(std::string_view name) const;
  const std::vector<fnd::RefPtr<TileMapLayer>>& layers() const { return layers_; }
  // In cells.
  Size mapSize() const { return {float(width_), float(height_)}; }
  // In pixels: the TMX tile size times the content scale.
  Size tileSize() const;
  // In points, as written in the file.
  Size tileSizeInPoints() const { return tileSize_; }
  int orientation() const { return int(orientation_); }
  TileOrientation tileOrientation() const { return orientation_; }
  const std::vector<fnd::RefPtr<TileSet>>& tilesets() const { return tilesets_; }
  // The tileset that holds a gid (flip bits ignored), or null.
  const TileSet* tilesetForGID(uint32_t gid) const;
  const TileProperties& properties() const { return properties_; }
  std::string propertyNamed(std::string_view name) const;
  // Properties of a tile by its gid (empty when it has none).
  const TileProperties& propertiesForGID(uint32_t gid) const;

  // The cell's box corner in map space, for a map of this geometry.
  Vec2 positionAt(Vec2 tile) const;

  using Node::visit;
  void visit(RenderContext& ctx, const Affine& parentToWorld) override;
  const char* kindName() const override { return "TileMap"; }
  void describe(nlohmann::json& out) const override;

 private:
  TileMap() = default;
  ~TileMap() override;
  bool load(std::string_view xml, const std::string& baseDir);

  TileOrientation orientation_ = TileOrientation::Orthogonal;
  int width_ = 0, height_ = 0;
  Size tileSize_;
  std::vector<fnd::RefPtr<TileSet>> tilesets_;
  std::vector<fnd::RefPtr<TileMapLayer>> layers_;  // made by the map (normally its children)
  TileProperties properties_;
};

// Decodes one layer's data text as the TMX file writes it: encoding "" (XML tiles are not text),
// "csv" or "base64", compression "", "zlib" or "gzip". Exactly `cellCount` gids or nothing (logged).
std::optional<std::vector<uint32_t>> decodeTileLayerData(std::string_view text, std::string_view encoding,
                                                          std::string_view compression, size_t cellCount);

}  // namespace eng
