#pragma once
// What the social screens (world map, farm visit, friend list, friend search, activity board,
// invitation) share: the signed game-server requests they build themselves, the friend request
// and its reply table, the player's own code, farm names, picture buttons and the loading overlay
// (the platform's spinner over a dimmed screen).
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "UILayers/VLUIConfirmLayer.h"
#include "UILayers/VLUILayer.h"
#include "engine/ColorLayer.h"
#include "engine/Menu.h"
#include "engine/Sprite.h"
#include "engine/TextLabel.h"
#include "foundation/Url.h"
#include "foundation/Value.h"
#include "ui/Controls.h"

namespace social {

// Seconds of the farm list and friend requests.
constexpr int kListTimeOut = 5;
constexpr int kFarmTimeOut = 30;

// A signed GET of the game server: the path and query time-stamped, "X-CSUM" set. A result with
// an error when there is no game-server client or no game server.
fnd::URLResult signedGet(const std::string& pathAndQuery, int timeOut);
void signedGetAsync(const std::string& pathAndQuery, int timeOut, std::function<void(fnd::URLResult)> onMain);
// A query value percent-encoded (codes come from other players and the keyboard).
std::string queryValue(std::string_view text);
bool reachable();
void play(const char* effect);

// The player's own code: asks the game server for one when the record has none. Nothing when
// none can be had.
std::optional<std::string> prepareMyCode();

// A farm row's "farm_name"; when it is missing, empty or "NULL", the localized
// "friend_farm_unnamed": another player's farm is never called by the player's own default name.
std::string farmName(const fnd::Value& row);
// The rows of friendData whose "apply" is 0 (missing counts as 0).
fnd::Array acceptedFriends();

// Replies of "/friend2/request" and the failure codes the dialogs take.
enum class FriendReply { Success = 0, NoCode = 2, Exists = 3, SelfCode = 4, Unknown = 5, NoReply = 6,
                         FriendsOver = 7, ReceivedOver = 8 };
FriendReply friendReplyOf(const fnd::URLResult& result);
// The dialog's title and text of a reply (localized; "Error" / "Unknown Error" as they stand).
std::pair<std::string, std::string> friendReplyTexts(FriendReply reply);
// Sends the friend request for a code with an add type ("random" from a visit, "invite_code"
// from the search); a success adds 1 to codeInputCount.
FriendReply sendFriendRequest(const std::string& friendCode, const std::string& addType);
// The OK-only dialog of a friend-request outcome over a layer, at z 1999, tag 37; the layer's
// input is off until OK, which runs `done`.
void showFriendReply(VLUILayer& over, FriendReply reply, std::function<void()> done);
constexpr int kFriendReplyTag = 37, kFriendReplyZ = 1999;

// An OK-only dialog of localized keys over a layer.
fnd::RefPtr<VLUIConfirmLayer> okDialog(VLUILayer& over, const std::string& titleKey, const std::string& textKey,
                                       int z, int tag = -1, std::function<void()> ok = {});
// The connection-error dialog ("knock.caf", "n65title" / "n65content"), OK only.
fnd::RefPtr<VLUIConfirmLayer> connectionError(VLUILayer& over, int z, int tag = -1, std::function<void()> ok = {});

// The social screens' name for VLUtil::ccSpriteDirectWithFile: a frame of a loaded sheet, or an
// empty sprite when the sheets lack it (logged), so that a screen keeps its shape.
fnd::RefPtr<eng::Sprite> picture(std::string_view name);

// The base of a full-screen social page: a colour layer over the window at z 1 (its pad colour on
// a pad) and a 480 x 320 node centred in the window at z `z`, with the background picture (when
// named and found) at its centre. Returns the node.
fnd::RefPtr<eng::Node> addScreenBase(eng::Node& layer, eng::Color4B color, eng::Color4B padColor, const char* background,
                                     int z);

// The player's own code as the code pages show it: "------" until one is had.
struct OwnCode {
  std::string code = "------";
  bool valid = false;
  // Takes the record's code, asking the game server for one when there is none.
  bool prepare();
};

// The page of the friend search and the invitation: the screen base, a menu at z 30 on it with
// the exit button at `exitAt`, and the player's own code. Without a code or a network `onError`
// runs and the page stays as it is (its exit still leads out); `built` says whether it may go on.
struct CodePage {
  fnd::RefPtr<eng::Node> bg;
  fnd::RefPtr<eng::Menu> menu;
  bool built = false;
};
CodePage buildCodePage(VLUILayer& layer, OwnCode& code, const char* background, fnd::RefPtr<eng::ImageMenuItem> exit,
                       eng::Vec2 exitAt, const std::function<void()>& onError);

// A refresh button resting after a download: greyed and disabled, white and enabled again after
// `seconds` (scheduled on `host` as "enableUpdateButton").
void restRefreshButton(eng::Node& host, eng::MenuItem* button, float seconds);
void enableRefreshButton(eng::MenuItem* button);

// A picture button whose pressed picture is a copy scaled 1.1 and moved (-2, -2), and whose
// disabled picture (when asked) is tinted (166, 166, 166).
fnd::RefPtr<eng::ImageMenuItem> button(std::string_view picture, eng::MenuItem::Callback tap, bool disabled = false);
// A button whose pressed picture is tinted (166, 166, 166).
fnd::RefPtr<eng::ImageMenuItem> tintedButton(std::string_view picture, eng::MenuItem::Callback tap, bool flipX = false);
// A black label in the player's font; with a box, laid out in it.
fnd::RefPtr<eng::TextLabel> label(const std::string& text, float size, eng::Color3B color = {0, 0, 0});
fnd::RefPtr<eng::TextLabel> boxLabel(const std::string& text, eng::Size box, float size, eng::HAlign align,
                                     eng::Color3B color = {0, 0, 0});
// Tints a menu item's pictures (166 greys it, 255 restores it).
void tint(eng::MenuItem* item, uint8_t grey);

// The loading overlay: the platform's large white spinner centred on the engine's view and a
// black layer of opacity 120 at z 9995, tag 9995 on the host.
class LoadingOverlay {
 public:
  static constexpr int kTag = 9995;
  void show(eng::Node& host);
  void hide();
  bool showing() const { return showing_; }
  ~LoadingOverlay() { hide(); }

 private:
  fnd::RefPtr<ui::ActivityIndicator> spinner_;
  fnd::RefPtr<eng::ColorLayer> layer_;
  bool showing_ = false;
};

// Upper-cases ASCII letters and folds full-width forms (U+FF01..U+FF5E) to ASCII; other
// characters stay as they are.
std::string foldCode(std::string_view text);
// Exactly six letters A to Z.
bool isUserCode(std::string_view text);

}  // namespace social
