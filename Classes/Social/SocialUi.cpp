/*
 * Gives the social screens one set of helpers for server requests, friend replies, dialogs and
 * picture controls. Requests go through signedGet or signedGetAsync; friendReplyOf sorts a friend
 * request's answer into a FriendReply, friendReplyTexts finds its wording and showFriendReply puts
 * it on screen. The shared user data and network client are looked up afresh on each call, and a
 * null one is treated as having no code, no friends or no connection. Lasting state sits only in
 * the caller's own OwnCode and LoadingOverlay objects.
 */
#include "Social/SocialUi.h"

#include "Data/UserData.h"
#include "User.h"
#include "Util/VLUtil.h"
#include "engine/AudioEngine.h"
#include "engine/Director.h"
#include "foundation/Bundle.h"
#include "foundation/Log.h"
#include "foundation/PercentEscape.h"
#include "foundation/Str.h"
#include "tessaly/NetworkClass.h"
#include "engine/TextLayout.h"
#include "foundation/RunLoop.h"
#include "ui/View.h"

namespace social {

namespace {
// Names the log channel. Inside LoadingOverlay the same name means that class's own constant,
// 9995.
constexpr const char* kTag = "social";
constexpr eng::Color3B kPressedTint{166, 166, 166};

// Shapes the lack of a server as a failed connection, so callers need just one error path for
// both.
fnd::URLResult noServer() {
  fnd::URLResult r;
  r.error = fnd::URLError{fnd::URLError::Code::CannotConnect, "no game server"};
  return r;
}

}  // namespace

fnd::RefPtr<eng::Sprite> picture(std::string_view name) { return VLUtil::ccSpriteDirectWithFile(name); }

fnd::RefPtr<eng::Node> addScreenBase(eng::Node& layer, eng::Color4B color, eng::Color4B padColor, const char* background,
                                     int z) {
  const eng::Size win = VLUtil::winSize();
  layer.addChild(eng::ColorLayer::create(VLUtil::isPad() ? padColor : color).get(), 1);
  auto bg = eng::Node::create();
  // Children are placed in 480 x 320 coordinates whatever the window. In a 568 x 320 window the
  // node's centre is at (284, 160), so its left edge lies at x 44.
  bg->setContentSize({480, 320});
  bg->setAnchorPoint({0.5f, 0.5f});
  bg->setPosition(win.width / 2, win.height / 2);
  layer.addChild(bg.get(), z);
  if (background)
    if (auto back = VLUtil::ccSpriteWithFile(background)) {
      back->setPosition(240, 160);
      if (!VLUtil::isPad()) VLUtil::coverWindow(*back);
      bg->addChild(back.get(), 0, 1);
    }
  return bg;
}

// Both members are written on either path, so code and valid agree even when an earlier call had
// succeeded.
bool OwnCode::prepare() {
  if (auto c = prepareMyCode()) {
    code = *c;
    valid = true;
    return true;
  }
  // Six dashes fill the width of a six-letter code but fail isUserCode.
  code = "------";
  valid = false;
  return false;
}

CodePage buildCodePage(VLUILayer& layer, OwnCode& code, const char* background, fnd::RefPtr<eng::ImageMenuItem> exit,
                       eng::Vec2 exitAt, const std::function<void()>& onError) {
  CodePage page;
  page.bg = addScreenBase(layer, {234, 240, 206, 255}, {0, 0, 0, 135}, background, 5);
  page.menu = eng::Menu::create();
  page.menu->setPosition(0, 0);
  page.bg->addChild(page.menu.get(), 30);
  exit->setPosition(exitAt);
  page.menu->addChild(exit.get(), 1);
  // The network is asked about only once a code is held. With a code but no network, built is
  // false while the OwnCode stays valid.
  page.built = code.prepare() && reachable();
  if (!page.built) onError();
  return page;
}

void restRefreshButton(eng::Node& host, eng::MenuItem* button, float seconds) {
  tint(button, 166);
  button->setEnabled(false);
  // The timer keeps the bare button pointer, so the button must live as long as the schedule on
  // host.
  host.scheduleOnce("enableUpdateButton", [button](float) { enableRefreshButton(button); }, seconds);
}

void enableRefreshButton(eng::MenuItem* button) {
  tint(button, 255);
  button->setEnabled(true);
}

// Blocks the calling thread until the reply or the time-out.
fnd::URLResult signedGet(const std::string& pathAndQuery, int timeOut) {
  NetworkClass* network = VLUtil::sharedNetWork();
  if (!network || network->serverURL().empty()) return noServer();
  return fnd::URLSession::shared().sendSynchronous(network->signedRequest(pathAndQuery, timeOut));
}

void signedGetAsync(const std::string& pathAndQuery, int timeOut, std::function<void(fnd::URLResult)> onMain) {
  NetworkClass* network = VLUtil::sharedNetWork();
  if (!network || network->serverURL().empty()) {
    fnd::URLResult r = noServer();
    // Even this immediate failure is delivered through the main queue, so onMain does not run
    // inside the call and the caller can finish setting its state first.
    fnd::dispatch::async_main([onMain = std::move(onMain), r] { onMain(r); });
    return;
  }
  fnd::URLSession::shared().sendAsync(network->signedRequest(pathAndQuery, timeOut), std::move(onMain));
}

// Encoding all but unreserved characters keeps a value from splitting the query: "A&B" becomes
// "A%26B".
std::string queryValue(std::string_view text) { return fnd::str::percentEscape(text, fnd::str::Escape::Unreserved); }

bool reachable() {
  NetworkClass* network = VLUtil::sharedNetWork();
  return network && network->currentReachabilityStatus() != tessaly::NetworkStatus::None;
}

void play(const char* effect) { eng::AudioEngine::shared().playEffect(effect); }

std::optional<std::string> prepareMyCode() {
  UserData* d = VLUtil::sharedUserData();
  if (!d) return std::nullopt;
  if (d->userCode().empty()) {
    NetworkClass* network = VLUtil::sharedNetWork();
    // The code is read again after the request, since a request that reports success but leaves
    // the record empty still yields no code.
    if (!network || !network->requestMyCode() || d->userCode().empty()) return std::nullopt;
  }
  return d->userCode();
}

std::string farmName(const fnd::Value& row) {
  const fnd::Value& name = row.get("farm_name");
  const std::string text = name.isString() ? name.stringValue() : std::string();
  return VLUtil::isUnnamedFarm(text) ? fnd::localized("friend_farm_unnamed") : text;
}

// Rows with "apply" 1 are left out here; those are the ones for which the activity board offers
// its accept button.
fnd::Array acceptedFriends() {
  fnd::Array out;
  if (UserData* d = VLUtil::sharedUserData())
    for (const fnd::Value& row : d->friendData())
      if (row.isDict() && row.get("apply").intValue() == 0) out.push_back(row);
  return out;
}

// The whole body is compared, case included, so "OK" is Unknown although "ok" is Success.
FriendReply friendReplyOf(const fnd::URLResult& result) {
  if (!result.received()) return FriendReply::NoReply;
  const std::string body = result.text();
  if (body == "ok" || body == "SUCCESS") return FriendReply::Success;
  if (body == "no code error" || body == "no friend code error" || body == "no friend") return FriendReply::NoCode;
  if (body == "exist code error") return FriendReply::Exists;
  if (body == "self code error") return FriendReply::SelfCode;
  if (body == "friend_number_over_50") return FriendReply::FriendsOver;
  if (body == "receive_number_over_50") return FriendReply::ReceivedOver;
  return FriendReply::Unknown;
}

std::pair<std::string, std::string> friendReplyTexts(FriendReply reply) {
  // Each enumerator either sets key or returns. A new one needs its own case, or the string below
  // would be built from a null pointer. SelfCode, for instance, gives "n63title" and "n63content".
  const char* key = nullptr;
  switch (reply) {
    case FriendReply::Success: key = "n61"; break;
    case FriendReply::NoCode: key = "n62"; break;
    case FriendReply::Exists: key = "n64"; break;
    case FriendReply::SelfCode: key = "n63"; break;
    case FriendReply::NoReply: key = "n65"; break;
    case FriendReply::FriendsOver: key = "n128"; break;
    case FriendReply::ReceivedOver: key = "n135"; break;
    case FriendReply::Unknown: return {"Error", "Unknown Error"};
  }
  return {fnd::localized(std::string(key) + "title"), fnd::localized(std::string(key) + "content")};
}

// Waits for the server on the calling thread, up to kFarmTimeOut seconds. addType enters the query
// unescaped, so it has to be a plain word such as "random".
FriendReply sendFriendRequest(const std::string& friendCode, const std::string& addType) {
  UserData* d = VLUtil::sharedUserData();
  NetworkClass* network = VLUtil::sharedNetWork();
  if (!d || !network) return FriendReply::NoReply;
  const std::string query = "/friend2/request?code=" + queryValue(d->userCode()) + "&friend_code=" +
                            queryValue(friendCode) + "&add_type=" + addType + "&mac=" +
                            queryValue(network->MAChash().value_or(""));
  const FriendReply reply = friendReplyOf(signedGet(query, kFarmTimeOut));
  if (reply == FriendReply::Success) d->setCodeInputCount(d->codeInputCount() + 1);
  else fnd::logInfo(kTag, "the friend request for ", friendCode, " was refused (", int(reply), ")");
  return reply;
}

void showFriendReply(VLUILayer& over, FriendReply reply, std::function<void()> done) {
  auto [title, text] = friendReplyTexts(reply);
  if (reply != FriendReply::Success) play("knock.caf");
  // An earlier reply dialog goes first, so repeated requests do not stack dialogs under one tag.
  over.removeChildByTag(kFriendReplyTag);
  auto dialog = VLUIConfirmLayer::layerWithLayer(&over, title, text);
  dialog->setOKCallback(VLSelector(std::move(done)));
  over.addChild(dialog.get(), kFriendReplyZ, kFriendReplyTag);
}

fnd::RefPtr<VLUIConfirmLayer> okDialog(VLUILayer& over, const std::string& titleKey, const std::string& textKey,
                                       int z, int tag, std::function<void()> ok) {
  auto dialog = VLUIConfirmLayer::layerWithLayer(&over, fnd::localized(titleKey), fnd::localized(textKey));
  dialog->setOKCallback(VLSelector(std::move(ok)));
  // A negative tag means the dialog is added without one and cannot be found by tag later.
  if (tag >= 0) over.addChild(dialog.get(), z, tag);
  else over.addChild(dialog.get(), z);
  return dialog;
}

fnd::RefPtr<VLUIConfirmLayer> connectionError(VLUILayer& over, int z, int tag, std::function<void()> ok) {
  // Only a tagged dialog can replace its predecessor; untagged ones are simply added on top.
  if (tag >= 0) over.removeChildByTag(tag);
  fnd::RefPtr<VLUIConfirmLayer> dialog = VLUtil::connectionErrorLayer(&over);
  dialog->setOKCallback(VLSelector(std::move(ok)));
  if (tag >= 0) over.addChild(dialog.get(), z, tag);
  else over.addChild(dialog.get(), z);
  return dialog;
}

fnd::RefPtr<eng::ImageMenuItem> button(std::string_view name, eng::MenuItem::Callback tap, bool disabled) {
  auto normal = picture(name), pressed = picture(name);
  pressed->setScale(1.1f);
  pressed->setPosition(-2, -2);
  // Stays null unless asked for, and the item is then created without a disabled picture.
  fnd::RefPtr<eng::Sprite> grey;
  if (disabled) {
    grey = picture(name);
    grey->setColor(kPressedTint);
  }
  return eng::ImageMenuItem::create(normal.get(), pressed.get(), grey.get(), std::move(tap));
}

fnd::RefPtr<eng::ImageMenuItem> tintedButton(std::string_view name, eng::MenuItem::Callback tap, bool flipX) {
  // Three separate sprites are needed because tint and flip belong to the sprite. All three are
  // flipped alike, or the button would turn over when pressed.
  auto normal = picture(name), pressed = picture(name), grey = picture(name);
  pressed->setColor(kPressedTint);
  grey->setColor(kPressedTint);
  normal->setFlipX(flipX);
  pressed->setFlipX(flipX);
  grey->setFlipX(flipX);
  return eng::ImageMenuItem::create(normal.get(), pressed.get(), grey.get(), std::move(tap));
}

fnd::RefPtr<eng::TextLabel> label(const std::string& text, float size, eng::Color3B color) {
  auto l = eng::TextLabel::create(text, VLUtil::defaultFontName(), size);
  l->setColor(color);
  return l;
}

fnd::RefPtr<eng::TextLabel> boxLabel(const std::string& text, eng::Size box, float size, eng::HAlign align,
                                     eng::Color3B color) {
  auto l = eng::TextLabel::create(text, box, align, eng::VAlign::Center, VLUtil::defaultFontName(), size);
  l->setColor(color);
  return l;
}

// Colours the normal and pressed pictures but not the disabled one; an item without pictures is
// left alone. Restoring with 255 also whitens the pressed picture, so this suits items from
// button(), whose pressed picture has no tint of its own.
void tint(eng::MenuItem* item, uint8_t grey) {
  auto* image = dynamic_cast<eng::ImageMenuItem*>(item);
  if (!image) return;
  for (eng::Node* n : {image->normalImage(), image->selectedImage()})
    if (auto* s = dynamic_cast<eng::Sprite*>(n)) s->setColor({grey, grey, grey});
}

// Calling it again while shown reuses both parts, and the dimming layer stays on the host that
// first received it.
void LoadingOverlay::show(eng::Node& host) {
  showing_ = true;
  if (!spinner_) {
    spinner_ = ui::ActivityIndicator::create(ui::ActivityIndicator::Style::WhiteLarge);
    const eng::Size win = VLUtil::winSize();
    spinner_->setCenter({win.width / 2, win.height / 2});
    // The spinner hangs on the platform view, not on host, so taking host off the screen does not
    // remove it; hide must run.
    if (ui::View* view = VLUtil::glView()) view->addSubview(spinner_.get());
  }
  spinner_->startAnimating();
  if (!layer_) {
    layer_ = eng::ColorLayer::create({0, 0, 0, 120});
    host.addChild(layer_.get(), kTag, kTag);
  }
}

// Can be called at any time and more than once. Clearing both pointers makes the next show build
// new parts.
void LoadingOverlay::hide() {
  showing_ = false;
  if (spinner_) {
    spinner_->stopAnimating();
    spinner_->removeFromSuperview();
    spinner_ = nullptr;
  }
  if (layer_) {
    layer_->removeFromParentAndCleanup(true);
    layer_ = nullptr;
  }
}

std::string foldCode(std::string_view text) {
  std::u32string out;
  for (char32_t c : eng::text::decodeUTF8(text)) {
    // Folding comes before upper-casing so that full-width small letters pass through both steps:
    // U+FF41 becomes 0x40 + 0x21 = 0x61, 'a', and then 'A'.
    if (c >= 0xFF01 && c <= 0xFF5E) c = c - 0xFF01 + 0x21;
    if (c >= 'a' && c <= 'z') c = c - 'a' + 'A';
    out.push_back(c);
  }
  return eng::text::encodeUTF8(out);
}

bool isUserCode(std::string_view text) {
  // Counts bytes, so text should go through foldCode first: a full-width letter takes three bytes
  // in UTF-8 and would fail here.
  if (text.size() != 6) return false;
  for (char c : text)
    if (c < 'A' || c > 'Z') return false;
  return true;
}

}  // namespace social
