#pragma once
// TransitionScene: the short scene between the title and the farm. The rabbit falls down a shaft
// past rising sweets while the going-down sign blinks three dots; after 4 s the picture fades to
// white and at 5.5 s the game's first scene (OpeningScene::farmScene) replaces it. It takes no
// input and plays no sound. Its animations and timers all start once the title's fade into it has
// ended, so its timeline runs on one clock from there.
#include <utility>
#include <vector>

#include "engine/Node.h"
#include "foundation/Lifetime.h"

class TransitionScene : public eng::Layer {
 public:
  static constexpr int kCoverTag = 910, kCoverZ = 1000;
  static constexpr float kFirstDelay = 4.0f, kCoverFade = 1.0f, kSecondDelay = 1.5f;
  static constexpr const char* kFallAnimation = "mirel_animation_mirelfall.plist";

  static fnd::RefPtr<eng::Scene> scene();
  static fnd::RefPtr<TransitionScene> node();
  ~TransitionScene() override;
  bool initScene();
  void onEnterTransitionDidFinish() override;
  void initlayerToAdd();
  void changeScene();
  eng::Node* layerToAdd() const { return layerToAdd_; }
  const char* kindName() const override { return "TransitionScene"; }

 private:
  // An action that waits for the scene's entry.
  void atEntry(eng::Node* node, fnd::RefPtr<eng::Action> action);

  bool started_ = false;
  std::vector<std::pair<fnd::RefPtr<eng::Node>, fnd::RefPtr<eng::Action>>> atEntry_;
  eng::Node* layerToAdd_ = nullptr;  // not owned
  fnd::Lifetime lifetime_;
};
