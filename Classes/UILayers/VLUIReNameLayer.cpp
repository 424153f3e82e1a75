/*
 * Builds the farm status menu over the window that opened it and carries out what its buttons ask.
 * Items made in buildMenu act only while isInputEnabled() holds, so the rename popup, the rating
 * prompt and the fade to the title block them by switching input off. Renaming passes from a popup
 * to a platform text field, whose delegate calls filter each edit and then either store the text
 * and close the menu or just drop the popup. The text fields live outside the scene tree, so they
 * are taken away separately, at the latest in onExit or the destructor.
 */
#include "UILayers/VLUIReNameLayer.h"

#include <algorithm>
#include <array>
#include <vector>

#include "Data/UserData.h"
#include "UILayers/RatingPopup.h"
#include "UILayers/StoreWindowSupport.h"
#include "User.h"
#include "Util/VLUtil.h"
#include "engine/Actions.h"
#include "engine/AudioEngine.h"
#include "engine/ColorLayer.h"
#include "engine/TextLayout.h"
#include "foundation/Bundle.h"
#include "foundation/Clock.h"
#include "foundation/Log.h"
#include "foundation/Settings.h"
#include "foundation/Str.h"
#include "services/Application.h"
#include "tessaly/FarmUpload.h"
#include "tessaly/NetworkClass.h"
#include "ui/View.h"

namespace {

// The characters a farm name or comment may not hold.
constexpr std::u32string_view kForbidden = U"+/<>:{}[]#%^*=_\\|~$\"'&\u00e5\u00c5,;?@";
// Scheduling and unscheduling must use the same key, or the fade would go on ticking after it has
// finished.
constexpr const char* kFadeKey = "VLUIReNameLayer.fadeOut";

// The static is made on the first call, so a maker can be set at any point of start-up. Until then
// it is an empty function, which the callers test for before they call it.
VLUIReNameLayer::SceneMaker& titleMaker() {
  static VLUIReNameLayer::SceneMaker maker;
  return maker;
}
VLUIReNameLayer::SceneMaker& mapMaker() {
  static VLUIReNameLayer::SceneMaker maker;
  return maker;
}

// Refuses code points below the space, DEL with the block up to 0x9F, and the Unicode line and
// paragraph separators. A newline (0x0A) is refused while a plain space (0x20) passes.
bool isControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029; }

void play(const char* effect) { eng::AudioEngine::shared().playEffect(effect); }

// A picture item whose pressed picture is a copy at 1.1 moved by `pressedOffset`.
fnd::RefPtr<eng::ImageMenuItem> pictureItem(fnd::RefPtr<eng::Sprite> normal, fnd::RefPtr<eng::Sprite> pressed,
                                            eng::Vec2 pressedOffset, eng::MenuItem::Callback tap) {
  pressed->setScale(1.1f);
  pressed->setPosition(pressedOffset);
  return eng::ImageMenuItem::create(normal.get(), pressed.get(), std::move(tap));
}

}  // namespace

void VLUIReNameLayer::setTitleSceneMaker(SceneMaker maker) { titleMaker() = std::move(maker); }
void VLUIReNameLayer::setWorldMapSceneMaker(SceneMaker maker) { mapMaker() = std::move(maker); }

// Works on code points, not bytes, so a letter such as å, two bytes in UTF-8, is compared as one
// character. Empty text is valid; shouldChange relies on this to let deletions through, and
// shouldReturn tests for an empty name by itself.
bool VLUIReNameLayer::validString(std::string_view text) {
  for (char32_t c : eng::text::decodeUTF8(text))
    if (isControl(c) || kForbidden.find(c) != std::u32string_view::npos) return false;
  return true;
}

// Both fields are held to limits in this measure, so changing the font or kFieldFontSize also
// changes how many letters kNameWidthLimit and kCommentWidthLimit let in.
float VLUIReNameLayer::textWidth(const std::string& text) {
  eng::text::TextRequest r;
  r.text = text;
  r.font = VLUtil::defaultFontName();
  r.fontSize = kFieldFontSize;
  return eng::text::measure(r).width;
}

fnd::RefPtr<VLUIReNameLayer> VLUIReNameLayer::layerWithLayer(VLUILayer* opener, eng::Node* label) {
  auto layer = fnd::makeRef<VLUIReNameLayer>();
  layer->initWithLayer(opener, label);
  return layer;
}

// The fields hold this layer as their delegate, so they must be cut loose before it goes. After
// onExit both are already null and these calls do nothing.
VLUIReNameLayer::~VLUIReNameLayer() {
  removeField(myText_);
  removeField(commentText_);
}

bool VLUIReNameLayer::initWithLayer(VLUILayer* opener, eng::Node*) {
  if (!VLUILayer::init()) return false;
  openOver(opener);
  buildMenu();
  return true;
}

void VLUIReNameLayer::buildMenu() {
  const eng::Size win = VLUtil::winSize();
  auto inner = eng::Node::create();
  // Shade, buttons and names are ordered among themselves inside this node. The popups are
  // children of the layer, so their z is weighed against kInnerLayerZ (50) and not against the
  // names' 102.
  addChild(inner, kInnerLayerZ);
  auto shade = eng::ColorLayer::create({0, 0, 0, 0});
  inner->addChild(shade, 49);
  shade->runAction(eng::FadeTo::create(0.25f, 120));
  menu_ = eng::Menu::create();
  menu_->setPosition({0, 0});
  inner->addChild(menu_, 52);

  // Each row's bar hangs just under its picture, and the lower row stands low enough that its
  // pictures clear the middle row's bars: no button is drawn on another.
  struct Row {
    const char* picture;
    eng::Vec2 at;  // fractions of the window
    // A key for fnd::localized, not the text that is shown.
    const char* text;
    void (VLUIReNameLayer::*action)();
    // Applies to the picture only; the bar and the name keep their size.
    float scale;
  };
  const std::array<Row, 5> rows{{
      {"s_menu_book.png", {0.5f, 0.78125f}, "menu1text1", &VLUIReNameLayer::startOutfit, 1},
      {"s_menu_name.png", {0.38f, 0.25f}, "menu1text2", &VLUIReNameLayer::createRenamePopup, 1},
      {"mirel_logo_en.png", {0.62f, 0.25f}, "menu1text3", &VLUIReNameLayer::startBackToTitle, 0.5f},
      {"s_menu_map.png", {0.3f, 0.5625f}, "menu1text5", &VLUIReNameLayer::startMap, 1},
      {"s_menu_character.png", {0.7f, 0.5625f}, "menu1text7", &VLUIReNameLayer::startChara, 1},
  }};
  std::vector<fnd::RefPtr<eng::TextLabel>> names;
  for (const Row& r : rows) {
    // The method pointer is copied because the rows array is gone once buildMenu returns, while
    // the items keep this callback. Picture and bar share it, so a tap on either does the same.
    auto act = [this, a = r.action](eng::MenuItem*) {
      if (isInputEnabled()) (this->*a)();
    };
    // The picture is loaded twice because pictureItem scales and moves the pressed sprite, which
    // must not touch the normal one.
    auto item = pictureItem(storewin::picture(r.picture), storewin::picture(r.picture), {-4, -4}, act);
    item->setScale(r.scale);
    const eng::Vec2 at{win.width * r.at.x, win.height * r.at.y};
    item->setPosition(at);
    menu_->addChild(item);
    constexpr float kBarGap = 2;
    auto bar = pictureItem(storewin::picture("s_menu_bar.png"), storewin::picture("s_menu_bar.png"), {-2, -1}, act);
    // Distance between the centres of picture and bar: half the scaled picture, half the bar and
    // the gap. A picture 60 high at scale 0.5 over a bar 20 high gives 15 + 10 + 2 = 27.
    const float drop = item->contentSize().height * r.scale / 2 + bar->contentSize().height / 2 + kBarGap;
    bar->setPosition({at.x, at.y - drop});
    menu_->addChild(bar);
    // The row's name sits on its bar, fitted inside the bar's rim.
    if (auto text = VLUtil::borderingText(fnd::localized(r.text), {0, 0, 0}, {255, 255, 255}, 16)) {
      const eng::Size bs = bar->contentSize();
      text->setPosition({at.x, at.y - drop});
      text->fitInto({bs.width - 12, bs.height - 6});
      inner->addChild(text, 102);
      names.push_back(text);
    }
  }
  auto close = pictureItem(VLUtil::ccSpriteDirectWithFile("exit_button.png"), VLUtil::ccSpriteDirectWithFile("exit_button.png"),
                           {-2, -2}, [this](eng::MenuItem*) { if (isInputEnabled()) backCallback(); });
  // Anchored by its top-right corner, so it stays 2 points from both edges whatever the picture's
  // size.
  close->setAnchorPoint({1, 1});
  close->setPosition({win.width - 2, win.height - 2});
  menu_->addChild(close);
  auto maker = pictureItem(VLUtil::ccSpriteDirectWithFile("quaver_logo.png"), VLUtil::ccSpriteDirectWithFile("quaver_logo.png"),
                           {-2, -2}, [this](eng::MenuItem*) { if (isInputEnabled()) appStoreCallback(); });
  maker->setAnchorPoint({0, 1});
  maker->setPosition({8, win.height - 4});
  menu_->addChild(maker);
  // The maker's logo leads to the maker's other games in the store: its word beside it, on a bar
  // that leads there too as the rows' bars do, says so, where its picture alone reads as a music
  // switch. The bar keeps to the screen's top edge, above the rename popup's plaque.
  fnd::RefPtr<eng::ImageMenuItem> makerBar;
  fnd::RefPtr<eng::TextLabel> makerWord;
  if (auto word = VLUtil::borderingText(fnd::localized("menu1text8"), {0, 0, 0}, {255, 255, 255}, 14)) {
    const eng::Size ms = maker->contentSize();
    auto bar = pictureItem(storewin::picture("s_menu_bar.png"), storewin::picture("s_menu_bar.png"), {-2, -1},
                           [this](eng::MenuItem*) { if (isInputEnabled()) appStoreCallback(); });
    const eng::Size bs = bar->contentSize();
    // Brings a tall bar down to 24 points and leaves a lower one alone: 30 high gives 0.8, 20 high
    // gives 1. The height test keeps an empty picture from causing a division by zero.
    const float scale = bs.height > 0 ? std::min(1.0f, 24 / bs.height) : 1.0f;
    bar->setScale(scale);
    bar->setAnchorPoint({0, 1});
    bar->setPosition({8 + ms.width + 4, win.height - 6});
    menu_->addChild(bar);
    word->setPosition({8 + ms.width + 4 + bs.width * scale / 2, win.height - 6 - bs.height * scale / 2});
    word->fitInto({bs.width * scale - 12, bs.height * scale - 6});
    inner->addChild(word, 102);
    names.push_back(word);
    makerBar = bar;
    makerWord = word;
  }
  // The bars' names in one type, the maker's bar's among them: each at the size the longest of
  // them fits at.
  float size = 16;
  // The smallest size has to be known before any name is set, hence two loops. Names drawn at 16,
  // 13.5 and 14 all end at 13.5.
  for (const auto& n : names) size = std::min(size, n->drawnFontSize());
  for (const auto& n : names) n->setFontSize(size);
  // The maker's bar closes round its word in that type, so the word stays beside the logo.
  if (makerBar && makerWord && makerBar->contentSize().width > 0) {
    // Runs after the shared size is set, because inkBounds has to measure the final type. A bar
    // 100 wide at scale 0.8 covers 80; ink 48 wide asks for 60, so the scale becomes 0.8 * 60 / 80
    // = 0.6. The bar is never widened.
    const float wide = makerBar->contentSize().width * makerBar->scaleX();
    const float fitted = std::min(wide, makerWord->inkBounds().size.width + 12);
    makerBar->setScaleX(makerBar->scaleX() * fitted / wide);
    // The bar is anchored at its left edge, so its new middle lies half the fitted width to the
    // right of its position.
    makerWord->setPosition({makerBar->position().x + fitted / 2, makerWord->position().y});
  }
  fnd::RefPtr<eng::Sprite> icon = eng::Sprite::createWithFile("Icon-Small.png");
  fnd::RefPtr<eng::Sprite> iconPressed = eng::Sprite::createWithFile("Icon-Small.png");
  // If either copy fails to load, both become blank sprites, since pictureItem uses the pressed
  // one without a null test.
  if (!icon || !iconPressed) icon = eng::Sprite::create(), iconPressed = eng::Sprite::create();
  auto rating = pictureItem(icon, iconPressed, {-2, -2}, [this](eng::MenuItem*) { if (isInputEnabled()) ratingCallback(); });
  rating->setAnchorPoint({1, 0});
  rating->setPosition({win.width - 7, 4});
  menu_->addChild(rating);
}

// --- the rows ---

void VLUIReNameLayer::startOutfit() {
  setCallback(std::function<void()>{});  // the chapter selection opens over the farm as it is
  // Removal may drop the last reference to this layer, so one is held until the method ends. The
  // menu leaves first and the book opens after it.
  fnd::RefPtr<VLUIReNameLayer> keep(this);
  std::function<void()> open = openBook_;
  removeFromParentAndCleanup(true);
  if (open) open();
}

// Works as startOutfit does, except that the finish callback stays set.
void VLUIReNameLayer::startChara() {
  fnd::RefPtr<VLUIReNameLayer> keep(this);
  std::function<void()> open = openChara_;
  removeFromParentAndCleanup(true);
  if (open) open();
}

void VLUIReNameLayer::backCallback() {
  play("button_tap2.caf");
  removeFromParentAndCleanup(true);
}

void VLUIReNameLayer::ratingCallback() {
  // Input stays off until the popup calls finishRatingPop, so the menu's items do nothing beneath
  // it.
  setIsInputEnabled(false);
  play("ding.caf");
  auto rating = RatingPopup::create();
  rating->setCallback(this, &VLUIReNameLayer::finishRatingPop);
  addChild(rating, kRatingZ);
  rating->setScale(0.2f);
  rating->runAction(eng::ScaleTo::create(0.25f, 1.0f));
}

void VLUIReNameLayer::finishRatingPop() { setIsInputEnabled(true); }

void VLUIReNameLayer::appStoreCallback() {
  play("shroom_pop.caf");
  const std::string url = fnd::Settings::shared().string("maker_apps_page");
  // An empty address is logged without being handed to the platform; a refused one is logged as
  // well.
  if (url.empty() || !svc::Application::shared().openURL(url))
    fnd::logWarning("statusmenu", "the maker's store page could not be opened (", url, ")");
}

void VLUIReNameLayer::startMap() {
  play("button_tap1.caf");
  User* user = VLUtil::sharedUser();
  if (UserData* d = VLUtil::sharedUserData()) {
    // Sets one bit and keeps the others: 5 becomes 7, and 7 stays 7.
    d->setNewIconFlags(d->newIconFlags() | 2);
    d->setMap_button_tap(true);
  }
  VLUtil::logEvent("f_map");
  // A maker that returns null is treated like one that was never set.
  fnd::RefPtr<eng::Scene> map = mapMaker() ? mapMaker()() : nullptr;
  // Saved before either way out, so the flags set above are kept even when no map can be shown.
  if (user) user->saveSettings();
  if (!map) {
    fnd::logWarning("statusmenu", "the world map is not built yet");
    removeFromParentAndCleanup(true);
    return;
  }
  eng::Director::shared().replaceScene(map.get());
}

void VLUIReNameLayer::startBackToTitle() {
  // Only the first call goes through. A second one would send the farm again and restart the fade
  // from an already lowered volume.
  if (leaving_) return;
  leaving_ = true;
  play("bean_plant.caf");
  setCallback(std::function<void()>{});
  setIsInputEnabled(false);
  User* user = VLUtil::sharedUser();
  UserData* d = VLUtil::sharedUserData();
  if (d) d->setBackgroundTime(fnd::Date::now());
  if (NetworkClass* network = VLUtil::sharedNetWork(); user && network) tessaly::sendFarmData(*user, *network);
  // With the tutorial unfinished, nothing is saved here unless the action mode is 32.
  if (user && d && (d->tutorialFinished() || user->actionMode() == 32)) user->saveSettings();
  // The fade counts down from the volume in use, so the music starts to sink without a jump.
  tempVolume_ = eng::AudioEngine::shared().backgroundMusicVolume();
  // Each tick takes 0.025 off every 0.05 seconds, so music at full volume needs about two seconds,
  // while the white cover is opaque after 0.75.
  schedule(kFadeKey, [this](float dt) { fadeOutBackGroundMusicScheduler(dt); }, kFadeStep);
  auto white = eng::ColorLayer::create({255, 255, 255, 0});
  addChild(white, kWhiteLayerZ);
  white->runAction(eng::FadeTo::create(0.75f, 255));
}

// Lowers the volume by one step per tick, and goes on to the title once it has reached zero. With
// no music playing, or the sound turned off, the first tick already goes on.
void VLUIReNameLayer::fadeOutBackGroundMusicScheduler(float) {
  eng::AudioEngine& audio = eng::AudioEngine::shared();
  UserData* d = VLUtil::sharedUserData();
  const bool soundOff = d && d->SoundOFF();
  if (audio.isBackgroundMusicPlaying() && !soundOff && tempVolume_ > 0) {
    tempVolume_ -= kVolumeStep;
    // The last step can take tempVolume_ just below zero, so the player is given a clamped value.
    audio.setBackgroundMusicVolume(std::max(tempVolume_, 0.0f));
    return;
  }
  if (audio.isBackgroundMusicPlaying()) audio.stopBackgroundMusic();
  // Stops the ticks before the scene change, as another tick during the transition would build a
  // second title.
  unschedule(kFadeKey);
  fnd::RefPtr<eng::Scene> title = titleMaker() ? titleMaker()() : nullptr;
  if (!title) {
    fnd::logWarning("statusmenu", "the title scene is not built yet");
    if (auto* farm = sendLayer()) farm->setIsInputEnabled(true);
    removeFromParentAndCleanup(true);
    return;
  }
  eng::Director::shared().replaceScene(eng::FadeTransition::create(kTitleFade, title.get(), {255, 255, 255}).get());
}

// --- renaming ---

void VLUIReNameLayer::addRenamePopup(float pictureY) {
  const eng::Size win = VLUtil::winSize();
  auto popup = eng::ColorLayer::create({0, 0, 0, 120});
  auto panel = VLUtil::ccSpriteDirectWithFile("crop_status.png");
  panel->setPosition({win.width * 0.5f, win.height * pictureY});
  popup->addChild(panel, 1);
  auto empty = eng::Menu::create();
  popup->addChild(empty, 5, kRenameMenuTag);
  // doneRenamePopup finds the popup by this tag, and removing it takes the panel and everything
  // else added to it along. The text field is not among its children.
  addChild(popup, kRenamePopupZ, kRenamePopupTag);
}

void VLUIReNameLayer::createRenamePopup() {
  play("button_tap1.caf");
  VLUtil::logEvent("f_rename");
  setIsInputEnabled(false);
  addRenamePopup(0.745f);
  const eng::Size win = VLUtil::winSize();
  // The field's y runs down from the top of the view, the panel's up from the bottom. On a window
  // 320 high the field's middle is 80 from the top, which is 240 from the bottom, close to the
  // panel's 238.4.
  myText_ = ui::TextField::create(eng::Rect{win.width * 0.5f - 60, win.height * 0.25f - 15, 300, 30});
  myText_->setFont(VLUtil::defaultFontName(), kFieldFontSize);
  myText_->setDelegate(this);
  myText_->setKeyboardType(ui::TextField::Keyboard::Default);
  myText_->setReturnKey(ui::TextField::ReturnKey::Done);
  VLUtil::glView()->addSubview(myText_.get());
  // The field refuses letters past a width of about twelve: a line under it says so.
  if (auto* popup = getChildByTag(kRenamePopupTag)) {
    auto limit = eng::TextLabel::create(fnd::localized("menu1text2_limit"), {300, 18}, eng::HAlign::Center,
                                        eng::VAlign::Center, VLUtil::defaultFontName(), 12);
    limit->setColor({90, 60, 40});
    limit->setPosition({win.width * 0.5f, win.height * 0.745f - 28});
    popup->addChild(limit, 2);
  }
  // Starts from farmName_ and not from the user data, so the opener has to call setFarmName first
  // or the field comes up empty.
  myText_->setText(farmName_);
  myText_->becomeFirstResponder();
}

void VLUIReNameLayer::createCommentPopup() {
  play("button_tap1.caf");
  VLUtil::logEvent("f_comment");
  setIsInputEnabled(false);
  addRenamePopup(0.75f);
  const eng::Size win = VLUtil::winSize();
  commentText_ = ui::TextField::create(eng::Rect{win.width * 0.5f - 150, win.height * 0.25f - 15, 300, 30});
  commentText_->setFont(VLUtil::defaultFontName(), 16);
  commentText_->setBackgroundColor({255, 255, 255, 255});
  commentText_->setDelegate(this);
  commentText_->setReturnKey(ui::TextField::ReturnKey::Done);
  VLUtil::glView()->addSubview(commentText_.get());
  UserData* d = VLUtil::sharedUserData();
  commentText_->setText(d ? d->farm_comment() : std::string());
  commentText_->becomeFirstResponder();
}

// Works out the whole text as it would stand after the edit and measures that. The range counts
// UTF-16 units while the string is UTF-8, so utf16Prefix turns both ends into byte positions.
// Replacing the ñ of "añb" (location 1, length 1) with "n" gives head "a", a three-byte prefix
// "añ", the rest "b", and so "anb".
bool VLUIReNameLayer::shouldChange(ui::TextField& field, size_t utf16Loc, size_t utf16Len, const std::string& repl) {
  if (!validString(repl)) return false;
  const std::string& text = field.text();
  const std::string head = fnd::str::utf16Prefix(text, utf16Loc);
  const std::string through = fnd::str::utf16Prefix(text, utf16Loc + utf16Len);
  const std::string after = head + repl + text.substr(through.size());
  const float limit = &field == myText_.get() ? kNameWidthLimit : kCommentWidthLimit;
  return textWidth(after) < limit;
}

bool VLUIReNameLayer::shouldReturn(ui::TextField& field) {
  // shouldChange looks only at the letters brought in, so the whole name is checked again here,
  // including what the field opened with. A comment may be empty.
  if (&field == myText_.get() && (field.text().empty() || !validString(field.text()))) return false;
  field.resignFirstResponder();
  return true;
}

void VLUIReNameLayer::didEndEditing(ui::TextField& field) {
  // finishInputText removes the layer, which may drop the last reference while this method is
  // still running.
  fnd::RefPtr<VLUIReNameLayer> keep(this);
  UserData* d = VLUtil::sharedUserData();
  if (&field == myText_.get()) {
    // The text is copied first because removeField gives up the member's hold on the field, and
    // the field reference should not be used afterwards.
    const std::string name = field.text();
    removeField(myText_);
    farmName_ = name;
    if (d) d->setFarmName(name);
    doneRenamePopup();
    VLUtil::questCheck(0, 17);
  } else if (&field == commentText_.get()) {
    const std::string comment = field.text();
    removeField(commentText_);
    if (d) d->setFarm_comment(comment);
    doneRenamePopup();
  } else {
    return;
  }
  finishInputText();
}

// Ended without sending: the popup goes and the name or comment stays as it was.
void VLUIReNameLayer::didCancelEditing(ui::TextField& field) {
  fnd::RefPtr<VLUIReNameLayer> keep(this);
  if (&field == myText_.get()) removeField(myText_);
  else if (&field == commentText_.get()) removeField(commentText_);
  else return;
  // Only the popup goes and input comes back; unlike didEndEditing, this leaves the menu open.
  doneRenamePopup();
}

// The order matters. The member is emptied first, so a nested call finds nothing to do, and the
// delegate is cleared before focus is given up, so this cannot come back as didEndEditing and
// store the text. The local reference keeps the field alive until it has left the view.
void VLUIReNameLayer::removeField(fnd::RefPtr<ui::TextField>& field) {
  if (!field) return;
  fnd::RefPtr<ui::TextField> f = std::move(field);
  field = nullptr;
  f->setDelegate(nullptr);
  f->resignFirstResponder();
  f->removeFromSuperview();
}

void VLUIReNameLayer::doneRenamePopup() {
  if (myText_) myText_->resignFirstResponder();
  setIsInputEnabled(true);
  removeChildByTag(kRenamePopupTag);
}

void VLUIReNameLayer::finishInputText() { removeFromParentAndCleanup(true); }

// Leaving the scene does not take the fields off the platform view, so they are removed here. The
// opener's input is given back here too, which covers each way of closing the menu.
void VLUIReNameLayer::onExit() {
  removeField(myText_);
  removeField(commentText_);
  VLUILayer::onExit();
  restoreOpenerInput();
}
