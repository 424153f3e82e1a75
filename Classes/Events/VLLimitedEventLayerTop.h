#pragma once
// VLLimitedEventLayerTop: the page of the running limited event. It shows the event (title,
// description, period, guest, mode), the player's rank, points and defeats as the server has them,
// and six buttons: normal play (once per cool-down of "time_to_action" hours, skippable for jewels),
// paid play (only inside the paid-play window the server publishes), the tutorial (pushed over the
// scene; it unlocks the other buttons), the rule page, the ranking and exit. A play replaces the
// running scene by a round of the event's game: the snack toss (kind 0) or the paper toss.

#include <mutex>
#include <optional>

#include "Events/EventPage.h"

class VLLimitedEventLayerTop : public EventPage {
 public:
  static constexpr int kRankingTag = 13, kMusoTag = 14, kNormalTag = 15, kRuleTag = 16, kTutorialTag = 17,
                       kExitTag = 18;
  static constexpr int kFoodPopupTag = 1216, kFoodPopupMenuTag = 1217, kFoodPopupShadeTag = 79;
  static constexpr int kRuleShadeTag = 111, kRuleWebViewTag = 1638, kMessageTag = 60;
  static constexpr int kRankingZ = 3333, kJewelShortZ = 7899, kJewelShopZ = 7777, kMusoDialogZ = 155;
  static constexpr double kSkipShift = 14400;

  static fnd::RefPtr<VLLimitedEventLayerTop> layerWithLayer(VLUILayer* opener, const fnd::Value& eventProperty,
                                                            int eventId, int minigameType, int teamtype);
  bool initWithLayer(VLUILayer* opener, const fnd::Value& eventProperty, int eventId, int minigameType);

  // The cool-down left at `elapsed` seconds after the last play with "time_to_action" T hours:
  // nothing once it is over, else the hours and minutes shown (minutes rounded up, 60 carried).
  struct Remaining {
    int hours, minutes;
  };
  static std::optional<Remaining> coolDown(double elapsed, int T);
  // The event's foods by hundreds replacing the guest's own favourites (missing or outside
  // 101-399 counts as 400; a later key wins a shared group).
  static std::vector<int> eventFoods(const fnd::Value& record, const std::vector<int>& guestFoods);

  // --- buttons and their dialogs ---
  void makePopUpForSale();
  void cancelSelectionCallBack();
  void normalEventPushed();
  void paperTossEventPushed();
  void playSpeedEvent();
  void musoPlay();
  // A message window over the page (one at a time), the page shut until it closes.
  void showMessage(const char* title, const char* text);
  void musoTutorial();
  void pushRuleMenu();
  void cancelRuleMenu();
  void pushRankingMenu();
  void getUserPointComplete(const std::optional<fnd::Value>& reply);
  // Asks for the player's points of the running event (again, after a failure).
  void requestPoints();
  void loadUserRankingComplete(const std::optional<fnd::Value>& reply);
  void updateRankingLabel();
  void updateBottonStatus();

  bool isAbleToGotoSell() const { return isAbleToGotoSell_; }
  eng::TextLabel* rankLabel() const { return rankLabel_; }
  eng::TextLabel* eventProgressLabel() const { return eventProgressLabel_; }
  eng::TextLabel* gotoSellLabel() const { return gotoSellLabel_; }
  eng::MenuItem* goNextMenuItem() const { return goNextMenuItem_; }
  int currentMinigameType() const { return currentMinigameType_; }
  const char* kindName() const override { return "VLLimitedEventLayerTop"; }

 private:
  void makeWindow();
  void makeTitle();
  void makeResultText();
  void updateGotoSellButton();
  void updateRankingLabelWidth();
  void goPushed(bool paperToss);
  void playEvent(bool paperToss);
  void popupMessage(const std::string& title, const std::string& description);
  void enablePopup();
  void disablePopup();
  void jewelShort(std::function<void()> afterShop);
  eng::ImageMenuItem* item(int tag) const;

  fnd::Value eventProperty_;
  int currentEventID_ = 0;
  int currentMinigameType_ = 0;
  bool isAbleToGotoSell_ = false;
  bool skipPaper_ = false;
  float rankColumn_ = 200;
  eng::TextLabel* rankLabel_ = nullptr;
  eng::TextLabel* eventProgressLabel_ = nullptr;
  eng::TextLabel* gotoSellLabel_ = nullptr;
  eng::MenuItem* goNextMenuItem_ = nullptr;
  eng::Menu* popupMenu_ = nullptr;
  std::recursive_mutex rankMutex_;
};
