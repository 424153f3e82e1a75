#pragma once
// A headless phone-sized scene (or one of the device a test names) holding an opener layer, the
// built package resources, the common sheets loaded, and a recording audio backend. Frames step
// 1/60 s; touches go through the view.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HeadlessGame.h"
#include "HeadlessScene.h"
#include "TestGameContext.h"
#include "UILayers/VLUILayer.h"
#include "Util/VLUtil.h"
#include "engine/AudioEngine.h"
#include "engine/Director.h"
#include "engine/EngineView.h"
#include "engine/SpriteFrame.h"
#include "foundation/Bundle.h"

namespace uitest {

using testsupport::kFrame;

class UIFixture : public ::testing::Test {
 protected:
  // The device profile the director is configured with (default: "phone").
  virtual const char* device() const { return "phone"; }
  void SetUp() override {
    testsupport::resetDirector(device());
    audio = testsupport::useBuiltPackage();
    eng::FrameCache::shared().addSpriteFramesWithFile("mirel_common.plist");
    eng::FrameCache::shared().addSpriteFramesWithFile("mirel_popup.plist");
    scene = eng::Scene::create();
    opener = VLUILayer::create();
    opener->setIsInputEnabled(true);
    scene->addChild(opener);
    testsupport::runScene(scene);
  }
  void TearDown() override {
    eng::Director::shared().reset();
    testsupport::resetGameContext();
  }
  void step(int frames = 1) { testsupport::stepFrames(frames); }
  void stepSeconds(double s) { step(int(s * 60 + 0.5)); }
  // A tap (began + ended) at a point in engine coordinates.
  void tap(eng::Vec2 p, int id = 1) {
    auto& d = eng::Director::shared();
    d.view().handleTouch(eng::TouchPhase::Began, id, d.engineToView(p));
    d.view().handleTouch(eng::TouchPhase::Ended, id, d.engineToView(p));
  }
  // The world point at the centre of a node's content.
  static eng::Vec2 centreOf(const eng::Node* n) {
    eng::Size s = n->contentSize();
    return n->convertToWorldSpace({s.width / 2, s.height / 2});
  }
  std::vector<std::string> effects() const { return audio->playedEffects(); }

  eng::RecordingAudioBackend* audio = nullptr;
  fnd::RefPtr<eng::Scene> scene;
  fnd::RefPtr<VLUILayer> opener;
};

}  // namespace uitest
