#pragma once
// VLUIFlyingDecoInventoryLayer: the flying decorations of the item table with how many of each fly
// over the farm (UserData::AnimationDecos); one piece can be taken off the farm into the warehouse
// or sold for half its "cost". Each change is saved at once. Opened from the market.
//
// Main thread only.

#include <string>
#include <vector>

#include "UILayers/VLUILayer.h"
#include "engine/Menu.h"
#include "engine/TableView.h"
#include "foundation/Value.h"

class VLTileBaseClass;

class VLUIFlyingDecoInventoryLayer : public VLUILayer, public eng::TableViewDataSource, public eng::TableViewDelegate {
 public:
  static constexpr int kDialogZ = 2999;

  static fnd::RefPtr<VLUIFlyingDecoInventoryLayer> layerWithLayer(VLUILayer* opener, VLTileBaseClass* farm);
  bool initWithLayer(VLUILayer* opener, VLTileBaseClass* farm);
  ~VLUIFlyingDecoInventoryLayer() override;

  // How many entries of the farm's flying decorations are this id (their texts are "%d" of ids).
  static int countOnFarm(int id);
  // The coins a flying decoration of that table cost sells for.
  static int64_t sellPrice(int cost);

  void pushWarehouseButton(int id);
  void pushSellButton(int id);
  void pullFlyingDecoToWarehouse();
  void sellFlyingDeco();
  void resetTableViewPosition();
  void quitLayer();

  eng::Size cellSizeForTable(eng::TableView&) override { return cellSize_; }
  fnd::RefPtr<eng::TableViewCell> table(eng::TableView& table, unsigned cellAtIndex) override;
  unsigned numberOfCellsInTableView(eng::TableView&) override { return unsigned(flyingItems_.size()); }
  void table(eng::TableView&, eng::TableViewCell&) override {}

  const std::vector<std::string>& flyingItems() const { return flyingItems_; }
  eng::TableView* tableView() const { return tableView_.get(); }
  const char* kindName() const override { return "VLUIFlyingDecoInventoryLayer"; }

 private:
  // Removes the first entry of the id from the farm's flying decorations and rebuilds their
  // sprites; false when none flies.
  bool takeOffTheFarm(int id);
  const fnd::Value* rowOf(int id) const;
  std::string nameOf(const fnd::Value& row) const;

  VLTileBaseClass* farm_ = nullptr;
  std::vector<std::string> flyingItems_;
  fnd::Array rows_;
  fnd::RefPtr<eng::Menu> menu_;
  fnd::RefPtr<eng::TableView> tableView_;
  eng::Size cellSize_{0, 40};
  int tempPressedDecoid_ = 0;
};
