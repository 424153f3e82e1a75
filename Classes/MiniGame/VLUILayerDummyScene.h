#pragma once
// VLUILayerDummyScene: a blank white scene that restarts a paid snack-toss or paper-toss round
// 1.6 s after it is shown, without a transition (the result popup's paid replays go through it).

#include "UILayers/VLUILayer.h"

class VLUILayerDummyScene : public VLUILayer {
 public:
  static constexpr float kDelay = 1.6f;

  static fnd::RefPtr<eng::Scene> musoScene();
  static fnd::RefPtr<eng::Scene> musoPaperScene();
  bool initMuso();
  bool initMusoPaper();

  void GoBacktoVivavIzazidScene();
  void GoBacktoPaperTossScene();
  const char* kindName() const override { return "VLUILayerDummyScene"; }

 private:
  void initWhite(void (VLUILayerDummyScene::*next)());
  bool done_ = false;
};
