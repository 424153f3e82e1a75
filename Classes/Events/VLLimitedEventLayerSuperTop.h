#pragma once
// VLLimitedEventLayerSuperTop: the first page of the limited event. It asks the game server which
// event is current and in which state (LimitedEventStatus), then shows one face: the running event
// (title, period, the guest's card, a play button to the top page), the announcement of the next
// event, results being counted, or no event. When the previous event's results are final it also
// offers the previous-result page. A running event shows its opening story once, the first time.

#include <optional>

#include "Events/EventPage.h"

enum class LimitedEventStatus : int { Next = 0, Running = 1, Counting = 2, Finished = 3 };

class VLLimitedEventLayerSuperTop : public EventPage {
 public:
  static constexpr int kBottomButtonTag = 15;
  static constexpr int kResultButtonTag = 16;
  static constexpr int kCloseTag = 18;
  static constexpr int kFailedTitleTag = 19;
  static constexpr int kStoryZ = 255;

  // The page over `opener` with the player's event record (or null); it asks the server at once.
  static fnd::RefPtr<VLLimitedEventLayerSuperTop> layerWithLayer(VLUILayer* opener, const fnd::Value& eventProperty);
  bool initWithLayer(VLUILayer* opener, const fnd::Value& eventProperty);

  void beginCurrentEventIDRequest();
  void requestCurrentEventIDComplete(const std::optional<fnd::Value>& reply);
  void storyEnd();
  void pushPlay();
  void pushResult();

  // The face shown: which title text, and what is on the page.
  enum class Face { Loading, Failed, Running, NoEvent };
  Face face() const { return face_; }
  const std::string& titleKey() const { return titleKey_; }
  eng::Node* story() const { return story_.get(); }
  const fnd::Value& eventProperty() const { return eventProperty_; }
  int currentEventID() const { return currentEventID_; }
  int previousEventStatus() const { return previousEventStatus_; }
  const char* kindName() const override { return "VLLimitedEventLayerSuperTop"; }

 private:
  void makeTitle();
  void makeNoEvent();
  void makeStatusTitle(const char* key);
  void makePlayButton();
  void makeResultButton();
  // The event state did not come: the sky says so, and a dialog offers to ask again or go back.
  void failed();
  void retry();

  fnd::Value eventProperty_;
  int previousEventID_ = 0, previousTeamType_ = 0, previousMinigameType_ = 0, previousEventStatus_ = 0;
  int currentEventID_ = 0, currentTeamType_ = 0, currentMinigameType_ = 0;
  Face face_ = Face::Loading;
  std::string titleKey_;
  fnd::RefPtr<eng::Node> story_;
  bool buttonsMade_ = false;
};
