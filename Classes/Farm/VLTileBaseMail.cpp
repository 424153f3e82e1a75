// The farm's mail button, which opens the activity board over the farm, and its badge with the
// number of activity entries the player has not seen yet.
#include "Farm/FarmWindows.h"
#include "Farm/VLTileBaseClass.h"
#include "Util/VLUtil.h"
#include "engine/AudioEngine.h"
#include "engine/Sprite.h"
#include "engine/TextLabel.h"
#include "UILayers/VLUIConfirmLayer.h"
#include "tessaly/NetworkClass.h"

namespace {
// Checks input and the network before it touches any window, then swaps in the board and zeroes
// _newActivityCount. That count is the state the two methods share: the badge follows it only when
// updateNewActivityCount runs, so code that changes the count must call that method afterwards.
constexpr int kMailButtonTag = 68;
}  // namespace

void VLTileBaseClass::mailCallback() {
  if (!isInputEnabled()) return;
  NetworkClass* network = network_ ? network_ : VLUtil::sharedNetWork();
  if (!network || network->currentReachabilityStatus() == tessaly::NetworkStatus::None) {
    // Repeated taps while offline would otherwise stack error dialogs under the same tag.
    removeChildByTag(kMailErrorTag);
    if (auto dialog = VLUtil::connectionErrorLayer(this)) {
      dialog->setOKCallback(VLSelector());
      addChild(dialog.get(), kActivityBoardZ, kMailErrorTag);
    }
    return;
  }
  allWindowDelete();
  eng::AudioEngine::shared().playEffect("button_tap1.caf");
  usageLog("activity");
  removeChildByTag(kActivityBoardTag);
  if (fnd::RefPtr<VLUILayer> board = openFarmWindow(FarmWindow::ActivityBoard, this)) {
    addChild(board.get(), kActivityBoardZ, kActivityBoardTag);
  } else {
    // No board came up, so no close will follow: input and the farm's windows are restored here.
    setIsInputEnabled(true);
    windowMake();
  }
  _newActivityCount = 0;
  updateNewActivityCount();
}

void VLTileBaseClass::updateNewActivityCount() {
  eng::Menu* menu = hudMenu();
  eng::Node* button = menu ? menu->getChildByTag(kMailButtonTag) : nullptr;
  if (!button) return;
  if (_newActivityCount == 0) {
    // The number label is a child of the badge and goes with it; the next nonzero count builds
    // both again.
    button->removeChildByTag(kMailBadgeTag);
    return;
  }
  eng::Node* badge = button->getChildByTag(kMailBadgeTag);
  if (!badge) {
    fnd::RefPtr<eng::Sprite> puff = VLUtil::ccSpriteWithFile("smoke_puff.png");
    // Without the image an empty sprite still gives the number a parent.
    if (!puff) puff = eng::Sprite::create();
    puff->setPosition(35, 16);
    button->addChild(puff.get(), 1, kMailBadgeTag);
    badge = puff.get();
  }
  const std::string text = std::to_string(_newActivityCount);
  if (auto* count = dynamic_cast<eng::TextLabel*>(badge->getChildByTag(kMailBadgeCountTag))) {
    count->setString(text);
    return;
  }
  auto count = eng::TextLabel::create(text, VLUtil::defaultFontName(), 12);
  count->setColor({0, 0, 0});
  count->setPosition(badge->contentSize().width / 2, badge->contentSize().height / 2);
  badge->addChild(count.get(), 2, kMailBadgeCountTag);
}
