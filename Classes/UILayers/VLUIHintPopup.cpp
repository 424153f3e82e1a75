#include "UILayers/VLUIHintPopup.h"

#include "Util/VLUtil.h"
#include "crypto/Random.h"
#include "engine/Actions.h"
#include "engine/Director.h"
#include "foundation/Bundle.h"
#include "foundation/Str.h"

namespace {
std::function<int()>& drawOverride() {
  static std::function<int()> draw;
  return draw;
}

int drawHint() {
  if (drawOverride()) return drawOverride()();
  return cry::Random::shared().rand() % VLUIHintPopup::kHintCount + 1;
}
}  // namespace

void VLUIHintPopup::setDrawForTests(std::function<int()> draw) { drawOverride() = std::move(draw); }

std::string VLUIHintPopup::hintKey(int n) { return fnd::str::format("minigame_hint_%02d", {n}); }

fnd::RefPtr<VLUIHintPopup> VLUIHintPopup::hintPopupWithType(int type, VLSelector deleteCallback) {
  auto popup = fnd::makeRef<VLUIHintPopup>();
  popup->initHint(std::move(deleteCallback));
  return popup;
}

bool VLUIHintPopup::initHint(VLSelector deleteCallback) {
  VLUILayer::init();
  deleteCallback_ = std::move(deleteCallback);

  int n = drawHint();
  if (n < 1 || n > kHintCount) n = (n % kHintCount + kHintCount) % kHintCount + 1;
  key_ = hintKey(n);
  std::string content = fnd::str::format("%@%@", {"\n\n", fnd::localized(key_)});
  dialog_ = VLUIConfirmLayer::layerWithLayer(this, std::string(), content);
  addChild(dialog_, 111);

  eng::Size win = VLUtil::winSize();
  float x = win.width / 2, y = win.height / 2;
  for (float dx : {-48.0f, 0.0f, 48.0f}) {
    auto hint = VLUtil::ccSpriteDirectWithFile("hints.png");
    hint->setScale(0.6f);
    hint->setPosition({x + dx, y + 44.8f});
    addChild(hint, 112);
  }
  setTouchEnabled(true);
  if (deleteCallback_)
    runAction(eng::Sequence::create({eng::DelayTime::create(kDelay), eng::CallFunc::create([this] { finish(); })}));
  // The dialog made over this popup switched its input off; the hint is ready now.
  setIsInputEnabled(true);
  return true;
}

void VLUIHintPopup::registerWithTouchDispatcher() { registerTargeted(kTouchPriority, true); }

bool VLUIHintPopup::onTouchBegan(eng::Touch&) { return true; }

void VLUIHintPopup::onTouchEnded(eng::Touch&) {
  if (!isInputEnabled() || done_) return;
  if (deleteCallback_) {
    finish();
  } else {
    done_ = true;
    removeFromParentAndCleanup(true);
  }
}

void VLUIHintPopup::finish() {
  // The caller's close runs once, whether the touch or the delay comes first.
  if (done_) return;
  done_ = true;
  stopAllActions();
  fnd::RefPtr<VLUIHintPopup> hold(this);
  VLSelector op = deleteCallback_;
  op();
}

void VLUIHintPopup::onExit() {
  VLUILayer::onExit();
  // Leaving the scene ends the delay; the caller's operation is dropped with the popup.
  stopAllActions();
}

void VLUIHintPopup::cleanup() {
  // The target is usually the caller, which holds this popup as a child.
  deleteCallback_.reset();
  VLUILayer::cleanup();
}
