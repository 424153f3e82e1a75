/*
 * Builds the mini-game's title screen over the farm and routes its four buttons. Opening it turns
 * the farm's input off; the exit path turns it back on as its last step, while play changes the
 * scene and the tutorial and gallery open their own layers. The button handlers share acted_, a
 * latch that is set once and not cleared, so a second tap does nothing. The farm is held weakly,
 * so it is tested for null before use.
 */
#include "MiniGame/MiniGameMainMenuLayer.h"

#include <algorithm>

#include "Data/UserData.h"
#include "Farm/FarmWindows.h"
#include "Farm/VLTileBaseClass.h"
#include "MiniGame/MiniGameTuto.h"
#include "MiniGame/MySingleTon.h"
#include "MiniGame/SelectionScreens.h"
#include "MiniGame/StageSelection.h"
#include "UILayers/VLUImessageWindowLayer.h"
#include "User.h"
#include "Util/VLUtil.h"
#include "engine/Actions.h"
#include "engine/Animation.h"
#include "engine/AudioEngine.h"
#include "engine/Director.h"
#include "foundation/Bundle.h"
#include "foundation/Log.h"

namespace {
constexpr const char* kLogTag = "MiniGame";
void play(const char* sound) { eng::AudioEngine::shared().playEffect(sound); }
}  // namespace

// Matches the three column names exactly; any other name gets the unsuffixed pictures. The file
// suffix is not the column's: "name_ko" gives "help_kn.png".
MiniGameMainMenuLayer::Pictures MiniGameMainMenuLayer::picturesFor(const std::string& name) {
  if (name == "name_zh") return {"play_ch.png", "help_ch.png", "gallery_button_ch.png"};
  if (name == "name_ja") return {"play_jp.png", "help_jp.png", "gallery_button_jp.png"};
  if (name == "name_ko") return {"play_kn.png", "help_kn.png", "gallery_button_kn.png"};
  return {"play.png", "help.png", "gallery_button.png"};
}

fnd::RefPtr<MiniGameMainMenuLayer> MiniGameMainMenuLayer::layerWithLayer(VLTileBaseClass* farm) {
  auto layer = fnd::makeRef<MiniGameMainMenuLayer>();
  layer->initWithLayer(farm);
  return layer;
}

bool MiniGameMainMenuLayer::initWithLayer(VLTileBaseClass* farm) {
  VLUILayer::init();
  setIsInputEnabled(true);
  mainFarmScene_ = farm;
  if (farm) farm->setIsInputEnabled(false);
  // The menu's button pictures are in the title sheet of our package.
  for (const char* sheet : {"mirel_popup", "mirel_snacks", "mirel_common", "mirel_head_01", "mirel_minigame", "mirel_butt@2x", "mirel_title"})
    MySingleTon::addSheet(sheet);

  User* user = VLUtil::sharedUser();
  // A missing user or language falls back to "name_en", which selects the default pictures.
  const Pictures pictures = picturesFor(user && user->language() ? user->language()->name() : "name_en");
  const eng::Size win = VLUtil::winSize();
  setContentSize(win);
  const float W = win.width, H = win.height;

  fnd::RefPtr<eng::Sprite> background = selection::picture("opening_screen.jpg");
  const float bgHeight = background->contentSize().height;
  // Window height over the picture's own height, so 320 over 640 gives 0.5; a picture without
  // height gives 1 instead of a division by zero. The buttons and the glow are scaled by it to
  // keep their proportion to the background.
  const float fit = bgHeight > 0 ? H / bgHeight : 1;
  background->setPosition(W / 2, H / 2);
  VLUtil::coverWindow(*background);
  addChild(background.get(), 0);

  auto playItem = selection::pictureButton(pictures.play, 1.1f, {-4, -4}, [this](eng::MenuItem*) { startMiniGameCallback(); });
  playItem->setPosition(0.9f * W, 0.145f * H);
  auto tutorialItem = selection::pictureButton(pictures.help, 1.1f, {-2, -2}, [this](eng::MenuItem*) { startTutorialCallBack(); });
  tutorialItem->setPosition(0.742f * W, 0.1f * H);
  auto galleryItem =
      selection::pictureButton(pictures.gallery, 1.1f, {-2, -2}, [this](eng::MenuItem*) { MirelCharacterGallaryMake(); });
  galleryItem->setPosition(0.93f * W, 0.375f * H);
  auto exitItem = selection::pictureButton("exit_button.png", 1.1f, {-2, -2}, [this](eng::MenuItem*) { exitCallback(); });
  // Anchored at its top right corner, so the position below places that corner, not the centre,
  // just inside the window. The edge clamping further down reckons from centres and leaves this
  // button out.
  exitItem->setAnchorPoint({1, 1});
  exitItem->setPosition(0.99f * W, 0.99f * H);

  eng::Director& d = eng::Director::shared();
  const bool retina = d.contentScaleFactor() > 1;
  const float k = d.isPad() ? (retina ? 0.9f : 0.36f) : (retina ? 1.0f : 0.5f);
  for (eng::MenuItem* item : {playItem.get(), tutorialItem.get(), galleryItem.get()}) {
    // The scale must be set before the half sizes are computed, since they are read back from
    // scaleX and scaleY.
    item->setScale(fit * k);
    // A button whose picture would pass the right edge at its place moves left until it is whole,
    // one that would touch the bottom edge up until it stands clear of it.
    constexpr float kEdgeGap = 2;
    const float halfWidth = item->contentSize().width * item->scaleX() / 2;
    const float halfHeight = item->contentSize().height * item->scaleY() / 2;
    // With a 480 wide window and a button 100 wide after scaling, play starts at x = 432, but the
    // limit is 480 - 50 - 2 = 428, so it moves to 428. If it is also 100 high, its y rises to at
    // least 52.
    item->setPosition(std::min(item->position().x, W - halfWidth - kEdgeGap), std::max(item->position().y, halfHeight + kEdgeGap));
  }
  // Each button says what it does: the gallery's word on its bar beside the picture, play's and
  // the tutorial's over their round buttons.
  auto word = [](const char* key, float size) {
    return VLUtil::borderingText(fnd::localized(key), VLUtil::kInkColor, {255, 255, 255}, size);
  };
  // The unscaled size is right here: the word becomes a child of the button, so it is placed in
  // the button's own coordinates and scales with it.
  const eng::Size bar = galleryItem->contentSize();
  auto galleryWord = word("mini_menu_gallery", 14);
  galleryWord->fitInto({0.56f * bar.width, 0.6f * bar.height});
  galleryWord->setPosition(0.66f * bar.width, 0.5f * bar.height);
  galleryItem->addChild(galleryWord.get(), 1);
  for (auto [item, key] : {std::pair{playItem.get(), "mini_menu_play"}, std::pair{tutorialItem.get(), "mini_menu_help"}}) {
    auto over = word(key, 14);
    over->fitInto({84, 20});
    // These words are children of the layer, not of the buttons, so the top edge needs the scaled
    // height and the position already clamped above. A button at y = 52 that is 100 high on screen
    // has its top at 102 and its word at 112.
    const float top = item->position().y + item->contentSize().height * item->scaleY() / 2;
    over->setPosition(item->position().x, top + 10);
    addChild(over.get(), 10);
  }
  play_ = playItem;
  tutorial_ = tutorialItem;
  gallery_ = galleryItem;
  exit_ = exitItem;
  menu_ = eng::Menu::create({playItem.get(), tutorialItem.get(), galleryItem.get(), exitItem.get()});
  // With the menu at the origin, item positions equal layer positions. The words above and the
  // glow below rely on this when they copy a button's position.
  menu_->setPosition(0, 0);
  addChild(menu_.get(), 10);

  UserData* st = VLUtil::sharedUserData();
  // The glow points a new player to the tutorial and is added only while DidMiniTut is unset;
  // startTutorialCallBack sets it.
  if (st && !st->DidMiniTut()) {
    auto glow = eng::Sprite::create();
    if (eng::Animation* a = eng::AnimationCache::shared().animationByName("select_glow")) {
      glow->runAction(eng::RepeatForever::create(eng::Animate::create(a->frames(), a->delayPerUnit(), false)).get());
    } else {
      fnd::logWarning(kLogTag, "the animation select_glow is not cached");
    }
    glow->setAnchorPoint({0.5f, 0.5f});
    glow->setPosition(tutorialItem->position());
    glow->setScale(fit * (d.isPad() ? (retina ? 0.75f : 0.6f) : 0.85f));
    menu_->addChild(glow.get(), 1, kGlowTag);
  }
  return true;
}

void MiniGameMainMenuLayer::startMiniGameCallback() {
  // A second tap while the fade runs would start a second one.
  if (acted_) return;
  acted_ = true;
  play("button_tap1.caf");
  selection::fadeToScene(StageSelection::scene().get());
}

void MiniGameMainMenuLayer::startTutorialCallBack() {
  if (acted_) return;
  acted_ = true;
  // The flag is set when the tutorial opens, not when it is completed, so leaving it early still
  // counts.
  if (UserData* st = VLUtil::sharedUserData(); st && !st->DidMiniTut()) st->setDidMiniTut(true);
  play("button_tap1.caf");
  VLTileBaseClass* farm = mainFarmScene_.get();
  if (farm) farm->allWindowDelete();
  setIsInputEnabled(false);
  fnd::RefPtr<MiniGameTuto> tutorial = MiniGameTuto::layerWithLayer(farm);
  // The tutorial goes beside this menu on the same parent, or straight onto the farm if the menu
  // has no parent.
  if (eng::Node* on = parent() ? parent() : static_cast<eng::Node*>(farm)) on->addChild(tutorial.get(), kFarmZ);
  fnd::RefPtr<MiniGameMainMenuLayer> keep(this);
  removeAllChildren(true);
  menu_ = nullptr;
  // A short pop: the layer starts at 1.8, shrinks to 1.1 in 0.1 s and settles at 1.0 in another
  // 0.04 s.
  tutorial->setScale(1.8f);
  tutorial->runAction(eng::Sequence::create({eng::ScaleTo::create(0.1f, 1.1f), eng::ScaleTo::create(0.04f, 1.0f)}).get());
}

void MiniGameMainMenuLayer::MirelCharacterGallaryMake() {
  if (!isInputEnabled() || acted_) return;
  stopAllActions();
  VLTileBaseClass* farm = mainFarmScene_.get();
  if (!farm) return;
  fnd::RefPtr<MiniGameMainMenuLayer> keep(this);
  // If a gallery is already on the farm, no second one is made and only this menu is removed.
  if (!farm->getChildByTag(kGalleryTag)) {
    FarmWindowRequest request;
    request.kind = FarmWindow::CharacterGallery;
    request.opener = farm;
    request.fromRenameMenu = false;
    // The window is requested before anything is closed or disabled, so a failure leaves acted_
    // unset and the buttons usable.
    fnd::RefPtr<VLUILayer> gallery = openFarmWindow(request);
    if (!gallery) return;  // logged; the menu stays and keeps its input
    farm->allWindowDelete();
    setIsInputEnabled(false);
    farm->addChild(gallery.get(), kFarmZ, kGalleryTag);
  }
  acted_ = true;
  removeFromParentAndCleanup(true);
}

void MiniGameMainMenuLayer::exitCallback() {
  if (!isInputEnabled() || acted_) return;
  acted_ = true;
  setIsInputEnabled(false);
  VLTileBaseClass* farm = mainFarmScene_.get();
  // The music callback runs later, so it holds the farm weakly and does nothing if the farm is
  // gone by then.
  fnd::WeakRef<VLTileBaseClass> farmRef = farm;
  // The layer pops for 0.09 s, hides, starts the farm's music and only then goes through
  // enableMainFarmScene, so the farm takes no touches during the pop. The calls after runAction do
  // not wait for this; without a farm the sequence still removes the layer.
  runAction(eng::Sequence::create({eng::ScaleTo::create(0.05f, 1.1f), eng::ScaleTo::create(0.04f, 1.0f), eng::Hide::create(),
                                   eng::CallFunc::create([farmRef] {
                                     if (VLTileBaseClass* f = farmRef.get()) selection::fadeToFarmMusic(*f);
                                   }),
                                   eng::CallFunc::create([this] { enableMainFarmScene(); })})
                .get());
  play("button_tap2.caf");
  if (!farm) return;
  farm->changeDefaultMode();
  farm->windowMake();
  UserData* st = VLUtil::sharedUserData();
  // The icon is highlighted only for a player who has discovered the market but not yet played the
  // mini-game.
  if (st && st->firstMarketDiscover() && !st->minigamePlayedOnce()) farm->highlightMiniGameIcon();
  else farm->stopHighlightMiniGameIcon();
}

void MiniGameMainMenuLayer::enableMainFarmScene() {
  if (VLTileBaseClass* farm = mainFarmScene_.get()) farm->setIsInputEnabled(true);
  // Removal drops the parent's reference, which may be the last one; this one keeps the layer
  // alive until the function returns.
  fnd::RefPtr<MiniGameMainMenuLayer> keep(this);
  removeFromParentAndCleanup(true);
}

void MiniGameMainMenuLayer::messageWindowMake(const std::string& title, const std::string& description1) {
  // One box at a time: a call made while one is still open is dropped, not queued.
  if (getChildByTag(kMessageTag)) return;
  auto box = VLUImessageWindowLayer::messageWithLayer(this, fnd::localized(title), fnd::localized(description1));
  if (box) addChild(box.get(), 1000, kMessageTag);
}

void MiniGameMainMenuLayer::fadeOutBackGroundMusicAndChangeScene() {
  // From 0.5, steps of 0.025 every 0.05 s take about 20 ticks, roughly the one second the cover
  // needs to fade in.
  tempVolume_ = 0.5f;
  if (eng::Node* cover = getChildByTag(910)) cover->runAction(eng::FadeTo::create(1.0f, 255).get());
  schedule("fadeOutBackGroundMusicScheduler", [this](float dt) { fadeOutBackGroundMusicScheduler(dt); }, 0.05f);
}

// Each tick either lowers the volume and returns or, once the music is silent, switched off or not
// playing, ends the fade and moves on to the start.
void MiniGameMainMenuLayer::fadeOutBackGroundMusicScheduler(float) {
  eng::AudioEngine& audio = eng::AudioEngine::shared();
  UserData* st = VLUtil::sharedUserData();
  if (audio.isBackgroundMusicPlaying() && !(st && st->MusicOFF()) && tempVolume_ > 0) {
    tempVolume_ -= 0.025f;
    // Clamped because float rounding can take the last step slightly below zero.
    audio.setBackgroundMusicVolume(std::max(0.0f, tempVolume_));
    return;
  }
  if (audio.isBackgroundMusicPlaying()) audio.stopBackgroundMusic();
  unschedule("fadeOutBackGroundMusicScheduler");
  // The schedule repeats every 0.1 s, and the acted_ latch in startMiniGameCallback keeps later
  // ticks from starting a second fade.
  schedule("startMiniGameCallback", [this](float) { startMiniGameCallback(); }, 0.1f);
}
