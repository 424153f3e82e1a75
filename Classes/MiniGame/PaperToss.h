#pragma once
// PaperToss: the play scene of the paper-toss event game. One event character stands behind the
// table; for 30 seconds the player flicks food from three plates at it while a wind (an arrow
// with a strength from 1 to 3, drawn at the start and again at 15 s) pushes every piece in the air
// sideways. Throws leave the hand at one fixed speed, and a piece dragged past the release line is
// thrown at once. Damage fills the character's HP bar; a full bar is a defeat and wins the round.
// From the third defeat of an event on, a win pays the event's decoration and jewels, once.
//
// It is the snack-toss round (VivavIzazid) with those changes; types 4 (event play), 5 (paid
// play) and 6 (paid-play tutorial).

#include <memory>

#include "MiniGame/VivavIzazid.h"

class PaperToss : public VivavIzazid {
 public:
  static constexpr int kWindEffectTag = 1216;
  static constexpr int kWindNumberTag = 1217;
  static constexpr float kPadThrowSpeed = 420;
  static constexpr float kPhoneThrowSpeed = 190;

  static fnd::RefPtr<eng::Scene> sceneWithType(int gameType);
  static fnd::RefPtr<eng::Scene> paperTossScene() { return sceneWithType(4); }
  static fnd::RefPtr<eng::Scene> musoPaperScene() { return sceneWithType(5); }
  static fnd::RefPtr<eng::Scene> musoPaperTutorialScene() { return sceneWithType(6); }

  // The wind factor of a draw: 1 -> 0.015, 2 -> 0.02, -1, -2 the same leftwards, -3 -> -0.03,
  // every other value (0 too) 0.03.
  static float windFor(int draw);
  // A draw from a 32-bit random value: |value| mod 6 - 3 (the magnitude taken in 64 bits).
  static int drawFrom(int32_t value);
  void setWind(int draw);
  void halfWatch(float dt);

  float windStrength() const { return *windStrength_; }
  eng::Sprite* arrowSprite() const { return arrowSprite_.get(); }

  void onTouchesMoved(const eng::TouchSet& touches) override;
  const char* kindName() const override { return "PaperToss"; }

 protected:
  void didBuildRound() override;
  TutorialPage tutorialTexts(int page) const override;
  void showTutorialEndTexts(eng::Node& shade) override;
  bool paysEventReward(const UserData& st, int deco, int jewels) const override;
  void thrown(MyFood& food, size_t index) override;

 private:
  std::shared_ptr<float> windStrength_ = std::make_shared<float>(0.03f);
  fnd::RefPtr<eng::Sprite> arrowSprite_;
};
