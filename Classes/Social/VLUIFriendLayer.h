#pragma once
// VLUIFriendLayer: the modal list of the player's friends (mode Friends) or of the friend
// requests other players sent (mode Requests). Rows come from UserData::friendData, downloaded
// again when older than an hour or on refresh; the player sorts them, marks favourites, removes
// friends, accepts or refuses requests and jumps to a friend's farm on the world map.
//
// A row is identified by its "code": the screen's list holds copies, and every change (favourite,
// acceptance, removal) is made on the matching row of friendData, which is saved when the screen
// leaves.
#include <string>

#include "Social/SocialUi.h"
#include "UILayers/VLUILayer.h"
#include "engine/Menu.h"
#include "engine/Sprite.h"
#include "engine/TableView.h"
#include "engine/TextLabel.h"
#include "foundation/Lifetime.h"
#include "foundation/Value.h"

class WorldMapScene;

class VLUIFriendLayer : public VLUILayer, public eng::TableViewDataSource, public eng::TableViewDelegate {
 public:
  enum FriendListMode { Friends = 0, Requests = 1 };
  enum FriendSortKey { LoginTime = 0, Level = 1, RegisterDate = 2, Favorite = 3 };
  static constexpr double kListAge = 3600;
  static constexpr float kRefreshPause = 4.85f;

  static fnd::RefPtr<VLUIFriendLayer> layerWithLayer(VLUILayer* opener, int mode);
  bool initWithLayer(VLUILayer* opener, int mode);
  ~VLUIFriendLayer() override;
  const char* kindName() const override { return "VLUIFriendLayer"; }

  void setWorldMap(WorldMapScene* map);
  WorldMapScene* worldMap() const;

  void prepareData(bool force);
  void checkDownloadList();
  void filterData();
  void pushSort();
  void pushSortOrder();
  void sortList();
  void pushCancel();
  void pushUpdate();
  void pushFavorite(eng::MenuItem* item);
  void pushDelete(eng::MenuItem* item);
  void confirmDeleteOK();
  void confirmDeleteNO();
  void pushAccept(eng::MenuItem* item);
  void pushDenial(eng::MenuItem* item);
  void pushVisit(eng::MenuItem* item);
  void enableUpdateButton();
  float tableViewDefaultPosition();
  void reloadTable();

  // A row's height: the 180-point list shows five whole rows at rest, no row's words half under
  // its edge; the row's round buttons are drawn small enough to stand inside it.
  static constexpr float kCellHeight = 36, kRowButtonScale = 0.85f;
  eng::Size cellSizeForTable(eng::TableView&) override { return {480, kCellHeight}; }
  unsigned numberOfCellsInTableView(eng::TableView&) override;
  fnd::RefPtr<eng::TableViewCell> table(eng::TableView& table, unsigned index) override;
  void onExit() override;

  // The time since a date, as a row shows it ("3day", "-------" for a future date).
  static std::string elapsedText(const fnd::Value& date);

  int listMode() const { return listMode_; }
  int sortMenuState() const { return sortMenuState_; }
  bool sortByAscending() const { return sortByAscending_; }
  const fnd::Array& sortedFriendList() const { return sortedFriendList_; }
  eng::TableView* tableView() const { return tableView_.get(); }
  eng::TextLabel* friendCountLabel() const { return friendCountLabel_.get(); }
  eng::MenuItem* updateMenu() const { return updateMenu_; }
  bool isLoading() const { return loading_.showing(); }

 private:
  // The row of friendData with the code, or null.
  fnd::Value* storedRow(const std::string& code);
  const fnd::Value* rowOf(eng::MenuItem* item) const;
  void removeRow(const std::string& code, bool fromStore);
  void runAnswer(const fnd::Value& row, int kind);
  void afterDownload(bool error);
  void setSortButtons(bool on);
  void beginConnectionError();
  fnd::RefPtr<eng::Node> rowNode(const fnd::Value& row);

  int listMode_ = Friends;
  int sortMenuState_ = LoginTime;
  bool sortByAscending_ = true;
  fnd::Array sortedFriendList_;
  std::optional<fnd::Value> selectedUserInfo_;
  fnd::WeakRef<WorldMapScene> worldMap_;
  fnd::RefPtr<eng::Node> bg_;
  fnd::RefPtr<eng::TableView> tableView_;
  fnd::RefPtr<eng::TextLabel> friendCountLabel_;
  eng::MenuItem* updateMenu_ = nullptr;
  eng::MenuItem* sortMenu_ = nullptr;
  eng::MenuItem* sortOrderMenu_ = nullptr;
  fnd::RefPtr<eng::Sprite> scrollBar_;
  float scrollBarLimitUp_ = 0, scrollBarLimitBottom_ = 0;
  int positionToken_ = -1;
  social::LoadingOverlay loading_;
};
