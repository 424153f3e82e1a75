#pragma once
// A real farm scene, headless: a phone director (or the device a test names), the built resources
// and data tables, an offline recording store and purchase client, a fresh player (tutorial
// finished unless a test says otherwise) as the shared player, and a VLTileBaseClass made by its
// node factory and running in a scene. Time moves only through advance() / stepFrames(), which
// move the program's clock and the director together.
//
// Use it directly (TEST_F(FarmSceneFixture, ...)) or derive and change the player before the farm
// is built:
//
//   class MyFarm : public FarmSceneFixture {
//     void prepare(UserData& data) override { data.setLv(7); }
//   };
//
// After SetUp the farm is built and its scene has entered; its opening (1.0 s fade, 0.6 s wait)
// has not run yet: call finishOpening() for a farm that takes input and runs its event loop.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Data/UserData.h"
#include "Farm/VLMapUtility.h"
#include "Farm/VLTileBaseClass.h"
#include "User.h"
#include "VLEventManager.h"
#include "VLPlistClass.h"
#include "RecordingStoreClient.h"
#include "engine/AudioEngine.h"
#include "engine/HeadlessClock.h"
#include "engine/Node.h"
#include "services/Store.h"

class FarmSceneFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Changes the new player's record before the farm is built (default: nothing).
  virtual void prepare(UserData& data) {}
  // Whether the player has finished the tutorial (default: yes).
  virtual bool tutorialFinished() const { return true; }
  // The device profile the director is configured with before the farm is built (default: "phone").
  virtual const char* device() const { return "phone"; }

  // Makes another farm scene for the same player and runs it in place of the current one.
  void rebuildFarm();
  // Builds `layer` (init) as the farm scene and runs it in place of the current one; for tests
  // that need a subclass of the scene.
  void runFarm(fnd::RefPtr<VLTileBaseClass> layer);
  // Runs the engine for a span of virtual time, a frame (1/60 s) at a time.
  void advance(double seconds);
  void stepFrames(int frames = 1);
  // Runs the opening of the farm (fade and wait) so that setInputEnalded has run.
  void finishOpening() { advance(1.7); }
  // A tap at a point of the screen (world points) through the engine's touch path: queued on the
  // view as a device delivers it, then the two frames that handle it.
  void tapAt(eng::Vec2 world);
  // The same at the middle of a node.
  void tap(eng::Node* node);

  // Lets the farm open quietly (from prepare()): the first-purchase offer seen today, the newest
  // sale of the table and this version's gift taken.
  void openQuietly(UserData& data);
  // Pushes an event on the farm queue.
  void pushEvent(int value, int priority, const std::string& callback);
  VLEventManager& queue() { return VLEventManager::farmEventManager(); }
  UserData& data() { return *user->status(); }

  std::optional<eng::HeadlessClock> clock;
  eng::RecordingAudioBackend* audio = nullptr;
  std::shared_ptr<svc::FakeStore> store;
  // The store purchase client the farm sees (installed in the game context); a test may
  // install another before the farm is built (in prepare) or rebuilt.
  RecordingStoreClient storeClient;
  std::unique_ptr<VLPlistClass> plist;
  fnd::RefPtr<User> user;
  fnd::RefPtr<eng::Scene> scene;
  fnd::RefPtr<VLTileBaseClass> farm;

 private:
  void buildFarm();
};
