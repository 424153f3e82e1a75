#pragma once
// VLLimitedEventRankingPage: the ranking of a limited event in two tabs, the top list (from rank 1
// down) and the list around the player. Rows come from the game server ten at a time; load-more
// rows at the ends of a list fetch the next ten. The first page of each tab is kept in User for the
// rest of the run (the top list for an hour), together with the event it belongs to. With visits
// allowed every row has a button that leaves for a visit of that player's farm.

#include <optional>
#include <vector>

#include "Events/EventPage.h"
#include "engine/TableView.h"

class VLLimitedEventRankingPage : public EventPage, public eng::TableViewDataSource, public eng::TableViewDelegate {
 public:
  static constexpr float kCacheSeconds = 3600;
  static constexpr int kTabTop = 0, kTabAroundMe = 1;
  // A row's height: the list (0.5625 of the page's 320 points) shows five whole rows at rest, so
  // no row's words stand half under its lower edge.
  static constexpr float kRowHeight = 36;

  static fnd::RefPtr<VLLimitedEventRankingPage> layerWithTopMenu(VLUILayer* topMenu, bool friendsFarm, int eventId);
  bool initWithTopMenu(VLUILayer* topMenu, bool friendsFarm, int eventId);
  ~VLLimitedEventRankingPage() override;

  // --- table ---
  eng::Size cellSizeForTable(eng::TableView& table) override { return {480, kRowHeight}; }
  fnd::RefPtr<eng::TableViewCell> table(eng::TableView& table, unsigned cellAtIndex) override;
  unsigned numberOfCellsInTableView(eng::TableView& table) override;

  // --- buttons ---
  void changeRankingType(int tab);
  // A load-more row: above the list (`below` false) or below it.
  void pushMoreMenu(bool below);
  void deferredInitFriend(size_t rowIndex);

  void requstList();
  void downloadFirstRankingComplete(const std::optional<fnd::Value>& reply);
  void downloadRankingComplete(const std::optional<fnd::Value>& reply);

  int mode() const { return mode_; }
  const fnd::Array& rows(int tab) const { return dataSource_[tab]; }
  bool moreTop() const { return moreTop_; }
  bool moreBottom() const { return moreBottom_; }
  eng::TableView* tableView() const { return tableView_.get(); }
  eng::Sprite* scrollBar() const { return scrollBar_.get(); }
  // The event the User caches hold, -1 for none (kept for the run).
  static int cachedEventId();
  const char* kindName() const override { return "VLLimitedEventRankingPage"; }

 private:
  void validateMoreButton() { moreTop_ = mode_ != kTabTop, moreBottom_ = true; }
  void tintTabs();
  void updateScrollKnob();
  // Scrolls the list so that the player's own row stands in the middle of the view (as far as
  // the list lets it); false when the list has no row of the player's.
  bool scrollOwnRowIntoView();
  void fail();
  // The rows of a reply, or null after the connection error for a refused one.
  const fnd::Array* takeReply(const std::optional<fnd::Value>& reply);
  void fillRow(eng::TableViewCell& cell, size_t rowIndex);
  void fillMoreRow(eng::TableViewCell& cell, bool below);

  bool friendsfarm_ = false;
  int currentEventID_ = 0;
  int mode_ = kTabTop;
  fnd::Array dataSource_[2];
  eng::Vec2 tableViewYCache_[2];
  bool cached_[2] = {false, false};
  bool moreTop_ = false, moreBottom_ = true, addTop_ = false;
  eng::ImageMenuItem* tabMenu_[2] = {nullptr, nullptr};
  fnd::RefPtr<eng::TableView> tableView_;
  fnd::RefPtr<eng::Sprite> scrollBar_, scrollKnob_;
  float scrollBarLimitUp_ = 0, scrollBarLimitBottom_ = 0;
};
