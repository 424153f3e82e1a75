#pragma once
// Progress bars over a sprite: the part of the sprite that `percentage` (0-100) uncovers.
// Bar: the shown rectangle grows from `midpoint` along the axes whose `barChangeRate` is 1
// (midpoint (0, 0.5) and rate (1, 0): from the left edge to the right). Radial: a sweep around
// `midpoint` starting straight up, clockwise (counter-clockwise when reversed).
// The sprite's colour and opacity tint it; setColor/setOpacity change the sprite's.

#include "engine/Node.h"
#include "engine/Sprite.h"

namespace eng {

class ProgressNode : public Node, public Tintable {
 public:
  enum class Type { Radial, Bar };
  static fnd::RefPtr<ProgressNode> create(Sprite* sprite);

  void setSprite(Sprite* sprite);
  Sprite* sprite() const { return sprite_.get(); }
  void setType(Type t) { type_ = t; }
  Type type() const { return type_; }
  void setMidpoint(Vec2 m);
  Vec2 midpoint() const { return midpoint_; }
  void setBarChangeRate(Vec2 r) { rate_ = r; }
  Vec2 barChangeRate() const { return rate_; }
  void setPercentage(float p) override;
  float percentage() const override { return percentage_; }
  void setReverseDirection(bool r) { reverse_ = r; }
  bool isReverseDirection() const { return reverse_; }

  void setColor(Color3B c) override;
  Color3B color() const override;
  void setOpacity(uint8_t o) override;
  uint8_t opacity() const override;

  void draw(RenderContext& ctx) override;
  const char* kindName() const override { return "ProgressTimer"; }
  void describe(nlohmann::json& out) const override;

 protected:
  ProgressNode() = default;

 private:
  fnd::RefPtr<Sprite> sprite_;
  Type type_ = Type::Radial;
  Vec2 midpoint_{0.5f, 0.5f};
  Vec2 rate_{1, 1};
  float percentage_ = 0;
  bool reverse_ = false;
};

}  // namespace eng
