#pragma once
// A running farm scene for the cultivation and harvest tests: a player with coins and jewels, a
// game-server client whose usage events are recorded, and helpers for fields by tile.
#include <gtest/gtest.h>

#include <string>

#include "Farm/SelectorAnimations.h"
#include "Farm/VLMapUtility.h"
#include "Farm/VLMirelAnimation.h"
#include "Farm/VLTileBaseClass.h"
#include "TestGameContext.h"
#include "Util/VLUtil.h"
#include "services/Analytics.h"
#include "support/FarmSceneFixture.h"
#include "tessaly/NetworkClass.h"

class CultivationFarm : public FarmSceneFixture {
 protected:
  void prepare(UserData& d) override {
    d.setGold(10000);
    d.setJewel(100);
    NetworkClass::Config config;
    config.bundleVersion = "1.5";
    net = fnd::makeRef<NetworkClass>(config, nullptr);
    net->usageLog().setAnalytics(&analytics);
    net->usageLog().setUserSource([u = user.get()] { return u; });
    testsupport::gameContext().network = net;
  }
  void TearDown() override {
    FarmSceneFixture::TearDown();
    if (net) net->usageLog().waitForLines();
    net = nullptr;
  }

  // Opens the farm and closes the dialogs its first events show (the version notice), so that it
  // takes input.
  void openAndSettle() {
    finishOpening();
    advance(0.5);
    while (eng::Node* dialog = farm->getChildByTag(17)) dialog->removeFromParent();
    farm->setIsInputEnabled(true);
  }
  VLMapUtility& mapU() { return *farm->mapU(); }
  VLMirelAnimation& rabbit() { return *farm->mirel(); }
  eng::Vec2 fieldPoint(int x, int y) { return mapU().positionAt({float(x), float(y)}); }
  TileData* at(int x, int y) { return mapU().tileDataByTilePosition({float(x), float(y)}); }
  fnd::Array& cue() { return data().plowCue(); }
  // Reserves a field of a crop through the work queue, as an accepted planting does after paying.
  void reserve(int id, int x, int y) {
    user->setSelectedID(id);
    user->setActionMode(toInt(ActionMode::Plant));
    farm->plowStock(fieldPoint(x, y));
  }
  // Runs the farm until the rabbit's queue is empty and the lock is off; false when `limit`
  // seconds pass first.
  bool runQueue(double limit) {
    for (double t = 0; t < limit; t += 0.1) {
      if (cue().empty() && !farm->isPlantLocked()) return true;
      advance(0.1);
    }
    return cue().empty() && !farm->isPlantLocked();
  }
  int played(const std::string& effect) const {
    int n = 0;
    for (const auto& e : audio->playedEffects()) n += e == effect;
    return n;
  }
  int eventCount(const std::string& name) const {
    int n = 0;
    for (const auto& e : analytics.events()) n += e.name == name;
    return n;
  }

  svc::RecordingAnalytics analytics;
  fnd::RefPtr<NetworkClass> net;
};
