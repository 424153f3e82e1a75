/*
 * Shows the title screen, fetches a notice for its scrolling bar, and leads taps to the notice
 * board, the other screens or the game. The first entry builds the screen and starts the notice
 * download, whose callbacks gather bytes in rData_ until didFinish shows and stores the text. Two
 * fields gate what may happen: _state is 1 while the board is open, and pushstarting_ is set once
 * the title is being left, after which further taps and late answers are ignored. Play fades the
 * music through a repeating timer, then replaces the scene, while the notification schedule
 * downloads on its own.
 */
#include "Scenes/OpeningScene.h"

#include <cstdio>

#include "Data/UserData.h"
#include "Data/UserLanguage.h"
#include "Farm/VLTileBaseClass.h"
#include "Scenes/CreditScene.h"
#include "Scenes/FrontEnd.h"
#include "Scenes/HelpScene.h"
#include "Scenes/OptionScene.h"
#include "Scenes/TransitionScene.h"
#include "UILayers/ClockDialogLayer.h"
#include "UILayers/StoreWindowSupport.h"
#include "UILayers/VLWebViewLayer.h"
#include "UILayers/WebNotice.h"
#include "User.h"
#include "Util/VLUtil.h"
#include "engine/Actions.h"
#include "engine/AudioEngine.h"
#include "engine/ColorLayer.h"
#include "engine/Director.h"
#include "engine/Sprite.h"
#include "engine/SpriteFrame.h"
#include "engine/TextLabel.h"
#include "foundation/Str.h"
#include "foundation/Log.h"
#include "foundation/Settings.h"
#include "foundation/UserDefaults.h"
#include "tessaly/NetworkClass.h"

namespace {

constexpr const char* kLogTag = "title";
constexpr const char* kFadeKey = "fadeOutBackGroundMusicScheduler";
constexpr const char* kChangeKey = "repositionSprite";

// The static inside the function exists from the first call on, so a maker can be installed at any
// point of start-up. It stays empty until setFarmSceneMaker fills it.
OpeningScene::SceneMaker& farmMaker() {
  static OpeningScene::SceneMaker maker;
  return maker;
}

// Without a player record the title behaves as in normal mode.
bool debugMode() {
  const UserData* d = VLUtil::sharedUserData();
  return d && d->DebugMode();
}

std::string bundleVersion() {
  const std::string v = fnd::Settings::shared().string("bundle_version");
  return v.empty() ? std::string(MIREL_VERSION) : v;
}

bool reachable() {
  NetworkClass* network = VLUtil::sharedNetWork();
  return network && network->currentReachabilityStatus() != tessaly::NetworkStatus::None;
}

// The logo and the Play, Options and Help pictures of a language.
struct TitlePictures {
  const char *logo, *play, *options, *help;
};
// An unlisted name, including the empty one build passes when there is no user or language, gets
// the English pictures.
TitlePictures picturesFor(const std::string& languageName) {
  if (languageName == "name_zh") return {"mirel_logo_ch.png", "play_ch.png", "options_ch.png", "help_ch.png"};
  if (languageName == "name_ja") return {"mirel_logo_jp.png", "play_jp.png", "options_jp.png", "help_jp.png"};
  if (languageName == "name_ko") return {"mirel_logo_kn.png", "play_kn.png", "options_kn.png", "help_kn.png"};
  return {"mirel_logo_en.png", "play.png", "options.png", "help.png"};
}

}  // namespace

void OpeningScene::setFarmSceneMaker(SceneMaker maker) { farmMaker() = std::move(maker); }

// An installed maker takes precedence over the built-in farm. The result can be null, which
// repositionSprite handles by keeping the title.
fnd::RefPtr<eng::Scene> OpeningScene::farmScene() {
  if (farmMaker()) return farmMaker()();
  fnd::RefPtr<VLTileBaseClass> farm = VLTileBaseClass::node();
  if (!farm) return nullptr;
  return frontend::sceneWith(farm.get());
}

fnd::RefPtr<eng::Scene> OpeningScene::scene() { return frontend::sceneWith(node().get()); }

// Gives null when init fails. The pictures and the download are not made here but on the first
// onEnter.
fnd::RefPtr<OpeningScene> OpeningScene::node() {
  auto layer = fnd::makeRef<OpeningScene>();
  if (!layer->init()) return nullptr;
  return layer;
}

// The guarded callbacks are ended first, then the download and the schedule setter are cut off, as
// both were given a pointer to this object. The info button sits in the platform view, not among
// the layer's children, so it has to be taken out by hand.
OpeningScene::~OpeningScene() {
  lifetime_.end();
  if (connection_) connection_->cancel();
  if (lnSetter_) lnSetter_->setDelegate(nullptr);
  if (infoBtn_) infoBtn_->removeFromSuperview();
}

std::string OpeningScene::getLocalLangage() { return webnotice::noticeLanguage(webnotice::firstPreferredLanguage()); }

// An empty folder gives an empty address, which build takes as the sign that there is nothing to
// fetch.
std::string OpeningScene::noticeAddress(bool debug) {
  const std::string folder = webnotice::noticeFolder(debug);
  return folder.empty() ? std::string() : folder + "/notice_" + getLocalLangage() + ".txt";
}

void OpeningScene::onEnter() {
  VLUILayer::onEnter();
  // Entering the same layer again keeps its children and starts no second download.
  if (!built_) build();
}

void OpeningScene::onExit() {
  // The schedule download outlives the title; its answer no longer reaches it.
  if (lnSetter_) lnSetter_->setDelegate(nullptr);
  if (infoBtn_) infoBtn_->removeFromSuperview();
  VLUILayer::onExit();
}

void OpeningScene::build() {
  built_ = true;
  pushstarting_ = false;
  _state = 0;
  setIsInputEnabled(true);
  const eng::Size win = VLUtil::winSize();
  // The cover starts fully transparent; leaving with Play finds it by its tag and fades it to
  // opaque white.
  addChild(eng::ColorLayer::create({255, 255, 255, 0}).get(), kCoverZ, kCoverTag);

  User* user = VLUtil::sharedUser();
  const UserData* data = VLUtil::sharedUserData();
  const std::string font = VLUtil::defaultFontName();
  if (data && data->DebugMode()) {
    fnd::RefPtr<eng::TextLabel> version = eng::TextLabel::create("Ver " + bundleVersion(), font, 30);
    version->setPosition({400, 25});
    addChild(version.get(), 2);
    char tables[48];
    // The longest possible text fits: 10 characters of words, three 11-character integers, two
    // dots and the closing zero make 46 of the 48 bytes.
    std::snprintf(tables, sizeof tables, "Plist Ver %d.%d.%d", data->major(), data->minor(), data->build());
    fnd::RefPtr<eng::TextLabel> plist = eng::TextLabel::create(tables, font, 30);
    plist->setColor({0, 0, 0});
    const eng::Size s = plist->contentSize();
    plist->setPosition(VLUtil::isPad() ? eng::Vec2{win.width / 2 - s.width - 10, win.height - s.height - 20}
                                       : eng::Vec2{350, 300});
    addChild(plist.get(), 2);
  }

  setTouchEnabled(true);
  frontend::loadTitleSheets();

  fnd::RefPtr<eng::Sprite> background = storewin::picture("background.jpg");
  // A picture that reports no height counts as being as high as the window, which keeps the button
  // scale below from dividing by zero.
  const float backgroundHeight = background->contentSize().height > 0 ? background->contentSize().height : win.height;
  background->setPosition({win.width / 2, win.height / 2});
  VLUtil::coverWindow(*background);
  addChild(background.get(), 0);

  const TitlePictures pictures = picturesFor(user && user->language() ? user->language()->name() : std::string());
  fnd::RefPtr<eng::Sprite> logo = storewin::picture(pictures.logo);
  logo->setPosition({0.8f * win.width, 0.8f * win.height});
  logo->setScale(VLUtil::isPad() ? 1.6f : 1.0f);
  addChild(logo.get(), 1);

  // Turns a member function into a menu callback tied to lifetime_, which the destructor ends
  // before anything else.
  auto act = [this](void (OpeningScene::*op)()) {
    return lifetime_.guard([this, op](eng::MenuItem*) { (this->*op)(); });
  };
  fnd::RefPtr<eng::MenuItem> options = frontend::pictureButton(pictures.options, 1.1f, {-2, -2}, act(&OpeningScene::optionCallback));
  fnd::RefPtr<eng::MenuItem> help = frontend::pictureButton(pictures.help, 1.1f, {-2, -2}, act(&OpeningScene::helpCallback));
  fnd::RefPtr<eng::MenuItem> play = frontend::pictureButton(pictures.play, 1.1f, {-4, -4}, act(&OpeningScene::startCallback));
  fnd::RefPtr<eng::MenuItem> credits = frontend::pictureButton("quaver_logo.png", 1.1f, {-2, -2}, act(&OpeningScene::creditCallback));
  options->setPosition({0.07f * win.width, 0.375f * win.height});
  help->setPosition({0.258f * win.width, 0.1f * win.height});
  play->setPosition({0.1f * win.width, 0.145f * win.height});
  credits->setAnchorPoint({1, 0});
  credits->setPosition({win.width - 6, 2});
  // The pictures are drawn in points: one scale on a phone, a little smaller on a tablet.
  const float factor = (win.height / backgroundHeight) * (VLUtil::isPad() ? 0.9f : 1.0f);
  // A 640-point window over a 320-point background gives a factor of 2, or 1.8 on a tablet. The
  // credits button is left out and keeps its own size.
  for (eng::MenuItem* item : {options.get(), help.get(), play.get()}) item->setScale(factor);
  fnd::RefPtr<eng::Menu> menu = eng::Menu::create();
  menu->setPosition({0, 0});
  int z = 1;
  for (eng::MenuItem* item : {options.get(), help.get(), play.get(), credits.get()}) menu->addChild(item, z++);
  addChild(menu.get(), kMenuZ, kMenuTag);

  // Offline, the stored notice text is left as it was, unlike after a failed download, which
  // removes it.
  if (reachable()) {
    const std::string address = noticeAddress(debugMode());
    if (address.empty()) {
      fnd::logInfo(kLogTag, "no static host is set: no notice");
    } else {
      // The connection is kept so that an error status or the destructor can cancel it.
      connection_ = fnd::URLSession::shared().start(fnd::URLRequest(address), this);
    }
  } else {
    fnd::logInfo(kLogTag, "offline: no notice");
  }
  VLUtil::globalAudioMethodForTitleMusic();
}

// --- the notice download ---

void OpeningScene::didReceiveResponse(const fnd::URLResponse& response) {
  // A status of 399 or less goes on, while a 404 cancels the download and forgets the stored text.
  // The next notice that is not empty then counts as new, being compared with a length of 0.
  if (response.status > 399) {
    if (connection_) connection_->cancel();
    fnd::UserDefaults::standard().remove(kNoticeTextKey);
    fnd::UserDefaults::standard().synchronize();
    fnd::logInfo(kLogTag, "no notice (status ", response.status, ")");
  }
  // Each response starts with an empty buffer, dropping bytes gathered for an earlier one.
  rData_.emplace();
}

// The body can arrive in several pieces, which are joined here in order. The buffer is made on
// demand should data come before a response.
void OpeningScene::didReceiveData(std::span<const uint8_t> data) {
  if (!rData_) rData_.emplace();
  rData_->insert(rData_->end(), data.begin(), data.end());
}

// Drops the partial body and the stored text, so a later notice is compared with no text at all.
void OpeningScene::didFail(const fnd::URLError& error) {
  rData_.reset();
  fnd::UserDefaults::standard().remove(kNoticeTextKey);
  fnd::UserDefaults::standard().synchronize();
  fnd::logInfo(kLogTag, "the notice could not be fetched: ", error.message);
}

// Runs once the whole body is in: checks it, shows it, then compares it with the stored text
// before replacing that.
void OpeningScene::didFinish() {
  const std::vector<uint8_t> body = rData_ ? std::move(*rData_) : std::vector<uint8_t>{};
  rData_.reset();
  std::optional<std::string> text(std::string(body.begin(), body.end()));
  // The check waits for the complete body because a multi-byte character may be split between two
  // pieces. An empty body passes as a text of length 0, which is distinct from no text.
  if (!fnd::str::isValidUtf8(*text)) {
    fnd::logWarning(kLogTag, "the notice is not UTF-8 text; it is not shown");
    text.reset();
  }
  // When the title is already being left, the stored text also stays unchanged, so a notice nobody
  // saw can still count as new next time.
  if (pushstarting_) return;
  makeNotificationBar(text);
  User* user = VLUtil::sharedUser();
  fnd::UserDefaults& defaults = fnd::UserDefaults::standard();
  // The old text has to be read before it is overwritten below. Going from 120 to 125 bytes raises
  // the flag; another text of the same 120 bytes does so only in debug mode.
  const std::string stored = defaults.string(kNoticeTextKey).value_or("");
  // A text of another UTF-8 length counts as a new notice; no text is none.
  if (user) user->setNotificationFlag((text && text->size() != stored.size()) || debugMode());
  if (text) defaults.set(kNoticeTextKey, fnd::Value(*text));
  else defaults.remove(kNoticeTextKey);
  defaults.synchronize();
}

// Can be called again with a new text: the info button is made once and kept, while the bar is
// replaced.
void OpeningScene::makeNotificationBar(const std::optional<std::string>& text) {
  if (!text) return;
  const eng::Size win = VLUtil::winSize();
  if (!infoBtn_) {
    infoBtn_ = ui::Button::create(ui::Button::Type::InfoLight);
    infoBtn_->setCenter({13, 10});
    infoBtn_->onTouchUpInside(lifetime_.guard([this] { noticeCallback(); }));
    // A notice that arrives while the board is open waits hidden until the board closes.
    infoBtn_->setHidden(_state == 1);
    VLUtil::glView()->addSubview(infoBtn_.get());
  }
  // Taking out the old bar first keeps a single child under this tag, which Play and apologyOK
  // rely on to find it.
  removeChildByTag(kNoticeBarTag);
  fnd::RefPtr<eng::ColorLayer> bar = eng::ColorLayer::create({0, 0, 0, 135}, eng::Size{win.width, kNoticeBarHeight});
  bar->setPosition({0, win.height - kNoticeBarHeight});
  fnd::RefPtr<eng::TextLabel> label = eng::TextLabel::create(*text, VLUtil::defaultFontName(), 14);
  label->setAnchorPoint({0, -0.15f});
  // The text starts just beyond the right edge of the bar.
  label->setPosition({win.width, 0});
  const float width = label->contentSize().width;
  // The time grows with the distance, so long and short notices scroll at the same 100 points a
  // second: a 300-point text in a 480-point window travels 780 points in 7.8 seconds. It then
  // jumps back to the right edge and waits a second before the next round.
  label->runAction(eng::RepeatForever::create(eng::Sequence::create(
                                                  {eng::MoveTo::create((width + win.width) * 0.01f, {-width, 0}),
                                                   eng::Place::create({win.width, 0}), eng::DelayTime::create(1.0f)}))
                       .get());
  bar->addChild(label.get());
  addChild(bar.get(), kNoticeBarZ, kNoticeBarTag);
}

// --- touches and the board ---

void OpeningScene::onTouchesEnded(const eng::TouchSet& touches) {
  if (_state != 0) return;
  const eng::Touch* touch = touches.any();
  if (!touch) return;
  // The engine's y grows upwards, so this is the strip along the top of the window, where the
  // notice bar lies. It opens the board even when no notice was received.
  if (touch->location().y > VLUtil::winSize().height - kTopEdge) {
    VLUtil::logEvent("infobotton");
    noticeCallback();
  }
}

// Reached from both the info button and a touch at the top edge, so the test for an open board is
// made here as well.
void OpeningScene::noticeCallback() {
  if (_state != 0) return;
  const std::string address = webnotice::boardAddress(debugMode());
  if (address.empty()) {
    fnd::logInfo(kLogTag, "no static host is set: no notice board");
    return;
  }
  fnd::RefPtr<VLWebViewLayer> board = VLWebViewLayer::layerWithLayer(this, address);
  if (!board) return;
  // Set only once the board exists: had it failed to build, the buttons would stay locked with no
  // board to close.
  _state = 1;
  if (infoBtn_) infoBtn_->setHidden(true);
  board->setCallback(lifetime_.guard([this] { cancelNotice(); }));
  addChild(board.get(), kBoardZ, kBoardTag);
}

// Undoes what noticeCallback did: the info button shows again and the title's buttons answer.
void OpeningScene::cancelNotice() {
  // The board also leaves when the title does: then nothing is shown again.
  if (!isTouchEnabled() || !isRunning() || pushstarting_) return;
  frontend::play("button_tap2.caf");
  if (infoBtn_) infoBtn_->setHidden(false);
  _state = 0;
}

// --- Play ---

void OpeningScene::apologyOK() { removeChildByTag(kNoticeBarTag); }

// The clock is checked before anything is torn down, so a refused start leaves the title as it was
// and Play can be tapped again.
void OpeningScene::startCallback() {
  if (pushstarting_) return;
  // Holds the bar before the check, because the clock dialog's OK may remove it by its tag in the
  // meantime. The parent test further down then skips a bar that is already gone.
  fnd::RefPtr<eng::Node> bar(getChildByTag(kNoticeBarTag));
  NetworkClass* network = VLUtil::sharedNetWork();
  if (network && network->clockCheckApplies()) {
    ClockDialogLayer dialog(this, VLSelector(this, &OpeningScene::apologyOK));
    if (!network->checkTimeCheat(&dialog)) return;
  } else {
    fnd::logInfo(kLogTag, "no static host is set: the device clock is not checked");
  }
  // Tested after the clock check, so tapping Play under an open board still runs that check but
  // does not leave the title.
  if (_state == 1) return;
  // Sets pushstarting_ before the fade begins, so a second tap cannot start another fade and scene
  // change.
  removeInfoRelated();
  frontend::play("button_tap1.caf");
  removeChildByTag(kMenuTag);
  if (bar && bar->parent() == this) removeChild(bar.get());
  fadeOutBackGroundMusicAndChangeScene();
  startDownloadDat();
}

// Marks the title as being left, which from then on blocks its buttons and keeps a late notice
// from making a new bar or info button.
void OpeningScene::removeInfoRelated() {
  pushstarting_ = true;
  if (infoBtn_) {
    infoBtn_->removeFromSuperview();
    infoBtn_ = nullptr;
  }
}

void OpeningScene::fadeOutBackGroundMusicAndChangeScene() {
  // The fade counts down from 0.5, whatever volume was set before.
  tempVolume_ = 0.5f;
  if (eng::Node* cover = getChildByTag(kCoverTag)) cover->runAction(eng::FadeTo::create(1.0f, 255).get());
  schedule(kFadeKey, [this](float dt) { fadeOutBackGroundMusicScheduler(dt); }, kFadeStep);
}

// Each tick lowers the volume by one step and returns, until the counter has reached zero. The
// following tick stops the music and moves on to the scene change. With the music off or not
// playing, the first tick does this at once.
void OpeningScene::fadeOutBackGroundMusicScheduler(float) {
  eng::AudioEngine& audio = eng::AudioEngine::shared();
  const UserData* data = VLUtil::sharedUserData();
  const bool musicOff = data && data->MusicOFF();
  if (audio.isBackgroundMusicPlaying() && !musicOff && tempVolume_ > 0) {
    tempVolume_ -= kVolumeStep;
    // The last step can take the counter below zero, so the volume handed over is held at 0.
    audio.setBackgroundMusicVolume(std::max(tempVolume_, 0.0f));
    return;
  }
  if (audio.isBackgroundMusicPlaying()) audio.stopBackgroundMusic();
  // Ending the repeating timer first ensures that the scene change is scheduled once.
  unschedule(kFadeKey);
  scheduleOnce(kChangeKey, [this](float dt) { repositionSprite(dt); }, 0.1f);
}

// The last step of Play. Debug mode goes straight to the farm, otherwise TransitionScene comes
// first.
void OpeningScene::repositionSprite(float) {
  // Stops this layer's timers before the next scene is built and shown.
  unscheduleAllSelectors();
  VLUtil::logEvent("screen_touch");
  fnd::RefPtr<eng::Scene> next = debugMode() ? farmScene() : TransitionScene::scene();
  if (!next) {
    fnd::logError(kLogTag, "the game's first scene could not be built; the title stays");
    return;
  }
  eng::Director::shared().replaceScene(eng::FadeTransition::create(kSceneFade, next.get(), {255, 255, 255}).get());
}

// Independent of the scene change, which is already under way: without a folder only the schedule
// is skipped. The address contains the program version, so each version reads its own schedule.
void OpeningScene::startDownloadDat() {
  const std::string folder = webnotice::noticeFolder(debugMode());
  if (folder.empty()) {
    fnd::logInfo(kLogTag, "no static host is set: no notification schedule");
    return;
  }
  lnSetter_ = fnd::makeRef<QNLocalNotificationSetter>();
  // The delegate is set before the start, so that no early answer is missed.
  lnSetter_->setDelegate(this);
  lnSetter_->startWithUrl(folder + "/" + bundleVersion() + "/notification.dat", 10);
}

// --- Options, Help, Credits ---

void OpeningScene::leaveFor(const char* logName, const char* effect, fnd::RefPtr<eng::Node> screen) {
  if (!screen) {
    fnd::logError(kLogTag, logName, ": the screen could not be built");
    return;
  }
  removeInfoRelated();
  VLUtil::logEvent(logName);
  frontend::play(effect);
  frontend::replaceWith(screen.get());
}

void OpeningScene::optionCallback() {
  // The test comes before the screen is built, because building it already has effects of its own.
  // The same holds for the two callbacks below.
  if (_state == 1 || pushstarting_) return;
  leaveFor("option", "button_tap1.caf", OptionScene::node());
}

void OpeningScene::helpCallback() {
  if (_state == 1 || pushstarting_) return;
  // HelpScene puts its web view into the platform view while it is being built, thus before
  // leaveFor takes out the title's info button.
  leaveFor("help", "button_tap1.caf", HelpScene::node());
}

void OpeningScene::creditCallback() {
  if (_state == 1 || pushstarting_) return;
  leaveFor("credits", "shroom_pop.caf", CreditScene::node());
}
