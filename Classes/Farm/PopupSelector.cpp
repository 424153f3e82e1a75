#include "Farm/PopupSelector.h"

#include <array>

#include "Farm/PopupSelectorActions.h"
#include "Farm/TileState.h"
#include "User.h"
#include "Util/VLUtil.h"
#include "engine/AudioEngine.h"
#include "foundation/Log.h"
#include "tessaly/NetworkClass.h"

namespace {

constexpr const char* kTag = "PopupSelector";
constexpr eng::Color3B kDisabledTint{166, 166, 166};
constexpr float kPressedScale = 1.1f;
constexpr eng::Vec2 kPressedShift{-2, -2};
constexpr eng::Vec2 kCancelPlace{-24, 0};
constexpr eng::Vec2 kOffScreen{-2024, 0};

struct ButtonSpec {
  int tag;
  const char* picture;
  eng::Vec2 position;
  bool hasDisabledImage;
  void (PopupSelector::*action)(eng::Node*);
};

constexpr std::array<ButtonSpec, 5> kButtons{{
    {PopupSelector::kAccept, "move_tool_confirm.png", {24, 0}, false, &PopupSelector::btnAcceptCallback},
    {PopupSelector::kCancel, "move_tool_cancel.png", kCancelPlace, true, &PopupSelector::btnCancelCallback},
    {PopupSelector::kFlip, "move_tool_flip.png", {72, 0}, true, &PopupSelector::btnFlipCallback},
    {PopupSelector::kSell, "move_tool_sell.png", {-72, 0}, true, &PopupSelector::btnSellCallback},
    {PopupSelector::kBox, "move_tool_box.png", kOffScreen, true, &PopupSelector::btnWareHouseCallback},
}};

// What a mode does to a button: enable it, disable it, or leave it as the last mode left it.
enum class Turn { On, Off, Keep };

struct ModeRow {
  Turn cancel, flip, sell;
  bool boxInCancelPlace;  // the warehouse box takes the cancel button's place, cancel goes off screen
};

// By PopupSelectorMode 0 to 6; any other mode is read as 0.
constexpr std::array<ModeRow, 7> kModes{{
    {Turn::On, Turn::On, Turn::On, false},       // 0 a picked-up object that cannot be stored
    {Turn::On, Turn::On, Turn::Off, false},      // 1 a market purchase
    {Turn::Off, Turn::On, Turn::On, false},      // 2 a present or a character
    {Turn::Off, Turn::On, Turn::On, false},      // 3 a roulette prize
    {Turn::On, Turn::On, Turn::Off, false},      // 4 a character decoration
    {Turn::Off, Turn::Off, Turn::Off, false},    // 5 the tutorial's purchase
    {Turn::Keep, Turn::Keep, Turn::On, true},    // 6 a picked-up object that may be stored
}};

// Action modes in which a sell press drops a placement that has not been paid yet.
constexpr std::array<int, 8> kNewPlacementModes{2, 128, 256, 512, 1024, 4, 4096, 16384};

fnd::RefPtr<eng::Sprite> buttonPicture(const char* name) {
  if (auto s = VLUtil::ccSpriteWithFile(name)) return s;
  fnd::logWarning(kTag, "button picture \"", name, "\" is missing; the button is an empty sprite");
  return eng::Sprite::create();
}

void apply(eng::MenuItem* item, Turn turn) {
  if (!item || turn == Turn::Keep) return;
  item->setEnabled(turn == Turn::On);
}

}  // namespace

fnd::RefPtr<PopupSelector> PopupSelector::initWithMapLayer(PopupSelectorActions* farm) {
  auto p = fnd::makeRef<PopupSelector>();
  p->setMainFarmScene(farm);
  p->accepts_ = eng::Menu::create();
  p->accepts_->setPosition(0, 0);
  for (const ButtonSpec& b : kButtons) {
    auto normal = buttonPicture(b.picture);
    auto pressed = buttonPicture(b.picture);
    fnd::RefPtr<eng::Sprite> disabled;
    if (b.hasDisabledImage) {
      disabled = buttonPicture(b.picture);
      disabled->setColor(kDisabledTint);
    }
    PopupSelector* self = p.get();
    auto action = b.action;
    auto item = eng::ImageMenuItem::create(normal.get(), pressed.get(), disabled.get(),
                                           [self, action](eng::MenuItem* sender) { (self->*action)(sender); });
    // The item puts its pictures at its origin; the pressed one is larger and shifted.
    pressed->setScale(kPressedScale);
    pressed->setPosition(kPressedShift);
    item->setPosition(b.position);
    p->accepts_->addChild(item.get(), 0, b.tag);
  }
  p->addChild(p->accepts_.get(), 2, kMenuTag);
  return p;
}

PopupSelector::PopupSelector() = default;
PopupSelector::~PopupSelector() = default;

void PopupSelector::setMainFarmScene(PopupSelectorActions* farm) { mainFarmScene_ = farm; }

eng::MenuItem* PopupSelector::button(int tag) const {
  return accepts_ ? dynamic_cast<eng::MenuItem*>(accepts_->getChildByTag(tag)) : nullptr;
}

void PopupSelector::popupMode(int mode) {
  popupMode_ = mode;
  callback_ = nullptr;
  resultFlag_ = selectorFlag_ = 0;
  eng::MenuItem* cancel = button(kCancel);
  eng::MenuItem* box = button(kBox);
  if (cancel) cancel->setPosition(kCancelPlace);
  if (box) box->setPosition(kOffScreen);

  const ModeRow& row = kModes[mode >= 0 && mode < int(kModes.size()) ? mode : 0];
  apply(cancel, row.cancel);
  apply(button(kFlip), row.flip);
  apply(button(kSell), row.sell);
  if (row.boxInCancelPlace) {
    if (cancel) cancel->setPosition(kOffScreen);
    if (box) box->setPosition(kCancelPlace);
  }
  if (rabbitHouseFlag_) apply(button(kSell), Turn::Off);
}

void PopupSelector::flip(bool on) {
  flipOn_ = on;
  if (accepts_) accepts_->setPosition(0, on ? -7 : 0);
}

void PopupSelector::setCallback(std::function<void()> callback) { callback_ = std::move(callback); }

void PopupSelector::callbackCheck(unsigned bit) {
  if (!(resultFlag_ & bit) || !(selectorFlag_ & bit)) return;
  // The pair is used up before the callback runs, so a callback that arms a new one keeps it.
  auto callback = std::move(callback_);
  callback_ = nullptr;
  resultFlag_ = selectorFlag_ = 0;
  if (callback) callback();
}

void PopupSelector::btnAcceptCallback(eng::Node*) {
  fnd::RefPtr<PopupSelector> hold(this);
  if (mainFarmScene_) mainFarmScene_->btnAcceptCallback(nullptr);
  if (resultFlag_ == 1) {
    callbackCheck(1);
    saleFlag_ = false;
    saleRate_ = 1.0f;
  } else if (resultFlag_ == 2) {
    callbackCheck(2);
  }
  rabbitHouseFlag_ = false;
}

void PopupSelector::btnCancelCallback(eng::Node*) {
  fnd::RefPtr<PopupSelector> hold(this);
  eng::AudioEngine::shared().playEffect("button_tap2.caf");
  if (mainFarmScene_) mainFarmScene_->superCancelCallback(nullptr);
  rabbitHouseFlag_ = false;
}

void PopupSelector::btnFlipCallback(eng::Node*) {
  if (mainFarmScene_) mainFarmScene_->btnFlipCallback(nullptr);
}

void PopupSelector::btnWareHouseCallback(eng::Node*) {
  if (mainFarmScene_) mainFarmScene_->btnWareHouseCallback(nullptr);
}

void PopupSelector::btnSellCallback(eng::Node*) {
  fnd::RefPtr<PopupSelector> hold(this);
  PopupSelectorActions* farm = mainFarmScene_.get();
  // The farm's game-server client and player are the application's; without a farm, the shared ones.
  NetworkClass* network = farm && farm->network() ? farm->network() : VLUtil::sharedNetWork();
  if (network) network->logEvent("f_cancel");
  if (farm) {
    if (popupMode_ == int(PopupSelectorMode::Present) || popupMode_ == int(PopupSelectorMode::Roulette)) {
      farm->sellCheckWindowMake();
    } else {
      User* user = farm->user() ? farm->user() : VLUtil::sharedUser();
      const int mode = user ? user->actionMode() : 0;
      bool placing = false;
      for (int m : kNewPlacementModes) placing = placing || m == mode;
      if (placing) {
        farm->changeDefaultMode();
        farm->windowMake();
      } else if (mode == int(ActionMode::Move)) {
        farm->sellCheckWindowMake();
      }
    }
  }
  rabbitHouseFlag_ = false;
}

void PopupSelector::onExit() {
  mainFarmScene_ = nullptr;
  eng::Sprite::onExit();
}
