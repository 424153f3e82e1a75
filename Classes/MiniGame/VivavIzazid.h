#pragma once
// VivavIzazid: the play scene of the snack-toss mini-game. Up to three guests sit behind a table of
// up to three plates; the player drags a food up from its plate and flicks it, a food that reaches
// a guest is eaten, and a guest fed what it craves fills its heart bar. The round stops once: when
// every guest is done, when three plates are empty, when its clock runs out or when the player
// quits. The stop settles what the round changed (guests met and unlocked, stock, event progress),
// shows the result cards and texts and lays the result popup over the frozen play; event rounds
// also submit the play to the game server and show the player's rank.
//
// One class plays four kinds of round (MiniGameType): 0 the normal stage game with three guests,
// 1 the event game, 2 the paid event game and 3 its tutorial, each against the event's character.
// The paper toss (types 4 to 6, PaperToss) is the same round with a wind and throws of one speed:
// it changes the few steps that differ and keeps the rest.

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "MiniGame/MyCharacter.h"
#include "MiniGame/MyTable.h"
#include "UILayers/VLUILayer.h"
#include "engine/Menu.h"
#include "engine/TextLabel.h"
#include "foundation/Value.h"
#include "tessaly/NetworkClass.h"

class GameOver;
class User;
class UserData;
class VLUIConfirmLayer;

// How a round ended (the first argument of stopGame).
enum MiniGameEndCode : int {
  kEndAllGuestsDone = -1,
  kEndQuit = -2,
  kEndFoodRanOut = -3,
  kEndTimeUp = -4,
  kEndEventAllGuestsDone = -5,
  kEndEventEnded = -6,
  kEndTutorialEnded = -7,
};

class VivavIzazid : public VLUILayer {
 public:
  static constexpr int kBackgroundTag = -240;
  static constexpr int kTableTag = -218;
  static constexpr int kExitMenuTag = 42;
  static constexpr int kResultTag = 143;
  static constexpr int kRankLabelTag = 144;
  static constexpr int kDialogZ = 255;
  static constexpr float kReleaseLine = 0.2f;  // of the window height

  // Scenes holding a new round of each type.
  static fnd::RefPtr<eng::Scene> scene();
  static fnd::RefPtr<eng::Scene> eventScene();
  static fnd::RefPtr<eng::Scene> musoScene();
  static fnd::RefPtr<eng::Scene> musoTutorialScene();
  static fnd::RefPtr<eng::Scene> sceneWithType(int gameType);
  static fnd::RefPtr<VivavIzazid> musoTutoriallayerWithlayer(VLUILayer* unused);
  // Refresh the limited-event record before an event round reads it.
  static void isNewSale();
  // Drops the player's limited-event records whose "finish" date has passed.
  static void checkValidation();

  // Builds the whole round; also on an error (the error screen is then all it shows).
  bool initScene(int gameType);

  void registerWithTouchDispatcher() override;
  void update(float dt) override;
  void stopWatch(float dt);
  void onTouchesBegan(const eng::TouchSet& touches) override;
  void onTouchesMoved(const eng::TouchSet& touches) override;
  void onTouchesEnded(const eng::TouchSet& touches) override;
  void onTouchesCancelled(const eng::TouchSet& touches) override;

  void confirmToQuitMiniGame();
  void confirmToStartMiniGame();
  void pauseGame();
  void resumeGame();
  void resignCallBack();
  void makeInternalErrorHandler();
  void makeNextScreen();
  void makeNextScreen2();
  void stopGameForMusoTutorial();

  // --- the end of the round ---
  void stopGame(int code, int unlocked, int left);
  // The server's answer for the round's result (kept in the record until then, EventResultBooking).
  void completeSendResult(NetworkClass::ResultAnswer answer);
  // Sends the round's kept result (again, after a failure).
  void sendResult();
  int calcXP(float rightFoods) const;
  void storyEnd();
  static void makeStroke(eng::TextLabel* label);
  void loadUserRankingComplete(const std::optional<fnd::Value>& reply);
  void updateRankingLabel();

  // --- properties ---
  int gameType() const { return gameType_; }
  int maxCharaInTheGame() const { return maxCharaInTheGame_; }
  void setMaxCharaInTheGame(int n) { maxCharaInTheGame_ = n; }
  int unlockedChara() const { return unlockedChara_; }
  eng::TextLabel* rankLabel() const { return rankLabel_; }
  bool gameStoped() const { return gameStoped_; }
  MyTable* table() const { return table_.get(); }
  const std::vector<fnd::RefPtr<MyCharacter>>& charaArray() const { return charaArray_; }
  const std::vector<fnd::RefPtr<MyCharacter>>& card() const { return card_; }
  const std::shared_ptr<EatenList>& eatenList() const { return eatenList_; }
  MyCharacter* myCharaUnlocked() const { return MyCharaUnlocked_; }
  eng::Menu* myMenu() const { return myMenu_.get(); }
  eng::Sprite* clock() const { return clock_.get(); }
  eng::Size myWinSize() const { return myWinSize_; }
  // The round's length in seconds: 30 in the normal game and the paper toss, 15 in the snack
  // toss's event games.
  float roundLength() const { return gameType_ == 0 || isPaperTossType(gameType_) ? 30.0f : 15.0f; }
  // The kinds of round by MiniGameType.
  static bool isPaperTossType(int type) { return type >= 4 && type <= 6; }
  static bool isTutorialType(int type) { return type == 3 || type == 6; }
  // The event plays whose result goes to the game server (normal and paid, either game).
  static bool isSubmittedType(int type) { return type == 1 || type == 2 || type == 4 || type == 5; }
  static bool isPaidPlayType(int type) { return type == 2 || type == 5; }
  // The start dialog (types 0-2) or the explanation page (type 3) shown now, if any.
  VLUIConfirmLayer* startDialog() const { return startDialog_.get(); }
  VLUIConfirmLayer* quitDialog() const { return quitDialog_.get(); }
  eng::Node* tutorialPage() const { return tutorialPage_.get(); }
  eng::MenuItem* tutorialEndArrow() const { return tutorialEndArrow_.get(); }
  bool isErrorScreen() const { return errorScreen_; }
  GameOver* result() const;

  const char* kindName() const override { return "VivavIzazid"; }

 protected:
  // What a kind of round adds once it is built (the paper toss: its wind), and the text pages of
  // the paid-mode tutorial and of its end.
  virtual void didBuildRound() {}
  struct TutorialPage {
    const char* title;  // page 1 only
    const char* text;
  };
  virtual TutorialPage tutorialTexts(int page) const;
  virtual void showTutorialEndTexts(eng::Node& shade);
  void showTutorialPage(int page);
  // Whether a won event round pays the event's decoration and jewels now.
  virtual bool paysEventReward(const UserData& st, int deco, int jewels) const;
  // A food leaves the finger above the release line.
  virtual void thrown(MyFood& food, size_t index);
  void putBack(MyFood& food);

 private:
  void loadAtlases();
  void takeGuests(const std::vector<int>& ids, int* roundGroup);
  void setUpGuest(MyCharacter& guest, size_t index, const eng::Vec2* seats, int roundGroup);
  void makeExitButton(void (VivavIzazid::*action)(), int z);
  void makeClock();
  int endCode(int normal, int event) const;
  void buildResultCards(GameOver& result, int unlocked, int* bestCombo, int* coins, int* rightFoods);
  void buildResultTexts(GameOver& result, int code, int unlocked);
  void eventWinReward();
  const fnd::Value& eventRecord() const;

  int gameType_ = 0;
  int maxCharaInTheGame_ = 3;
  int unlockedChara_ = 0;
  eng::TextLabel* rankLabel_ = nullptr;
  eng::Size myWinSize_;
  User* user_ = nullptr;
  fnd::RefPtr<MyTable> table_;
  std::shared_ptr<EatenList> eatenList_ = std::make_shared<EatenList>();
  std::vector<fnd::RefPtr<MyCharacter>> charaArrayLoaded_;
  std::vector<fnd::RefPtr<MyCharacter>> charaArray_;
  std::vector<fnd::RefPtr<MyCharacter>> card_;
  MyCharacter* MyCharaUnlocked_ = nullptr;
  fnd::RefPtr<eng::Menu> myMenu_;
  fnd::RefPtr<eng::Sprite> testBtn_, testBtn2_;
  fnd::RefPtr<eng::Sprite> clock_, pointer1_, pointer2_;
  fnd::RefPtr<VLUIConfirmLayer> startDialog_, quitDialog_;
  fnd::RefPtr<eng::Node> tutorialPage_;
  fnd::RefPtr<eng::MenuItem> tutorialEndArrow_;
  std::string resultRequest_;  // the round's result request, as kept
  bool gameStoped_ = false;
  bool errorScreen_ = false;
  bool ipadHalfArt_ = false;
  std::recursive_mutex rankMutex_;
};
