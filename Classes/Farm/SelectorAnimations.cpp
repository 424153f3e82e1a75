#include "Farm/SelectorAnimations.h"

fnd::RefPtr<SelectorAnimations> SelectorAnimations::create() {
  auto s = fnd::makeRef<SelectorAnimations>();
  s->init();
  return s;
}
SelectorAnimations::SelectorAnimations() = default;
SelectorAnimations::~SelectorAnimations() = default;
bool SelectorAnimations::init() { return true; }
void SelectorAnimations::hide() {}
void SelectorAnimations::show() {}
void SelectorAnimations::setNormalMode() {}
void SelectorAnimations::setScaleMode(int size) { tileSize_ = size; }
void SelectorAnimations::setDecoMode(const std::string&, int size, int) { tileSize_ = size; }
void SelectorAnimations::setAnimationDecoMode(const std::string&, int size, int) { tileSize_ = size; }
void SelectorAnimations::setCharaDecoMode(const std::string&) { tileSize_ = 11; }
void SelectorAnimations::setOK(bool ok) { placable_ = ok; }
void SelectorAnimations::flip() { flipOn_ = !flipOn_; }
void SelectorAnimations::setPlowMode() { tileSize_ = 22; }
