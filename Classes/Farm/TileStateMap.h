#pragma once
// TileStateMap: what stands on every cell of a farm map (`TileState`), owned by the map model
// (VLMapUtility). The anchor cell of a placed thing holds its record's state; the other cells of a
// 2 x 2 thing hold the cover states that point at the anchor; a few cells hold a state without a
// record (a reserved plot while a field is being laid). Every read of a cell's state comes here.
// The "hatake" layer of the shown map only draws it: each change is written to the layer's cell.
//
// Cells outside the map read Empty and are not written. Main thread only.

#include <cstdint>
#include <optional>
#include <vector>

#include "Farm/TileState.h"

namespace eng {
class TileMapLayer;
}

class TileStateMap {
 public:
  // The states of a layer's cells as they stand (a map file may come with some), drawn on it from
  // now on; an empty map without a layer.
  explicit TileStateMap(eng::TileMapLayer* layer);

  int width() const { return width_; }
  int height() const { return height_; }
  bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }

  // The state of a cell; Empty outside the map.
  TileState at(int x, int y) const { return contains(x, y) ? cells_[index(x, y)] : TileState::Empty; }
  // The state of a cell; none outside the map.
  std::optional<TileState> on(int x, int y) const {
    if (!contains(x, y)) return std::nullopt;
    return cells_[index(x, y)];
  }
  // Sets a cell's state and draws it on the layer; a cell outside the map is ignored.
  void set(int x, int y, TileState state);

 private:
  size_t index(int x, int y) const { return size_t(y) * size_t(width_) + size_t(x); }

  eng::TileMapLayer* layer_ = nullptr;
  int width_ = 0;
  int height_ = 0;
  std::vector<TileState> cells_;
};
