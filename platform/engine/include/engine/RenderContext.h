#pragma once
// What a node draws with. The scene graph hands world-space geometry (points) to a backend:
// the software renderer (headless, RGB888) or the window's renderer. Colours are straight
// (not premultiplied) alpha; the colour of a quad multiplies its texture's pixels.

#include "engine/Geometry.h"

namespace eng {

class Texture;

class RenderContext {
 public:
  virtual ~RenderContext() = default;

  // Corners in world points, counter-clockwise from the bottom left: bl, br, tr, tl.
  // uv gives each corner's texture coordinates in 0..1 (rotated frames and flips are the caller's).
  virtual void drawTexturedQuad(const Texture& texture, const Vec2 corners[4], const Vec2 uv[4], Color4B color) = 0;

  // An untextured quad with one colour per corner (bl, br, tr, tl), for colour and gradient layers.
  virtual void fillQuad(const Vec2 corners[4], const Color4B colors[4]) = 0;

  // Clips later drawing to a rectangle in world points, intersected with the current clip.
  virtual void pushClip(const Rect& worldPoints) = 0;
  virtual void popClip() = 0;

  // The world points drawing can reach now (at most the frame, within the clip), so that a node of
  // thousands of quads may leave out those outside it. Unbounded unless the backend knows better.
  virtual Rect visibleWorldRect() const { return {-1e9f, -1e9f, 2e9f, 2e9f}; }

  // A node's transform to the world with its origin moved to the nearest whole pixel of the
  // frame, or with `points` to the nearest whole point where a point is two pixels or more
  // (unchanged where the backend has no pixels).
  virtual Affine atWhole(const Affine& toWorld, bool points) const { return toWorld; }
};

}  // namespace eng
