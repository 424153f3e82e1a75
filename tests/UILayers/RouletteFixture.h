#pragma once
// A real farm scene with the roulettes registered, a game-server client whose reports land in a
// recording analytics service, a notification list of the test's own, and stub tables in front of
// the built ones so a test can run a limited series around the clock's now.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ProgressionFixture.h"
#include "TestGameContext.h"
#include "TestSupport.h"
#include "Farm/FarmCampaigns.h"
#include "UILayers/RouletteWindows.h"
#include "UILayers/StoreWindows.h"
#include "UILayers/VLSaleLayer.h"
#include "UILayers/VLUIConfirmLayer.h"
#include "UILayers/VLUIPremiumRouletteBoardLayer.h"
#include "UILayers/VLUIRouletteLayer.h"
#include "Util/VLUtil.h"
#include "crypto/Random.h"
#include "foundation/Clock.h"
#include "services/Analytics.h"
#include "services/LocalNotifications.h"
#include "tessaly/NetworkClass.h"

namespace roulette {

constexpr double kHour = 3600;
// The shipped series' weights, positions 0 to 7.
inline const std::vector<int> kShippedAmounts = {1, 4, 10, 10, 12, 12, 15, 3};

// Whether a node lies wholly in the window.
inline bool onScreen(const eng::Node* n) {
  const eng::Rect box = farmshot::worldBox(n);
  const eng::Size win = VLUtil::winSize();
  return box.origin.x >= -0.5f && box.origin.y >= -0.5f && box.origin.x + box.size.width <= win.width + 0.5f &&
         box.origin.y + box.size.height <= win.height + 0.5f;
}

// A device profile as a test name ("phone-568" reads "phone_568").
inline std::string deviceTestName(const ::testing::TestParamInfo<const char*>& info) {
  std::string name = info.param;
  for (char& c : name)
    if (c == '-') c = '_';
  return name;
}

// The game-local now.
inline fnd::Date localNow() { return VLUtil::localDate(fnd::Clock::shared().now()); }

// A "DecoRoulette" row of series `id` from `start` (game-local) for `hours`, with these weights.
inline fnd::Value seriesRow(int id, fnd::Date start, int hours, const std::vector<int>& amounts = kShippedAmounts) {
  fnd::Value row = fnd::Value::dict({{"id", id}, {"series_id", id}, {"updated_at", fnd::Value(start)}, {"sale_hour", hours}});
  for (int k = 0; k < 15; ++k) {
    const std::string key = k == 0 ? "sr_amount" : "r" + std::to_string(k) + "_amount";
    row.mutableDict()->set(key, k < int(amounts.size()) ? amounts[size_t(k)] : 0);
  }
  return row;
}

// The stub tables, answering market lookups from the built store's id cache while the market
// table is not stubbed.
class RouletteTables : public progression::StubTables {
 public:
  void setBuilt(DataTableSource* built) {
    built_ = built;
    setFallback(built);
  }
  fnd::Value getMarketkeyvalueByID(int id, std::string_view key) override {
    if (!rows.count("MarketSdMirel") && built_) return built_->getMarketkeyvalueByID(id, key);
    return DataTableSource::getMarketkeyvalueByID(id, key);
  }

 private:
  DataTableSource* built_ = nullptr;
};

class RouletteFixture : public progression::ProgressionFixture {
 protected:
  void prepare(UserData& d) override {
    registerRouletteWindows();
    registerStoreWindows();
    d.setJewel(1000);
    openQuietly(d);
    // The farm's own reminder of a series (which opens the hub) is left for the tests that want it.
    d.setDecoNotificationCount(1);
    network = fnd::makeRef<NetworkClass>(NetworkClass::Config{}, nullptr);
    network->usageLog().setAnalytics(&analytics);
    network->usageLog().setUserSource([this] { return user.get(); });
    testsupport::gameContext().network = network;
    notifications = std::make_shared<svc::LocalNotifications>(scratch / "LocalNotifications.plist");
    svc::LocalNotifications::setShared(notifications);
    tables.setBuilt(plist.get());
    testsupport::gameContext().plist = &tables;
    // No series and no sale unless a test starts one.
    tables.rows["DecoRoulette"] = {};
    tables.rows["Sales"] = {};
    d.saleInfo().clear();
    prepareRoulette(d);
  }
  virtual void prepareRoulette(UserData&) {}
  void TearDown() override {
    unregisterRouletteWindows();
    unregisterStoreWindows();
    svc::LocalNotifications::setShared(nullptr);
    notifications.reset();
    VLUIRouletteLayer::resetTickCounter();
    ProgressionFixture::TearDown();
  }

  // Series `id` running from an hour ago for two days (or as given).
  void startSeries(int id = 1, double startOffset = -kHour, int hours = 48,
                   const std::vector<int>& amounts = kShippedAmounts) {
    tables.rows["DecoRoulette"] = {seriesRow(id, localNow() + startOffset, hours, amounts)};
  }
  // A sale record running from an hour ago for `hours`.
  void startSale(int hours = 5) {
    const fnd::Date start = VLSaleLayer::localNow() - kHour;
    data().saleInfo().clear();
    data().saleInfo().push_back(fnd::Value::dict({{"updated_at", fnd::Value(start)},
                                                  {"finish", fnd::Value(start + hours * kHour)},
                                                  {"sale_type", 3},
                                                  {"sale_percentage", 200},
                                                  {"sale_id1", 0},
                                                  {"sale_id2", 0},
                                                  {"sale_id3", 0}}));
  }

  // The reports of that name since the last clearReports().
  std::vector<std::string> reports(const std::string& name, const char* field = "master_id") const {
    std::vector<std::string> out;
    const auto events = analytics.events();
    for (size_t i = reportMark; i < events.size(); ++i)
      if (events[i].name == name) out.push_back(events[i].parameters.at(field));
    return out;
  }
  void clearReports() { reportMark = analytics.events().size(); }
  fnd::RefPtr<UserData> saved() { return user->loadSettingsFromFile(User::savePathForSlot(user->saveSlot())); }
  int stock(int itemId) { return data().warehouse().get(fnd::Value(std::to_string(itemId))).intValue(); }

  // The hub the farm's roulette button opens.
  VLUIRouletteLayer* openHub() {
    // The farm's opening gives it its input first (once).
    if (!opened_) finishOpening();
    opened_ = true;
    farm->rouletteWindowMake();
    stepFrames(2);
    return hub();
  }
  VLUIRouletteLayer* hub() { return dynamic_cast<VLUIRouletteLayer*>(farm->getChildByTag(72)); }
  VLUIPremiumRouletteBoardLayer* board() {
    return dynamic_cast<VLUIPremiumRouletteBoardLayer*>(farm->getChildByTag(VLUIRouletteLayer::kBoardTag));
  }
  // Taps a card of the hub.
  void tapCard(VLUIRouletteLayer* h, int index) {
    eng::TableViewCell* cell = h->tableView()->cellAtIndex(unsigned(index));
    ASSERT_NE(cell, nullptr) << "card " << index << " is not shown";
    h->table(*h->tableView(), *cell);
    stepFrames(2);
  }
  // The last dialog on a layer, or null.
  static VLUIConfirmLayer* dialogOn(eng::Node* layer) {
    VLUIConfirmLayer* found = nullptr;
    if (layer)
      for (const auto& c : layer->children())
        if (auto* dlg = dynamic_cast<VLUIConfirmLayer*>(c.get())) found = dlg;
    return found;
  }
  static std::string titleOf(VLUIConfirmLayer* dlg) {
    return dlg && dlg->titleLabel() ? dlg->titleLabel()->string() : "";
  }

  RouletteTables tables;
  bool opened_ = false;
  svc::RecordingAnalytics analytics;
  size_t reportMark = 0;
  fnd::RefPtr<NetworkClass> network;
  testsupport::ScratchDir scratch;
  std::shared_ptr<svc::LocalNotifications> notifications;
};

}  // namespace roulette
