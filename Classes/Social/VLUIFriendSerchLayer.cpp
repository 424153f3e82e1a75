/*
 * Lets a player type another player's code and sends it as a friend request. A tap on the code
 * button moves the label's text into a platform text field laid over it. The field's delegate
 * calls judge each edit, and the end of editing folds the text, puts it back on the label and goes
 * straight on to the request. The label's string is thus where the sending step reads the code.
 * The input-enabled flag is the lock between these steps: it is off while the field or a reply
 * dialog is up.
 */
#include "Social/VLUIFriendSerchLayer.h"

#include "Data/UserData.h"
#include "Social/WorldMapScene.h"
#include "Util/GameHost.h"
#include "Util/VLUtil.h"
#include "engine/ColorLayer.h"
#include "engine/Menu.h"
#include "engine/TextLayout.h"
#include "foundation/Bundle.h"
#include "foundation/NotificationCenter.h"
#include "ui/View.h"

namespace {
constexpr eng::Color3B kBlue{0, 0, 255}, kRed{255, 0, 0};
constexpr int kDialogZ = 2999;
}  // namespace

fnd::RefPtr<VLUIFriendSerchLayer> VLUIFriendSerchLayer::layerWithLayer(VLUILayer* opener) {
  auto layer = fnd::makeRef<VLUIFriendSerchLayer>();
  layer->initWithLayer(opener);
  return layer;
}

// The field's delegate is this layer, so the field is detached here too, for a layer that goes
// without onExit; after onExit the call finds no field and does nothing.
VLUIFriendSerchLayer::~VLUIFriendSerchLayer() {
  fnd::NotificationCenter::defaultCenter().removeObserversOwnedBy(this);
  lifetime_.end();
  removeField();
}

bool VLUIFriendSerchLayer::initWithLayer(VLUILayer* opener) {
  if (!VLUILayer::init()) return false;
  openOver(opener);
  const eng::Size win = VLUtil::winSize();
  // Without a code or a network the page keeps its exit button, so the player can leave.
  social::CodePage page = social::buildCodePage(*this, myCode_, "friends_search_BG.jpg",
                                                social::button("exit_button.png", [this](eng::MenuItem*) { pushCancel(); }),
                                                {480 - 28, 320 - 27}, [this] { startconnectionError(); });
  // An unbuilt page still counts as a success: labelCodeAdd_ stays null, which pushAdd tests, and
  // no login observer is added.
  built_ = page.built;
  if (!built_) return true;
  eng::Node* bg = page.bg.get();
  eng::Menu* menu = page.menu.get();
  auto title = social::label(fnd::localized("fi_text1"), 20);
  title->setPosition(240, 280);
  bg->addChild(title.get(), 10);
  const eng::Vec2 codeAt{480 * 0.771f, 320 * 0.65625f};
  auto prompt = social::boxLabel(fnd::localized("friend_text18"), {300, 24}, 18, eng::HAlign::Right);
  prompt->setAnchorPoint({1, 0.5f});
  prompt->setPosition(codeAt.x - 70, codeAt.y);
  bg->addChild(prompt.get(), 10);
  auto note = social::boxLabel(fnd::localized("friend_text20"), {306, 120}, 12, eng::HAlign::Left);
  note->setPosition(240, 90);
  bg->addChild(note.get(), 10);
  auto code = social::tintedButton("invite_code.png", [this](eng::MenuItem*) { startInputText(); });
  code->setPosition(codeAt);
  menu->addChild(code.get(), 1);
  labelCodeAdd_ = social::label("", 12, kBlue);
  labelCodeAdd_->setPosition(code->contentSize().width / 2, code->contentSize().height / 2 - 1);
  code->addChild(labelCodeAdd_.get(), 5);
  // The code is edited where it stands once typed: the field lies on the code's yellow plaque,
  // its middle a point below the plaque's, as the code's label.
  const eng::Size cs = code->contentSize();
  // The layer's y grows upward and the platform view's downward, so the plaque's top is measured
  // from the window's top: for a plaque 30 high on an unshifted page 320 high, 210 + 15 - 1 = 224
  // becomes 96.
  const eng::Vec2 corner = bg->convertToWorldSpace({codeAt.x - cs.width / 2, codeAt.y + cs.height / 2 - 1});
  textPos_ = eng::Rect(corner.x, win.height - corner.y, cs.width, cs.height);
  fnd::NotificationCenter::defaultCenter().addObserver(
      GameHost::loginStateNotificationName(), nullptr,
      lifetime_.guard([this](const fnd::Notification&) { FB35sessionStateChanged(); }), this);
  return true;
}

// A missing host counts as logged out. The opener need not be the world map, hence the cast before
// loadingDone.
void VLUIFriendSerchLayer::FB35sessionStateChanged() {
  GameHost* host = VLUtil::sharedAppDelegate();
  const bool loggedIn = host && host->myFBSession();
  social::okDialog(*this, loggedIn ? "n118title" : "n119title", loggedIn ? "n118content" : "n119content", kDialogZ, -1);
  if (loggedIn) host->FB35RequestForFriends();
  if (auto* map = dynamic_cast<WorldMapScene*>(sendLayer())) map->loadingDone();
}

bool VLUIFriendSerchLayer::prepareMyCode() { return myCode_.prepare(); }

// Input stays off from here until didEndEditing or didCancelEditing turns it on again, so the
// page's buttons do nothing under the open field.
void VLUIFriendSerchLayer::startInputText() {
  if (!isInputEnabled()) return;
  setIsInputEnabled(false);
  removeField();
  myText_ = ui::TextField::create(textPos_);
  myText_->setFont(VLUtil::defaultFontName(), 12);
  myText_->setAlignment(eng::HAlign::Center);
  myText_->setTextColor({kBlue.r, kBlue.g, kBlue.b, 255});
  myText_->setKeyboardType(ui::TextField::Keyboard::ASCIICapable);
  myText_->setAutocapitalization(ui::TextField::Capitalize::AllCharacters);
  myText_->setReturnKey(ui::TextField::ReturnKey::Done);
  myText_->setAutocorrection(false);
  myText_->setEnablesReturnKeyAutomatically(false);
  myText_->setDelegate(this);
  if (ui::View* view = VLUtil::glView()) view->addSubview(myText_.get());
  myText_->becomeFirstResponder();
  // The label is emptied once the field has its text, or the code would be drawn twice; editing
  // goes on from the last code typed.
  myText_->setText(labelCodeAdd_->string());
  labelCodeAdd_->setString("");
}

// Counts characters, not bytes: a full-width letter takes three bytes in UTF-8 but counts once.
// Shorter texts pass, as the code is still being typed.
bool VLUIFriendSerchLayer::acceptable(const std::string& text) {
  if (eng::text::decodeUTF8(text).size() > 6) return false;
  for (char c : social::foldCode(text))
    if (c < 'A' || c > 'Z') return false;
  return true;
}

// Judges the whole text as it would stand after the edit, so a paste that is too long is refused
// entirely. The range is clamped to the text: in "ABC", position 2 with length 5 becomes length 1.
bool VLUIFriendSerchLayer::shouldChange(ui::TextField& field, size_t loc, size_t len, const std::string& repl) {
  std::u32string chars = eng::text::decodeUTF8(field.text());
  loc = std::min(loc, chars.size());
  len = std::min(len, chars.size() - loc);
  chars.replace(loc, len, eng::text::decodeUTF8(repl));
  return acceptable(eng::text::encodeUTF8(chars));
}

bool VLUIFriendSerchLayer::shouldReturn(ui::TextField& field) {
  field.resignFirstResponder();
  return true;
}

void VLUIFriendSerchLayer::didEndEditing(ui::TextField& field) {
  const std::string folded = social::foldCode(field.text());
  field.setText(folded);
  // A field that is no longer the current one must not change the label or send anything. The text
  // is folded before removeField, since the field may be gone after it.
  if (&field != myText_.get()) return;
  removeField();
  labelCodeAdd_->setString(folded);
  // Blue marks six characters that differ from the player's own code; "ABC" or the own code shows
  // red.
  labelCodeAdd_->setColor(folded.size() == 6 && folded != myCode_.code ? kBlue : kRed);
  setIsInputEnabled(true);
  finishInputText();
}

// Ended without sending: the code typed so far stays on the plaque, and nothing is asked.
void VLUIFriendSerchLayer::didCancelEditing(ui::TextField& field) {
  if (&field != myText_.get()) return;
  const std::string folded = social::foldCode(field.text());
  removeField();
  labelCodeAdd_->setString(folded);
  labelCodeAdd_->setColor(folded.size() == 6 && folded != myCode_.code ? kBlue : kRed);
  setIsInputEnabled(true);
}

// Input must be on before pushAdd, which otherwise returns at once.
void VLUIFriendSerchLayer::finishInputText() {
  setIsInputEnabled(true);
  pushAdd();
}

void VLUIFriendSerchLayer::pushAdd() {
  if (!isInputEnabled() || !labelCodeAdd_) return;
  social::play("button_tap1.caf");
  const std::string code = labelCodeAdd_->string();
  auto done = lifetime_.guard([this] { setIsInputEnabled(true); });
  // The own code is answered here without asking the server. Other texts that are no user code end
  // below without a dialog, the label's colour being the sign.
  if (code == myCode_.code) {
    setIsInputEnabled(false);
    social::showFriendReply(*this, social::FriendReply::SelfCode, done);
    return;
  }
  if (!social::isUserCode(code)) return;
  inviteFriend();
}

// The reply is in hand before the dialog opens; input stays off until that dialog calls back. The
// result is true for Success alone.
bool VLUIFriendSerchLayer::inviteFriend() {
  const social::FriendReply reply = social::sendFriendRequest(labelCodeAdd_->string(), "invite_code");
  setIsInputEnabled(false);
  social::showFriendReply(*this, reply, lifetime_.guard([this] { setIsInputEnabled(true); }));
  return reply == social::FriendReply::Success;
}

void VLUIFriendSerchLayer::pushCancel() {
  if (!isInputEnabled()) return;
  social::play("button_tap2.caf");
  unscheduleAllSelectors();
  removeFromParentAndCleanup(true);
}

void VLUIFriendSerchLayer::startconnectionError() {
  setIsInputEnabled(false);
  social::connectionError(*this, kDialogZ, -1, lifetime_.guard([this] { setIsInputEnabled(true); }));
}

// The delegate is cleared before focus is given up, so that closing the field is not taken for the
// end of editing, which would send the code.
void VLUIFriendSerchLayer::removeField() {
  if (!myText_) return;
  myText_->setDelegate(nullptr);
  myText_->resignFirstResponder();
  myText_->removeFromSuperview();
  myText_ = nullptr;
}

// The field is a subview of the platform view, not a child node of this layer, so it has to be
// taken away by hand.
void VLUIFriendSerchLayer::onExit() {
  removeField();
  VLUILayer::onExit();
  restoreOpenerInput();
}
