#include "Scenes/FrontEnd.h"

#include "Scenes/OpeningScene.h"
#include "UILayers/StoreWindowSupport.h"
#include "Util/VLUtil.h"
#include "engine/AudioEngine.h"
#include "engine/Director.h"
#include "engine/Sprite.h"
#include "engine/SpriteFrame.h"
#include "foundation/Log.h"

namespace frontend {

fnd::RefPtr<eng::Scene> sceneWith(eng::Node* layer) {
  fnd::RefPtr<eng::Scene> scene = eng::Scene::create();
  if (layer) scene->addChild(layer, 0, 0);
  return scene;
}

void replaceWith(eng::Node* layer) {
  fnd::RefPtr<eng::Scene> scene = sceneWith(layer);
  eng::Director& director = eng::Director::shared();
  if (director.runningScene()) director.replaceScene(scene.get());
  else director.runWithScene(scene.get());
}

void backToTitle() { replaceWith(OpeningScene::node().get()); }

fnd::RefPtr<eng::MenuItem> pictureButton(std::string_view frame, float pressedScale, eng::Vec2 shift,
                                         eng::MenuItem::Callback tap) {
  fnd::RefPtr<eng::Sprite> normal = storewin::picture(frame);
  fnd::RefPtr<eng::Sprite> pressed = storewin::picture(frame);
  pressed->setScale(pressedScale);
  pressed->setPosition(shift);
  return eng::ImageMenuItem::create(normal.get(), pressed.get(), std::move(tap));
}

void play(std::string_view effect) { eng::AudioEngine::shared().playEffect(effect); }

void loadTitleSheets() {
  eng::FrameCache& frames = eng::FrameCache::shared();
  for (const char* sheet : {"mirel_common", "mirel_loading", "mirel_popup", "mirel_butt@2x", "mirel_title"})
    if (!frames.addSpriteFramesWithFile(std::string(sheet) + ".plist", std::string(sheet) + ".pvr.ccz"))
      fnd::logWarning("title", "sprite sheet ", sheet, " missing");
}

}  // namespace frontend
