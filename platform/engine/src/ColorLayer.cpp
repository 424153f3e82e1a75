#include "engine/ColorLayer.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/Director.h"
#include "engine/RenderContext.h"

namespace eng {

fnd::RefPtr<ColorLayer> ColorLayer::create(Color4B color) {
  return fnd::RefPtr<ColorLayer>(new ColorLayer(color, Director::shared().winSize()));
}

fnd::RefPtr<ColorLayer> ColorLayer::create(Color4B color, Size size) {
  return fnd::RefPtr<ColorLayer>(new ColorLayer(color, size));
}

ColorLayer::ColorLayer(Color4B color, Size size) {
  color_ = {color.r, color.g, color.b};
  opacity_ = color.a;
  setContentSize(size);
}

void ColorLayer::cornerColors(Color4B out[4]) const {
  for (int i = 0; i < 4; ++i) out[i] = {color_.r, color_.g, color_.b, opacity_};
}

void ColorLayer::draw(RenderContext& ctx) {
  Size s = contentSize();
  if (s.width <= 0 || s.height <= 0) return;
  const Affine& m = worldTransform();
  Vec2 corners[4] = {m.apply({0, 0}), m.apply({s.width, 0}), m.apply({s.width, s.height}), m.apply({0, s.height})};
  Color4B colors[4];
  cornerColors(colors);
  if (colors[0].a == 0 && colors[1].a == 0 && colors[2].a == 0 && colors[3].a == 0) return;
  ctx.fillQuad(corners, colors);
}

fnd::RefPtr<GradientLayer> GradientLayer::create(Color4B start, Color4B end) {
  return fnd::RefPtr<GradientLayer>(new GradientLayer(start, end, {0, -1}));
}

fnd::RefPtr<GradientLayer> GradientLayer::create(Color4B start, Color4B end, Vec2 vector) {
  return fnd::RefPtr<GradientLayer>(new GradientLayer(start, end, vector));
}

GradientLayer::GradientLayer(Color4B start, Color4B end, Vec2 vector)
    : ColorLayer({start.r, start.g, start.b, 255}, Director::shared().winSize()), start_(start), end_(end),
      vector_(vector) {}

void GradientLayer::cornerColors(Color4B out[4]) const {
  // Each corner's share of the way from start to end: its projection on the unit vector, with the
  // layer's centre at 0.5.
  float len = vector_.length();
  Vec2 u = len > 0 ? Vec2(vector_.x / len, vector_.y / len) : Vec2(0, -1);
  // Normalised so the corner farthest along u gets 1 and the opposite one 0.
  float h = 1.0f / (std::fabs(u.x) + std::fabs(u.y));
  const Vec2 corner[4] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  float k = opacity_ / 255.0f;
  for (int i = 0; i < 4; ++i) {
    float f = std::clamp(0.5f + (corner[i].x * u.x + corner[i].y * u.y) * h * 0.5f, 0.0f, 1.0f);
    auto mix = [&](uint8_t a, uint8_t b) { return static_cast<uint8_t>(std::lround(a + (b - a) * f)); };
    out[i] = {mix(start_.r, end_.r), mix(start_.g, end_.g), mix(start_.b, end_.b),
              static_cast<uint8_t>(std::lround(mix(start_.a, end_.a) * k))};
  }
}

void GradientLayer::describe(nlohmann::json& out) const {
  out["startColor"] = {start_.r, start_.g, start_.b, start_.a};
  out["endColor"] = {end_.r, end_.g, end_.b, end_.a};
}

}  // namespace eng
