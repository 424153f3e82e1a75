#include "engine/ProgressNode.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/RenderContext.h"

namespace eng {

fnd::RefPtr<ProgressNode> ProgressNode::create(Sprite* sprite) {
  fnd::RefPtr<ProgressNode> p(new ProgressNode());
  p->setAnchorPoint({0.5f, 0.5f});
  p->setSprite(sprite);
  return p;
}

void ProgressNode::setSprite(Sprite* sprite) {
  sprite_ = sprite;
  setContentSize(sprite ? sprite->contentSize() : Size{});
}

void ProgressNode::setMidpoint(Vec2 m) { midpoint_ = {std::clamp(m.x, 0.0f, 1.0f), std::clamp(m.y, 0.0f, 1.0f)}; }

void ProgressNode::setPercentage(float p) { percentage_ = std::clamp(p, 0.0f, 100.0f); }

void ProgressNode::setColor(Color3B c) { if (sprite_) sprite_->setColor(c); }
Color3B ProgressNode::color() const { return sprite_ ? sprite_->color() : Color3B{}; }
void ProgressNode::setOpacity(uint8_t o) { if (sprite_) sprite_->setOpacity(o); }
uint8_t ProgressNode::opacity() const { return sprite_ ? sprite_->opacity() : 255; }

void ProgressNode::draw(RenderContext& ctx) {
  if (!sprite_ || percentage_ <= 0 || sprite_->opacity() == 0) return;
  Vec2 q[4], uv[4];
  if (!sprite_->quad(q, uv)) return;
  // The sprite's own placement inside its box, then this node's transform.
  const Affine m = worldTransform();
  Color3B c = sprite_->color();
  Color4B tint{c.r, c.g, c.b, sprite_->opacity()};
  // A point (s, t) of the unit square maps onto the quad and its texture coordinates.
  auto at = [&](float s, float t, Vec2& pos, Vec2& tex) {
    auto lerp2 = [&](const Vec2* v) {
      Vec2 bottom = v[0] + (v[1] - v[0]) * s, top = v[3] + (v[2] - v[3]) * s;
      return bottom + (top - bottom) * t;
    };
    pos = m.apply(lerp2(q));
    tex = lerp2(uv);
  };
  float alpha = percentage_ / 100.0f;

  if (type_ == Type::Bar) {
    float sx = (1 - rate_.x) + alpha * rate_.x, sy = (1 - rate_.y) + alpha * rate_.y;
    float x0 = midpoint_.x * (1 - sx), x1 = x0 + sx;
    float y0 = midpoint_.y * (1 - sy), y1 = y0 + sy;
    if (x1 <= x0 || y1 <= y0) return;
    Vec2 pos[4], tex[4];
    at(x0, y0, pos[0], tex[0]);
    at(x1, y0, pos[1], tex[1]);
    at(x1, y1, pos[2], tex[2]);
    at(x0, y1, pos[3], tex[3]);
    ctx.drawTexturedQuad(*sprite_->texture(), pos, tex, tint);
    return;
  }

  // Radial: the polygon from the midpoint out to the square's edge, swept from straight up.
  const float kTwoPi = 6.28318530718f;
  float sweep = alpha * kTwoPi;
  float dirX = reverse_ ? -1.0f : 1.0f;
  Vec2 centre = midpoint_;
  auto edgePoint = [&](float angle) {
    float dx = std::sin(angle) * dirX, dy = std::cos(angle);
    float t = 1e9f;
    if (dx > 1e-7f) t = std::min(t, (1 - centre.x) / dx);
    if (dx < -1e-7f) t = std::min(t, -centre.x / dx);
    if (dy > 1e-7f) t = std::min(t, (1 - centre.y) / dy);
    if (dy < -1e-7f) t = std::min(t, -centre.y / dy);
    return Vec2{std::clamp(centre.x + dx * t, 0.0f, 1.0f), std::clamp(centre.y + dy * t, 0.0f, 1.0f)};
  };
  std::vector<std::pair<float, Vec2>> ring;
  ring.push_back({0, edgePoint(0)});
  for (Vec2 corner : {Vec2{1, 1}, Vec2{1, 0}, Vec2{0, 0}, Vec2{0, 1}}) {
    float a = std::atan2((corner.x - centre.x) * dirX, corner.y - centre.y);
    if (a < 0) a += kTwoPi;
    if (a > 0 && a < sweep) ring.push_back({a, corner});
  }
  std::sort(ring.begin() + 1, ring.end(), [](const auto& l, const auto& r) { return l.first < r.first; });
  ring.push_back({sweep, edgePoint(sweep)});
  Vec2 cp, ct;
  at(centre.x, centre.y, cp, ct);
  for (size_t i = 0; i + 1 < ring.size(); ++i) {
    Vec2 pos[4], tex[4];
    pos[0] = cp;
    tex[0] = ct;
    at(ring[i].second.x, ring[i].second.y, pos[1], tex[1]);
    at(ring[i + 1].second.x, ring[i + 1].second.y, pos[2], tex[2]);
    pos[3] = pos[2];
    tex[3] = tex[2];
    ctx.drawTexturedQuad(*sprite_->texture(), pos, tex, tint);
  }
}

void ProgressNode::describe(nlohmann::json& out) const {
  out["percentage"] = percentage_;
  out["type"] = type_ == Type::Bar ? "bar" : "radial";
}

}  // namespace eng
