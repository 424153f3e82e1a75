#pragma once
// VLUIConfirmLayer: the program-wide modal dialog: a title and a text on a panel over a dimmed
// screen, with one OK button or two buttons (OK / Cancel, or YES / NO) that perform operations on
// a target. The opener makes it over itself and adds it at a z order and tag of its own choosing.
//
// A button closes the dialog (its finish callback runs first), switches the opener's input back on
// (unless told not to) and then performs its operation. One press only: the dialog ignores every
// later press.

#include <optional>
#include <string>

#include "UILayers/VLUILayer.h"
#include "engine/ColorLayer.h"
#include "engine/Sprite.h"
#include "engine/TextLabel.h"

class VLUIConfirmLayer : public VLUILayer {
 public:
  static constexpr int kOkTag = 11, kYesTag = 12, kCancelTag = 13;
  static constexpr eng::Color4B kDimColor{0, 0, 0, 120};
  static constexpr eng::Color3B kTextColor{64, 46, 32};
  static constexpr eng::Color3B kButtonTextColor{64, 55, 34};
  // The share of a button's picture, each way, its text may fill.
  static constexpr float kButtonTextShare = 0.8f;

  // Title and content are shown as given (callers pass localized texts); none shows no label.
  static fnd::RefPtr<VLUIConfirmLayer> layerWithLayer(VLUILayer* opener, const std::optional<std::string>& title,
                                                      const std::optional<std::string>& content);
  // Font sizes of 0 take the defaults (16 and 14).
  bool initWithLayer(VLUILayer* opener, const std::optional<std::string>& title,
                     const std::optional<std::string>& content, float tSize, float mSize);

  // One centred OK button.
  void setOKCallback(VLSelector ok);
  template <class T>
  void setOKCallback(T* target, void (T::*ok)()) { setOKCallback(VLSelector(target, ok)); }
  // Two buttons, OK (YES) and Cancel (NO).
  void setOkCancelCallback(VLSelector ok, VLSelector cancel);
  template <class T>
  void setOkCancelCallback(T* target, void (T::*ok)(), void (T::*cancel)()) {
    setOkCancelCallback(VLSelector(target, ok), VLSelector(target, cancel));
  }

  // Set before the set-callback call they affect.
  void setIsYesNoLabel(bool on) { isYesNoLabel_ = on; }
  // The localized keys of the two buttons' words, in place of OK / Cancel or YES / NO.
  void setOkCancelKeys(std::string okKey, std::string cancelKey) {
    okKey_ = std::move(okKey);
    cancelKey_ = std::move(cancelKey);
  }
  bool isYesNoLabel() const { return isYesNoLabel_; }
  void setSwapOkCancelPosition(bool on) { swapOkCancelPosition_ = on; }
  bool swapOkCancelPosition() const { return swapOkCancelPosition_; }
  void setRestoreInputWithOK(bool on) { restoreInputWithOK_ = on; }
  bool restoreInputWithOK() const { return restoreInputWithOK_; }
  bool restoreInputWithCancel() const { return restoreInputWithCancel_; }

  // The button actions.
  void pushOk();
  void pushYes();
  void pushCancel();

  eng::ColorLayer* backLayer() const { return backLayer_.get(); }
  eng::Sprite* backImage() const { return backImage_.get(); }
  eng::Menu* buttonMenu() const { return menu_.get(); }
  eng::TextLabel* titleLabel() const { return titleLabel_.get(); }
  eng::TextLabel* contentLabel() const { return contentLabel_.get(); }
  eng::MenuItem* buttonOK() const { return buttonOK_.get(); }
  eng::MenuItem* buttonCancel() const { return buttonCancel_.get(); }

  void cleanup() override;
  const char* kindName() const override { return "VLUIConfirmLayer"; }

 private:
  void removeButtons();
  fnd::RefPtr<eng::ImageMenuItem> makeButton(float scale, float pressedScale, eng::Vec2 pressedOffset,
                                             void (VLUIConfirmLayer::*action)());
  void close(bool restoreInput, const char* sound, VLSelector op);

  fnd::RefPtr<eng::Menu> menu_;
  fnd::RefPtr<eng::MenuItem> buttonOK_, buttonCancel_;
  fnd::RefPtr<eng::ColorLayer> backLayer_;
  fnd::RefPtr<eng::Sprite> backImage_;
  fnd::RefPtr<eng::TextLabel> titleLabel_, contentLabel_;
  VLSelector okCallback_, cancelCallback_;
  bool isYesNoLabel_ = false;
  std::string okKey_, cancelKey_;
  bool swapOkCancelPosition_ = false;
  bool restoreInputWithOK_ = true;
  bool restoreInputWithCancel_ = true;
  bool pressed_ = false;
};
