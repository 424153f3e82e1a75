#pragma once
// TransitionScene: the short scene between the title and the farm. The rabbit falls down a shaft
// past rising sweets while the going-down sign blinks three dots; after 4 s the picture fades to
// white and at 5.5 s the game's first scene (OpeningScene::farmScene) replaces it. It takes no
// input and plays no sound. Its timers start once the title's fade into it has ended.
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
  bool started_ = false;
  eng::Node* layerToAdd_ = nullptr;  // not owned
  fnd::Lifetime lifetime_;
};
