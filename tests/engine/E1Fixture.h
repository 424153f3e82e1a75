#pragma once
// A running scene on a fresh director, stepped one frame (1/60 s) at a time.
#include <gtest/gtest.h>

#include "engine/Director.h"
#include "engine/Node.h"

namespace e1test {

constexpr double kFrame = 1.0 / 60;

class EngineFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    eng::Director& d = eng::Director::shared();
    d.reset();
    eng::DeviceProfile p;
    eng::DeviceProfile::byName("phone", p);
    d.configure(p);
    scene = eng::Scene::create();
    d.runWithScene(scene);
    d.tick(kFrame);  // the scene enters at the end of this frame
  }
  void TearDown() override { eng::Director::shared().reset(); }
  void step(int frames = 1) {
    for (int i = 0; i < frames; ++i) eng::Director::shared().tick(kFrame);
  }

  fnd::RefPtr<eng::Scene> scene;
};

}  // namespace e1test
