#pragma once
// A farm that takes input with the real info windows behind its window seam, a player with coins,
// jewels and mushrooms, and a game-server client whose usage and purchase reports are recorded.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestGameContext.h"
#include "UILayers/InfoWindows.h"
#include "UILayers/StoreWindows.h"
#include "UILayers/VLUIInfoWindow.h"
#include "Util/VLUtil.h"
#include "services/Analytics.h"
#include "support/FarmTouchFixture.h"
#include "tessaly/NetworkClass.h"

class InfoWindowFarm : public FarmTouchFixture {
 protected:
  void SetUp() override {
    registerInfoWindows();
    registerStoreWindows();
    FarmTouchFixture::SetUp();
  }
  void TearDown() override {
    FarmTouchFixture::TearDown();
    unregisterInfoWindows();
    unregisterStoreWindows();
    if (net) net->usageLog().waitForLines();
    net = nullptr;
  }
  void prepare(UserData& d) override {
    FarmTouchFixture::prepare(d);
    d.setGold(100000);
    d.setJewel(100);
    d.setMushroomMirel(5000);
    d.setLv(10);
    NetworkClass::Config config;
    config.bundleVersion = "1.5";
    net = fnd::makeRef<NetworkClass>(config, nullptr);
    net->usageLog().setAnalytics(&analytics);
    net->usageLog().setUserSource([u = user.get()] { return u; });
    testsupport::gameContext().network = net;
  }

  // The info window over the farm (tag 15, or 88 for a big mushroom), or null.
  VLUIInfoWindow* window(int tag = VLTileBaseClass::kInfoWindowTag) {
    return dynamic_cast<VLUIInfoWindow*>(farm->getChildByTag(tag));
  }
  // Lets a window leave (its slide-out) and the farm take input again.
  void settle() {
    advance(0.4);
    farm->setIsInputEnabled(true);
  }
  // The reports since the last clearLogs, of one name.
  std::vector<svc::Analytics::Parameters> events(const std::string& name) {
    net->usageLog().waitForLines();
    std::vector<svc::Analytics::Parameters> out;
    const auto all = analytics.events();
    for (size_t i = mark_; i < all.size(); ++i)
      if (all[i].name == name) out.push_back(all[i].parameters);
    return out;
  }
  void clearLogs() {
    net->usageLog().waitForLines();
    mark_ = analytics.events().size();
  }
  bool played(const std::string& sound) const {
    for (const auto& s : audio->playedEffects())
      if (s == sound) return true;
    return false;
  }
  int itemInt(int id, const char* key) { return mapU().tables().itemInt(id, key); }

  svc::RecordingAnalytics analytics;
  fnd::RefPtr<NetworkClass> net;

 private:
  size_t mark_ = 0;
};
