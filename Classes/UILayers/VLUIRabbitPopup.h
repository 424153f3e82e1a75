#pragma once
// VLUIRabbitPopup: a dialog with a character's face beside it: a dark overlay, a panel with a title
// and a text, one OK button or OK and Cancel (or Yes and No), and optionally a second face on the
// right. Modal: its opener's input is off while it shows. Made with a target and an OK operation
// but no buttons, a tap almost anywhere counts as OK.
#include <functional>
#include <optional>
#include <string>

#include "UILayers/VLUILayer.h"
#include "engine/ColorLayer.h"
#include "engine/Menu.h"
#include "engine/Sprite.h"
#include "engine/TextLabel.h"

class VLUIRabbitPopup : public VLUILayer {
 public:
  static constexpr int kOkTag = 11, kYesTag = 12, kCancelTag = 13, kLeftFaceTag = 22, kRightFaceTag = 33;
  static constexpr eng::Color3B kTextColor{64, 46, 32}, kButtonTextColor{64, 55, 34};

  static fnd::RefPtr<VLUIRabbitPopup> layerWithLayer(VLUILayer* opener, int rabbitID,
                                                     const std::optional<std::string>& title,
                                                     const std::optional<std::string>& content, VLSelector ok = {});
  bool initWithLayer(VLUILayer* opener, int rabbitID, const std::optional<std::string>& title,
                     const std::optional<std::string>& content, VLSelector ok);

  void setOkCancelCallback(VLSelector ok, VLSelector cancel);
  void setOKCallback(VLSelector ok);
  void replaceOkCancelCallback(VLSelector ok, VLSelector cancel);
  void replaceOkCallback(VLSelector ok);
  void replaceText(const std::string& title, const std::string& content);
  void replaceRabbit(int id);
  void AddRightCharacter(int id);
  void addSpriteInOKButton(eng::Node* sprite);
  void resizeTextArea(eng::Size size);
  void translateContentLabel(eng::Vec2 offset);
  void pushOk();
  void pushCancel();

  bool deleteWithPush() const { return deleteWithPush_; }
  void setDeleteWithPush(bool on) { deleteWithPush_ = on; }
  bool isYesNoLabel() const { return isYesNoLabel_; }
  void setIsYesNoLabel(bool on) { isYesNoLabel_ = on; }
  bool swapOkCancelPosition() const { return swapOkCancelPosition_; }
  void setSwapOkCancelPosition(bool on) { swapOkCancelPosition_ = on; }
  int rabbitId() const { return rabbitId_; }
  int rightRabbit() const { return rightRabbit_; }
  eng::ColorLayer* backLayer() const { return backLayer_.get(); }
  eng::Menu* menu() const { return menu_.get(); }
  eng::MenuItem* buttonOK() const { return buttonOK_.get(); }
  eng::MenuItem* buttonCancel() const { return buttonCancel_.get(); }
  eng::TextLabel* titleLabel() const { return titleLabel_.get(); }
  eng::TextLabel* contentLabel() const { return contentLabel_.get(); }

  // The face picture of a character: 100-103 fixed pictures, others the table's "face_image"
  // (searched from the last row); "" for none.
  static std::string facePicture(int id, bool fixedFaces = true);

  void onExit() override;
  void cleanup() override;
  const char* kindName() const override { return "VLUIRabbitPopup"; }

 private:
  fnd::RefPtr<eng::ImageMenuItem> yellowButton(void (VLUIRabbitPopup::*action)());
  void addButtonLabel(eng::MenuItem* button, const std::string& text, float size, eng::Vec2 offset);
  void removeButtons();
  void push(const VLSelector& op);

  fnd::RefPtr<eng::Menu> menu_;
  fnd::RefPtr<eng::MenuItem> buttonOK_, buttonCancel_;
  fnd::RefPtr<eng::Sprite> backImage_;
  fnd::RefPtr<eng::ColorLayer> backLayer_;
  fnd::RefPtr<eng::TextLabel> titleLabel_, contentLabel_;
  VLSelector okCallback_, cancelCallback_;
  int rabbitId_ = 0, rightRabbit_ = 0;
  bool deleteWithPush_ = true, isYesNoLabel_ = false, swapOkCancelPosition_ = false;
};
