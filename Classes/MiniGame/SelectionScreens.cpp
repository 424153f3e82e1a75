/*
 * Holds the building blocks the selection screens share: functions that make pictures, buttons and
 * arrows, functions that put up a dialog, and the way back to the farm. They keep no state of
 * their own; what must last is held by the nodes they add or by the callbacks they hand over.
 * Leaving builds the farm scene first, then starts the music fade on it, then replaces the running
 * scene.
 */
#include "MiniGame/SelectionScreens.h"

#include <algorithm>
#include <memory>

#include "Data/UserData.h"
#include "Farm/VLTileBaseClass.h"
#include "MiniGame/FarmReturn.h"
#include "UILayers/VLUIConfirmLayer.h"
#include "UILayers/VLUImessageWindowLayer.h"
#include "Util/VLUtil.h"
#include "engine/Actions.h"
#include "engine/AudioEngine.h"
#include "engine/Director.h"
#include "foundation/Bundle.h"
#include "foundation/Log.h"

namespace selection {

fnd::RefPtr<eng::Sprite> picture(std::string_view name) { return VLUtil::pictureOrEmpty(name); }

// The scale returned is the plain height fit worked out here, not read back after coverWindow: a
// picture 640 high in a window of 320 gives 0.5, and an empty picture gives 1.
float addTableBackground(eng::Node& on, eng::Size win, int backgroundZ, int tableZ, int backgroundTag, float tableTop) {
  fnd::RefPtr<eng::Sprite> background = picture("background01.jpg");
  const float h = background->contentSize().height;
  const float scale = h > 0 ? win.height / h : 1;
  background->setPosition(win.width / 2, win.height / 2);
  VLUtil::coverWindow(*background);
  on.addChild(background.get(), backgroundZ, backgroundTag);
  fnd::RefPtr<eng::Sprite> table = picture("table01.png");
  table->setAnchorPoint({0.5f, 0});
  table->setPosition(win.width / 2, 0);
  const float tableHeight = table->contentSize().height;
  // The table stands on its bottom edge, so its scaled height is also the height of its top edge:
  // 120 wanted from a picture 160 high gives 0.75.
  table->setScale(tableTop > 0 && tableHeight > 0 ? tableTop / tableHeight : scale);
  on.addChild(table.get(), tableZ);
  return scale;
}

fnd::RefPtr<eng::ImageMenuItem> pictureButton(std::string_view file, float grow, eng::Vec2 shift,
                                              eng::MenuItem::Callback tap) {
  // Two sprites of the same picture, because the pressed one carries its own scale and offset.
  fnd::RefPtr<eng::Sprite> normal = picture(file), pressed = picture(file);
  pressed->setScale(grow);
  pressed->setPosition(shift);
  return eng::ImageMenuItem::create(normal.get(), pressed.get(), std::move(tap));
}

fnd::RefPtr<eng::ImageMenuItem> arrowButton(bool flipped, eng::MenuItem::Callback tap) {
  fnd::RefPtr<eng::Sprite> normal = picture("minigame_arrow.png"), pressed = picture("minigame_arrow.png"),
                           disabled = picture("minigame_arrow.png");
  pressed->setColor(kPressedTint);
  disabled->setColor(kDisabledTint);
  // All three states are flipped, or the arrow would change direction while pressed or disabled.
  for (eng::Sprite* s : {normal.get(), pressed.get(), disabled.get()}) s->setFlipX(flipped);
  return eng::ImageMenuItem::create(normal.get(), pressed.get(), disabled.get(), std::move(tap));
}

// The two moves cancel out, so the node returns to its starting place after each second. Set the
// position before calling this, since the moves are relative to it.
void sway(eng::Node& node, float dx) {
  node.runAction(eng::RepeatForever::create(eng::Sequence::create({eng::EaseSineInOut::create(eng::MoveBy::create(0.5f, {dx, 0})),
                                                                   eng::EaseSineInOut::create(eng::MoveBy::create(0.5f, {-dx, 0}))}))
                     .get());
}

ScrollArrows addScrollArrows(eng::Node& layer, eng::Size win, int z) {
  ScrollArrows a{picture("back01.png"), picture("next01.png")};
  a.left->setAnchorPoint({0, 0.5f});
  a.left->setPosition(0, 0.4f * win.height);
  a.right->setAnchorPoint({1, 0.5f});
  a.right->setPosition(win.width, 0.4f * win.height);
  // The signs are opposite, so both arrows swing outwards over their own window edge.
  sway(*a.left, -4);
  sway(*a.right, 4);
  layer.addChild(a.left.get(), z);
  layer.addChild(a.right.get(), z);
  return a;
}

void showMessage(VLUILayer& layer, const std::string& titleKey, const std::string& textKey, std::function<void()> onClose) {
  // While a box is showing, the call does nothing and the new onClose is dropped, so only the
  // callback of the first box will run.
  if (layer.getChildByTag(kMessageTag)) return;
  auto box = VLUImessageWindowLayer::messageWithLayer(&layer, fnd::localized(titleKey), fnd::localized(textKey));
  if (!box) {
    fnd::logError("MiniGame", "the message ", titleKey, " could not be shown");
    // The caller waits with its input off, so its callback has to run even though no box appeared.
    if (onClose) onClose();
    return;
  }
  box->setCallback(std::move(onClose));
  layer.addChild(box.get(), kMessageZ, kMessageTag);
}

void askToLeave(VLUILayer& layer, std::function<void()> onYes, std::function<void()> onClose) {
  auto dialog = VLUIConfirmLayer::layerWithLayer(&layer, fnd::localized("mini_text21"), fnd::localized("mini_text22"));
  dialog->setIsYesNoLabel(true);
  dialog->setSwapOkCancelPosition(true);
  // No gets an empty selector; whatever must happen after either answer belongs in onClose.
  dialog->setOkCancelCallback(VLSelector(std::move(onYes)), VLSelector());
  dialog->setCallback(std::move(onClose));
  layer.addChild(dialog.get(), kQuestionZ);
}

void fadeToScene(eng::Scene* next) {
  if (!next) return;
  eng::Director::shared().replaceScene(eng::FadeTransition::create(1.4f, next, {255, 255, 255}).get());
}

void fadeToFarmMusic(eng::Node& host) {
  // The volume is kept in shared storage because the callback runs long after this function has
  // returned and has to remember the value between ticks. From full volume the fade takes about 40
  // ticks, or 2 s.
  auto volume = std::make_shared<float>(eng::AudioEngine::shared().backgroundMusicVolume());
  eng::Node* target = &host;
  host.schedule("BGMSwap", [target, volume](float) {
    eng::AudioEngine& audio = eng::AudioEngine::shared();
    UserData* st = VLUtil::sharedUserData();
    if (audio.isBackgroundMusicPlaying()) {
      // Checked on each tick while music plays, so turning sounds off in the middle of the fade
      // ends it without starting the farm music.
      if (st && st->SoundOFF()) {
        audio.stopBackgroundMusic();
        target->unschedule("BGMSwap");
        return;
      }
      *volume -= 0.025f;
      audio.setBackgroundMusicVolume(std::max(0.0f, *volume));
      if (*volume > 0) return;
      audio.stopBackgroundMusic();
    }
    // Reached when the fade is done, or on the first tick if no music was playing.
    target->unschedule("BGMSwap");
    VLUtil::globalAudioMethodForMainMusic();
  }, 0.05f);
}

bool leaveToFarm() {
  fnd::RefPtr<eng::Scene> scene = FarmReturn::farmScene();
  // Leaves before any sound or music has changed, so the calling screen can simply carry on.
  if (!scene) return false;
  eng::AudioEngine::shared().playEffect("button_tap1.caf");
  // The fade lives on the new scene, so it outlasts the screen that leaves.
  fadeToFarmMusic(*scene);
  fadeToScene(scene.get());
  return true;
}

}  // namespace selection
