#pragma once
// VLLevelUpLayer: the popup of a new level. It shows what the level brought as a horizontal strip
// of cards: the new picture-book chapter (odd levels below 24, with its Roman numeral), the jewels
// paid and the market items unlocked at that level. Any touch is swallowed while it is open; its
// close button runs the disappearing motion and removes it, which runs the opener's finish
// callback once.
//
// The rewards are paid by grantRewards, once per level-up, by whoever opens the popup (the farm's
// level-up window request): building a popup pays nothing, so a popup built twice never pays twice.
//
// Main thread only.

#include <algorithm>
#include <string>

#include "UILayers/VLUILayer.h"
#include "engine/Sprite.h"
#include "engine/TableView.h"
#include "foundation/Value.h"

class DataTableSource;
class UserData;

class VLLevelUpLayer : public VLUILayer, public eng::TableViewDataSource, public eng::TableViewDelegate {
 public:
  static constexpr int kPictureTag = 1, kCardTag = 1, kNumeralTag = 2, kGainTag = 3, kNameTag = 4, kTitleTag = 5,
                       kLevelTag = 6;
  static constexpr eng::Size kCellSize{80, 110};

  // Pays the record's level (UserData.Lv, already the new one): the market badges are emptied, the
  // new area flag and the level-up time set, the "XpLvMirel" jewels added to Jewel and
  // total_jewel_gained, and every "MarketSdMirel" item of that required level not yet in
  // marketUnlock unlocked (in id order). Answers the cards: {"id": -1} for the chapter,
  // {"id": 0, "gain": jewels}, then the item rows.
  static fnd::Array grantRewards(UserData& data, DataTableSource& tables);
  // The chapter numeral a level-up to `level` shows ("II" for 3, "XII" for 23), "" for none.
  static std::string chapterNumeral(int level);

  static fnd::RefPtr<VLLevelUpLayer> layerWithLayer(VLUILayer* opener, fnd::Array cards);
  bool initWithLayer(VLUILayer* opener, fnd::Array cards);
  ~VLLevelUpLayer() override;

  void finishLevelUp();
  // Shows the arrows for the strip's position.
  void observeChange();

  // --- eng::TableViewDataSource / eng::TableViewDelegate ---
  eng::Size cellSizeForTable(eng::TableView&) override { return kCellSize; }
  fnd::RefPtr<eng::TableViewCell> table(eng::TableView& table, unsigned cellAtIndex) override;
  // One cell a card: the strip shows whole cards, so its end is the last card, not an empty slot
  // after it (an empty strip keeps one empty cell).
  unsigned numberOfCellsInTableView(eng::TableView&) override { return std::max(1u, unsigned(dataSource_.size())); }
  void table(eng::TableView&, eng::TableViewCell&) override {}

  // Takes every touch (the popup is modal); one on a shown arrow moves the strip a card that way.
  bool onTouchBegan(eng::Touch& touch) override;
  void registerWithTouchDispatcher() override { registerTargeted(touchPriority(), true); }
  void onExit() override;
  const char* kindName() const override { return "VLLevelUpLayer"; }

  const fnd::Array& dataSource() const { return dataSource_; }
  int gainedJewel() const { return gainedJewel_; }
  eng::TableView* tableView() const { return tableView_.get(); }
  eng::Sprite* arrowL() const { return arrowL_.get(); }
  eng::Sprite* arrowR() const { return arrowR_.get(); }

 private:
  void buildWindow();
  void fillItemCard(eng::Node* card, const fnd::Value& row);
  fnd::Array dataSource_;
  int gainedJewel_ = 0;
  int level_ = 0;
  bool closing_ = false;
  fnd::RefPtr<eng::TableView> tableView_;
  fnd::RefPtr<eng::Sprite> arrowL_, arrowR_;
};
