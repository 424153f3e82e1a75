#include "Debug/DebugViewController.h"

#include <algorithm>

#include "Data/BalanceSum.h"
#include "Data/TileData.h"
#include "Data/UserData.h"
#include "GameContext.h"
#include "User.h"
#include "Util/VLUtil.h"
#include "Util/VLUtilRules.h"
#include "engine/Director.h"
#include "foundation/Bundle.h"
#include "foundation/DateFormatter.h"
#include "foundation/Files.h"
#include "foundation/Log.h"
#include "foundation/Str.h"
#include "foundation/TimeZone.h"
#include "foundation/UserDefaults.h"
#include "services/LocalNotifications.h"
#include "tessaly/NetworkClass.h"
#include "ui/AlertView.h"
#include "ui/NavigationBar.h"

namespace {

constexpr const char* kLog = "debugpanel";
constexpr unsigned kRows[DebugViewController::kSections] = {10, 6, 19};
const char* const kSwitchLabels[] = {"Debug Mode",     "Animation Skip",   "Tutorial",        "Unlock All",
                                     "Map Debug",      "Recovery Plist",   "Crop Fill Button", "Save Slot",
                                     "Time Cheat Block", "Sell Flag Off"};
const char* const kActionLabels[] = {"Reset Sale Plist",   "Reset Event Plist",  "Reset Deco Plist",   "Unlock Some Quests",
                                     "Default Expandable", "Reset Invite Plist", "Delete All Tiles",   "Add All Icons",
                                     "Delete All Icons",   "Notification Check", "Notification Clear", "Downloaded Resource Clear",
                                     "Plist Reset",        "Game Reset",         "Induce Memory Warning", "Delete Mini Game",
                                     "Delete House",       "Delete Hatake",      "Minigame Debug"};
const int kLevelSteps[] = {-10, -1, 1, 10};
const int kCoinSteps[] = {-10000, -1000, -100, 100, 1000, 10000, 100000};
const int kJewelSteps[] = {-1000, -100, -10, 10, 100, 1000, 10000};

std::function<void(fnd::RefPtr<User>)>& replacer() {
  static std::function<void(fnd::RefPtr<User>)> f;
  return f;
}

struct TableFile {
  const char* file;
  const char* shown;
};
const TableFile kTableFiles[] = {{"Sales.dat", "Sale.plist"}, {"event.dat", "event.dat"},
                                 {"DecoRoulette.dat", "DecoRoulette.plist"}, {}, {}, {"Invitation.dat", "Invitation.plist"}};

}  // namespace

void DebugViewController::setUserReplacer(std::function<void(fnd::RefPtr<User>)> replace) { replacer() = std::move(replace); }

fnd::RefPtr<DebugViewController> DebugViewController::create() {
  const UserData* d = VLUtil::sharedUserData();
  if (!d || !d->DebugMode()) {
    fnd::logInfo(kLog, "the debug panel opens only in debug mode");
    return nullptr;
  }
  return fnd::makeRef<DebugViewController>();
}

DebugViewController::DebugViewController() : user_(VLUtil::sharedUser()) {
  VLUtil::logEvent("DebugMode");
  for (unsigned s = 0; s < kSections; ++s) cells_.emplace_back(kRows[s]);
}

fnd::RefPtr<ui::View> DebugViewController::makeView() {
  const eng::Size win = eng::Director::shared().winSize();
  return ui::TableView::create({0, 0, win.width, win.height}, ui::TableView::Style::Grouped);
}

ui::TableView* DebugViewController::tableView() { return dynamic_cast<ui::TableView*>(&view()); }

void DebugViewController::viewDidLoad() {
  ui::TableView* table = tableView();
  table->setBackgroundColor(kBackground);
  table->setDataSource(this);
  table->reloadData();
  if (ui::NavigationController* nav = navigationController()) {
    ui::NavigationBar& bar = nav->navigationBar();
    bar.setTitle(fnd::localized("Debug Control Panel"));
    bar.setTintColor(kBarTint);
    bar.setRightButton("Done", [this] { doneButtonDidPush(); });
  }
}

unsigned DebugViewController::numberOfRowsInSection(unsigned section) const { return section < kSections ? kRows[section] : 0; }

std::string DebugViewController::titleForHeaderInSection(unsigned section) const {
  const char* headers[] = {"Mode Settings", "Parameters", "Actions"};
  return section < kSections ? fnd::localized(headers[section]) : "";
}

CustomCell* DebugViewController::shownCell(unsigned section, unsigned row) const {
  return section < kSections && row < kRows[section] ? cells_[section][row].get() : nullptr;
}

fnd::RefPtr<CustomCell> DebugViewController::cellForRow(unsigned section, unsigned row) {
  if (section >= kSections || row >= kRows[section]) return nullptr;
  const bool pad = VLUtil::isPad();
  UserData& d = *user_->status();
  fnd::RefPtr<CustomCell> cell;
  if (section == 0 && row == 7) {
    auto seg = fnd::makeRef<CustomSegmentCell>(pad);
    seg->setItems({"Live", "1", "2", "3"});
    cell = seg;
  } else if (section == 0) {
    cell = fnd::makeRef<CustomSwitchCell>(pad);
  } else if (section == 1 && row % 2 == 0) {
    auto slider = fnd::makeRef<CustomSliderCell>(pad);
    if (row == 0) slider->setMin(1, 50, true);
    else if (row == 2) slider->setMin(0, 100000, true);
    else slider->setMin(0, 1000, true);
    cell = slider;
  } else if (section == 1) {
    auto seg = fnd::makeRef<CustomSegmentCell>(pad);
    if (row == 1) seg->setItems({"-10", "-1", "+1", "+10"});
    else if (row == 3) seg->setItems({"-10000", "-1000", "-100", "+100", "+1000", "+10000", "+100000"});
    else seg->setItems({"-1000", "-100", "-10", "+10", "+100", "+1000", "+10000"});
    cell = seg;
  } else {
    auto button = fnd::makeRef<CustomButtonCell>(pad);
    button->setButtonText(fnd::localized(row == 14 ? "Do it!!" : "Do it!"));
    if (row == 3) button->setButtonText("Do it!");
    cell = button;
  }
  cell->setDelegate(this);
  cell->setSection(section, row);
  if (section == 0) cell->setText(fnd::localized(kSwitchLabels[row]));
  else if (section == 1) cell->setText(row == 0 ? fnd::localized("Level:") : row == 2 ? fnd::localized("Coins")
                                       : row == 4 ? fnd::localized("Jewels") : "");
  else cell->setText(row == 3 ? kActionLabels[row] : fnd::localized(kActionLabels[row]));
  cells_[section][row] = cell;
  (void)d;
  resetScreen();
  return cell;
}

void DebugViewController::resetScreen() {
  UserData& d = *user_->status();
  const bool shown[] = {d.DebugMode(), d.AnimationSkip(), !d.tutorialFinished(), d.UnlockAll(), d.MapDebug(),
                        d.LocalPlistDebug(), false, false, !d.timeCheatOff(), d.sellFlagOff()};
  for (unsigned r = 0; r < 10; ++r)
    if (auto* sw = dynamic_cast<CustomSwitchCell*>(shownCell(0, r)); sw && r != 6) sw->setOn(shown[r]);
  const int64_t slot = fnd::UserDefaults::standard().integer("saveSlot");
  user_->setSaveSlot(slot);
  if (auto* seg = dynamic_cast<CustomSegmentCell*>(shownCell(0, 7))) seg->setSelectedIndex(int(slot));
  if (auto* s = dynamic_cast<CustomSliderCell*>(shownCell(1, 0))) s->setValue(float(d.Lv()));
  if (auto* s = dynamic_cast<CustomSliderCell*>(shownCell(1, 2))) s->setValue(float(d.Gold()));
  if (auto* s = dynamic_cast<CustomSliderCell*>(shownCell(1, 4))) s->setValue(float(d.Jewel()));
}

// ---------------------------------------------------------------------------------------------
// Controls

void DebugViewController::customCellSwitchValueDidChange(bool on, unsigned section, unsigned row) {
  if (section != 0) return;
  UserData& d = *user_->status();
  switch (row) {
    case 0:
      d.setDebugMode(on);
      if (on)
        if (NetworkClass* n = VLUtil::sharedNetWork()) n->updateMyCode();
      eng::Director::shared().setDisplayStats(on);
      break;
    case 1: d.setAnimationSkip(on); break;
    case 2: d.setTutorialFinished(!on); break;
    case 3: d.setUnlockAll(on); break;
    case 4: d.setMapDebug(on); break;
    case 5: d.setLocalPlistDebug(on); break;
    case 8: d.setTimeCheatOff(!on); break;
    case 9: d.setSellFlagOff(on); break;
    default: break;
  }
}

void DebugViewController::customCellSegmentValueDidChange(int index, unsigned section, unsigned row) {
  UserData& d = *user_->status();
  if (section == 0 && row == 7) {
    user_->saveSettings();
    fnd::UserDefaults::standard().set("saveSlot", fnd::Value::int64(index));
    fnd::UserDefaults::standard().synchronize();
    replaceUser(User::reinit());
    return;
  }
  if (section != 1) return;
  if (auto* seg = dynamic_cast<CustomSegmentCell*>(shownCell(section, row))) seg->setSelectedIndex(-1);
  if (row == 1 && index >= 0 && index < 4) {
    d.setLv(std::max<int64_t>(1, d.Lv() + kLevelSteps[index]));
    if (auto* s = dynamic_cast<CustomSliderCell*>(shownCell(1, 0))) s->setValue(float(d.Lv()));
  } else if (row == 3 && index >= 0 && index < 7) {
    d.setGold(balance::sum(d.Gold(), kCoinSteps[index], "the coin balance"));
    if (auto* s = dynamic_cast<CustomSliderCell*>(shownCell(1, 2))) s->setValue(float(d.Gold()));
  } else if (row == 5 && index >= 0 && index < 7) {
    d.setJewel(balance::sum(d.Jewel(), kJewelSteps[index], "the jewel balance"));
    if (auto* s = dynamic_cast<CustomSliderCell*>(shownCell(1, 4))) s->setValue(float(d.Jewel()));
  }
}

void DebugViewController::customCellSliderValueDidTouchUp(float value, unsigned section, unsigned row) {
  if (section != 1) return;
  UserData& d = *user_->status();
  if (row == 0) {
    d.setLv(int64_t(value));
    d.setXP(VLUtil::nextXP() - 1);
  } else if (row == 2) {
    d.setGold(int64_t(value));
  } else if (row == 4) {
    d.setJewel(int64_t(value));
  }
}

// ---------------------------------------------------------------------------------------------
// Actions

void DebugViewController::alert(const std::string& title, const std::string& message, std::vector<std::string> buttons) {
  alerts_.push_back({title, message, buttons});
  std::optional<std::string> cancel;
  std::vector<std::string> others = buttons;
  if (others.size() > 1) {
    cancel = others.front();
    others.erase(others.begin());
  }
  auto view = ui::AlertView::create(title, message, cancel, others);
  if (buttons.size() > 1) {
    view->setTag(kGameResetTag);
    fnd::RefPtr<DebugViewController> self(this);
    view->setDelegate([self](ui::AlertView& a, int index) { self->alertClickedButtonAtIndex(a.tag(), index); });
  }
  view->show();
}

// Deletes the temporary copy, then the stored copy in the documents' "plist" folder; true after
// a deletion of the stored copy.
bool DebugViewController::tableReset(int row) {
  const TableFile& f = kTableFiles[row];
  const auto temp = fnd::files::temporary() / f.file;
  if (fnd::files::exists(temp)) fnd::files::remove(temp);
  const auto stored = fnd::files::documents() / "plist" / f.file;
  const std::string shown = f.shown;
  if (!fnd::files::exists(stored)) {
    alert("ファイルが無い", "保存された" + shown + "は無い");
    return false;
  }
  if (!fnd::files::remove(stored)) {
    alert("削除失敗", shown + "の削除失敗");
    return false;
  }
  alert("削除成功", shown + "の削除成功");
  return true;
}

void DebugViewController::removeTilesWithID(int id) {
  fnd::Dict& tiles = user_->status()->Tiles();
  fnd::Dict kept;
  for (const auto& [key, value] : tiles) {
    const TileData* t = value.objectAs<TileData>();
    if (!t || t->ID() != id) kept.set(key, value);
  }
  tiles = std::move(kept);
  user_->saveSettings();
}

void DebugViewController::customCellButtonDidPushForSection(unsigned section, unsigned row) {
  if (section != 2) return;
  UserData& d = *user_->status();
  const fnd::Date epoch = fnd::Date::fromUnix(0);
  switch (row) {
    case 0:
      if (tableReset(0)) {
        d.setSaleDate(epoch);
        d.setSaleInfo({});
      }
      break;
    case 1: tableReset(1); break;
    case 2:
      if (tableReset(2)) {
        d.setEventCheckDate(epoch);
        d.setLastAccessLimitedDecoSeriesID(2147483647);
        d.setDecoInfomation({});
        d.setDecoNotificationCount(0);
      }
      break;
    case 3:
      if (_unlockQuest != 111) {
        _unlockQuest = 111;
        alert("Unlock Quest", "Some Quests Unlocked.");
      }
      break;
    case 4:
      d.setExpandedByHeart(0);
      d.setExpandedByDia(0);
      d.setDiscoveredMarket({});
      d.setExpandInfo({});
      d.setPoppedMushrooms(0);
      d.setIsInitializedMap(false);
      d.setIsInitializedMap2(false);
      break;
    case 5:
      if (tableReset(5)) {
        d.setEventCheckDate(epoch);
        d.setLastInvitationListID(0);
        d.setInvitationNotificationCount(0);
      }
      break;
    case 6:
      if (d.Tiles().empty()) break;
      d.Tiles().clear();
      alert("Delete All Tiles", "全てのタイルを削除しました。");
      d.setDiscoveredMarket({});
      d.setExpandInfo({});
      d.setPoppedMushrooms(0);
      d.setExpandedByHeart(0);
      d.setExpandedByDia(0);
      break;
    case 7: {
      fnd::Dict icons = d.iconInfo();
      for (int block : {100, 200, 300, 400, 500})
        for (int i = 1; i <= 20; ++i) {
          const std::string key = fnd::str::format("%04d", {block + i});
          icons.set(key, icons.get(key).intValue() + 1);
        }
      d.setIconInfo(std::move(icons));
      break;
    }
    case 8: d.setIconInfo({}); break;
    case 9: {
      const auto notes = svc::LocalNotifications::shared().scheduled();
      if (notes.empty()) break;
      std::string text;
      const double offset = fnd::TimeZone::systemZone().secondsFromGMT();
      for (const auto& n : notes)
        text += fnd::str::format("%@%@\nTime:%@\n",
                                 {text.empty() ? std::string() : std::string(), n.alertBody,
                                  fnd::DateFormatter("yyyy-MM-dd HH:mm:ss", fnd::TimeZone::gmt()).string(n.fireDate + offset)});
      alert("Notification Check", text);
      break;
    }
    case 10:
      svc::LocalNotifications::shared().cancelAll();
      alert("Notification Clear", "すべての Notification を消去しました。");
      break;
    case 11: {
      for (const auto& folder : {fnd::files::temporary(), fnd::files::documents() / "pic"}) {
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) fnd::files::remove(entry.path());
      }
      alert("Clear Cache", "Download した Resouce を削除しました。");
      break;
    }
    case 12: alert("Sorry", "Plist のクリアは未実装です。"); break;
    case 13: alert("Caution", "本当にゲームを初期化してよろしいですか？", {"Cancel", "OK"}); break;
    case 14: alert("Induce Memory Warning", "メモリを 150MB 割り当て（放置）"); break;
    case 15:
      removeTilesWithID(302);
      alert("Delete Mini Game", "トランベルさんのミニゲームを削除しました。");
      break;
    case 16:
      removeTilesWithID(1007);
      alert("Delete House", "オルフィンの家を削除しました。");
      break;
    case 17:
      removeTilesWithID(0);
      alert("Delete Hatake", "畑を削除しました。");
      break;
    case 18: {
      DataTableSource* t = VLUtil::sharedPlist();
      if (t && user_->foodArrayPlist().isNull()) user_->setFoodArrayPlist(fnd::Value(t->getPlistArray("FoodMirel")));
      if (t && user_->charaArrayPlist().isNull()) user_->setCharaArrayPlist(fnd::Value(t->getPlistArray("CharaMirel")));
      fnd::Dict charas = d.charaUnlockStatus();
      if (const fnd::Array* rows = user_->charaArrayPlist().array())
        for (const fnd::Value& r : *rows) charas.set(r.get("id").stringValue(), 1);
      d.setCharaUnlockStatus(std::move(charas));
      fnd::Dict unlock = d.marketUnlock(), foods = d.foodPossession();
      if (const fnd::Array* rows = user_->foodArrayPlist().array())
        for (const fnd::Value& r : *rows) {
          unlock.set(r.get("id").stringValue(), true);
          foods.set(r.get("id").stringValue(), 999);
        }
      d.setMarketUnlock(std::move(unlock));
      d.setFoodPossession(std::move(foods));
      d.setMinigameDebug(true);
      break;
    }
    default: break;
  }
}

void DebugViewController::alertClickedButtonAtIndex(int tag, int index) {
  if (tag != kGameResetTag || index != 1) return;
  replaceUser(User::initForRestart());
  alert("Game Reset", "ゲームを初期化しました。");
}

void DebugViewController::replaceUser(fnd::RefPtr<User> user) {
  if (!user) return;
  user_ = user;
  if (replacer()) replacer()(user);
  else if (GameContext* game = GameContext::running()) game->user = user;
  resetScreen();
}

void DebugViewController::doneButtonDidPush() {
  // The delegate may dismiss the panel and let it go.
  fnd::RefPtr<DebugViewController> keep(this);
  user_->saveSettings();
  if (auto finish = delegate) finish();
}
