/*
 * Covers the gap between two rounds with a white layer, then replaces the running scene. Each
 * factory chooses the round through the method pointer it hands to initWhite, which a one-shot
 * timer calls.
 */
#include "MiniGame/VLUILayerDummyScene.h"

#include "MiniGame/MiniGameLinks.h"
#include "MiniGame/VivavIzazid.h"
#include "engine/ColorLayer.h"
#include "engine/Director.h"
#include "foundation/Log.h"

fnd::RefPtr<eng::Scene> VLUILayerDummyScene::musoScene() {
  auto scene = eng::Scene::create();
  auto layer = fnd::makeRef<VLUILayerDummyScene>();
  layer->initMuso();
  scene->addChild(layer.get());
  return scene;
}

fnd::RefPtr<eng::Scene> VLUILayerDummyScene::musoPaperScene() {
  auto scene = eng::Scene::create();
  auto layer = fnd::makeRef<VLUILayerDummyScene>();
  layer->initMusoPaper();
  scene->addChild(layer.get());
  return scene;
}

void VLUILayerDummyScene::initWhite(void (VLUILayerDummyScene::*next)()) {
  VLUILayer::init();
  addChild(eng::ColorLayer::create({255, 255, 255, 255}).get());
  scheduleOnce("restart", [this, next](float) { (this->*next)(); }, kDelay);
}

bool VLUILayerDummyScene::initMuso() {
  initWhite(&VLUILayerDummyScene::GoBacktoVivavIzazidScene);
  return true;
}

bool VLUILayerDummyScene::initMusoPaper() {
  initWhite(&VLUILayerDummyScene::GoBacktoPaperTossScene);
  return true;
}

void VLUILayerDummyScene::GoBacktoVivavIzazidScene() {
  // The flag is set before the scene is replaced, so a second call, by the timer or directly, does
  // nothing.
  if (done_) return;
  done_ = true;
  eng::Director::shared().replaceScene(VivavIzazid::musoScene().get());
}

void VLUILayerDummyScene::GoBacktoPaperTossScene() {
  if (done_) return;
  done_ = true;
  // The paper toss is reached through a link that may be unset; then, or when it gives no scene,
  // the white scene stays.
  if (!MiniGameLinks::musoPaperTossScene) {
    fnd::logWarning("MiniGame", "the paid paper toss is not available");
    return;
  }
  if (fnd::RefPtr<eng::Scene> next = MiniGameLinks::musoPaperTossScene()) eng::Director::shared().replaceScene(next.get());
}
