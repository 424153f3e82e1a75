#pragma once
// VLUIActivityLayer: the board of social news for the player, one row each: a friend request to
// accept, the result of a friend request, an icon, and the result of sending one. The farm's mail
// button opens it. It refreshes the activity and friend lists when either is older than three
// hours or on refresh, and at every opening pays the jewels due for new players who entered the
// player's code (once: the count paid is kept in the record).
#include <string>

#include "Social/SocialUi.h"
#include "UILayers/VLUILayer.h"
#include "engine/TableView.h"
#include "foundation/Value.h"

class VLUIActivityLayer : public VLUILayer, public eng::TableViewDataSource, public eng::TableViewDelegate {
 public:
  static constexpr double kListAge = 10800;
  static constexpr float kRefreshPause = 4.85f;
  static constexpr int kEmptyTextTag = 123, kMessageTag = 17, kRequestsZ = 5432;

  static fnd::RefPtr<VLUIActivityLayer> layerWithLayer(VLUILayer* opener);
  bool initWithLayer(VLUILayer* opener) override;
  ~VLUIActivityLayer() override;
  const char* kindName() const override { return "VLUIActivityLayer"; }

  void prepareData(bool force);
  void checkDownloadList();
  void filterData();
  void createList();
  void enableUpdateButton();
  void pushUpdate();
  void pushCancel();
  void pushAccept(eng::MenuItem* item);
  void cancelAccept();
  void checkAppliedBonus();
  std::string dateStringWithInfo(const fnd::Value& row) const;
  static std::string friendName(const fnd::Value& row);
  // The text of a row by its kind (the formats filled with the date and the name).
  std::string rowText(const fnd::Value& row) const;
  float tableViewDefaultPosition();

  eng::Size cellSizeForTable(eng::TableView&) override { return {456, 50}; }
  unsigned numberOfCellsInTableView(eng::TableView&) override;
  fnd::RefPtr<eng::TableViewCell> table(eng::TableView& table, unsigned index) override;
  void onExit() override;

  const fnd::Array& allActivityList() const { return all_; }
  eng::TableView* tableView() const { return tableView_.get(); }
  eng::MenuItem* updateMenu() const { return updateMenu_; }
  bool isLoading() const { return loading_.showing(); }

 private:
  void afterDownload(bool error);
  void reloadTable();
  fnd::Array all_;
  fnd::Value targetFriend_;
  fnd::RefPtr<eng::Node> bg_;
  fnd::RefPtr<eng::TableView> tableView_;
  eng::Vec2 tablePosition_;
  eng::MenuItem* updateMenu_ = nullptr;
  social::LoadingOverlay loading_;
};
