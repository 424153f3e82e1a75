#pragma once
// OptionScene: the options screen, reached from the title and left back to a new title. Three
// platform switches over the engine's view (music, sound effects, local notifications) change the
// player's record; the exit asks the player object to save (nothing is written before the
// tutorial is finished). The reset button asks first, then replaces the player object by a fresh
// one that keeps the player's UUID and user code. A data-recovery dialogue (recovery), which no
// control opens, switches the data tables to their previous set.
//
// Main thread only.
#include <functional>

#include "UILayers/VLUILayer.h"
#include "foundation/Ref.h"
#include "ui/AlertView.h"
#include "ui/Controls.h"

class User;

class OptionScene : public VLUILayer {
 public:
  static constexpr int kMusicTag = 1, kSoundTag = 4, kNotificationTag = 3;
  static constexpr int kResetDialogTag = 18, kResetDialogZ = 150;
  static constexpr float kNodeWidth = 480, kNodeHeight = 320;

  // Puts a new player object in the application's place (the game reset); without one, the shared
  // player object is replaced.
  using UserReplacer = std::function<void(fnd::RefPtr<User>)>;
  static void setUserReplacer(UserReplacer replacer);

  static fnd::RefPtr<OptionScene> node();
  bool init() override;
  ~OptionScene() override;

  // --- the switches ---
  void switchAction0(bool on);  // music
  void switchAction1(bool on);  // sound effects
  void switchAction2(bool on);  // crops and other notifications (no control calls it)
  void switchAction3(bool on);  // notifications
  // --- the buttons ---
  void startCallback();
  void messageWindowMake();
  void restartCallback();
  void sellCheckCancelCallback();
  // --- data recovery ---
  void recovery();
  void alertViewClickedButtonAtIndex(ui::AlertView& alert, int index);

  User* user() const { return user_.get(); }
  void setUser(fnd::RefPtr<User> user) { user_ = std::move(user); }
  ui::Switch* switchMusicCtl() const { return switchMusicCtl_.get(); }
  ui::Switch* switchMusicCtl1() const { return switchMusicCtl1_.get(); }
  ui::Switch* switchMusicCtl3() const { return switchMusicCtl3_.get(); }
  int recoveryFlag() const { return recoveryFlag_; }
  void onExit() override;
  const char* kindName() const override { return "OptionScene"; }

 private:
  // The three switches at their view positions (music, sound, notifications).
  void makeSwitches(eng::Vec2 music, eng::Vec2 sound, eng::Vec2 notifications);
  void removeSwitches();
  void showRecoveryAlert(const char* text, bool withCancel);
  fnd::RefPtr<User> user_;
  fnd::RefPtr<ui::Switch> switchMusicCtl_, switchMusicCtl1_, switchMusicCtl3_;
  int recoveryFlag_ = 0;
  bool leaving_ = false;
};
