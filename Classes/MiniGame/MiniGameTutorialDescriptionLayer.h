#pragma once
// MiniGameTutorialDescriptionLayer: the dimmed page that carries an explanation over a mini-game
// screen. While it shows, the whole director is paused (every timer and action of the round
// waits); its arrow resumes the director, gives the explained layer its input back and removes the
// page, which runs the page's finish callback.

#include "UILayers/VLUILayer.h"
#include "engine/ColorLayer.h"

class MiniGameTutorialDescriptionLayer : public VLUILayer {
 public:
  static constexpr uint8_t kShadeOpacity = 180;
  static constexpr float kShadeTime = 0.2f;

  static fnd::RefPtr<MiniGameTutorialDescriptionLayer> layerWithLayer(VLUILayer* layer);
  bool initWithLayer(VLUILayer* layer) override;

  // The arrow: "button_tap1.caf", director resumed, the explained layer's input on, page removed.
  void end();

  VLUILayer* fatherLayer() const { return fatherLayer_; }
  eng::Menu* arrowMenu() const { return arrowMenu_.get(); }
  eng::MenuItem* arrow() const { return arrow_.get(); }
  const char* kindName() const override { return "MiniGameTutorialDescriptionLayer"; }

 private:
  VLUILayer* fatherLayer_ = nullptr;
  fnd::RefPtr<eng::ColorLayer> shade_;
  fnd::RefPtr<eng::Menu> arrowMenu_;
  fnd::RefPtr<eng::MenuItem> arrow_;
  bool ended_ = false;
};
