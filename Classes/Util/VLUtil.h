#pragma once
// VLUtil: the class operations every screen of the game shares: access to the application's shared
// objects, the window and device kind, the sprite factory with its fallbacks, bordered text, the
// standard popup motions and the connection-error dialog, the game-local date and its conversions,
// the server time, the background-music switch, and the quest-complete banner and quest icon.
//
// The shared objects are those of the running game's context (GameContext), which the application
// delegate builds at launch; VLUtil keeps none of its own. Everything runs on the main thread.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>
#include <filesystem>

#include "engine/Actions.h"
#include "engine/Geometry.h"
#include "engine/Sprite.h"
#include "engine/TextLabel.h"
#include "foundation/Date.h"
#include "foundation/Ref.h"
#include "foundation/Value.h"
#include "Util/VLUtilRules.h"

class AnimationDeco;
class DataTableSource;
class NetworkClass;
class User;
class UserData;
class VLUIConfirmLayer;
class VLUILayer;
class VLSelector;
class GameHost;
namespace ui {
class View;
}

// The XP, level and quest rules are VLUtilRules' class operations (VLUtil::addXP ...).
class VLUtil : public VLUtilRules {
 public:
  VLUtil() = delete;

  // --- shared objects (those of the running game's context; null without one) ---
  static GameHost* sharedAppDelegate();
  static User* sharedUser();
  static UserData* sharedUserData();          // sharedUser()->status(), or null
  static DataTableSource* sharedPlist();      // the data-table store
  static NetworkClass* sharedNetWork();
  // Usage events ("f_popupw2_sell_comfirmation_yes" ...) go to the context's usage sink when it has
  // one (tests), else to the game-server client's usage log; with neither they are only logged.
  static void logEvent(std::string_view event);

  // The package folders: the localized strings, the engine's pictures and the sounds are all looked
  // up there, first folder first.
  static void usePackageFolders(std::vector<std::filesystem::path> folders);

  // --- window and device ---
  // The engine's view, where platform views (web views, text fields, ads) are added; made ready
  // for drawing and touches on first use.
  static ui::View* glView();
  // Takes the platform controls a screen left over the engine's view away (spinners, switches,
  // buttons, web views), last to first as they lie over each other; with `endTextEditing`, text
  // fields stay but give up the keyboard.
  static void removePlatformControls(bool endTextEditing);
  static eng::Size winSize();
  static bool isPad();
  // The player's default font ("Cochin" when there is no player yet).
  static std::string defaultFontName();

  // --- pictures and sprites ---
  static std::string HDFile(std::string_view base);  // base + ".png"
  // A sprite of a cached frame; a name the cache lacks gives an empty sprite.
  static fnd::RefPtr<eng::Sprite> ccSpriteDirectWithFile(std::string_view frame);
  // The frame cache, then the documents folder's "pic", then the package; "0.png" for an empty
  // name; null for a name found nowhere (logged).
  static fnd::RefPtr<eng::Sprite> ccSpriteWithFile(std::string_view name);
  // As ccSpriteWithFile, with an empty sprite for a name found nowhere (logged there), so that a
  // screen keeps its shape without the picture.
  static fnd::RefPtr<eng::Sprite> pictureOrEmpty(std::string_view name);
  // As ccSpriteWithFile, with the "0.png" placeholder for a name found nowhere (an empty sprite
  // when the placeholder is missing too), for an item's picture in a list.
  static fnd::RefPtr<eng::Sprite> pictureOrPlaceholder(std::string_view name);
  // Where ccSpriteWithFile finds a name: "frame", "pic", "package", "placeholder" or "" (nowhere).
  static std::string spriteSourceOf(std::string_view name);
  // The downloaded picture of a name: the file in the documents folder's "pic"; nothing for a
  // name that is absolute or leaves the folder, or when there is no such file.
  static std::optional<std::filesystem::path> downloadedPicture(std::string_view name);
  // NO for an empty name; YES for a name not ending in ".png"; else whether the picture exists.
  static bool existCheck(std::string_view name);
  // A label of the text with four copies in the border colour behind it; null for no text.
  static fnd::RefPtr<eng::TextLabel> borderingText(const std::optional<std::string>& text, eng::Color3B textColor,
                                                   eng::Color3B borderColor, float fontSize);
  // The scale that fits the sprite's longer side into size.
  static float autoScaleSprite(const eng::Sprite* sprite, int maxSize);
  // Scales a screen's backdrop, keeping its shape, so that centred in the window it covers the
  // whole window, at every width the game supports (the 480-point pictures of the phone and the
  // wider phone's 568 points alike); `parentScale` is the scale of the node it is drawn in. Its
  // content size, which the screen lays its buttons out on, stays. Gives the scale set.
  static float coverWindow(eng::Node& backdrop, float parentScale = 1);

  // --- item, market, face and card pictures, icons and buttons ---
  // An AnimationDeco of a name: a cached frame, else the picture file ("pic", then the package),
  // else the decoration's frame animation of the name; the "0.png" placeholder for an empty name
  // or a picture found nowhere.
  static fnd::RefPtr<AnimationDeco> animationDecoWithFile(std::string_view name);
  // "new_icon_v1.png" carrying its word ("new_mark"), white, fitted inside it.
  static fnd::RefPtr<eng::Sprite> newMark();
  // newMark() blinking forever (fade out 0.5 s, wait 0.2 s, fade in 0.5 s).
  static fnd::RefPtr<eng::Sprite> createNewIconWithAction();
  // "tutorial_arrow.png", turned 180 degrees unless left, moving 20 pt (up when vertical, else
  // right) and back, forever.
  static fnd::RefPtr<eng::Sprite> arrowSpriteWithAction(bool vertical, bool leftDirection);
  // The tutorial's arrow on a window's button, above its left part and pointing down at it: the
  // one arrow of the step while the window is open.
  static void tutorialArrowOnButton(eng::Node& button);
  // "mirel_icon.png" scaled to 1.15 x size in each axis (the icon id is not used).
  static fnd::RefPtr<eng::Sprite> farmIconSprite(int iconId, int iconSize);
  // The shop picture of an item ("MarketSdMirel" row), placed and scaled for a shop cell; null for
  // an unknown item or a missing thumbnail.
  static fnd::RefPtr<eng::Sprite> marketSprite(int itemId);
  // The market building of an index 0 to 7 (its sheet loaded on first use); null out of range.
  static fnd::RefPtr<eng::Sprite> marketImage(int index);
  // The puff shown when a market is discovered: it plays, fades, drops the fog frames and leaves.
  static fnd::RefPtr<eng::Sprite> marketDiscoveringSpriteAndAction();
  // A character's head picture ("CharaMirel" row of the id); `name`, when given, receives the
  // character's name in the player's language. Null for an unknown id.
  static fnd::RefPtr<eng::Sprite> faceImage(int charaId, std::string* name = nullptr);
  // The dark brown ink of words on the game's pale pictures and the border round white words on them.
  static constexpr eng::Color3B kInkColor{64, 46, 32};
  // A character's card (the frame its "card_sprite_file" names); null for an unknown id.
  static fnd::RefPtr<eng::Sprite> cardImage(int charaId);
  // Writes the character's name (in the player's language) on a card's name strip, the band
  // across the card's lower part, shrunk to fit it; nothing for an unknown id.
  static void writeCardName(eng::Node& card, int charaId);
  // Writes a text on a card's name strip (white with a dark border, shrunk to fit it), as
  // writeCardName does.
  static void writeOnCardStrip(eng::Node& card, const std::string& text);
  // A yellow button picture with the text on it, stretched to 1.2 x the text width.
  static fnd::RefPtr<eng::Node> createSpriteWithLabel(const std::string& text);

  // --- shop status bars ---
  // The player's coins, jewels and mushrooms/capacity; each label is handed back, when asked, so
  // the shop can update it.
  static fnd::RefPtr<eng::Sprite> marketStatusBar(fnd::RefPtr<eng::TextLabel>* labCoin = nullptr,
                                                  fnd::RefPtr<eng::TextLabel>* labGem = nullptr,
                                                  fnd::RefPtr<eng::TextLabel>* labShroom = nullptr);
  // The same bar showing the given numbers (no mushrooms); the first argument is not used.
  static fnd::RefPtr<eng::Sprite> marketStatusBarForFake(int unused, int64_t intCoin, int64_t intGem);

  // --- popups ---
  // Scale to 0.01 at once, show, 1.1 in 0.2 s, 1.0 in 0.04 s, then `then` (when given).
  static fnd::RefPtr<eng::Sequence> popupAppearAction(eng::ActionPtr then = nullptr);
  // 1.1 in 0.04 s, 0.01 in 0.15 s, hide, then `then` (when given).
  static fnd::RefPtr<eng::Sequence> popupDisappearAction(eng::ActionPtr then = nullptr);
  // Plays "knock.caf" and makes a dialog over the layer titled "n65title" with "n65content"; the
  // caller sets its buttons and adds it.
  static fnd::RefPtr<VLUIConfirmLayer> connectionErrorLayer(VLUILayer* layer);
  // The same title over `content` (a localized text saying what failed), with "Try again" and
  // "Back" buttons.
  static fnd::RefPtr<VLUIConfirmLayer> connectionRetryLayer(VLUILayer* layer, const std::string& content,
                                                            VLSelector retry, VLSelector back);

  // --- dates and time ---
  // date + the default time zone's offset from GMT at that date.
  static fnd::Date deviceDate(fnd::Date date);
  static fnd::Date localDate(fnd::Date date) { return deviceDate(date); }
  // The inverse of localDate.
  static fnd::Date UTCDate(fnd::Date date);
  // "yyyy/MM/dd HH:mm" in the default time zone; nothing for a malformed text.
  static std::optional<fnd::Date> dateFromNSString(std::string_view text);
  // The end (UTCDate(start) + hours) as "yyyy/MM/dd" for Japanese, else "MM/dd/yyyy".
  static std::string stringOfEndDateWithStartDate(fnd::Date gameLocalStart, int hours);
  // A farm's name as a player reads it: the localized default name (text "fa1_text2") for no
  // name, an empty one, the server's "NULL" or the default name's text key itself (which a
  // record made without the game's texts holds), so no key ever reaches the screen.
  static std::string farmNameOrDefault(std::string_view name);
  // "Jewels" as a name in the player's language: the word the jewel shop's texts use (text
  // "hybrid09"), starting with a capital as "Coin" does.
  static std::string jewelsName();
  // Whether a farm's name stands for no name: empty, the server's "NULL" or the default name's
  // text key.
  static bool isUnnamedFarm(std::string_view name);
  // The time left until start + hours, e.g. "1d 1h 1m 1s"; never below zero.
  static std::string stringOfRemainingTimeWithStartDate(fnd::Date gameLocalStart, int hours);
  // The server's clock from the "Date" of a HEAD of "tm.dat" on the static host (10 s); nothing on
  // any failure or without a game-server client.
  static std::optional<fnd::Date> dateFromServer();
  // Lower-case hexadecimal SHA-256 of an ASCII text; nothing for a text that is not ASCII.
  static std::optional<std::string> SHA256(std::string_view text);
  static float getNextPopUppingInteval(int maxMushrooms, int mushroomsOnTheMap) { return 20.0f; }

  // --- the paid event mode's sale window (fields of the player, not saved) ---
  // Refreshes the current limited event, then asks the server (synchronously) for the event's
  // property and keeps its sale window; any failure leaves no window.
  static void updateMusoDynamoDBData(int eventId);
  // The window from an event-property reply: "jewel" per play, "sale_hour" hours from "updated_at";
  // a missing or unusable reply clears all three fields.
  static void applyMusoProperty(const std::optional<fnd::Value>& property);
  // The limited-event refresh run first by updateMusoDynamoDBData (its result is not used).
  static void setLimitedEventRefresher(std::function<void()> refresher);
  static bool ifValidMusoData();
  // A valid window holding the game-local now (both ends included).
  static bool ifMusoSaleOn();

  // --- sound ---
  // The background-music switch: volumes from the settings, and the title or main intro started
  // once when no music plays ("SwapSongs" swaps the two). When an intro ends by itself the running
  // context's introFinished hears which one (true: the title intro).
  static void audioMethod(bool title);
  static void globalAudioMethodForTitleMusic() { audioMethod(true); }
  static void globalAudioMethodForMainMusic() { audioMethod(false); }

  // --- quests: the row lookup, the icon and the completion banner ---
  // The "QuestMirel" row with that id, searched from the end; nothing for 0 or an unknown id.
  static std::optional<fnd::Value> questInfo(int questId);
  // The picture of a quest of type 1 or 4 (its item's thumbnail), else null.
  static fnd::RefPtr<eng::Node> questIcon(const fnd::Value& questRow);
  // The sliding quest-complete banner; `onSlidOut` runs after it slid back out, only while the
  // tutorial is not finished. Null for 0 or an unknown quest.
  static fnd::RefPtr<eng::Node> questCompleteIcon(int questId, std::function<void()> onSlidOut);
  template <class T>
  static fnd::RefPtr<eng::Node> questCompleteIcon(int questId, T* target, void (T::*deleteCallback)()) {
    if (!target || !deleteCallback) return questCompleteIcon(questId, std::function<void()>{});
    fnd::RefPtr<T> keep(target);
    return questCompleteIcon(questId, [keep, deleteCallback] { (keep.get()->*deleteCallback)(); });
  }
};
