#pragma once
// VLLimitedEventReward: the popup that tells what a limited event gave, a decoration, jewels or
// both. It only shows the reward (the caller has granted it); OK closes it and gives the opener
// its input back.

#include "UILayers/VLUILayer.h"

class VLLimitedEventReward : public VLUILayer {
 public:
  static fnd::RefPtr<VLLimitedEventReward> layerWithLayer(VLUILayer* opener, int decoId, int jewel);
  bool initWithLayer(VLUILayer* opener, int decoId, int jewel);
  void quitLayer();
  // The text shown (for the decoration's name in the player's language, or English).
  const std::string& text() const { return text_; }
  eng::MenuItem* okButton() const { return ok_; }
  const char* kindName() const override { return "VLLimitedEventReward"; }

 private:
  std::string text_;
  eng::MenuItem* ok_ = nullptr;
};
