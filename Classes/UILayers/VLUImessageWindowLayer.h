#pragma once
// VLUImessageWindowLayer: the message box of the farm, the shops and the mini-game screens: OK
// only, or YES / NO for the farm's sale confirmation (callback id 2) or the way to the jewel shop
// (callback id 1). The panel carries tag 17;
// callers test their own child tag (17, or 60 on the mini-game and event screens) and open no second
// box while one is there; a box made over an opener that already shows a tag-17 child is left empty
// and leaves the opener's input alone.

#include <functional>
#include <string>

#include "UILayers/VLUILayer.h"
#include "engine/Sprite.h"

class VLUImessageWindowLayer : public VLUILayer {
 public:
  static constexpr int kPanelTag = 17;
  static constexpr int kDimTag = 33;
  static constexpr int kSellConfirmation = 2;
  // Callback id 1: YES opens the jewel shop over the opener, through the opener the shop's room
  // installs (none installed: YES only closes).
  static constexpr int kOpenJewelShop = 1;
  static void setJewelShopOpener(std::function<void(VLUILayer* opener)> open);
  static constexpr int kZOrder = 1000;

  static fnd::RefPtr<VLUImessageWindowLayer> create() { return fnd::makeRef<VLUImessageWindowLayer>(); }
  // The OK-only box.
  bool initWithMessage(VLUILayer* opener, const std::string& title, const std::string& description);
  // The YES / NO box; callback id 2 makes YES perform the opener's sellOutCallback.
  bool initWithYesNoMessage(VLUILayer* opener, const std::string& title, const std::string& description,
                            int callbackID);
  static fnd::RefPtr<VLUImessageWindowLayer> messageWithLayer(VLUILayer* opener, const std::string& title,
                                                              const std::string& description);
  static fnd::RefPtr<VLUImessageWindowLayer> yesNoMessageWithLayer(VLUILayer* opener, const std::string& title,
                                                                   const std::string& description, int callbackID);
  // Whether a box under `tag` is already shown by `opener` (callers ask before opening one).
  static bool isShowing(const eng::Node* opener, int tag = kPanelTag);

  int callbackid() const { return callbackid_; }
  // False when the box was left empty (a box was already open over the opener).
  bool isBuilt() const { return built_; }
  eng::Node* panel() const { return panel_.get(); }

  // The button actions.
  void messageCancelCallback(eng::MenuItem* sender);
  void YESCallback(eng::MenuItem* sender);
  void NOCallback(eng::MenuItem* sender);
  void sellOutCallback(eng::Node* sender) override;

  const char* kindName() const override { return "VLUImessageWindowLayer"; }

 private:
  bool begin(VLUILayer* opener);
  void buildPanel();
  void openPanel();
  // Removes the dimming, runs the closing motion, then `after`.
  void closeWith(std::function<void()> after);

  fnd::RefPtr<eng::Sprite> panel_;
  int callbackid_ = 0;
  bool built_ = false;
  bool closing_ = false;
};
