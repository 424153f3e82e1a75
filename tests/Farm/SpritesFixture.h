#pragma once
// A farm map (FarmFixture) with what the farm's sprites need: the built package, the sheets of the
// rabbit, the sparkles and the common pictures, the rabbit's animations in the animation cache, a
// phone-sized director for touches, and helpers to make frames and to touch the map.
#include <string>

#include "FarmFixture.h"
#include "HeadlessGame.h"
#include "HeadlessScene.h"
#include "TestGameContext.h"
#include "Util/VLUtil.h"
#include "VLPlistClass.h"
#include "crypto/Random.h"
#include "engine/Animation.h"
#include "engine/EngineView.h"
#include "engine/Resources.h"
#include "engine/SpriteFrame.h"
#include "engine/Texture.h"

class SpritesFixture : public FarmFixture {
 protected:
  void SetUp() override {
    FarmFixture::SetUp();
    eng::DeviceProfile p;
    eng::DeviceProfile::byName("phone", p);
    eng::Director::shared().configure(p);
    savedPaths_ = eng::resourceSearchPaths();
    audio = testsupport::useBuiltPackage();
    testsupport::gameContext().user = user;
    for (const char* sheet : {"mirel_common.plist", "mirel_mirel.plist", "mirel_sparkles.plist"})
      ASSERT_TRUE(eng::FrameCache::shared().addSpriteFramesWithFile(sheet)) << sheet;
    VLPlistClass::Options o;
    VLPlistClass store(o);
    store.animationCashMake();
    cry::Random::shared().seed(7);
  }
  // Leaves no sheet, animation or package path behind for the tests that follow.
  void TearDown() override {
    FarmFixture::TearDown();
    testsupport::resetGameContext();
    eng::FrameCache::shared().removeAll();
    eng::AnimationCache::shared().removeAll();
    VLUtil::usePackageFolders(savedPaths_);
  }
  // Frames "<name>_1.png" ... "<name>_<count>.png" of a w x h plain texture in the frame cache.
  static void addFrames(const std::string& name, int count, int w = 40, int h = 30) {
    eng::Image image{w, h, std::vector<uint32_t>(size_t(w * h), eng::packRGBA(200, 120, 40, 255))};
    auto texture = eng::Texture::create(image);
    for (int i = 1; i <= count; ++i)
      eng::FrameCache::shared().addSpriteFrame(
          eng::SpriteFrame::createWithTexture(texture.get(), eng::Rect(0, 0, float(w), float(h))).get(),
          name + "_" + std::to_string(i) + ".png");
  }
  // Scrolls the map so that a tile's point is at (240, 120) on the screen.
  void showTile(eng::Vec2 tile) {
    const eng::Vec2 at = mapU->positionAt(tile);
    map->setPosition(240 - at.x, 120 - at.y);
  }
  void touch(eng::TouchPhase phase, eng::Vec2 world, int id = 1) {
    auto& d = eng::Director::shared();
    d.view().handleTouch(phase, id, d.engineToView(world));
  }
  static eng::Vec2 centreOf(const eng::Node* n) {
    const eng::Size s = n->contentSize();
    return n->convertToWorldSpace({s.width / 2, s.height / 2});
  }

  eng::RecordingAudioBackend* audio = nullptr;

 private:
  std::vector<std::filesystem::path> savedPaths_;
};
