#pragma once
// DebugViewController: the developer's control panel over the saved player record, as a grouped
// table of three sections: the debug switches and the save slot, level / coins / jewels with
// their step buttons, and actions that reset downloaded tables, edit the farm's tiles and clear
// notifications and caches. It edits the record through the record's own setters and saves with
// the player's own save. It exists only for a player in debug mode. Its view is the table; shown
// as the root of a navigation controller, the bar carries its title and the Done button.
#include <functional>
#include <string>
#include <vector>

#include "Debug/CustomCell.h"
#include "ui/TableView.h"
#include "ui/ViewController.h"

class User;

class DebugViewController : public ui::ViewController, public ui::TableView::DataSource, public CustomCellDelegate {
 public:
  static constexpr unsigned kSections = 3;
  static constexpr int kGameResetTag = 100;
  // The table's background and the bar's tint.
  static constexpr eng::Color4B kBackground = {191, 217, 217, 255}, kBarTint = {66, 97, 102, 255};
  // An alert the panel showed: its title, text and buttons.
  struct Alert {
    std::string title, message;
    std::vector<std::string> buttons;
  };

  // A panel over the shared player; null unless that player is in debug mode.
  static fnd::RefPtr<DebugViewController> create();
  // Where a save-slot change or a game reset puts the new player object (the application's
  // delegate installs its own; by default the shared player is replaced).
  static void setUserReplacer(std::function<void(fnd::RefPtr<User>)> replace);

  DebugViewController();
  unsigned numberOfRowsInSection(unsigned section) const;
  std::string titleForHeaderInSection(unsigned section) const;
  // The cell of a row, set up with the record being edited.
  fnd::RefPtr<CustomCell> cellForRow(unsigned section, unsigned row);

  // The table's data source: the rows above.
  unsigned numberOfSections(ui::TableView&) override { return kSections; }
  unsigned numberOfRowsInSection(ui::TableView&, unsigned section) override { return numberOfRowsInSection(section); }
  std::string titleForHeaderInSection(ui::TableView&, unsigned section) override { return titleForHeaderInSection(section); }
  fnd::RefPtr<ui::TableViewCell> cellForRow(ui::TableView&, unsigned section, unsigned row) override {
    return cellForRow(section, row);
  }
  // The title, the bar's tint, the table's background and the Done button.
  void viewDidLoad() override;
  // The view: the grouped table (landscape only, as every controller here).
  ui::TableView* tableView();

  void customCellButtonDidPushForSection(unsigned section, unsigned row) override;
  void customCellSwitchValueDidChange(bool on, unsigned section, unsigned row) override;
  void customCellSegmentValueDidChange(int index, unsigned section, unsigned row) override;
  void customCellSliderValueDidTouchUp(float value, unsigned section, unsigned row) override;
  // The game reset's question answered (index 1 is "OK").
  void alertClickedButtonAtIndex(int tag, int index);
  void doneButtonDidPush();
  void resetScreen();

  User* user() const { return user_.get(); }
  const std::vector<Alert>& alerts() const { return alerts_; }
  // The cells made so far by row (the screen's table keeps them).
  CustomCell* shownCell(unsigned section, unsigned row) const;
  std::function<void()> delegate;  // debugViewControllerDidFinish

 protected:
  // A grouped table.
  fnd::RefPtr<ui::View> makeView() override;

 private:
  void alert(const std::string& title, const std::string& message, std::vector<std::string> buttons = {"OK"});
  bool tableReset(int row);
  void removeTilesWithID(int id);
  void replaceUser(fnd::RefPtr<User> user);

  fnd::RefPtr<User> user_;
  int _unlockQuest = 0;
  std::vector<Alert> alerts_;
  std::vector<std::vector<fnd::RefPtr<CustomCell>>> cells_;
};
