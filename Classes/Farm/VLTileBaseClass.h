#pragma once
// VLTileBaseClass: the farm scene, the layer on which the player's own farm is shown, tended and
// extended. Every way back to the farm makes a new scene with a new VLTileBaseClass; nothing of an
// earlier farm scene is reused.
//
// The scene is small: its work is done by concern objects, each with its own state, which share
// one FarmContext (the scene, its tools, the other concerns and the few flags they share):
//   FarmInput       scroll, pinch, long press and tap dispatch
//   FarmPlacement   accept, cancel, flip, warehouse, sell and the placement modes
//   FarmWork        plowing and planting through the rabbit's work queue
//   FarmHarvest     crop, decoration and character harvest
//   FarmMushrooms   mushroom pop-ups, picking and background harvest
//   FarmHud         status window, HUD buttons, highlights, the windows it opens, rising rewards
//   FarmEventLoop   the farm event loop, level-up and quest flow, callbacks by name
// The operations other screens call stay here, each handing over to its concern (in the
// VLTileBase<concern>.cpp files or at the end of the concern's own file). What is the scene's own
// lives in the other VLTileBase*.cpp files:
//   VLTileBaseClass.cpp        construction, tear-down, application hooks, version bonus
//   VLTileBaseTapWindows.cpp   the windows a tap on an object opens
//   VLTileBaseStore.cpp        the store's delegate, the jewel shop, sale and first-purchase openers
//   VLTileBaseTutorial.cpp     the tutorial script
//   VLTileBaseDoors.cpp        the mini-game, the event pages and the music
//   VLTileBaseNews.cpp         the activity poll and the web notice
//   VLTileBaseHybridization.cpp  cross-breeding start, boost and bubble
// Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Data/DataTableSource.h"
#include "Data/TileData.h"
#include "Farm/FarmBubbleTaps.h"
#include "Farm/FarmContext.h"
#include "Farm/InfoWindowDeciders.h"
#include "Farm/TileState.h"
#include "InAppPurchaseDelegate.h"
#include "UILayers/VLUILayer.h"
#include "VLEvent.h"
#include "VLEventManager.h"
#include "engine/Geometry.h"
#include "engine/Menu.h"
#include "engine/Node.h"
#include "foundation/Ref.h"

class FarmEventLoop;
class FarmHud;
class User;
class NetworkClass;
class VLPlistClass;
class GameHost;
class VLMapUtility;
class VLWindowUtility;
class SelectorAnimations;
class PopupSelector;
class VLMirelAnimation;
class PopupSelectorActions;
namespace eng {
class TileMap;
class PinchGestureRecognizer;
class Touch;
}  // namespace eng

class VLTileBaseClass : public VLUILayer,
                        public VLEventReceiver,
                        public InAppPurchaseDelegate,
                        public FarmBubbleTaps,
                        public InfoWindowHost {
 public:
  // Scene tags and z orders of the farm's own children.
  static constexpr int kMapTag = 1;
  static constexpr int kBackgroundTag = 29;
  static constexpr int kPopupTag = 45;
  static constexpr int kEntryFadeZ = 1000;
  static constexpr int kCursorZ = 6410;
  static constexpr int kDialogTag = 17;
  static constexpr int kCautionTag = 59;
  static constexpr int kDialogZ = 1999;      // confirmation dialogs, tagged kDialogTag
  static constexpr int kGainZ = 10;          // the rising gains of coins, jewels and mushrooms
  static constexpr int kHudMenuTag = 76;     // the HUD's round buttons
  static constexpr int kBakeSaleTag = 82;    // a bake-sale window
  static constexpr int kTutorialArrowTag = -777;  // the tutorial's pointing arrow, on the map or the scene
  static constexpr int kStatusWindowTag = 20;  // the status window, in the status layer
  // Children of the status window.
  static constexpr int kStatusCoinLabelTag = 4, kStatusLevelLabelTag = 5, kStatusJewelLabelTag = 6;
  static constexpr int kStatusXpBarTag = 26, kStatusXpTextTag = 30, kStatusMushroomLabelTag = 61;
  static constexpr int kStatusFarmNameTag = 99;
  // Above this level the status window shows no level number and no XP share.
  static constexpr int kLastLevelShown = 30;

  // The node factory: a new farm scene layer, initialised (null when init failed).
  static fnd::RefPtr<VLTileBaseClass> node();
  // Starts reading the farm's sprite sheets (their frame lists and files, and the pictures
  // decoded whole) and its map's tileset pictures on background threads, while the launch reads
  // the save and the tables: the farm's construction then finds them read.
  static void prefetchSheets();
  // The tables the farm's construction reads, in the order it reads them first.
  static const std::vector<std::string>& tablesReadOnConstruction();
  // A new engine scene holding a new farm scene layer.
  static fnd::RefPtr<eng::Scene> scene();

  VLTileBaseClass();
  ~VLTileBaseClass() override;
  const char* kindName() const override { return "VLTileBaseClass"; }

  // VLEventReceiver: performs the named operation of the event loop ("startEventRoop",
  // "checkEvent", "handleEvent:") or an event callback on this scene.
  void performEventOperation(const std::string& operation, VLEvent* event) override;
  // Performs a callback by name; false when the scene has no operation of that name.
  bool performCallback(const std::string& name);
  // Adds (or replaces; an empty one removes) an operation that performCallback knows by name, for
  // callbacks of concerns whose operations are not declared here. A member operation
  // (&VLTileBaseClass::op) converts to it.
  using Callback = std::function<void(VLTileBaseClass&)>;
  static void registerEventCallback(const std::string& name, Callback operation);
  // The operation performCallback runs for a name (empty when none), so that whoever replaces one
  // for a while can put it back.
  static Callback eventCallback(const std::string& name);

  // ===== construction and lifecycle =====
  bool init() override;
  void onEnter() override;
  void onExit() override;
  void setInputEnalded();
  void updateTiles();
  void updateTiles2();
  void unlockDisappearedChara();
  void apologyPopup();
  void apologyOK();
  void applicationDidEnterBackground();
  void applicationWillEnterForeground();
  void applicationWillTerminate();
  // The object lifted for moving goes back where it was picked up, as it lay there, and the farm
  // leaves the move mode; false when nothing is lifted. The object is off the map while it is in
  // the hand, so every save written while the game goes away must come after this.
  bool putBackLiftedObject();
  // The farm on the stage (the running scene's), or null.
  static VLTileBaseClass* onStage();
  void caution();
  void finishPopup();
  // The key of UserData.versionUpBonusFlags for a bundle version text ("1.5" gives 15).
  static int versionBonusKey(const std::string& bundleVersion);
  // The key for the running application ("bundle_version" setting).
  static int versionBonusKey();
  // Start hooks of the tutorial and the side features, in their least form here.
  void goCheckTut();
  void eventPlayFromTileBase2();
  void beginScheduleActivityUpdate();
  void checkFirstPaidSaleInfo();
  void checkSaleInfo();
  // The steps of the last construction, by name, in the order they ran.
  const std::vector<std::string>& constructionLog() const { return constructionLog_; }
  eng::Node* entryFade() const { return entryFade_.get(); }
  // The data tables the scene reads (the delegate's store, else the shared one).
  DataTableSource* tables() const { return tables_; }

  // ===== event loop, level-up and quest flow =====
  void startEventRoop();
  void stopEventRoop();
  void checkEvent();
  void handleEvent(VLEvent* event);
  void finishEvent();
  void setHandlingEvent(VLEvent* event);
  VLEvent* handlingEvent() const { return ctx_._handlingEvent.get(); }
  void questAdded();
  void levelUp();
  void levelUpStoryStart();
  void levelUpEnd();
  void finishRatingPop();
  void handleQuestCompleteEvent();
  void questCompleteCancel();
  // Whether a quest's completion banner shows (it closes by itself a few seconds later).
  bool questBannerShown() const;
  void startTapjoyResult();
  void handlePresentDecoPop();
  void handlePresentDecoEvent();
  void cancelPresentDecoEvent();
  void handleRouletteDecoEvent();
  void handleUpdateStatusEvent();
  void handleStstusRefresh();

  // ===== status window, menus and window openers =====
  void statusMake();
  void windowMake();
  void updateCropText();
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
  void questWindowMake(eng::Node* sender);
  void pushStatusBar();
  void pushFullScreen();
  void rouletteWindowMake();
  void openInvitation();
  void openPictureBook();
  void MirelCharacterGallaryMake();
  void mushroomWindowMake2();
  void mushroomWindowMake();
  void basketWindowMake();
  void closeStatusMenu();
  void closeInvitation();
  void closeDecoRoulette();
  void closeIconRoulette();
  void checkLimitedEvent();
  // The status layer (scene child 80) and the HUD menu (scene child 76), null while missing.
  eng::Node* statusLayer() const;
  eng::Menu* hudMenu() const;
  // The status window (status layer child 20), null while missing.
  eng::Node* statusWindow() const;

  // ===== reward display =====
  void statusUp(int xp, int upGold) override;
  void statusJewel(int xp, int jewel) override;
  void statusUpMirel(int count, int withXP, TileData* tile);
  void statusUp2();

  // ===== touch, scroll, pinch and tap =====
  void registerWithTouchDispatcher() override;
  bool onTouchBegan(eng::Touch& touch) override;
  void onTouchMoved(eng::Touch& touch) override;
  void onTouchEnded(eng::Touch& touch) override;
  void onTouchCancelled(eng::Touch& touch) override;
  void makepinch(eng::PinchGestureRecognizer& recognizer);
  void longTouch(float dt);
  void deaccelerateScrolling(float dt);
  void moveSelectorMenu();
  // Puts the placement cursor on the tile at the centre of the screen (the start of a placement
  // when no placement mode is active yet).
  void cursorToScreenCentre(int size = 0);
  void selectedByGID();
  // The windows a tap on an object opens over the farm, each deciding first whether it opens
  // (VLTileBaseTapWindows.cpp).
  void cropInfoWindowMake(TileData* tile);
  void diaInfoWindowMake(TileData* tile);
  void expandInfoWindowMake(TileData* tile);
  void functionDecoCheck(TileData* tile);
  void charaDecoCheck(TileData* tile);
  void selectMarket(TileData* tile);
  // Scroll deceleration, pinch and long press schedule keys; limits of the zoom.
  static constexpr const char* kLongTouchKey = "longTouch";
  static constexpr const char* kDeaccelerateKey = "deaccelerateScrolling";
  static constexpr float kLongTouchSeconds = 0.3f;
  static constexpr float kScrollDecay = 0.95f;
  static constexpr float kPhoneMinScale = 0.48f;
  static constexpr float kPadMinScale = 0.6f;
  static constexpr float kMaxScale = 1.2f;
  // The action that pops mushrooms around a charged big mushroom.
  static constexpr int kMushroomPopActionTag = 92752;
  static constexpr int kInfoWindowTag = 15;
  static constexpr int kBigMushroomInfoTag = 88;
  bool isPinchingNow() const;
  bool isMoving() const { return ctx_.moveFlag; }
  TileData* movingTile() const { return ctx_.movingtile.get(); }
  float pinchScale() const { return ctx_.currentScale; }
  eng::Vec2 scrollDistance() const;

  // ===== placement and tool-bar actions =====
  void btnAcceptCallback(eng::Node* sender);
  void superCancelCallback(eng::Node* sender);
  void btnCancelCallback(eng::Node* sender);
  void btnFlipCallback(eng::Node* sender);
  void btnWareHouseCallback(eng::Node* sender);
  void sellCheckWindowMake();
  void sellOutCallback(eng::Node* sender) override;
  void changeDefaultMode();
  bool changePresentMode(int itemId);
  bool changeRouletteMode(int itemId);
  bool moneyCheck(int price, int seedId, const std::string& item);
  bool jewelCheck(int price, int seedId, const std::string& item);
  // Whether the footprint fits at a map point; a refusal tells the player and, unless a present
  // is being placed, ends the placement.
  bool areaEmptyCheck(eng::Vec2 point, int tileSize);
  // Takes one piece of the item out of the warehouse (false when none is stored).
  bool stockCheck(int itemId);
  // Makes the tile of the item being placed at the cursor, its state chosen by the action mode.
  void tileMakeCheck(int itemId);
  // What follows a character's placement (the queen's story the first time).
  void dynaCheck(int itemId);
  void secretPopup();
  void putObject(int itemId);
  // What the tool bar's buttons do on this farm (its placement).
  PopupSelectorActions* toolBarActions() const;

  // ===== cultivation and the rabbit's work queue =====
  void plantTry(eng::Vec2 point);
  void diaTry(eng::Vec2 point);
  bool plowCheck(eng::Vec2 tilePoint, int sdType);
  void plowed();
  void fufuMove(eng::Vec2 point);
  void updatePlant();
  void repositionSprite(float dt);
  void plowStock(eng::Vec2 point);
  void diaStock(eng::Vec2 point);
  void constructionStock(eng::Vec2 point);
  void plowMove(eng::Vec2 point);
  void plowAction();
  void constructAction();
  void waterAction(eng::Node* sender);
  void fufuMoved();
  // The action tag of the rabbit's walk to a tapped spot.
  static constexpr int kFufuMoveTag = 493;
  // Seconds between the due dates of consecutive jobs of the rabbit's work queue.
  static constexpr double kPlowJobSeconds = 6.5;
  // Straight walks (no route) cover this many points a second.
  static constexpr float kStraightWalkSpeed = 150;
  bool isPlantLocked() const { return ctx_.plantLock; }

  // ===== harvest =====
  void harvestCrop(TileData* field);
  void harvestCropCallback(eng::MenuItem* item) override;
  void harvestDeco(TileData* tile) override;
  void harvestDecoCallback(eng::MenuItem* item) override;
  void placeCharaCallBackTest(const fnd::Dict& chara);
  void removeSelf(eng::Node* node);
  // The child tag of the sparkle on a harvested field's sprite.
  static constexpr int kHarvestSparkleTag = 11;
  bool isBubbleClicked() const { return ctx_.bubbleClicked; }
  bool harvestTouch() const { return ctx_._harvestTouch; }

  // ===== mushrooms =====
  void beginFindingEmptySpace();
  void scheduleMushroomPopup();
  void mushroomActivationEvent();
  void harvestMushroom(TileData* mushroom);
  void checkPoppedMushroomInBackGround();
  void handleBackgroundHarvest();
  // The action of the fast pops on the farm scene and the rabbit's pick walk.
  static constexpr int kFastPopTag = 92752;
  static constexpr int kPickWalkTag = 719;
  // The register of free cells (User.emptySpaces1x1, at most 20) that pop-ups are drawn from.
  void findEmptySpace();
  bool addEmptySpace(eng::Vec2 tile);
  void validateEmptySpaces();
  // One step of the regular pop-up schedule (every 20 s).
  void scheduleMushroomPopupN();
  // One step of the pop chain around a charged big mushroom (every 2 s while it is charged).
  void fastMushroomPopup(TileData* bigMushroom);
  // Completes a pick when the rabbit has arrived at the mushroom.
  void harvestMushroomAction(TileData* mushroom);
  // Credits mushrooms grown while the game was away (up to the satchel's capacity) and says so.
  void backgroundHarvest(int count);
  void confirmToGoJewelShop();
  void confirmToGoCoinShop();
  // The number of regular mushrooms the map may hold: 2 more than twice the land expansions bought.
  int mushroomCap() const;

  // ===== the store's delegate and the shop openers (VLTileBaseStore.cpp) =====
  static constexpr int kJewelShopZ = 432, kJewelShopTag = 48;
  static constexpr int kSalePopupZ = 200, kSalePopupTag = 52;
  static constexpr int kFirstPaidSaleZ = 700, kFirstPaidSaleTag = 90;
  static constexpr int kMarketZ = 4, kMarketTag = 8, kGalleryTag = 81;
  // The item the first real-money purchase brings.
  static constexpr int kFirstPurchaseGiftItem = 433;
  void inAppPurchaseFailedWithError(int errorCode) override;
  void inAppPurchasePaymentSucceedWithItemIndex(int rowId) override;
  // The thank-you alert of a purchase closed (any button).
  void alertViewClickedButtonAtIndex(int buttonIndex);
  void jewelWindowMake(eng::Node* sender);
  void jewelWindowMake2(eng::Node* sender);
  // The jewel shop (tag 48) closed: the farm's HUD and input back.
  void jewelCancelCallback(eng::Node* sender);
  void saleCallback();
  void firstPaidSaleEvent();
  // The decoration market over the farm (z 4, tag 8); the HUD's shop button logs and opens it.
  void marketWindowMake(eng::Node* sender);
  void shopCallBack(eng::Node* sender);
  // The farm's OK message box (z 1000, tag 17); none while one is open.
  void messageWindowMake(const std::string& title, const std::string& description);

  // ===== the tutorial script (VLTileBaseTutorial.cpp) =====
  // The main chain, in its order; each story's close starts the next operation, a step's quest
  // banner (questCompleteCancel) the next step.
  void tutorialEventFirstHarvest1();
  void tutorialEventFirstHarvest1_1();
  void tutorialEventFirstHarvest2();
  void tutorialEventFirstHarvest3();
  void tutorialEventExpansion1();
  void tutorialEventExpansion2();
  void tutorialEventPlant1();
  void tutorialEventPlant2();
  // The planting step's placement (the tutorial's purchase on the farm): a line at the top of the
  // screen saying what to do and an arrow on the tool bar's accept button; both go when the seeds
  // are planted.
  void tutorialPlacementHint();
  void tutorialPlacementHintEnd();
  static constexpr int kTutorialHintTag = 956318, kTutorialHintLineTag = 1;
  void tutorialEventSpeedUp1();
  void tutorialEventSpeedUp2();
  void tutorialEventQuestList1();
  void tutorialEventQuestList2();
  // Step 8: the open quest list tells its own story (child 35).
  void tutorialQuestListStory();
  void tutorialEventLevelUp();
  void tutorialEventCaterpillarTalk1();
  void tutorialEnd();
  // The first market discovered, and its story.
  void tutorialEventBakeSale1();
  void tutorialEventBakeSale2();
  void miniGameIntroTutorial();
  void deferredMarketStory();
  void finishStoryforQuest();
  // The cross-breeding introduction at level 6.
  void tutorialCrossBreedingEnd();
  void tutorialCrossBreedingEnd2();
  void tutorialCrossBreedingEnd3();
  void tutorialCrossBreedingEnd4();
  // A farm built while the tutorial runs on a record whose map was already laid out (a farm built
  // again in the same run) plays it from the slot's saved record, or from a new one keeping the
  // player's identity: the tutorial then always starts from the untouched farm.
  void restartTutorialRecord();
  static constexpr int kTutorialStoryZ = 255;
  static constexpr int kTutorialShopButtonTag = 956317;
  static constexpr int kTutorialQuestButtonTag = 21;
  eng::Vec2 speedUpSpot() const { return tempSpot; }

  // ===== the farm's doors: mini-game, event pages, music (VLTileBaseDoors.cpp) =====
  static constexpr int kMiniGameMenuZ = 4, kMiniGameMenuTag = 86;
  static constexpr int kEventPagesZ = 4, kEventPagesTag = 97;
  static constexpr float kMusicFadeInterval = 0.05f;
  static constexpr float kMusicFadeStep = 0.025f;
  void miniGameInitialize();
  void miniGameCallback();
  void eventPlayFromTileBase();
  // The event pages closed: the farm's HUD, touches and input back.
  void eventPagesClosed();
  void BGMSwap(float dt);
  void BGMSwap2(float dt);
  void remoteSwap();
  float musicFadeVolume() const { return tempVolume; }

  // ===== the farm's news: activity poll, web notice (VLTileBaseNews.cpp) =====
  static constexpr int kActivityBoardZ = 999, kActivityBoardTag = 70, kConnectionErrorTag = 69;
  static constexpr int kActivityBadgeTag = 1256, kActivityBadgeLabelTag = 5421;
  static constexpr int kWebNoticeZ = 1010, kWebNoticeTag = 94;
  static constexpr float kActivityDownloadPoll = 0.25f;
  void mailCallback();
  static float activityFrequency() { return 30.0f; }
  void autoActivityUpdate();
  void autoActivityUpdateInBackGround();
  // A refresh is over: an answered one ends the back-off, an unanswered one doubles its wait.
  void activityRefreshEnded(bool answered);
  void updateNewActivityCount();
  // The wait before the next refresh after refreshes the server did not answer (0 while it
  // answers): it doubles from one poll period up to the hour a sound list waits.
  double activityRetryWait() const { return activityRetryWait_; }
  int newActivityCount() const { return _newActivityCount; }
  void setNewActivityCount(int count) { _newActivityCount = count; }
  void webNotificationEvent();
  // "%@/web_%@/index.html" in the notice folder of the static-content host, for a preferred
  // language ("ja-JP" gives "ja").
  static std::string webNoticeURL(const std::string& preferredLanguage, bool debugMode);
  // The notices' language for a preferred language: "ja" or "ko" when it holds one ("ja-JP" reads
  // "ja"), "zh-Han" when it holds "zh-Han", else "en".
  static std::string webNoticeLanguage(const std::string& preferredLanguage);
  // Every operation of the three files above that a callback, an event or a button names.
  static void registerFarmScriptCallbacks();
  // ===== cross-breeding start, boost and bubble (VLTileBaseHybridization.cpp) =====
  static constexpr int kHybridWindowZ = 1999, kHybridWindowTag = 89, kHybridBoostTag = 93, kHybridMarkerTag = 91;
  static constexpr int kHybridBoostPrice = 6;
  // Opens the cross-breeding screen for the decoration's tile, or, while a cross-breeding runs and
  // is not due, offers the jewel boost.
  void hybridStart(TileData* tile);
  // The screen closed: the decoration it left in the marker node shows its new state.
  void hybridEnd();
  void hybridizationConfirmToBoostByHeartOK();
  void removeDummyObj();
  // A tap on the decoration's bubble: the start runs from the event queue, for the tile then at
  // the tapped place (the tile may have been moved or removed meanwhile).
  void hybridizationBubbleClick(TileData& tile) override;
  void hybridizationBubbleClick2();

  // ===== accessors =====
  VLMapUtility* mapU() const { return ctx_.mapU_.get(); }
  void setMapU(fnd::RefPtr<VLMapUtility> m);
  VLWindowUtility* winU() const { return ctx_.winU_.get(); }
  SelectorAnimations* waku() const { return ctx_.waku_.get(); }
  void setWaku(fnd::RefPtr<SelectorAnimations> w);
  PopupSelector* popup() const { return ctx_.popup_.get(); }
  VLMirelAnimation* mirel() const { return ctx_._mirel; }
  eng::TileMap* map() const;
  bool enableMoveTool() const { return ctx_.enableMoveTool_; }
  void setEnableMoveTool(bool on) { ctx_.enableMoveTool_ = on; }
  User* user() const { return ctx_.user_; }
  NetworkClass* network() const override { return ctx_.network_; }
  VLPlistClass* plist() const { return ctx_.plist_; }

 protected:
  // ----- what the scene's concerns share -----
  FarmContext ctx_;

  // ----- the scene's own state, beside its concerns -----
  GameHost* appDelegate_ = nullptr;
  float tempVolume = 0;
  eng::Vec2 tempSpot;
  fnd::RefPtr<eng::PinchGestureRecognizer> pinchRecognizer;
  int _newActivityCount = 0;
  // The refresh back-off: its wait and when the next refresh may start.
  double activityRetryWait_ = 0;
  fnd::Date activityRetryAt_ = fnd::Date::distantPast();

  // ----- the rabbit's work queue and cultivation, harvest, mushrooms -----
  std::unique_ptr<FarmWork> work_;
  std::unique_ptr<FarmHarvest> harvest_;
  std::unique_ptr<FarmMushrooms> mushrooms_;
  // ----- the input and placement concerns -----
  std::unique_ptr<FarmInput> input_;
  std::unique_ptr<FarmPlacement> placement_;

  // ----- the HUD and the event loop, concerns of their own (made by the constructor) -----
  std::unique_ptr<FarmHud> hud_;
  std::unique_ptr<FarmEventLoop> eventLoop_;

  // ----- cross-breeding: private state -----
  // (used by VLTileBaseHybridization.cpp)
  std::optional<eng::Vec2> selectedHybridPoint_;  // the tile position of a tapped bubble

  // ----- construction and lifecycle: private state -----
  // (used by VLTileBaseClass.cpp)
  void step(const char* name) { constructionLog_.emplace_back(name); }
  void addApplicationObservers();
  void removeApplicationObservers();
  void versionBonusCheck();
  void ensureRabbit();
  std::vector<std::string> constructionLog_;
  fnd::RefPtr<eng::Node> entryFade_;
  bool observing_ = false;
  DataTableSource* tables_ = nullptr;

  // ----- the HUD's helpers the scene's other files use (FarmHud::presentFarmWindow, usageLog) -----
  VLUILayer* presentFarmWindow(fnd::RefPtr<VLUILayer> window, int z, int tag, void (VLTileBaseClass::*finish)());
  void usageLog(std::string_view event);

  // ----- touch: what the tap windows share with the input -----
  // (used by VLTileBaseTapWindows.cpp)
  void touchPlaySound(const char* name);
  void touchLog(const char* event);
  std::function<void()> speedUpWindowClosed();
  void showMapTutorialArrow(bool shown);
};
