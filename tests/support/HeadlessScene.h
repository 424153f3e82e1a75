#pragma once
// Headless scene set-up shared by the engine, ui and game test programs: a fresh director sized as
// a phone, a scene run on it, frames stepped 1/60 s at a time. Header-only, so the support library
// itself keeps to foundation and only the programs that include this need the engine.
#include <gtest/gtest.h>

#include <string_view>

#include "engine/Director.h"
#include "engine/Node.h"

namespace testsupport {

constexpr double kFrame = 1.0 / 60;

// Resets the shared director and configures it with the named device profile ("phone", "pad"...).
inline eng::Director& resetDirector(std::string_view device) {
  eng::Director& d = eng::Director::shared();
  d.reset();
  eng::DeviceProfile p;
  EXPECT_TRUE(eng::DeviceProfile::byName(device, p)) << "no device profile " << device;
  d.configure(p);
  return d;
}

// Resets the shared director and configures it with the phone profile.
inline eng::Director& resetPhoneDirector() { return resetDirector("phone"); }

// Steps the shared director `frames` frames of 1/60 s.
inline void stepFrames(int frames = 1) {
  for (int i = 0; i < frames; ++i) eng::Director::shared().tick(kFrame);
}

// Runs `scene` on the shared director and steps one frame: the scene enters at the end of it.
inline void runScene(const fnd::RefPtr<eng::Scene>& scene) {
  eng::Director::shared().runWithScene(scene);
  stepFrames(1);
}

// A test whose director is reset to a phone before each test and reset again after it.
class PhoneDirectorTest : public ::testing::Test {
 protected:
  void SetUp() override { resetPhoneDirector(); }
  void TearDown() override { eng::Director::shared().reset(); }
};

// A running scene on a fresh phone director.
class HeadlessSceneTest : public PhoneDirectorTest {
 protected:
  void SetUp() override {
    PhoneDirectorTest::SetUp();
    scene = eng::Scene::create();
    runScene(scene);
  }
  void step(int frames = 1) { stepFrames(frames); }

  fnd::RefPtr<eng::Scene> scene;
};

}  // namespace testsupport
