#pragma once
// AnnouncementBanner: the panel that announces the running limited decoration series and the
// running sale, in three lines (the title, the end date, the live remaining time). The roulette hub
// and the decoration market show it; each tells it which series box it holds.
//
// The announcement: the series (0) while the owner holds a series box, else the sale (1) while a
// sale runs, else none (-1). Every tick (once a second, on the banner's own schedule) the shown
// announcement is refreshed; one that has ended is dropped (an ended series is given up by the
// owner, ended sales are pruned from the record) and the announcement is chosen again. When both
// run, the banner turns to the other one after eight ticks, sliding out and in (shrinking and
// growing on a pad); the owner keeps the tick count, so the hub's count outlives one hub.
//
// Main thread only.
#include <array>
#include <functional>
#include <string>

#include "engine/Node.h"
#include "engine/Sprite.h"
#include "engine/TextLabel.h"
#include "foundation/Lifetime.h"
#include "foundation/Value.h"

class AnnouncementBanner : public eng::Node {
 public:
  static constexpr int kSeries = 0, kSale = 1, kNone = -1;
  // The banner turns at this tick after the last turn.
  static constexpr int kTurnTick = 8;
  static constexpr float kTickSeconds = 1.0f;

  // Where things are, in the banner's own points (origin at its lower left).
  struct Layout {
    eng::Size size;            // the panel is stretched to it; when empty, the picture's size times `scale`
    float scale = 1;
    float textScale = 1;       // the lines are 15-point texts in 300 x 20 boxes, scaled by this
    float lineX = 0;           // the lines' left edge
    std::array<float, 3> lineY{};  // the title, end and remaining-time lines' centres
    bool hiddenWhenNone = false;   // no panel at all while nothing is announced
  };
  // The hub's: the panel at 0.7 of its picture, the lines inside it.
  static Layout hubLayout();

  struct Owner {
    // The series box the owner holds, or null.
    std::function<const fnd::Value*()> seriesBox;
    // The held series has ended: the owner lets it go.
    std::function<void()> seriesEnded;
    // The ticks since the last turn.
    int* tickCounter = nullptr;
  };

  static fnd::RefPtr<AnnouncementBanner> create(const Layout& layout, Owner owner);
  AnnouncementBanner() = default;
  const char* kindName() const override { return "AnnouncementBanner"; }

  // Chooses the announcement from what runs now and shows it.
  void updateLayer();
  // Refreshes the shown announcement; one that has ended is dropped and the choice made again.
  void updateInfoBanner();
  // One tick: the refresh, or the turn to the other announcement.
  void updateBannerLabel();
  void infoBannerMoveOut();
  void infoBannerMoveIn();
  // Starts the once-a-second ticks.
  void startTicks();

  int currentInfoIndex() const { return currentInfoIndex_; }
  bool validFlag(int i) const { return i >= 0 && i < 2 && validFlags_[size_t(i)]; }
  eng::TextLabel* titleLabel() const { return lines_[0].get(); }
  eng::TextLabel* endDateLabel() const { return lines_[1].get(); }
  eng::TextLabel* remainingTimeLabel() const { return lines_[2].get(); }

 private:
  void build(const Layout& layout, Owner owner);
  void setLines(const std::string& title, const std::string& end, const std::string& left);
  void showNothingRunning();
  int& ticks();

  Owner owner_;
  bool hiddenWhenNone_ = false;
  int ownTicks_ = 0;
  std::array<bool, 2> validFlags_{};
  int currentInfoIndex_ = kNone;
  eng::Vec2 home_;
  float homeScale_ = 1;
  fnd::RefPtr<eng::Sprite> panel_;
  std::array<fnd::RefPtr<eng::TextLabel>, 3> lines_;
  fnd::Lifetime lifetime_;
};
