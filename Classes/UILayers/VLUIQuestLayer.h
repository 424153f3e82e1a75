#pragma once
// VLUIQuestLayer: the quest list over the farm. Every active quest of the player (the harvest
// quests first, then the others, fixed at opening), each row with its title, its progress
// ("  n/m" when a quest needs more than one step) and its picture; a tap opens a panel with the
// description, the coin and XP rewards, the progress and the picture. Opening counts the quest of
// opening the list and saves on the next frame; it completes nothing else.
//
// Opened before the tutorial is finished, the list is inert (no taps, no scrolling, no close)
// until the tutorial's quest-list story (beginTutorialStory) ends; a row tapped while the banner
// of opening the list shows opens when the story ends, and a tap that then closes the panel counts
// the tutorial's quest of tapping a quest.
//
// Main thread only.

#include <vector>

#include "UILayers/ScrollHintGuard.h"
#include "UILayers/VLUILayer.h"
#include "engine/Sprite.h"
#include "engine/TableView.h"
#include "engine/TextLabel.h"
#include "foundation/Value.h"

class VLTileBaseClass;

class VLUIQuestLayer : public VLUILayer, public eng::TableViewDataSource, public eng::TableViewDelegate {
 public:
  static constexpr int kTitleTag = 4, kDescriptionTag = 3, kProgressTag = 6, kPanelPictureTag = 7, kCoinTag = 8,
                       kXpTag = 9, kPanelIconTag = 5, kRowIconTag = 10, kCancelActionTag = 777;
  // The quest of tapping a quest in the list.
  static constexpr int kTapAQuestType = 23;
  static constexpr int kTutorialStoryId = 7, kTutorialStoryZ = 255;

  static fnd::RefPtr<VLUIQuestLayer> layerWithMapLayer(VLTileBaseClass* farm);
  bool initWithMapLayer(VLTileBaseClass* farm);
  ~VLUIQuestLayer() override;

  // The rows in order: every harvest quest, then every other active quest.
  static fnd::Array orderedQuests();
  // A row's title: the localized title with line breaks restored, plus "  n/m" when the quest
  // needs two or more steps.
  static std::string rowTitle(const fnd::Value& quest);
  // The picture of a quest and its scale in a row (`inPanel` false) or on the panel; null for a
  // quest type without one or a picture that fails the check. `offset` receives the row's y or the
  // panel's offset.
  fnd::RefPtr<eng::Sprite> questIcon(const fnd::Value& quest, bool inPanel, eng::Vec2* offset);

  void questCancelCallBack();
  void cancelDialog();
  void beginTutorialStory();
  void tutorialTapBeforeStory(eng::Touch& touch);
  void tutorialQuestTap();
  void observeChange();

  // --- eng::TableViewDataSource / eng::TableViewDelegate ---
  eng::Size cellSizeForTable(eng::TableView&) override { return cellSize_; }
  fnd::RefPtr<eng::TableViewCell> table(eng::TableView& table, unsigned cellAtIndex) override;
  unsigned numberOfCellsInTableView(eng::TableView&) override { return unsigned(orderedArray_.size()); }
  void table(eng::TableView& table, eng::TableViewCell& cellTouched) override;

  bool onTouchBegan(eng::Touch& touch) override;
  void registerWithTouchDispatcher() override { registerTargeted(touchPriority(), true); }
  void onExit() override;
  const char* kindName() const override { return "VLUIQuestLayer"; }

  // For tests.
  const fnd::Array& orderedArray() const { return orderedArray_; }
  eng::TableView* tableView() const { return tableView_.get(); }
  eng::Sprite* arrowU() const { return arrowU_.get(); }
  eng::Sprite* arrowD() const { return arrowD_.get(); }
  eng::Node* dialogNode() const { return dialogNode_.get(); }
  // The index the panel shows, -1 when hidden.
  int dialogIndex() const { return dialogIndex_; }
  eng::Size cellSize() const { return cellSize_; }
  // The table's cell of a row, or null when it is not in view.
  eng::TableViewCell* cell(int index) const;
  void tapRow(int index);

 private:
  void buildWindow();
  void buildDialog();
  void showDialog(int index);
  void pointAtRow(eng::Node& arrow, int index);
  // The panel's height when it is open (it slides up from 0 to there).
  float dialogRestingY() const { return dialogHeight_ * 0.5f - 8; }
  // The row in view under the finger, -1 when none.
  int rowUnder(eng::Touch& touch) const;
  // Between the tip of the arrow on a row and the row's words.
  static constexpr float kArrowGap = 3;
  VLTileBaseClass* farm_ = nullptr;
  fnd::Array orderedArray_;
  eng::Size cellSize_;
  fnd::RefPtr<eng::TableView> tableView_;
  fnd::RefPtr<eng::Sprite> arrowU_, arrowD_, background_;
  fnd::RefPtr<ScrollHintGuard> hintGuard_;  // keeps taps on the arrows from the rows
  fnd::RefPtr<eng::Node> dialogNode_;
  float dialogHeight_ = 0;
  int dialogIndex_ = -1;
  int pointedRow_ = -1;  // the row whose own arrow hides while the panel points at it
  int tappedRow_ = -1;   // the row tapped under the tutorial's banner, opened when the story ends
  bool closing_ = false;
};
