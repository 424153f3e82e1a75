#include "Farm/VLCustomMenuTest2.h"

#include "User.h"
#include "Util/VLUtil.h"
#include "engine/Touch.h"

fnd::RefPtr<VLCustomMenuTest2> VLCustomMenuTest2::create() { return fnd::makeRef<VLCustomMenuTest2>(); }

VLCustomMenuTest2::VLCustomMenuTest2() {
  User* user = VLUtil::sharedUser();
  setHandlerPriority(user ? user->menuPriority() : kDefaultPriority);
  setSwallowsTouches(false);
}

void VLCustomMenuTest2::registerWithTouchDispatcher() { registerTargeted(handlerPriority(), false); }

bool VLCustomMenuTest2::onTouchBegan(eng::Touch& touch) {
  const bool took = eng::Menu::onTouchBegan(touch);
  // Every new finger replaces the last one's answer, also when it misses the bubbles.
  tookTouch_ = took;
  touchId_ = touch.id();
  if (took) {
    trackedId_ = touch.id();
    downAt_ = touch.locationInView();
  }
  return took;
}

void VLCustomMenuTest2::touchScrolled(eng::Touch& touch) {
  if (!isTracking() || touch.id() != trackedId_) return;
  if ((touch.locationInView() - downAt_).length() <= kTapSlop) return;
  // The bubble rides along under the finger, but this touch is a scroll now.
  eng::Menu::onTouchCancelled(touch);
}

eng::MenuItem* VLCustomMenuTest2::itemForTouch(const eng::Touch& touch) const {
  // Children are kept in drawing order: the last one under the finger is drawn on top.
  const eng::Vec2 world = touch.location();
  const auto& all = children();
  for (auto it = all.rbegin(); it != all.rend(); ++it) {
    auto* item = dynamic_cast<eng::MenuItem*>(it->get());
    if (item && takesPoint(*item, world)) return item;
  }
  return nullptr;
}
