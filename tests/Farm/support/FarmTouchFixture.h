#pragma once
// A farm scene that takes input (opening done, no version-bonus dialog over it), with scripted
// fingers: touches are queued on the engine view in view coordinates and delivered by the next
// frame, exactly as the window loop delivers them. Tiles are named by their map coordinates and
// touched at their centre on the screen.
#include <gtest/gtest.h>

#include <vector>

#include "Farm/FarmWindows.h"
#include "Farm/PopupSelector.h"
#include "Farm/SelectorAnimations.h"
#include "FarmSceneFixture.h"
#include "engine/Director.h"
#include "engine/EngineView.h"
#include "engine/TileMap.h"

class FarmTouchFixture : public FarmSceneFixture {
 protected:
  void SetUp() override {
    FarmSceneFixture::SetUp();
    if (HasFatalFailure()) return;
    finishOpening();
    if (tutorialFinished()) {
      ASSERT_TRUE(farm->isInputEnabled());
    }
    clearAroundSpot();
  }
  void TearDown() override {
    for (FarmWindow kind : recorded_) registerFarmWindow(kind, nullptr);
    FarmSceneFixture::TearDown();
  }
  void prepare(UserData& d) override {
    d.versionUpBonusFlags().set(fnd::Value::int32(VLTileBaseClass::versionBonusKey()), fnd::Value(true));
  }

  // The tile at the screen centre, and the objects of the new farm around it removed so that it
  // and its neighbours are free.
  eng::Vec2 spot() {
    const eng::Vec2 world = eng::Director::shared().viewToEngine({240, 160});
    return mapU().convertNodeSpaceToTilePosition2(map().convertToNodeSpace(world));
  }
  void clearAroundSpot() {
    const eng::Vec2 c = spot();
    ASSERT_TRUE(VLMapUtility::isInsideMap(c));
    for (int dx = -5; dx <= 5; ++dx)
      for (int dy = -5; dy <= 5; ++dy) {
        const eng::Vec2 n = mapU().centerTilePosition({c.x + dx, c.y + dy});
        if (TileData* r = mapU().tileDataByTilePosition(n)) {
          fnd::RefPtr<TileData> hold(r);
          mapU().tileDelete(*r);
        }
      }
    ASSERT_EQ(gidAt(c), 0);
  }

  VLMapUtility& mapU() { return *farm->mapU(); }
  eng::TileMap& map() { return *farm->map(); }
  eng::EngineView& view() { return eng::Director::shared().view(); }

  // The view point (origin top left) of a tile's centre as the map is shown now.
  eng::Vec2 viewPointOf(eng::Vec2 tile) {
    const eng::Vec2 world = map().convertToWorldSpace(mapU().positionAt(tile));
    return eng::Director::shared().engineToView(world);
  }
  // The tile under a view point as the map is shown now.
  eng::Vec2 tileUnder(eng::Vec2 viewPoint) {
    const eng::Vec2 world = eng::Director::shared().viewToEngine(viewPoint);
    return mapU().convertNodeSpaceToTilePosition2(map().convertToNodeSpace(world));
  }
  void finger(eng::TouchPhase phase, int id, eng::Vec2 viewPoint) { view().queueTouch(phase, id, viewPoint); }
  void down(eng::Vec2 p, int id = 1) { finger(eng::TouchPhase::Began, id, p); }
  void moveTo(eng::Vec2 p, int id = 1) { finger(eng::TouchPhase::Moved, id, p); }
  void up(eng::Vec2 p, int id = 1) { finger(eng::TouchPhase::Ended, id, p); }
  // A tap: down and up in one frame. A tile away from the middle of the screen (off it, or where
  // the HUD's buttons lie) is first scrolled to the screen centre.
  void tap(eng::Vec2 tile) {
    eng::Vec2 p = viewPointOf(tile);
    if (p.x < 80 || p.x > 400 || p.y < 70 || p.y > 250) {
      map().setPosition(map().position() + eng::Vec2{240 - p.x, p.y - 160});
      p = viewPointOf(tile);
    }
    down(p);
    up(p);
    stepFrames(1);
  }
  // A drag of `frames` equal steps, one a frame, then the finger lifts.
  void drag(eng::Vec2 from, eng::Vec2 by, int frames = 4) {
    down(from);
    stepFrames(1);
    for (int i = 1; i <= frames; ++i) {
      moveTo({from.x + by.x * i / frames, from.y + by.y * i / frames});
      stepFrames(1);
    }
    up({from.x + by.x, from.y + by.y});
    stepFrames(1);
  }

  // Windows opened over the farm by kind, through a factory that makes a plain layer.
  void recordWindow(FarmWindow kind) {
    recorded_.push_back(kind);
    registerFarmWindow(kind, [this, kind](const FarmWindowRequest& r) {
      opened.push_back(kind);
      openedTiles.push_back(r.tile);
      return VLUILayer::create();
    });
  }
  std::vector<FarmWindow> opened;
  std::vector<TileData*> openedTiles;

  // A tile placed on the map through the map model.
  TileData* place(eng::Vec2 tile, int gid, int id) {
    mapU().tileMake(mapU().positionAt(tile), gid, id, false);
    return mapU().tileDataByTilePosition(tile);
  }
  // An object placed on the cells under a view point (where another object's bubble is drawn);
  // null unless the map puts it there.
  TileData* placeUnder(eng::Vec2 viewPoint, int gid, int id) {
    const eng::Vec2 t = tileUnder(viewPoint);
    TileData* r = place(mapU().centerTilePosition(t), gid, id);
    return r && mapU().tileDataByTilePosition(t) == r ? r : nullptr;
  }
  int gidAt(eng::Vec2 tile) { return mapU().cell(int(tile.x), int(tile.y)); }

 private:
  std::vector<FarmWindow> recorded_;
};
