/*
 * Turns the inherited food-tossing round into one with a side wind. Building the round puts up an
 * arrow and makes a first random draw, and a timer makes a second one at 15 s; setWind turns a
 * draw into a factor, an effect and a number. The factor sits in one shared float whose pointer is
 * handed to a thrown piece, so a redraw reaches whoever holds it. Touch moves drag a piece and
 * give it a velocity of fixed length, or pass on to the release once it is beyond the line.
 */
#include "MiniGame/PaperToss.h"

#include <cmath>
#include <cstdlib>

#include "Data/UserData.h"
#include "UILayers/VLUIConfirmLayer.h"
#include "MiniGame/ShadedLabelTTF.h"
#include "Util/VLUtil.h"
#include "crypto/Random.h"
#include "engine/Director.h"
#include "engine/Particle.h"
#include "foundation/Bundle.h"
#include "foundation/Log.h"

namespace {
constexpr const char* kHalfWatchKey = "halfWatch";
}

// The limit of one character is set before initScene, so it already holds while the scene is being
// built.
fnd::RefPtr<eng::Scene> PaperToss::sceneWithType(int gameType) {
  auto scene = eng::Scene::create();
  auto layer = fnd::makeRef<PaperToss>();
  layer->setMaxCharaInTheGame(1);
  layer->initScene(gameType);
  scene->addChild(layer.get());
  return scene;
}

// Draws from drawFrom run from -3 to 2, so the strongest wind to the right comes from 0, through
// the default. A new strength has to be added in setWind too, which sorts the draws by itself.
float PaperToss::windFor(int draw) {
  switch (draw) {
    case 1: return 0.015f;
    case 2: return 0.02f;
    case -1: return -0.015f;
    case -2: return -0.02f;
    case -3: return -0.03f;
    default: return 0.03f;
  }
}

// The remainder 0 to 5 is shifted to -3 to 2: 10 gives 4 - 3 = 1, and -7 gives 1 - 3 = -2. The
// smallest int32 has no positive counterpart in 32 bits, hence the widening before the magnitude
// is taken; it gives 2 - 3 = -1.
int PaperToss::drawFrom(int32_t value) { return int(std::llabs(int64_t(value)) % 6) - 3; }

// The arrow has to exist before setWind runs, which mirrors it and, on a phone, places the number
// by it. An error screen gets no arrow, wind or timer.
void PaperToss::didBuildRound() {
  if (isErrorScreen()) return;
  const eng::Size win = myWinSize();
  const bool pad = eng::Director::shared().isPad();
  arrowSprite_ = VLUtil::ccSpriteDirectWithFile("wind_right.png");
  arrowSprite_->setPosition(pad ? eng::Vec2{0.07f * win.width, 0.75f * win.height}
                                : eng::Vec2{0.09f * win.width, 0.55f * win.height});
  addChild(arrowSprite_.get(), -190);
  setWind(drawFrom(static_cast<int32_t>(cry::Random::shared().arc4random())));
  scheduleOnce(kHalfWatchKey, [this](float dt) { halfWatch(dt); }, 15);
}

// A stopped game keeps the wind it ended with.
void PaperToss::halfWatch(float) {
  if (gameStoped()) return;
  setWind(drawFrom(static_cast<int32_t>(cry::Random::shared().arc4random())));
}

// The old effect and number are removed by tag first, so a second draw replaces them instead of
// piling up. The factor is written into the existing float, because a new one would not reach
// pieces that already hold the pointer.
void PaperToss::setWind(int draw) {
  removeChildByTag(kWindEffectTag);
  removeChildByTag(kWindNumberTag);
  *windStrength_ = windFor(draw);
  // Must agree with windFor: -3 and 0 both show 3, and 0 blows to the right.
  const int strength = draw == 1 || draw == -1 ? 1 : draw == 2 || draw == -2 ? 2 : 3;
  const bool left = *windStrength_ < 0;
  const eng::Size win = myWinSize();
  if (arrowSprite_) arrowSprite_->setScaleX(left ? -1 : 1);
  const std::string file = "wind" + std::to_string(strength) + ".plist";
  if (fnd::RefPtr<eng::ParticleEmitter> effect = eng::ParticleEmitter::create(file)) {
    effect->setPositionType(eng::ParticleEmitter::PositionType::Free);
    // The effect starts 10 points outside the edge the wind comes from: in a 480 wide window at
    // 490 for a leftward wind, else at -10. A missing effect file is only logged, as the factor is
    // already set.
    effect->setPosition(left ? win.width + 10 : -10, 0);
    if (left) effect->setScaleX(-1);
    addChild(effect.get(), -200, kWindEffectTag);
  } else {
    fnd::logWarning("MiniGame", "the wind effect ", file, " is missing");
  }
  // On a phone the strength stands right of the arrow, clear of its picture and of the table:
  // dark on the light sky there, with a light shade.
  const bool pad = eng::Director::shared().isPad();
  const bool beside = !pad && arrowSprite_;
  auto number = ShadedLabelTTF::shadedlabelShadedWithString(std::to_string(strength), VLUtil::defaultFontName(), 32,
                                                            beside ? eng::Color3B{255, 255, 255} : eng::Color3B{0, 0, 0});
  if (beside) {
    number->setColor({80, 45, 25});
    const eng::Vec2 arrow = arrowSprite_->position();
    // Half of each width plus 4 leaves a 4 point gap: an arrow 60 wide at x 43 and a number 16
    // wide give 43 + 30 + 8 + 4 = 85.
    number->setPosition(arrow.x + arrowSprite_->contentSize().width / 2 + number->contentSize().width / 2 + 4, arrow.y);
  } else {
    number->setPosition(pad ? eng::Vec2{0.07f * win.width, 0.68f * win.height} : eng::Vec2{0.09f * win.width, 0.55f * win.height});
  }
  addChild(number.get(), -180, kWindNumberTag);
}

void PaperToss::onTouchesMoved(const eng::TouchSet& touches) {
  if (!table() || gameStoped()) return;
  const float line = kReleaseLine * myWinSize().height;
  // A piece dragged past the release line is thrown at once. The table's foods are looked at first
  // and the throw follows, so the table is never changed while it is walked.
  bool past = false;
  for (const auto& food : table()->foodArray())
    if (food->myTouch() && food->position().y > line) past = true;
  if (past) {
    onTouchesEnded(touches);
    return;
  }
  const float speed = eng::Director::shared().isPad() ? kPadThrowSpeed : kPhoneThrowSpeed;
  for (eng::Touch* touch : touches) {
    const eng::Vec2 now = convertToNodeSpace(touch->location());
    const eng::Vec2 before = convertToNodeSpace(touch->previousLocation());
    for (const auto& food : table()->foodArray()) {
      if (food->myTouch() != touch) continue;
      const eng::Vec2 step{now.x - before.x, now.y - before.y};
      food->setPosition(food->position() + step);
      // The piece itself follows the finger down as well, but a downward step enters the throw as
      // 0. The result is stretched to the fixed speed: (3, 4) has length 5 and becomes (114, 152)
      // at 190. A zero vector is passed on as it is, which avoids dividing by 0.
      eng::Vec2 v = food->getShift({step.x, std::max(step.y, 0.0f)});
      const float length = v.length();
      if (length > 0) v = v * (speed / length);
      food->startRepeatMoveBy(v);
    }
  }
}

void PaperToss::thrown(MyFood& food, size_t index) {
  // Keeps the piece alive for the check below, even if the base call drops the last other
  // reference to it.
  fnd::RefPtr<MyFood> keep(&food);
  VivavIzazid::thrown(food, index);
  if (!food.isFading()) food.scheduleWindEffect(windStrength_);
}

// An event without a decoration pays nothing here, whatever its jewels, since that argument is not
// looked at.
bool PaperToss::paysEventReward(const UserData& st, int deco, int) const {
  return !st.minigameSaleDecoGave() && deco > 0 && st.miniGameEventPlayDestroyed() >= 2;
}

VivavIzazid::TutorialPage PaperToss::tutorialTexts(int page) const {
  if (page == 1) return {"mini_text61", "mini_text62"};
  return {nullptr, page == 2 ? "mini_text63" : "limited_event_tutorial_4"};
}

void PaperToss::showTutorialEndTexts(eng::Node& shade) {
  const eng::Size W = myWinSize();
  const std::string font = VLUtil::defaultFontName();
  auto title = ShadedLabelTTF::shadedlabelShadedWithString(fnd::localized("mini_text64"), font, 24, {0, 0, 0});
  title->setAnchorPoint({0, 0.5f});
  title->setPosition(0.05f * W.width, 0.88f * W.height);
  shade.addChild(title.get(), 1);
  auto text = ShadedLabelTTF::shadedlabelShadedWithString(fnd::localized("mini_text65"), font,
                                                          {0.9f * W.width, 0.8f * W.height}, 18, {0, 0, 0});
  // Anchored at its top left corner, so a longer text grows downwards and stays clear of the
  // title.
  text->setAnchorPoint({0, 1});
  text->setPosition(0.05f * W.width, 0.78f * W.height);
  shade.addChild(text.get(), 1);
}
