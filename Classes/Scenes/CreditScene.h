#pragma once
// CreditScene: the credits page reached from the title. The credited roles with a name under each,
// the maker's logo (its page in the platform store), the game's logo (swaps the title and main
// tunes), two sweets that pop, three note boxes in the corners that play do, re and me, and the
// exit back to a new title. Every touch on the page is swallowed; the menu, served first, still
// works.
#include <array>

#include "UILayers/VLUILayer.h"
#include "engine/Sprite.h"

class User;

class CreditScene : public VLUILayer {
 public:
  static constexpr int kNodeTag = 1;
  static constexpr float kNodeWidth = 480, kNodeHeight = 320;

  static fnd::RefPtr<CreditScene> node();
  bool init() override;
  ~CreditScene() override;
  void registerWithTouchDispatcher() override;
  bool onTouchBegan(eng::Touch& touch) override;

  void startCallback();
  void popPlay();
  void appStoreCallback();
  void swapAction();
  void playDo();
  void playRe();
  void playMe();

  User* user() const { return user_.get(); }
  void setUser(fnd::RefPtr<User> user) { user_ = std::move(user); }
  // The note boxes: upper left, lower left, lower right.
  const std::array<fnd::RefPtr<eng::Sprite>, 3>& box() const { return box_; }
  const char* kindName() const override { return "CreditScene"; }

 private:
  fnd::RefPtr<User> user_;
  std::array<fnd::RefPtr<eng::Sprite>, 3> box_;
  bool leaving_ = false;
};
