#pragma once
// A real farm scene with the cross-breeding screen behind its window seam, the cross-breeding
// decoration placed, crops at chosen levels in the record, the reminders in a scratch file, and
// helpers to open the screen through the farm and walk its steps.
#include <memory>

#include "ProgressionFixture.h"
#include "TestSupport.h"
#include "UILayers/HybridizationWindows.h"
#include "UILayers/VLUIConfirmLayer.h"
#include "UILayers/VLUIHybridizationLayer.h"
#include "Util/VLUtil.h"
#include "crypto/Random.h"
#include "foundation/Bundle.h"
#include "foundation/Str.h"
#include "services/LocalNotifications.h"

namespace hybrid {

class HybridizationFixture : public progression::ProgressionFixture {
 protected:
  static constexpr eng::Vec2 kDeco{44, 36};
  void SetUp() override {
    notes = std::make_shared<svc::LocalNotifications>(dir / "notes.plist");
    svc::LocalNotifications::setShared(notes);
    ProgressionFixture::SetUp();
    registerHybridizationWindows();
    finishOpening();
    cry::Random::shared().seed(26);
    mapU().tileMake(mapU().positionAt(kDeco), 10, VLMapUtility::kHybridItemId, false);
  }
  void TearDown() override {
    unregisterHybridizationWindows();
    ProgressionFixture::TearDown();
    svc::LocalNotifications::setShared(nullptr);
  }
  void prepare(UserData& d) override {
    openQuietly(d);
    d.setAlreadyHybrid(true);
  }
  VLMapUtility& mapU() { return *farm->mapU(); }
  TileData* deco() { return mapU().tileDataByTilePosition(kDeco); }
  // A crop field's record (not drawn: the screen reads only the record).
  void crop(int id, int level, int x, int y) {
    auto t = fnd::makeRef<TileData>();
    t->setID(id);
    t->setGID(17);
    t->setSize(22);
    t->setX(x);
    t->setY(y);
    t->setLevel(level);
    data().Tiles().set(fnd::Value(TileData::tileKey(x, y)), fnd::Value(t));
  }
  void cakes() {
    crop(102, 10, 30, 30);
    crop(103, 20, 30, 34);
  }
  // Taps the decoration (through the farm's start) and lets the entrance play.
  VLUIHybridizationLayer* open() {
    farm->setIsInputEnabled(true);
    farm->hybridStart(deco());
    advance(0.5);
    return screen();
  }
  VLUIHybridizationLayer* screen() {
    return dynamic_cast<VLUIHybridizationLayer*>(farm->getChildByTag(VLTileBaseClass::kHybridWindowTag));
  }
  template <class T>
  static T* childOfKind(eng::Node* parent) {
    for (const auto& c : parent->children())
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  // The first-time explanation or any other dialog on the screen, answered with OK.
  void dismissDialog(eng::Node* on) {
    if (auto* d = childOfKind<VLUIConfirmLayer>(on)) d->pushOk();
    advance(0.3);
  }
  // Fills both slots with the first two candidates.
  void chooseTwo(VLUIHybridizationLayer* s) {
    s->inputA();
    s->cellTouched(1);
    s->inputB();
    s->cellTouched(2);
  }
  size_t reminders() {
    size_t n = 0;
    for (const auto& r : notes->scheduled()) n += !r.userInfo.get("crossbreed_limit").isNull();
    return n;
  }
  std::vector<std::string> effects() const { return audio->playedEffects(); }
  fnd::RefPtr<UserData> saved() { return user->loadSettingsFromFile(User::savePathForSlot(user->saveSlot())); }

  testsupport::ScratchDir dir;
  std::shared_ptr<svc::LocalNotifications> notes;
};

}  // namespace hybrid
