#pragma once
// SelectorAnimations: the placement cursor on the farm map (map child tag 14). A footprint grid
// that follows the chosen tile, a move arrow, and a translucent preview of what is being placed,
// tinted to say whether it fits.

#include <functional>
#include <memory>
#include <string>

#include "engine/Sprite.h"
#include "foundation/Ref.h"

class VLWindowUtility;

class SelectorAnimations : public eng::Sprite {
 public:
  static constexpr int kGridTag = 0;
  static constexpr int kArrowTag = 1;
  static constexpr int kPreviewTag = 2;
  static constexpr unsigned char kPreviewOpacity = 124;

  static fnd::RefPtr<SelectorAnimations> create();
  SelectorAnimations();
  ~SelectorAnimations() override;
  virtual bool init();

  void hide();
  void show();
  void setNormalMode();
  void setScaleMode(int size);
  void setDecoMode(const std::string& picture, int size, int sizeType);
  void setAnimationDecoMode(const std::string& animation, int size, int sizeType);
  void setCharaDecoMode(const std::string& charaSpriteFile);
  void setOK(bool ok);
  void flip();
  void setPlowMode();

  bool flipOn() const { return flipOn_; }
  void setFlipOn(bool on) { flipOn_ = on; }
  int tileSize() const { return tileSize_; }
  void setTileSize(int size) { tileSize_ = size; }
  bool placable() const { return placable_; }
  // Stores the answer without tinting (the pick-up of an object to move starts placable).
  void setPlacable(bool on) { placable_ = on; }
  bool initialFlip() const { return initialFlip_; }
  void setInitialFlip(bool on) { initialFlip_ = on; }
  const char* kindName() const override { return "SelectorAnimations"; }
  // Told true when the cursor starts carrying a picture of what is placed, false when it stops:
  // the farm keeps its bubbles out of the way of the half-transparent picture meanwhile.
  std::function<void(bool carrying)> onCarrying;

 private:
  static fnd::RefPtr<eng::Sprite> pictureOrEmpty(const std::string& name);
  // The footprint grid (tag 0) becomes the picture; none leaves no grid.
  void replaceGrid(const char* picture);
  // The grid of a footprint size (11 small, 22 large, else none), with the arrow scaled to it.
  void gridForSize(int size, bool scaleArrow);
  // Shows the cursor with a new preview (tag 2), tinted OK, translucent, raised and mirrored.
  void putPreview(fnd::RefPtr<eng::Sprite> preview);

  bool flipOn_ = false;
  int tileSize_ = 22;
  bool placable_ = false;
  bool initialFlip_ = false;
};
