// The cross-breeding screen's reveal: the slots merge, the bean shows, a new bean is unlocked (and
// saved with it) or an owned one sold, then the fragment progress or the full collection, a hint,
// and the screen closes.
#include "Data/UserData.h"
#include "Data/BalanceSum.h"
#include "UILayers/StoreWindowSupport.h"
#include "UILayers/VLUIHintPopup.h"
#include "UILayers/VLUIHybridizationLayer.h"
#include "User.h"
#include "Util/VLUtil.h"
#include "engine/Actions.h"
#include "engine/Animation.h"
#include "engine/AudioEngine.h"
#include "engine/ProgressNode.h"
#include "foundation/Bundle.h"
#include "foundation/Str.h"

namespace {

// The burst and its sound start 0.225 seconds before the slots meet (1.5 - 1.275). Changing one
// value without the other shifts them against the merge.
constexpr float kMerge = 1.5f, kEffectDelay = 1.275f;
// The width of a result popup's frame, which text keeps clear of.
constexpr float kPopupMargin = 20;

void play(const char* sound) { eng::AudioEngine::shared().playEffect(sound); }

// Gives an empty node when no text could be made, so callers can place and add the result without
// testing it.
fnd::RefPtr<eng::Node> bordered(const std::string& text, float size) {
  fnd::RefPtr<eng::Node> n =
      VLUtil::borderingText(text, VLUIHybridizationLayer::kInk, VLUIHybridizationLayer::kInkBorder, size);
  return n ? n : eng::Node::create();
}

}  // namespace

void VLUIHybridizationLayer::playHeart() { play("use_heart.caf"); }

// Starts the reveal for a decided bean, whether it was just paid for or collected on reopening.
// The id is kept in beenid_, because getBeanPopup and sellOut run later from callbacks that carry
// no argument.
void VLUIHybridizationLayer::getBeen(int bean) {
  UserData& d = *VLUtil::sharedUserData();
  d.setAlreadyHybrid(true);
  beenid_ = bean;
  removeChildByTag(kPopupTag);
  payItems_ = {};
  play("great_job.caf");
  // Made transparent and then faded up to 160, the strength paymentPopup gives it, so the screen
  // darkens along with the merge. Without a dimmer this step is skipped.
  if (eng::Node* dimmer = getChildByTag(kDimmerTag)) {
    if (auto* t = dynamic_cast<eng::Tintable*>(dimmer)) t->setOpacity(0);
    dimmer->runAction(eng::FadeTo::create(kMerge, 160).get());
  }
  if (arrows_) arrows_->runAction(eng::FadeOut::create(0.75f).get());
  if (hybridButton_) hybridButton_->runAction(eng::FadeOut::create(0.75f).get());
  if (!panel_) return;
  const eng::Size win = VLUtil::winSize();
  const float W = panel_->contentSize().width;

  auto effect = eng::Sprite::create();
  effect->setScale(2);
  effect->setOpacity(100);
  effect->setPosition({win.width / 2, win.height / 2});
  addChild(effect, kEffectZ);
  // The steps run one after another: wait, play the animation while fading up from 100 to 255,
  // fade out, remove the sprite. Without the cached animation the others still run, so the sprite
  // does not stay behind.
  std::vector<eng::ActionPtr> steps{eng::DelayTime::create(kEffectDelay)};
  if (eng::Animation* a = eng::AnimationCache::shared().animationByName("harvest_effect"))
    steps.push_back(eng::Spawn::create({eng::Animate::create(a), eng::FadeTo::create(0.5f, 255)}));
  steps.push_back(eng::FadeOut::create(0.25f));
  steps.push_back(eng::RemoveSelf::create());
  effect->runAction(eng::Sequence::create(std::move(steps)).get());
  runAction(eng::Sequence::create({eng::DelayTime::create(kEffectDelay),
                                   eng::CallFunc::create(lifetime_.guard([this] { playHeart(); }))})
                .get());

  // Both slot bases slide to the panel's middle, keeping their own height.
  for (size_t side = 0; side < 2; ++side) {
    eng::Node* base = cropBase_[side].get();
    if (!base) continue;
    std::vector<eng::ActionPtr> move{eng::MoveTo::create(kMerge, {W / 2, base->position().y})};
    // Only the second base carries the callback, so the bean's popup is made once rather than
    // twice. It comes 2 seconds after the start: 1.5 of sliding and 0.5 of pause.
    if (side == 1) {
      move.push_back(eng::DelayTime::create(0.5f));
      move.push_back(eng::CallFunc::create(lifetime_.guard([this] { getBeanPopup(); })));
    }
    base->runAction(eng::Sequence::create(std::move(move)).get());
  }
  // The crops travel with their bases in the same 1.5 seconds and fade to 40 meanwhile. The name
  // plates go first, so they do not slide over each other.
  for (eng::Node* holder : {spriteA_.get(), spriteB_.get()}) {
    if (!holder) continue;
    holder->removeChildByTag(kNamePlateTag);
    holder->runAction(eng::Spawn::create({eng::MoveTo::create(kMerge, {W / 2, holder->position().y}),
                                          eng::FadeTo::create(kMerge, 40)})
                          .get());
  }
}

// Gives back a hidden, still empty popup with its entrance already started; the caller adds the
// content straight afterwards. It uses the payment popup's tag and removes the holder of that tag
// first, so one result replaces another instead of covering it.
fnd::RefPtr<eng::Sprite> VLUIHybridizationLayer::resultPopup(const char* picture) {
  removeChildByTag(kPopupTag);
  const eng::Size win = VLUtil::winSize();
  auto popup = storewin::picture(picture);
  popup->setPosition({win.width / 2, win.height / 2});
  popup->setVisible(false);
  addChild(popup, kResultPopupZ, kPopupTag);
  popIn(popup.get());
  return popup;
}

// Puts an invisible button of the window's size on the popup, so the player need not hit a
// particular spot. Its two faces are empty sprites that have nothing but a size, and it lies at
// depth 20, above the popup's content.
void VLUIHybridizationLayer::tapAnywhere(eng::Sprite* popup, void (VLUIHybridizationLayer::*action)()) {
  const eng::Size win = VLUtil::winSize();
  auto normal = eng::Sprite::create();
  normal->setContentSize(win);
  auto pressed = eng::Sprite::create();
  pressed->setContentSize(win);
  auto button = eng::ImageMenuItem::create(normal.get(), pressed.get(),
                                           lifetime_.guard([this, action](eng::MenuItem*) { (this->*action)(); }));
  button->setContentSize(win);
  button->setPosition({popup->contentSize().width / 2, 38});
  auto menu = eng::Menu::create({button.get()});
  menu->setPosition({0, 0});
  popup->addChild(menu, 20);
}

// The counterpart of tapAnywhere for popups that wait for a visible button; it is placed at the
// same spot and depth, so a popup takes one or the other.
void VLUIHybridizationLayer::okButton(eng::Sprite* popup, void (VLUIHybridizationLayer::*action)()) {
  auto button = storewin::button("button_yellow_x.png", 1.0f, 1.05f,
                                 lifetime_.guard([this, action](eng::MenuItem*) { (this->*action)(); }));
  const eng::Size bs = button->contentSize();
  auto text = bordered(fnd::localized("button1_OK"), 18);
  text->setPosition({bs.width / 2, bs.height / 2});
  button->addChild(text.get(), 1);
  button->setPosition({popup->contentSize().width / 2, 38});
  auto menu = eng::Menu::create({button.get()});
  menu->setPosition({0, 0});
  popup->addChild(menu, 20);
}

// Shows the bean once the slots have merged. Unlocking and saving happen before the popup is
// built, while selling an owned bean waits for the tap.
void VLUIHybridizationLayer::getBeanPopup() {
  play("level_up.caf");
  if (spriteA_) spriteA_->setVisible(false);
  if (spriteB_) spriteB_->setVisible(false);
  const int bean = beenid_;
  fnd::RefPtr<eng::Sprite> picture = VLUtil::pictureOrPlaceholder(itemValue(bean, "thmb_file").stringValue());
  // The whole table is read without stopping at a match, so if two rows share the id, the later
  // one decides. Without the table the bean counts as not on sale.
  bool onSale = false;
  if (DataTableSource* t = VLUtil::sharedPlist())
    for (const fnd::Value& row : t->getPlistArray("FoodMirel"))
      if (row.get("id").intValue() == bean) onSale = row.get("sell_flag").intValue() == 1;
  if (onSale) {
    auto plate = stars(bean);
    plate->setScale(0.75f);
    // Under the bean's middle, as the title and the name stand over the popup's.
    plate->setPosition({picture->contentSize().width / 2, -16});
    picture->addChild(plate.get(), 100);
  }

  // The bean is unlocked (and its fragment progress restarted) before the save, so a run that ends
  // here keeps it together with the jewels paid for it.
  const bool owned = rules_->isUnlocked(bean);
  // owned has to be read before this call. Read afterwards it would be true for a new bean as
  // well, and the tap below would sell the bean just won.
  if (!owned) rules_->unlockBean(bean);
  if (User* user = VLUtil::sharedUser()) user->saveSettings();

  auto popup = resultPopup("bean_popup.png");
  const eng::Size ps = popup->contentSize();
  auto title = bordered(fnd::localized("hybrid01"), 30);
  title->setPosition({ps.width / 2, 158});
  popup->addChild(title.get(), 2);
  picture->setPosition({ps.width / 2, 104});
  popup->addChild(picture.get(), 1);
  auto name = bordered(nameOf(bean), 18);
  name->setPosition({ps.width / 2, 0.16f * ps.height});
  popup->addChild(name.get(), 11);
  // Lets the next popupHint show its hint instead of closing the screen.
  enableHint_ = true;
  // An owned bean goes on to be sold; a new one skips the sale and the progress and goes straight
  // to the hint.
  tapAnywhere(popup.get(), owned ? &VLUIHybridizationLayer::sellOut : &VLUIHybridizationLayer::popupHint);
}

// Credits the coins and saves before the popup is shown, so the amount on it is already booked and
// leaving the game at this point does not lose it.
void VLUIHybridizationLayer::sellOut() {
  const int coins = rules_->saleCoins(beenid_);
  UserData& d = *VLUtil::sharedUserData();
  d.setGold(balance::sum(d.Gold(), coins, "the coin balance"));
  if (User* user = VLUtil::sharedUser()) user->saveSettings();
  play("sell_object.caf");
  auto popup = resultPopup("notification_menu.png");
  const eng::Size ps = popup->contentSize();
  auto title = bordered(fnd::localized("hybrid11"), 30);
  // A sentence longer than the popup is wide (the English one is) shrinks to fit inside its frame.
  const float room = ps.width - 2 * kPopupMargin, wide = title->contentSize().width;
  // Shrinks only, never enlarges. In a popup 300 wide the room is 260, so a title 325 wide is
  // scaled to 0.8.
  if (wide > room) title->setScale(room / wide);
  title->setPosition({ps.width / 2, 140});
  popup->addChild(title.get(), 2);
  auto gain = bordered(fnd::str::format("+%d", {fnd::Value(coins)}), 20);
  gain->setPosition({130, 90});
  popup->addChild(gain.get(), 2);
  auto coin = storewin::picture("coin_large.png");
  coin->setPosition({80, 90});
  popup->addChild(coin, 100);
  // With the collection full there is no fragment progress to show, so the other popup takes its
  // place.
  okButton(popup.get(), rules_->isFullBeen ? &VLUIHybridizationLayer::fullPopup : &VLUIHybridizationLayer::fragmentPopup);
}

void VLUIHybridizationLayer::fullPopup() {
  auto popup = resultPopup("notification_menu.png");
  auto text = bordered(fnd::localized("hybrid18"), 18);
  text->setPosition({popup->contentSize().width / 2, 100});
  popup->addChild(text.get(), 2);
  okButton(popup.get(), &VLUIHybridizationLayer::popupHint);
}

// Shows how far the fragments have come after a sale, then leads to the hint.
void VLUIHybridizationLayer::fragmentPopup() {
  play("level_up.caf");
  if (spriteA_) spriteA_->setVisible(false);
  if (spriteB_) spriteB_->setVisible(false);
  std::string titleKey;
  // One call fills in both the counter and the key of the title that belongs to it. A counter of 0
  // skips this popup.
  const int counter = rules_->shownCounter(&titleKey);
  if (counter == 0) {
    popupHint();
    return;
  }
  auto popup = resultPopup("pay_popup.png");
  const eng::Size ps = popup->contentSize();
  auto bubble = storewin::picture("hybrid_bean_bubble.png");
  bubble->setPosition({136, 126});
  popup->addChild(bubble, 1);
  auto bar = storewin::picture("cross_bar.png");
  bar->setPosition({136, 70});
  // The bar (and the progress on it) stretched to the 200 x 16 the popup is laid out for.
  if (bar->contentSize().width > 0) bar->setScaleX(200 / bar->contentSize().width);
  // Each side is tested for zero because it is the divisor. A picture 8 high is scaled by 2 to
  // reach 16.
  if (bar->contentSize().height > 0) bar->setScaleY(16 / bar->contentSize().height);
  popup->addChild(bar, 1);
  // The counter is in tenths of a percent: 347 gives 34.7, which the label below rounds to 35
  // while the bar keeps the fraction.
  const float percent = float(counter) / 10.0f;
  if (auto front = storewin::picture("cross_bar_front.png")) {
    auto progress = eng::ProgressNode::create(front.get());
    progress->setType(eng::ProgressNode::Type::Bar);
    // The fixed point at the left edge and a change rate in width alone make the bar grow from
    // left to right.
    progress->setMidpoint({0, 0.5f});
    progress->setBarChangeRate({1, 0});
    progress->setPercentage(percent);
    // The bar's unscaled size is right here: a child is placed in its parent's own coordinates and
    // then stretched along with it.
    progress->setPosition({bar->contentSize().width / 2, bar->contentSize().height / 2});
    bar->addChild(progress.get(), 2);
  }
  fragmentText_ = fnd::str::format("%.f", {fnd::Value(double(percent))}) + "％";
  auto text = bordered(fragmentText_, 24);
  text->setPosition({ps.width / 2, 50});
  popup->addChild(text.get(), 2);
  auto title = bordered(fnd::localized(titleKey), 20);
  title->setPosition({ps.width / 2, 184});
  popup->addChild(title.get(), 2);
  tapAnywhere(popup.get(), &VLUIHybridizationLayer::popupHint);
  enableHint_ = true;
}

// The common end of the result popups. The first call with enableHint_ set clears it and shows the
// hint, whose callback closes the screen; with the flag off the screen closes at once.
void VLUIHybridizationLayer::popupHint() {
  removeChildByTag(kPopupTag);
  if (!enableHint_) {
    quitLayer();
    return;
  }
  removeChildByTag(kDimmerTag);
  play("ding.caf");
  enableHint_ = false;
  auto hint = VLUIHintPopup::hintPopupWithType(1, VLSelector(lifetime_.guard([this] { quitLayer(); })));
  if (hint) addChild(hint.get(), kHintZ);
  setIsInputEnabled(false);
}
