#include "Farm/SelectorAnimations.h"

#include "Farm/FarmSprites.h"
#include "Farm/Footprint.h"
#include "Util/VLUtil.h"
#include "engine/Actions.h"
#include "foundation/Log.h"

namespace {

constexpr const char* kTag = "SelectorAnimations";
constexpr eng::Color3B kTintOK{117, 226, 225};
constexpr eng::Color3B kTintNG{183, 78, 91};
constexpr int kSmallGrid = 11, kLargeGrid = 22;
constexpr int kGridZ = 1, kArrowZ = 2, kPreviewZ = 1;

void tint(eng::Node* node, eng::Color3B colour) {
  if (auto* t = dynamic_cast<eng::Tintable*>(node)) t->setColor(colour);
}

}  // namespace

fnd::RefPtr<SelectorAnimations> SelectorAnimations::create() {
  auto s = fnd::makeRef<SelectorAnimations>();
  s->init();
  return s;
}

SelectorAnimations::SelectorAnimations() = default;
SelectorAnimations::~SelectorAnimations() = default;

bool SelectorAnimations::init() {
  tileSize_ = kLargeGrid;
  replaceGrid("grid_large.png");
  auto arrow = pictureOrEmpty("move_arrow.png");
  arrow->setPosition(1, 1);
  arrow->setScale(1.0f);
  addChild(arrow.get(), kArrowZ, kArrowTag);
  return true;
}

fnd::RefPtr<eng::Sprite> SelectorAnimations::pictureOrEmpty(const std::string& name) {
  if (auto s = VLUtil::ccSpriteWithFile(name)) return s;
  fnd::logWarning(kTag, "picture \"", name, "\" is missing; the cursor shows nothing in its place");
  return eng::Sprite::create();
}

void SelectorAnimations::replaceGrid(const char* picture) {
  removeChildByTag(kGridTag);
  if (!picture) return;
  addChild(pictureOrEmpty(picture).get(), kGridZ, kGridTag);
}

void SelectorAnimations::hide() {
  runAction(eng::Hide::create().get());
  if (onCarrying) onCarrying(false);
  if (eng::Node* arrow = getChildByTag(kArrowTag)) arrow->setVisible(false);
}

void SelectorAnimations::show() { runAction(eng::Show::create().get()); }

void SelectorAnimations::setNormalMode() {
  show();
  tint(getChildByTag(kGridTag), kTintOK);
  removeChildByTag(kPreviewTag);
  if (eng::Node* arrow = getChildByTag(kArrowTag)) arrow->setVisible(false);
  if (onCarrying) onCarrying(false);
}

void SelectorAnimations::setScaleMode(int size) {
  tileSize_ = size;
  gridForSize(size, true);
}

void SelectorAnimations::gridForSize(int size, bool scaleArrow) {
  eng::Node* arrow = getChildByTag(kArrowTag);
  if (size == kSmallGrid) {
    replaceGrid("grid_small.png");
    if (arrow && scaleArrow) arrow->setScale(0.5f);
  } else if (size == kLargeGrid) {
    replaceGrid("grid_large.png");
    if (arrow && scaleArrow) arrow->setScale(1.0f);
  } else {
    replaceGrid(nullptr);
  }
}

void SelectorAnimations::putPreview(fnd::RefPtr<eng::Sprite> preview) {
  show();
  removeChildByTag(kPreviewTag);
  if (!preview) preview = eng::Sprite::create();
  preview->setColor(kTintOK);
  preview->setOpacity(kPreviewOpacity);
  // The picture's footprint on the grid's centre: the preview stands where the map will draw the
  // object, on the cells the grid shows, for every kind and height of picture.
  preview->setAnchorPoint(footprint::anchor(preview->contentSize()));
  preview->setPosition(0, 0);
  addChild(preview.get(), kPreviewZ, kPreviewTag);
  preview->runAction(eng::FlipX::create(flipOn_).get());
  if (onCarrying) onCarrying(true);
  if (eng::Node* arrow = getChildByTag(kArrowTag)) arrow->setVisible(true);
}

void SelectorAnimations::setDecoMode(const std::string& picture, int size, int) {
  if (picture.empty()) return;
  tileSize_ = size;
  gridForSize(size, true);
  fnd::RefPtr<eng::Sprite> preview = VLUtil::ccSpriteWithFile(picture);
  if (!preview) fnd::logWarning(kTag, "preview picture \"", picture, "\" is missing; the cursor shows only its grid");
  putPreview(preview);
}

void SelectorAnimations::setAnimationDecoMode(const std::string& animation, int size, int) {
  if (animation.empty()) return;
  tileSize_ = size;
  gridForSize(size, true);
  putPreview(AnimationDeco::initWithFileName(animation));
}

void SelectorAnimations::setCharaDecoMode(const std::string& charaSpriteFile) {
  if (charaSpriteFile.empty()) return;
  tileSize_ = kSmallGrid;
  gridForSize(kSmallGrid, false);
  putPreview(AnimationDeco::initCharacterAnimationWithFileName(charaSpriteFile));
}

void SelectorAnimations::setOK(bool ok) {
  const eng::Color3B colour = ok ? kTintOK : kTintNG;
  tint(getChildByTag(kGridTag), colour);
  tint(getChildByTag(kPreviewTag), colour);
  placable_ = ok;
}

void SelectorAnimations::flip() {
  flipOn_ = !flipOn_;
  if (eng::Node* preview = getChildByTag(kPreviewTag)) preview->runAction(eng::FlipX::create(flipOn_).get());
}

void SelectorAnimations::setPlowMode() {
  show();
  tileSize_ = kLargeGrid;
  replaceGrid("grid_large.png");
  removeChildByTag(kPreviewTag);
  if (eng::Node* arrow = getChildByTag(kArrowTag)) arrow->setVisible(true);
}
