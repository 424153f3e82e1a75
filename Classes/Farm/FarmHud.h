#pragma once
// FarmHud: the farm's heads-up display. The status window with the player's figures and XP bar,
// the HUD menu of round buttons with their blinking highlights, the clearing of both before a
// window opens, the windows the HUD opens over the farm, and the coins, jewels and XP shown rising
// over the farm when they change. The buttons are rebuilt, never updated in place: windows call
// windowMake when they close. The status window's figures follow the record: every change of the
// player's coins, jewels, level or XP, whoever makes it (a window, the debug panel, a purchase),
// refreshes them.
//
// Owned by the farm scene, which keeps the operation names and forwards them here; it adds its
// nodes to the scene and guards its callbacks with the scene's lifetime. Main thread only.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Geometry.h"
#include "foundation/Ref.h"

struct FarmContext;
class TileData;
class UserData;
class VLTileBaseClass;
class VLUILayer;
namespace eng {
class Menu;
class Node;
}  // namespace eng

class FarmHud {
 public:
  explicit FarmHud(FarmContext& ctx);
  ~FarmHud();
  FarmHud(const FarmHud&) = delete;
  FarmHud& operator=(const FarmHud&) = delete;

  // The status layer (scene child 80), the HUD menu (scene child 76) and the status window (status
  // layer child 20); each null while missing.
  eng::Node* statusLayer() const;
  eng::Menu* hudMenu() const;
  eng::Node* statusWindow() const;

  // The status window and the HUD menu.
  void statusMake();
  void windowMake();
  void updateCropText();
  void pushFullScreen();
  void highlightStatusWindow();
  void stopHighlightStatusWindow();
  void highlightQuestIcon();
  void stopHighlightQuestIcon();
  void highlightMiniGameIcon();
  void stopHighlightMiniGameIcon();
  void highlightEventIcon();
  void stophighlightEventIcon();
  void highlightRouletteIcon();
  void stopHighlightRouletteIcon();
  void updateEventIconStatus();
  void updateEventIconStatusAtStartUp();
  // Quests were unlocked since the quest list was last opened: the next HUD build highlights the
  // quest button.
  void setIsQuestAdded(bool added) { isQuestAdded = added; }

  // Clearing before a window opens.
  void allWindowDelete();
  void allWindowDelete2();
  void allWindowDeleteWithoutIcon();
  void allWindowDeleteWithoutStatus();
  void allWindowDeleteWithoutJewel();
  void allWindowDeleteForSellOut();
  void allWindowDeleteForPresent();
  void allWindowDeleteForRoulette();
  void allWindowDeleteForCharaDeco();
  void allWindowDeleteForTutorialBuy();

  // The windows the HUD and the status window open.
  void questWindowMake();
  void pushStatusBar();
  void rouletteWindowMake();
  void openInvitation();
  void openPictureBook();
  void MirelCharacterGallaryMake();
  void mushroomWindowMake2();
  void mushroomWindowMake();
  void basketWindowMake();
  void checkLimitedEvent();
  // Adds a window of another screen to the scene at z and tag (tag -1: none) with the finish
  // callback, an operation of the scene (none when null). Without a window the farm goes on as if
  // it had opened and closed at once: its input back on, then the finish callback (windowMake when
  // there is none). Returns the window or null.
  VLUILayer* presentFarmWindow(fnd::RefPtr<VLUILayer> window, int z, int tag, void (VLTileBaseClass::*finish)());
  // One line of the usage log (through the game server's client when there is one).
  void usageLog(std::string_view event);

  // The reward display.
  void statusUp(int xp, int upGold);
  void statusJewel(int xp, int jewel);
  void statusUpMirel(int count, int withXP, TileData* tile);
  void statusUp2();

 private:
  // Removes the HUD buttons of a clearing (all but the jewel shop's when keepJewel) and, with
  // withStatus, the status window.
  void clearHud(bool withStatus, bool keepJewel);
  // The tool-bar mode, then the HUD and the status window cleared.
  void clearHudForToolBar(int mode);
  // Re-makes the status window's labels and XP bar (each only when missing, else shown).
  void statusLabelsMake(eng::Node* window);
  // Refreshes the status window whenever the current player's coins, jewels, level or XP change
  // (and stops following a record that is no longer the player's).
  void followRecord();
  void stopFollowingRecord();
  // The XP bar's percentage of the level reached so far.
  float xpPercentage() const;
  // An empty group at the placement cursor, on the scene at z 10, for a rising reward.
  fnd::RefPtr<eng::Node> makeFlyer();
  // A white label with its black shadow, in the flyer at a point.
  void addFlyerText(eng::Node* flyer, const std::string& text, eng::Vec2 at);
  // The flyer rises 64 points over 2 s and leaves; its children fade out meanwhile.
  void launchFlyer(eng::Node* flyer);
  // The status window's label of a tag swells, takes the text, and settles back.
  void pulseStatusLabel(int tag, const std::string& text);

  FarmContext& ctx_;
  fnd::RefPtr<eng::Node> _statusLayer;
  fnd::RefPtr<eng::Menu> _statusWindowMenu;
  bool isQuestAdded = false;
  fnd::RefPtr<UserData> followed_;
  std::vector<uint64_t> followTokens_;
  // Rewards waiting to be shown; nothing defers a reward today.
  int deferredXp = 0, deferredJewel = 0, deferredGold = 0;
};
