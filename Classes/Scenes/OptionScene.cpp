/*
 * Builds the options screen on a 480 by 320 content node centred in the window, with its three
 * switches as subviews of the platform view, outside the node tree. Removing a node therefore does
 * not take them away, so opening the reset dialog, leaving and destruction each remove them
 * explicitly. A switch writes straight into the status record of user_, and startCallback saves
 * that player and returns to the title. A confirmed reset swaps user_ first and then leaves by the
 * same route.
 */
#include "Scenes/OptionScene.h"

#include "Data/UserData.h"
#include "GameContext.h"
#include "Scenes/FrontEnd.h"
#include "UILayers/StoreWindowSupport.h"
#include "UILayers/VLUIConfirmLayer.h"
#include "User.h"
#include "Util/VLUtil.h"
#include "engine/AudioEngine.h"
#include "engine/Sprite.h"
#include "engine/TextLabel.h"
#include "foundation/Bundle.h"
#include "foundation/Log.h"

namespace {

// The "Start over" pill: the plain button picture at half its size.
constexpr float kResetScale = 0.5f;

// Being local to the function, the static is built on first use, so setUserReplacer can be called
// at any point of start-up.
OptionScene::UserReplacer& replacer() {
  static OptionScene::UserReplacer r;
  return r;
}

fnd::RefPtr<eng::TextLabel> blackLabel(const std::string& text, float size) {
  fnd::RefPtr<eng::TextLabel> label = eng::TextLabel::create(text, VLUtil::defaultFontName(), size);
  label->setColor({0, 0, 0});
  return label;
}

}  // namespace

// The replacer outlives any one options screen. An empty function brings back the default route
// through GameContext in restartCallback.
void OptionScene::setUserReplacer(UserReplacer r) { replacer() = std::move(r); }

fnd::RefPtr<OptionScene> OptionScene::node() {
  auto layer = fnd::makeRef<OptionScene>();
  if (!layer->init()) return nullptr;
  return layer;
}

// The callbacks given to the menu, switches, dialog and alerts capture a bare this, so the
// lifetime they are guarded by ends first, before anything is torn down.
OptionScene::~OptionScene() {
  lifetime_.end();
  removeSwitches();
}

bool OptionScene::init() {
  if (!VLUILayer::init()) return false;
  frontend::loadTitleSheets();
  setIsInputEnabled(true);
  // A player set earlier is kept, but node() runs init at once, so there the shared player is
  // taken. Calling setUser afterwards does not refresh switches already made.
  if (!user_) user_ = fnd::RefPtr<User>(VLUtil::sharedUser());
  const eng::Size win = VLUtil::winSize();
  const float w = kNodeWidth, h = kNodeHeight;
  fnd::RefPtr<eng::Node> content = eng::Node::create();
  content->setContentSize({w, h});
  content->setAnchorPoint({0.5f, 0.5f});
  content->setPosition({win.width / 2, win.height / 2});
  addChild(content.get(), 0);
  fnd::RefPtr<eng::Sprite> picture = storewin::picture("options_menu.jpg");
  picture->setPosition({w / 2, h / 2});
  VLUtil::coverWindow(*picture);
  content->addChild(picture.get(), 0);

  fnd::RefPtr<eng::TextLabel> title = blackLabel(fnd::localized("option"), 18);
  title->setPosition({0.5f * w, 0.84f * h});
  content->addChild(title.get(), 2);
  // The switches' rows are named; the last row is its button alone, whose word says what it does
  // (a caption beside it would say the same again).
  const std::pair<const char*, float> rows[] = {{"music", 0.68f}, {"sound", 0.56f}, {"campaignready", 0.44f}};
  for (const auto& [key, y] : rows) {
    fnd::RefPtr<eng::TextLabel> row = blackLabel(fnd::localized(key), 18);
    row->setAnchorPoint({0, 0.5f});
    row->setPosition({0.27f * w, y * h});
    content->addChild(row.get(), 2);
  }

  // View coordinates run downwards from the top left, unlike the node coordinates of the rows, and
  // need the margins of the centred content added. In a 568 by 320 window left is 44 and top 0, so
  // the music switch goes to x 44 + 254.4 = 298.4, y 89.6. Its caption, 0.68 up from the bottom,
  // lies 102.4 from the top.
  const float left = (win.width - w) / 2, top = (win.height - h) / 2;
  makeSwitches({left + 0.53f * w, top + 0.28f * h}, {left + 0.53f * w, top + 0.4f * h},
               {left + 0.53f * w, top + 0.52f * h});

  // Input is checked at the moment of the tap, not when the button is made, so a button does
  // nothing while the layer's input is off.
  auto act = [this](void (OptionScene::*op)()) {
    return lifetime_.guard([this, op](eng::MenuItem*) {
      if (isInputEnabled()) (this->*op)();
    });
  };
  fnd::RefPtr<eng::Menu> menu = eng::Menu::create();
  menu->setPosition({0, 0});
  fnd::RefPtr<eng::MenuItem> exit = frontend::pictureButton("exit_button.png", 1.1f, {-1, -1}, act(&OptionScene::startCallback));
  exit->setAnchorPoint({1, 1});
  exit->setPosition({w - 4, h - 4});
  menu->addChild(exit.get());
  fnd::RefPtr<eng::MenuItem> reset = frontend::pictureButton("help_butt.png", 1.1f, {-2, -2}, act(&OptionScene::messageWindowMake));
  // The pill keeps its picture's proportions (squeezed one way only, its rim and shine would
  // smear); its text is fitted inside it.
  reset->setPosition({0.5f * w, 0.25f * h});
  reset->setScale(kResetScale);
  // The label is a child of the pill and shrinks with it: 13 / 0.5 gives a font size of 26, which
  // appears as 13. The position and fitting below use the pill's unscaled content size for the
  // same reason.
  fnd::RefPtr<eng::TextLabel> restart = blackLabel(fnd::localized("restart"), 13 / kResetScale);
  const eng::Size itemSize = reset->contentSize();
  restart->setPosition({itemSize.width / 2, itemSize.height / 2});
  restart->fitInto({itemSize.width * 0.8f, itemSize.height * 0.7f});
  reset->addChild(restart.get(), 2);
  menu->addChild(reset.get());
  content->addChild(menu.get(), 1);
  return true;
}

// Old switches go first, so a repeated call cannot leave two sets on the view. Without a player
// record all three show as on. The music and sound flags are stored as "off" and are inverted
// here, while the notification flag is stored as "on".
void OptionScene::makeSwitches(eng::Vec2 music, eng::Vec2 sound, eng::Vec2 notifications) {
  removeSwitches();
  const UserData* data = user_ ? user_->status() : nullptr;
  auto make = [&](eng::Vec2 at, int tag, bool on, void (OptionScene::*action)(bool)) {
    fnd::RefPtr<ui::Switch> control = ui::Switch::create(at);
    control->setTag(tag);
    // The state is set before the handler is attached, so building a switch cannot run its action,
    // which for sound would play an effect.
    control->setOn(on);
    control->onValueChanged(lifetime_.guard([this, action](bool value) { (this->*action)(value); }));
    VLUtil::glView()->addSubview(control.get());
    return control;
  };
  switchMusicCtl_ = make(music, kMusicTag, !(data && data->MusicOFF()), &OptionScene::switchAction0);
  switchMusicCtl1_ = make(sound, kSoundTag, !(data && data->SoundOFF()), &OptionScene::switchAction1);
  switchMusicCtl3_ = make(notifications, kNotificationTag, !data || data->NotificationOthers(), &OptionScene::switchAction3);
}

// Can be called repeatedly: each pointer is tested and then cleared, so overlapping exit paths do
// no harm.
void OptionScene::removeSwitches() {
  for (fnd::RefPtr<ui::Switch>* s : {&switchMusicCtl_, &switchMusicCtl1_, &switchMusicCtl3_}) {
    if (*s) (*s)->removeFromSuperview();
    *s = nullptr;
  }
}

void OptionScene::switchAction0(bool on) {
  // The audio call below is not given the new state, so the record has to be changed before it.
  if (UserData* data = user_ ? user_->status() : nullptr) data->setMusicOFF(!on);
  VLUtil::globalAudioMethodForTitleMusic();
}

void OptionScene::switchAction1(bool on) {
  if (UserData* data = user_ ? user_->status() : nullptr) data->setSoundOFF(!on);
  eng::AudioEngine& audio = eng::AudioEngine::shared();
  if (on) {
    // The volume is raised before the effect is played, otherwise the confirming pop would start
    // at volume zero.
    audio.setEffectsVolume(1.0f);
    audio.playEffect("shroom_pop.caf");
  } else {
    audio.setEffectsVolume(0);
  }
}

void OptionScene::switchAction2(bool on) {
  if (UserData* data = user_ ? user_->status() : nullptr) {
    data->setNotificationCrops(on);
    data->setNotificationOthers(on);
  }
}

void OptionScene::switchAction3(bool on) {
  if (UserData* data = user_ ? user_->status() : nullptr) data->setNotificationOthers(on);
}

void OptionScene::startCallback() {
  // A second tap, or a tap after a confirmed reset, must not save and change scene again. The flag
  // is not cleared, as this layer is finished once it leaves.
  if (leaving_) return;
  leaving_ = true;
  frontend::play("button_tap2.caf");
  // A failed save is only logged; the player still gets back to the title.
  if (user_ && !user_->saveSettings()) fnd::logError("options", "the options could not be saved");
  removeSwitches();
  frontend::backToTitle();
}

void OptionScene::messageWindowMake() {
  stopAllActions();
  VLUtil::logEvent("o_popupw9_game_restart");
  // The switches lie over the engine's view and would cover the dialog, so they go before it is
  // added.
  removeSwitches();
  // The tag doubles as the check that a dialog is already open, so dialogs do not stack.
  if (getChildByTag(kResetDialogTag)) return;
  frontend::play("button_tap1.caf");
  fnd::RefPtr<VLUIConfirmLayer> dialog =
      VLUIConfirmLayer::layerWithLayer(this, fnd::localized("resetgame"), fnd::localized("resetsure"));
  if (!dialog) return;
  dialog->setSwapOkCancelPosition(true);
  dialog->setIsYesNoLabel(true);
  dialog->setOkCancelCallback(VLSelector(lifetime_.guard([this] { restartCallback(); })),
                              VLSelector(lifetime_.guard([this] { sellCheckCancelCallback(); })));
  addChild(dialog.get(), kResetDialogZ, kResetDialogTag);
}

// Answering no must make the switches again, since opening the dialog removed them. Their states
// are read afresh from the record.
void OptionScene::sellCheckCancelCallback() {
  const eng::Size win = VLUtil::winSize();
  if (VLUtil::isPad())
    makeSwitches({win.width / 2 + 20, win.height / 2 - 80}, {win.width / 2 + 20, win.height / 2 - 50},
                 {win.width / 2 + 20, win.height / 2 - 10});
  else
    makeSwitches({260, 79}, {260, 116}, {260, 153});
  VLUtil::logEvent("o_popupw9_game_restart_no");
}

void OptionScene::restartCallback() {
  VLUtil::logEvent("o_popupw9_game_restart_yes");
  const UserData* old = user_ ? user_->status() : nullptr;
  // UUID and user code are copied out while the old player is still held. Once user_ is replaced,
  // old may point to a destroyed record and must not be used.
  const std::optional<std::string> uuid = old ? old->UUID() : std::nullopt;
  const std::string code = old ? old->userCode() : std::string();
  fnd::RefPtr<User> fresh = User::initForRestart();
  // Checked before anything is replaced, so on failure the old player stays in use.
  if (!fresh || !fresh->status()) {
    fnd::logError("options", "a new player record could not be made; the game is not reset");
    return;
  }
  fresh->status()->setUUID(uuid);
  fresh->status()->setUserCode(code);
  if (replacer()) replacer()(fresh);
  else if (GameContext* game = GameContext::running()) game->user = fresh;
  // Must precede startCallback, which saves whatever user_ holds; otherwise the old player would
  // be saved.
  user_ = fresh;
  startCallback();
}

void OptionScene::recovery() {
  recoveryFlag_ = 0;
  showRecoveryAlert("n55content", true);
}

void OptionScene::showRecoveryAlert(const char* text, bool withCancel) {
  std::vector<std::string> others;
  std::optional<std::string> cancel;
  if (withCancel) {
    others = {fnd::localized("button18_RECOVER")};
    cancel = fnd::localized("button2_CANCEL");
  } else {
    others = {"OK"};
  }
  // The first button is index 1 when the alert has a cancel button (index 0), else index 0.
  fnd::RefPtr<ui::AlertView> alert = ui::AlertView::create(
      fnd::localized("n55title"), fnd::localized(text), cancel, others,
      lifetime_.guard([this](ui::AlertView& a, int index) { alertViewClickedButtonAtIndex(a, index); }));
  alert->show();
}

// Only the confirming button moves the dialogue on. With a cancel button, index 1 confirms: flag 0
// becomes 2 and a second question appears, then 2 becomes 5 and the table switch is set. The last
// alert has a single button, so the button count makes its OK do nothing.
void OptionScene::alertViewClickedButtonAtIndex(ui::AlertView& alert, int index) {
  const bool first = index == (alert.cancelButtonIndex() >= 0 ? 1 : 0) && alert.numberOfButtons() > 1;
  if (!first) return;
  if (recoveryFlag_ == 0) {
    recoveryFlag_ = 2;
    showRecoveryAlert("n57content", true);
  } else if (recoveryFlag_ == 2) {
    if (UserData* data = user_ ? user_->status() : nullptr) data->setLocalPlistDebug(true);
    recoveryFlag_ = 5;
    showRecoveryAlert("n58content", false);
  }
}

// Catches exits that bypass startCallback, such as a scene change from elsewhere, which would
// leave the switches over the next screen.
void OptionScene::onExit() {
  removeSwitches();
  VLUILayer::onExit();
}
