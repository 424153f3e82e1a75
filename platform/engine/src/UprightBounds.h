#pragma once
// The smallest upright rectangle that holds a rectangle carried through a transform: a
// node's bounding box in its parent, the box the scene dump reports on the screen, and what a
// clipping view clips to.
#include <algorithm>

#include "engine/Geometry.h"

namespace eng {

inline Rect uprightBounds(const Affine& transform, const Rect& rect) {
  const Vec2 c[4] = {transform.apply(rect.origin), transform.apply({rect.maxX(), rect.minY()}),
                     transform.apply({rect.maxX(), rect.maxY()}), transform.apply({rect.minX(), rect.maxY()})};
  float x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
  for (const Vec2& p : c) {
    x0 = std::min(x0, p.x);
    x1 = std::max(x1, p.x);
    y0 = std::min(y0, p.y);
    y1 = std::max(y1, p.y);
  }
  return Rect(x0, y0, x1 - x0, y1 - y0);
}

}  // namespace eng
