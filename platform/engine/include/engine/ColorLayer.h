#pragma once
// Layers filled with one colour, or with a gradient between two colours. Their colour and opacity
// are their own (children are not tinted or faded with them).

#include "engine/Node.h"

namespace eng {

class ColorLayer : public Layer, public TintState {
 public:
  // Window-sized when no size is given.
  static fnd::RefPtr<ColorLayer> create(Color4B color);
  static fnd::RefPtr<ColorLayer> create(Color4B color, Size size);

  void draw(RenderContext& ctx) override;
  const char* kindName() const override { return "ColorLayer"; }

 protected:
  ColorLayer(Color4B color, Size size);
  // Corner colours bl, br, tr, tl.
  virtual void cornerColors(Color4B out[4]) const;
};

// From the start colour to the end colour along `vector` (default (0, -1): top to bottom).
// Each end has its own opacity; the layer's opacity multiplies both.
class GradientLayer : public ColorLayer {
 public:
  static fnd::RefPtr<GradientLayer> create(Color4B start, Color4B end);
  static fnd::RefPtr<GradientLayer> create(Color4B start, Color4B end, Vec2 vector);

  void setStartColor(Color3B c) { start_ = {c.r, c.g, c.b, start_.a}; }
  void setEndColor(Color3B c) { end_ = {c.r, c.g, c.b, end_.a}; }
  void setStartOpacity(uint8_t o) { start_.a = o; }
  void setEndOpacity(uint8_t o) { end_.a = o; }
  Color4B startColor() const { return start_; }
  Color4B endColor() const { return end_; }
  void setVector(Vec2 v) { vector_ = v; }
  Vec2 vector() const { return vector_; }
  const char* kindName() const override { return "GradientLayer"; }
  void describe(nlohmann::json& out) const override;

 protected:
  GradientLayer(Color4B start, Color4B end, Vec2 vector);
  void cornerColors(Color4B out[4]) const override;

 private:
  Color4B start_, end_;
  Vec2 vector_{0, -1};
};

}  // namespace eng
