#pragma once
// Sprites: a rectangle of a texture (a whole file, a sprite frame of an atlas, or any rectangle)
// drawn with the node's transform, flips, colour and opacity. The content size is the untrimmed
// size of the picture; a trimmed frame is drawn at its offset inside that box.
// Sprite batches: nodes that hold sprites of one texture (their children draw themselves).

#include <string>
#include <string_view>

#include "engine/Node.h"
#include "engine/SpriteFrame.h"
#include "engine/Texture.h"

namespace eng {

class Sprite : public Node, public TintState {
 public:
  // An empty sprite: no texture, empty rectangle; it draws nothing.
  static fnd::RefPtr<Sprite> create();
  // The whole picture of a file (through the texture cache); nullptr when it cannot be loaded.
  static fnd::RefPtr<Sprite> createWithFile(std::string_view file);
  static fnd::RefPtr<Sprite> createWithFile(std::string_view file, Rect rectInPoints);
  static fnd::RefPtr<Sprite> createWithSpriteFrame(SpriteFrame* frame);
  // A frame of the frame cache; a name the cache lacks gives an empty sprite (logged).
  static fnd::RefPtr<Sprite> createWithSpriteFrameName(std::string_view name);
  // A texture, whole or a rectangle of it in points (an empty rect means the whole texture).
  static fnd::RefPtr<Sprite> createWithTexture(Texture* texture, Rect rectInPoints = {});

  Sprite();

  void setTexture(Texture* texture);
  Texture* texture() const { return texture_.get(); }
  // The shown rectangle of the texture, in points; the content size becomes `untrimmedSize`
  // (the rectangle's size when none is given).
  void setTextureRect(Rect rectInPoints);
  void setTextureRect(Rect rectInPoints, bool rotated, Size untrimmedSize);
  Rect textureRect() const { return rect_; }
  bool isTextureRectRotated() const { return rotated_; }

  void setDisplayFrame(SpriteFrame* frame) override;
  void setSpriteFrame(SpriteFrame* frame) { setDisplayFrame(frame); }
  SpriteFrame* displayFrame() const override;
  // A sprite made from a file or a texture shows no frame of its own: its texture, rectangle and
  // trim become a new frame.
  fnd::RefPtr<SpriteFrame> shownFrame() const override;
  bool showsFrame(SpriteFrame* frame) const;

  void setFlipX(bool flip) override;
  bool isFlipX() const override { return flipX_; }
  void setFlipY(bool flip) override;
  bool isFlipY() const override { return flipY_; }

  // The drawn quad in node space and its texture coordinates, corners bl, br, tr, tl (flips
  // applied). False when there is nothing to draw.
  bool quad(Vec2 corners[4], Vec2 uv[4]) const;

  void draw(RenderContext& ctx) override;
  const char* kindName() const override { return "Sprite"; }
  void describe(nlohmann::json& out) const override;

 private:
  void updateOffset();
  // The quad in node space, kept until the texture, rectangle, offset or flips change (the texture's
  // size and scale never do).
  void makeQuad() const;
  bool computeQuad(Vec2 corners[4], Vec2 uv[4]) const;

  // What draw reads each frame first (together in one or two cache lines with the colour).
  fnd::RefPtr<Texture> texture_;
  mutable bool quadValid_ = false;
  mutable bool quadDrawable_ = false;
  mutable Vec2 quadCorners_[4], quadUV_[4];
  fnd::RefPtr<SpriteFrame> frame_;   // the frame shown, when set from one
  Rect rect_;
  bool rotated_ = false;
  Vec2 frameOffset_;                 // the frame's offset from centre, points, before flips
  Vec2 offsetPosition_;              // lower-left of the drawn rect inside the content box
  bool flipX_ = false, flipY_ = false;
};

// Its sprites must show its texture; one that shows another is still drawn, and logged once.
class SpriteBatch : public Node {
 public:
  static fnd::RefPtr<SpriteBatch> createWithTexture(Texture* texture);
  static fnd::RefPtr<SpriteBatch> createWithFile(std::string_view file);
  Texture* texture() const { return texture_.get(); }
  void visit(RenderContext& ctx, const Affine& parentToWorld) override;
  const char* kindName() const override { return "SpriteBatch"; }
  void describe(nlohmann::json& out) const override;

 private:
  fnd::RefPtr<Texture> texture_;
  size_t checkedChildren_ = 0;
  bool warned_ = false;
};

}  // namespace eng
