#pragma once
// An offscreen drawing target over the software renderer: nodes are drawn into it between begin()
// and end(), its pixels then show as the target's own picture (a child sprite at its origin) and
// can be written to a PNG file. The target is opaque (the software frame has no alpha channel);
// it starts black.
//
// Nodes drawn into it use the target's space: a node at (0, 0) with anchor (0, 0) starts at the
// target's lower-left corner, whatever its parent is.

#include <filesystem>
#include <memory>
#include <vector>

#include "engine/Renderer.h"
#include "engine/Sprite.h"

namespace eng {

class OffscreenTarget : public Node {
 public:
  // width x height points at `contentScale` pixels per point; nullptr for an empty size.
  static fnd::RefPtr<OffscreenTarget> create(int width, int height, float contentScale = 1);
  ~OffscreenTarget() override;

  // Starts drawing (what the target holds stays); begin after begin is ignored.
  void begin();
  // Clears, then starts drawing.
  void beginWithClear(Color4B color);
  // Draws a node (and its children) into the target; only between begin() and end().
  void visitNode(Node* node);
  // The context to draw into directly while drawing.
  RenderContext& context() { return *renderer_; }
  // Ends drawing: the pixels become the target's picture.
  void end();
  // Sets every pixel to a colour (its alpha is not kept: the target is opaque).
  void clear(Color4B color);
  bool isDrawing() const { return drawing_; }

  // RGBA bytes, rows from the top.
  std::vector<uint8_t> rgba() const { return renderer_->captureRGBA(); }
  int pixelsWide() const { return renderer_->pixelWidth(); }
  int pixelsHigh() const { return renderer_->pixelHeight(); }
  bool saveToPNG(const std::filesystem::path& path) const { return renderer_->capturePNG(path); }
  Texture* texture() const { return sprite_->texture(); }
  Sprite* sprite() const { return sprite_.get(); }
  const char* kindName() const override { return "OffscreenTarget"; }

 private:
  OffscreenTarget() = default;
  void refreshTexture();

  std::unique_ptr<SoftwareRenderer> renderer_;
  fnd::RefPtr<Sprite> sprite_;
  float scale_ = 1;
  bool drawing_ = false;
};

using RenderTexture = OffscreenTarget;

}  // namespace eng
