#include "Farm/TileStateMap.h"

#include "engine/TileMap.h"

TileStateMap::TileStateMap(eng::TileMapLayer* layer) : layer_(layer) {
  if (!layer_) return;
  const eng::Size size = layer_->layerSize();
  width_ = int(size.width);
  height_ = int(size.height);
  cells_.resize(size_t(width_) * size_t(height_), TileState::Empty);
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x)
      cells_[index(x, y)] = TileState(int32_t(layer_->tileGIDAt({float(x), float(y)})));
}

void TileStateMap::set(int x, int y, TileState state) {
  if (!contains(x, y)) return;
  cells_[index(x, y)] = state;
  layer_->setTileGID(uint32_t(toInt(state)), {float(x), float(y)});
}
