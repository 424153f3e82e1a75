#include "App/PlaceholderScene.h"

#include <string>

#include "Data/UserData.h"
#include "User.h"
#include "engine/ColorLayer.h"
#include "engine/Director.h"
#include "engine/TextLabel.h"

fnd::RefPtr<eng::Scene> PlaceholderScene::scene(User* user) {
  fnd::RefPtr<eng::Scene> scene = eng::Scene::create();
  const eng::Size size = eng::Director::shared().winSize();
  fnd::RefPtr<eng::ColorLayer> background = eng::ColorLayer::create(eng::Color4B{120, 180, 90, 255});
  scene->addChild(background.get(), 0, 0);
  const UserData* ud = user ? user->status() : nullptr;
  const std::string lines[] = {
      "mirel",
      "Lv " + std::to_string(ud ? static_cast<long long>(ud->Lv()) : 1),
      "Coins " + std::to_string(ud ? static_cast<long long>(ud->Gold()) : 0),
      "Jewels " + std::to_string(ud ? static_cast<long long>(ud->Jewel()) : 0),
  };
  float y = size.height * 0.7f;
  for (size_t i = 0; i < std::size(lines); ++i) {
    fnd::RefPtr<eng::TextLabel> label = eng::TextLabel::create(lines[i], "Cochin", i == 0 ? 48.0f : 28.0f);
    label->setPosition(eng::Vec2{size.width / 2, y});
    label->setColor(eng::Color3B{255, 255, 255});
    scene->addChild(label.get(), 1, static_cast<int>(i + 1));
    y -= i == 0 ? 70.0f : 44.0f;
  }
  return scene;
}
