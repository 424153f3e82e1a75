#pragma once
// VLUIHintPopup: a random mini-game hint ("minigame_hint_01" to "minigame_hint_30") in a buttonless
// dialog, shown after a mini-game and after cross-breeding. It takes every touch (priority -138,
// swallowing). With a target and operation it performs the operation once: after 3.0 s or when a
// touch ends, whichever comes first (the operation closes the caller and the hint with it). Without
// them it removes itself when a touch ends.

#include <functional>
#include <string>

#include "UILayers/VLUIConfirmLayer.h"
#include "UILayers/VLUILayer.h"

class VLUIHintPopup : public VLUILayer {
 public:
  static constexpr int kTouchPriority = -138;
  static constexpr float kDelay = 3.0f;
  static constexpr int kHintCount = 30;

  // `type` is not used. `draw` gives 1 to 30 (default: the shared random service).
  static fnd::RefPtr<VLUIHintPopup> hintPopupWithType(int type, VLSelector deleteCallback);
  template <class T>
  static fnd::RefPtr<VLUIHintPopup> hintPopupWithType(int type, T* deleteTarget, void (T::*deleteCallback)()) {
    return hintPopupWithType(type, VLSelector(deleteTarget, deleteCallback));
  }
  // The hint's key for a draw of 1 to 30.
  static std::string hintKey(int n);
  // Replaces the draw (tests); null restores the shared random service.
  static void setDrawForTests(std::function<int()> draw);

  const std::string& key() const { return key_; }
  VLUIConfirmLayer* dialog() const { return dialog_.get(); }

  void registerWithTouchDispatcher() override;
  bool onTouchBegan(eng::Touch& touch) override;
  void onTouchEnded(eng::Touch& touch) override;
  void onExit() override;
  void cleanup() override;
  const char* kindName() const override { return "VLUIHintPopup"; }

 private:
  bool initHint(VLSelector deleteCallback);
  void finish();

  VLSelector deleteCallback_;
  fnd::RefPtr<VLUIConfirmLayer> dialog_;
  std::string key_;
  bool done_ = false;
};
