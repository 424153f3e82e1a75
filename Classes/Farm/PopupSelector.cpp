#include "Farm/PopupSelector.h"

#include "Farm/VLTileBaseClass.h"

fnd::RefPtr<PopupSelector> PopupSelector::initWithMapLayer(VLTileBaseClass* farm) {
  auto p = fnd::makeRef<PopupSelector>();
  p->setMainFarmScene(farm);
  return p;
}
PopupSelector::PopupSelector() = default;
PopupSelector::~PopupSelector() = default;
void PopupSelector::setMainFarmScene(VLTileBaseClass* farm) { mainFarmScene_ = farm; }
void PopupSelector::popupMode(int mode) { popupMode_ = mode; }
void PopupSelector::flip(bool on) { flipOn_ = on; }
void PopupSelector::setCallback(std::function<void()> callback) { callback_ = std::move(callback); }
void PopupSelector::callbackCheck(unsigned) {}
void PopupSelector::btnAcceptCallback(eng::Node*) {}
void PopupSelector::btnCancelCallback(eng::Node*) {}
void PopupSelector::btnFlipCallback(eng::Node*) {}
void PopupSelector::btnSellCallback(eng::Node*) {}
void PopupSelector::btnWareHouseCallback(eng::Node*) {}
void PopupSelector::onExit() {
  mainFarmScene_.reset();
  eng::Sprite::onExit();
}
