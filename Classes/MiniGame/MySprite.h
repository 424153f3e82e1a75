#pragma once
// MySprite: the base of the mini-game's own sprites (guests, thrown foods, cards). An engine sprite
// that remembers the window size it was made for and carries the item's picture name, its
// description and a link to the sprite it stands for (a result card points to its guest).

#include <string>
#include <string_view>

#include "engine/Geometry.h"
#include "engine/Sprite.h"
#include "foundation/Ref.h"

class MySprite : public eng::Sprite {
 public:
  static fnd::RefPtr<MySprite> create();
  // A sprite of a picture: a frame of the frame cache, else the picture file; empty when neither.
  static fnd::RefPtr<MySprite> createWithSpriteFrameName(std::string_view name);

  // Stores the director's present window size (zero before the director has one).
  virtual bool init();
  // init, then shows the picture (see createWithSpriteFrameName); false when it was found nowhere.
  bool initWithSpriteFrameName(std::string_view name);

  // Removes the sprite from its parent with cleanup; the target of call actions ending a sequence.
  void removeFromParentAndCleanupYES();
  void mySetPositionWithFloat(float x, float y) { setPosition(x, y); }

  eng::Size myWinSize() const { return myWinSize_; }
  void setMyWinSize(eng::Size size) { myWinSize_ = size; }
  // Owning link: the linked sprite lives at least as long as this one.
  MySprite* myParentNode() const { return myParentNode_.get(); }
  void setMyParentNode(fnd::RefPtr<MySprite> node) { myParentNode_ = std::move(node); }
  const std::string& spriteFile() const { return spriteFile_; }
  void setSpriteFile(std::string file) { spriteFile_ = std::move(file); }
  const std::string& description() const { return description_; }
  void setDescription(std::string text) { description_ = std::move(text); }

  const char* kindName() const override { return "MySprite"; }

 protected:
  // Shows a picture on this sprite: the frame cache first, then the picture file.
  bool showPicture(std::string_view name);

 private:
  eng::Size myWinSize_;
  fnd::RefPtr<MySprite> myParentNode_;
  std::string spriteFile_;
  std::string description_;
};
