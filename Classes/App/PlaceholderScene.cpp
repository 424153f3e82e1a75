#include "App/PlaceholderScene.h"

#include <string>

#include "Data/UserData.h"
#include "User.h"
#include "engine/ColorLayer.h"
#include "engine/Director.h"
#include "engine/TextLabel.h"

fnd::RefPtr<eng::Scene> PlaceholderScene::scene(User* user) {
  fnd::RefPtr<eng::Scene> scene = eng::Scene::create();
  fnd::RefPtr<eng::ColorLayer> background = eng::ColorLayer::create(eng::Color4B{120, 180, 90, 255});
  scene->addChild(background.get(), 0, 0);
  addStatus(scene.get(), user, true);
  return scene;
}

void PlaceholderScene::addStatus(eng::Node* scene, User* user, bool title) {
  const eng::Size size = eng::Director::shared().winSize();
  const UserData* ud = user ? user->status() : nullptr;
  const std::string lines[] = {
      "mirel",
      "Lv " + std::to_string(ud ? static_cast<long long>(ud->Lv()) : 1),
      "Coins " + std::to_string(ud ? static_cast<long long>(ud->Gold()) : 0),
      "Jewels " + std::to_string(ud ? static_cast<long long>(ud->Jewel()) : 0),
  };
  float y = title ? size.height * 0.7f : size.height - 16;
  for (size_t i = title ? 0 : 1; i < std::size(lines); ++i) {
    const float fontSize = !title ? 14.0f : i == 0 ? 48.0f : 28.0f;
    fnd::RefPtr<eng::TextLabel> label = eng::TextLabel::create(lines[i], "Cochin", fontSize);
    if (!title) label->setAnchorPoint(eng::Vec2{0, 0.5f});
    label->setPosition(eng::Vec2{title ? size.width / 2 : 8.0f, y});
    label->setColor(eng::Color3B{255, 255, 255});
    scene->addChild(label.get(), 10000, static_cast<int>(9000 + i));
    y -= !title ? 18.0f : i == 0 ? 70.0f : 44.0f;
  }
}
