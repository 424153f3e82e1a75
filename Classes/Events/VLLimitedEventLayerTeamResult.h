#pragma once
// VLLimitedEventLayerTeamResult: the previous limited event's result. It shows the event's number,
// the player's final rank and points as the server has them and the defeat count, opens that
// event's ranking, and pays the event's rank reward once: the server's rank is looked up in the
// event's reward tiers, the tier's jewels and decoration are credited, and the claim is recorded
// in UserData.eventReceivedData under the event id so that it cannot be made again.

#include <mutex>
#include <optional>
#include <string>

#include "Events/EventPage.h"

class VLLimitedEventLayerTeamResult : public EventPage {
 public:
  static constexpr int kRankingTag = 13, kRewardTag = 14, kCloseTag = 18;
  static constexpr int kRankingZ = 3333;

  static fnd::RefPtr<VLLimitedEventLayerTeamResult> layerWithLayer(VLUILayer* opener, int eventId, int minigameType,
                                                                  int teamtype);
  bool initWithLayer(VLUILayer* opener, int eventId, int minigameType);

  // The tier of a rank: the first i (1 to 6) with rank < "reward_rank_i" (missing: 0) gives its
  // jewels and decoration; none gives 0 and 0.
  struct Reward {
    int jewels = 0, deco = 0;
  };
  static Reward tierFor(const fnd::Value& eventRecord, int rank);
  // Why the player's row of the claim's rank reply pays nothing (a rank or points beyond their
  // bounds, a rank below 1), or nothing when it may pay.
  static std::optional<std::string> rowRefusal(const fnd::Value& row);

  void getReward();
  void pushRankingMenu();
  void getUserPointComplete(const std::optional<fnd::Value>& reply);
  // Asks for the player's points of the event (again, after a failure).
  void requestPoints();
  void loadUserRankingComplete(const std::optional<fnd::Value>& reply);
  void downloadRankingSelfComplete(const std::optional<fnd::Value>& reply);
  void requestEventStatusComplete(const std::optional<fnd::Value>& reply);
  void receiveReward(const fnd::Value& claim);
  void gotoTileBase();

  eng::TextLabel* rankLabel() const { return rankLabel_; }
  eng::TextLabel* eventProgressLabel() const { return eventProgressLabel_; }
  bool claiming() const { return claiming_; }
  const char* kindName() const override { return "VLLimitedEventLayerTeamResult"; }

 private:
  void updateRankingLabel();
  // The reward button of a claimed event: it says the reward was received, and is shut.
  void showClaimed();
  void claimFailed(const char* title, const char* content, bool closes);

  int previousEventID_ = 0;
  int previousMinigameType_ = 0;
  int previousRank_ = 0, previousPoint_ = 0;
  fnd::Value previousEventInfo_;
  eng::TextLabel* rankLabel_ = nullptr;
  eng::TextLabel* eventProgressLabel_ = nullptr;
  bool claiming_ = false;
  std::recursive_mutex lock_;
};
