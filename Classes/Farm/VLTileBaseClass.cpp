#include "Farm/VLTileBaseClass.h"

#include "engine/Touch.h"
#include "engine/EngineView.h"

void VLTileBaseClass::setInputEnalded() { }
void VLTileBaseClass::updateTiles() { }
void VLTileBaseClass::updateTiles2() { }
void VLTileBaseClass::unlockDisappearedChara() { }
void VLTileBaseClass::apologyPopup() { }
void VLTileBaseClass::apologyOK() { }
void VLTileBaseClass::applicationDidEnterBackground() { }
void VLTileBaseClass::applicationWillEnterForeground() { }
void VLTileBaseClass::applicationWillTerminate() { }
void VLTileBaseClass::caution() { }
void VLTileBaseClass::finishPopup() { }

#include "Farm/PopupSelector.h"
#include "Farm/SelectorAnimations.h"
#include "Farm/VLMapUtility.h"
#include "Farm/VLMirelAnimation.h"
#include "Farm/VLWindowUtility.h"
#include "engine/TileMap.h"

VLTileBaseClass::VLTileBaseClass() = default;
VLTileBaseClass::~VLTileBaseClass() { *alive_ = false; }

fnd::RefPtr<VLTileBaseClass> VLTileBaseClass::node() {
  auto layer = fnd::makeRef<VLTileBaseClass>();
  if (!layer->init()) return nullptr;
  return layer;
}

fnd::RefPtr<eng::Scene> VLTileBaseClass::scene() {
  auto s = eng::Scene::create();
  if (auto layer = node()) s->addChild(layer.get(), 0);
  return s;
}

bool VLTileBaseClass::init() { return VLUILayer::init(); }
void VLTileBaseClass::onEnter() { VLUILayer::onEnter(); }
void VLTileBaseClass::onExit() { VLUILayer::onExit(); }

void VLTileBaseClass::performEventOperation(const std::string& operation, VLEvent* event) {
  if (operation == "handleEvent:") handleEvent(event);
  else performCallback(operation);
}
bool VLTileBaseClass::performCallback(const std::string&) { return false; }
int VLTileBaseClass::versionBonusKey(const std::string&) { return 0; }
void VLTileBaseClass::setMapU(fnd::RefPtr<VLMapUtility> m) { mapU_ = std::move(m); }
void VLTileBaseClass::setWaku(fnd::RefPtr<SelectorAnimations> w) { waku_ = std::move(w); }
eng::TileMap* VLTileBaseClass::map() const { return mapU_ ? mapU_->map() : nullptr; }
