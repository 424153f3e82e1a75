/*
 * Builds textured sprites and the batches that group them. The factories funnel into setTexture
 * and setTextureRect, which store the region, set the content size and mark a cached quad stale.
 * The quad is rebuilt only when drawing or a caller next asks for it, then reused until the
 * texture, region or a flip changes. Regions are held in the texture's scaled units and multiplied
 * by its scale to reach pixels.
 */
#include "engine/Sprite.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "engine/RenderContext.h"
#include "foundation/Log.h"

namespace eng {
namespace {
constexpr const char* kTag = "sprite";
}

fnd::RefPtr<Sprite> Sprite::create() { return fnd::RefPtr<Sprite>(new Sprite()); }

Sprite::Sprite() { setAnchorPoint({0.5f, 0.5f}); }

fnd::RefPtr<Sprite> Sprite::createWithFile(std::string_view file) {
  Texture* t = TextureCache::shared().addImage(file);
  if (!t) return nullptr;
  return createWithTexture(t);
}

fnd::RefPtr<Sprite> Sprite::createWithFile(std::string_view file, Rect rect) {
  Texture* t = TextureCache::shared().addImage(file);
  if (!t) return nullptr;
  return createWithTexture(t, rect);
}

// A null frame still yields a sprite, one that draws nothing, whereas the file factories return
// null when the image cannot be had.
fnd::RefPtr<Sprite> Sprite::createWithSpriteFrame(SpriteFrame* frame) {
  auto s = create();
  if (frame) s->setDisplayFrame(frame);
  return s;
}

fnd::RefPtr<Sprite> Sprite::createWithSpriteFrameName(std::string_view name) {
  SpriteFrame* f = FrameCache::shared().spriteFrameByName(name);
  if (!f) fnd::logWarning(kTag, "no sprite frame \"", name, "\"; an empty sprite stands in");
  return createWithSpriteFrame(f);
}

fnd::RefPtr<Sprite> Sprite::createWithTexture(Texture* texture, Rect rect) {
  auto s = create();
  s->setTexture(texture);
  if (texture) {
    // An empty rect means the whole texture.
    if (rect.size.width <= 0 || rect.size.height <= 0) rect = Rect({0, 0}, texture->contentSize());
    s->setTextureRect(rect);
  }
  return s;
}

void Sprite::setTexture(Texture* texture) {
  texture_ = texture;
  quadValid_ = false;
}

void Sprite::setTextureRect(Rect rect) { setTextureRect(rect, false, rect.size); }

void Sprite::setTextureRect(Rect rect, bool rotated, Size untrimmed) {
  rect_ = rect;
  rotated_ = rotated;
  // The untrimmed size wins if either side is positive. It must be set before updateOffset, which
  // centres the region inside the content size.
  setContentSize(untrimmed.width > 0 || untrimmed.height > 0 ? untrimmed : rect.size);
  updateOffset();
}

// Places the trimmed region inside the untrimmed content box. With content 100 wide, a region 60
// wide and a frame offset of 5, x is 5 + 20 = 25; flipped, it is -5 + 20 = 15, so the trimmed
// margins mirror along with the image.
void Sprite::updateOffset() {
  quadValid_ = false;
  Size cs = contentSize();
  offsetPosition_ = {(flipX_ ? -frameOffset_.x : frameOffset_.x) + (cs.width - rect_.size.width) / 2,
                     (flipY_ ? -frameOffset_.y : frameOffset_.y) + (cs.height - rect_.size.height) / 2};
}

void Sprite::setDisplayFrame(SpriteFrame* frame) {
  if (!frame) return;
  frame_ = frame;
  // Stored before setTextureRect, because updateOffset reads it from there.
  frameOffset_ = frame->offset();
  setTexture(frame->texture());
  setTextureRect(frame->rect(), frame->rotated(), frame->originalSize());
}

// The remembered frame counts only while texture, rect and rotation still match it; a later
// setTexture or setTextureRect can leave it out of date, and then the result is null.
SpriteFrame* Sprite::displayFrame() const {
  if (frame_ && frame_->texture() == texture_.get() && frame_->rect() == rect_ && frame_->rotated() == rotated_) return frame_.get();
  return nullptr;
}

// When no remembered frame matches, a new one is built from the current state, with sizes and
// offsets scaled to pixels: a width of 10 at scale 2 becomes 20.
fnd::RefPtr<SpriteFrame> Sprite::shownFrame() const {
  if (SpriteFrame* f = displayFrame()) return fnd::RefPtr<SpriteFrame>(f);
  const float s = texture_ ? texture_->scale() : 1;
  const Size cs = contentSize();
  return SpriteFrame::create(texture_.get(),
                             Rect(rect_.origin.x * s, rect_.origin.y * s, rect_.size.width * s, rect_.size.height * s),
                             rotated_, {frameOffset_.x * s, frameOffset_.y * s}, {cs.width * s, cs.height * s});
}

// Compares by value, so a different frame object showing the same region also matches.
bool Sprite::showsFrame(SpriteFrame* frame) const {
  return frame && frame->texture() == texture_.get() && frame->rect() == rect_ && frame->rotated() == rotated_;
}

void Sprite::setFlipX(bool flip) {
  if (flipX_ == flip) return;
  flipX_ = flip;
  updateOffset();
}

void Sprite::setFlipY(bool flip) {
  if (flipY_ == flip) return;
  flipY_ = flip;
  updateOffset();
}

// Corners are in the sprite's own space, before any world transform. On false, both output arrays
// are left untouched.
bool Sprite::quad(Vec2 corners[4], Vec2 uv[4]) const {
  if (!quadValid_) makeQuad();
  if (!quadDrawable_) return false;
  std::copy(quadCorners_, quadCorners_ + 4, corners);
  std::copy(quadUV_, quadUV_ + 4, uv);
  return true;
}

void Sprite::makeQuad() const {
  // Set even if nothing can be drawn, so an empty sprite is not recomputed each frame.
  quadValid_ = true;
  quadDrawable_ = computeQuad(quadCorners_, quadUV_);
}

bool Sprite::computeQuad(Vec2 corners[4], Vec2 uv[4]) const {
  if (!texture_ || rect_.size.width <= 0 || rect_.size.height <= 0) return false;
  float x0 = offsetPosition_.x, y0 = offsetPosition_.y;
  float x1 = x0 + rect_.size.width, y1 = y0 + rect_.size.height;
  corners[0] = {x0, y0};
  corners[1] = {x1, y0};
  corners[2] = {x1, y1};
  corners[3] = {x0, y1};
  float s = texture_->scale();
  float tw = float(texture_->pixelsWide()), th = float(texture_->pixelsHigh());
  float rx = rect_.origin.x * s, ry = rect_.origin.y * s, rw = rect_.size.width * s, rh = rect_.size.height * s;
  if (!rotated_) {
    float l = rx / tw, r = (rx + rw) / tw, t = ry / th, b = (ry + rh) / th;
    uv[0] = {l, b}; uv[1] = {r, b}; uv[2] = {r, t}; uv[3] = {l, t};
  } else {
    // Stored a quarter turn clockwise: the atlas region is rh wide and rw high.
    float l = rx / tw, r = (rx + rh) / tw, t = ry / th, b = (ry + rw) / th;
    // Walking along the sprite's width moves down the texture. A 40 by 20 sprite stored at the
    // origin of a 100 by 100 texture at scale 1 gives r = 0.2 and b = 0.4.
    uv[0] = {l, t}; uv[1] = {l, b}; uv[2] = {r, b}; uv[3] = {r, t};
  }
  // Flips swap texture coordinates and leave the corners in order. Coming after the rotation
  // branch, they act on the sprite's own axes however the region is stored.
  if (flipX_) {
    std::swap(uv[0], uv[1]);
    std::swap(uv[2], uv[3]);
  }
  if (flipY_) {
    std::swap(uv[0], uv[3]);
    std::swap(uv[1], uv[2]);
  }
  return true;
}

void Sprite::draw(RenderContext& ctx) {
  if (opacity_ == 0) return;
  if (!quadValid_) makeQuad();
  if (!quadDrawable_) return;
  const Affine& m = worldTransform();
  Vec2 corners[4];
  // The transform is applied to copies, so moving the node does not invalidate the cached quad.
  for (int i = 0; i < 4; ++i) corners[i] = m.apply(quadCorners_[i]);
  ctx.drawTexturedQuad(*texture_, corners, quadUV_, {color_.r, color_.g, color_.b, opacity_});
}

void Sprite::describe(nlohmann::json& out) const {
  if (SpriteFrame* f = displayFrame(); f && !f->name().empty()) out["frame"] = f->name();
  if (texture_ && !texture_->name().empty()) out["image"] = texture_->name();
  if (flipX_) out["flipX"] = true;
  if (flipY_) out["flipY"] = true;
}

fnd::RefPtr<SpriteBatch> SpriteBatch::createWithTexture(Texture* texture) {
  fnd::RefPtr<SpriteBatch> b(new SpriteBatch());
  b->texture_ = texture;
  return b;
}

fnd::RefPtr<SpriteBatch> SpriteBatch::createWithFile(std::string_view file) {
  Texture* t = TextureCache::shared().addImage(file);
  if (!t) return nullptr;
  return createWithTexture(t);
}

void SpriteBatch::visit(RenderContext& ctx, const Affine& parentToWorld) {
  // Checked when the children change in number: a cheap guard, not a per-frame walk.
  if (!warned_ && childrenCount() != checkedChildren_) {
    checkedChildren_ = childrenCount();
    for (const auto& c : children()) {
      auto* s = dynamic_cast<Sprite*>(c.get());
      // Children that are not sprites, or have no texture, are passed over.
      if (s && s->texture() && s->texture() != texture_.get()) {
        fnd::logError(kTag, "a sprite batch of ", texture_ ? texture_->name() : std::string("no texture"),
                      " holds a sprite of another texture (", s->texture()->name(), ")");
        // One mismatch is enough: the error is logged once and this batch stops checking. The
        // children are still visited below.
        warned_ = true;
        break;
      }
    }
  }
  Node::visit(ctx, parentToWorld);
}

void SpriteBatch::describe(nlohmann::json& out) const {
  if (texture_ && !texture_->name().empty()) out["image"] = texture_->name();
}

}  // namespace eng
