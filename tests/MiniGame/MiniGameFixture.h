#pragma once
// A player with the packaged tables and the mini-game's foods and guests, on a phone director
// stepped at exactly 60 frames a second, with sounds recorded and flicks injected as touches.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Data/UserData.h"
#include "HeadlessGame.h"
#include "TestGameContext.h"
#include "TestSupport.h"
#include "MiniGame/MiniGameLinks.h"
#include "MiniGame/MiniGameRoster.h"
#include "MiniGame/MyCharacter.h"
#include "MiniGame/MyFood.h"
#include "MiniGame/MySingleTon.h"
#include "MiniGame/VivavIzazid.h"
#include "UILayers/VLUIConfirmLayer.h"
#include "User.h"
#include "Util/VLUtil.h"
#include "VLPlistClass.h"
#include "crypto/Random.h"
#include "engine/Director.h"
#include "engine/HeadlessClock.h"
#include "engine/Renderer.h"
#include "engine/TouchDispatcher.h"
#include "foundation/Log.h"
#include "foundation/RunLoop.h"

class MiniGameFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    fnd::setLogLevel(fnd::LogLevel::Warning);
    eng::Director& d = eng::Director::shared();
    d.reset();
    eng::DeviceProfile p;
    eng::DeviceProfile::byName("phone", p);
    d.configure(p);
    clock.emplace();
    audio = testsupport::useBuiltPackage();
    cry::Random::shared().seed(7);
    MiniGameLinks::reset();
    plist = testsupport::installBuiltTables();
    MySingleTon::loadAllTexture();
    MySingleTon::addSheet("mirel_minigame");

    user = User::initForRestart();
    user->status()->setTutorialFinished(true);
    user->setXp_to_next_level(10000);
    testsupport::gameContext().user = user;
    for (int id : {101, 102, 103, 201, 202, 203, 301, 303, 304, 106})
      st()->foodPossession().set(fnd::Value(std::to_string(id)), fnd::Value(20));
    user->setSelectedFood(fnd::Value::array({101, 201, 301}));
    user->setSelectedStage(0);
  }

  void TearDown() override {
    scene = nullptr;
    eng::Director::shared().reset();
    fnd::RunLoop::main().drain();
    MiniGameLinks::reset();
    testsupport::uninstallTables();
    testsupport::resetGameContext();
    user = nullptr;
    plist = nullptr;
    clock.reset();
  }

  UserData* st() const { return user->status(); }

  // The event of the packaged table as the player's current event.
  void useEvent() {
    fnd::Array rows = plist->getPlistArray("event");
    ASSERT_FALSE(rows.empty());
    st()->setLimitedEventInfo(fnd::Array{rows.back()});
    st()->setMiniGameEventCurrentId(rows.back().get("event_id").intValue());
  }

  // Builds the lists, the round of a type on a running scene, and presses its start dialog.
  VivavIzazid* startRound(int type, bool pressStart = true) {
    MiniGameRoster::build(user.get(), type != 0);
    scene = VivavIzazid::sceneWithType(type);
    eng::Director::shared().runWithScene(scene.get());
    clock->stepFrames(1);
    VivavIzazid* r = round();
    if (r && pressStart && r->startDialog()) {
      r->startDialog()->pushOk();
      clock->stepFrames(1);
    }
    return r;
  }
  VivavIzazid* round() const {
    return scene && !scene->children().empty() ? dynamic_cast<VivavIzazid*>(scene->children().front().get()) : nullptr;
  }
  void frames(int n) { clock->stepFrames(n); }
  void seconds(double s) { clock->stepFrames(int(std::lround(s * 60))); }

  // --- touches (engine points; the dispatcher takes view points) ---
  eng::Vec2 toView(eng::Vec2 p) const { return eng::Director::shared().engineToView(p); }
  fnd::RefPtr<eng::Touch> down(int id, eng::Vec2 at) {
    auto t = fnd::makeRef<eng::Touch>(id, toView(at), 0.0);
    eng::Director::shared().touchDispatcher().touchesBegan(eng::TouchSet({t.get()}));
    return t;
  }
  void move(eng::Touch* t, eng::Vec2 to) {
    t->moveTo(toView(to), 0.0);
    eng::Director::shared().touchDispatcher().touchesMoved(eng::TouchSet({t}));
  }
  void up(eng::Touch* t) { eng::Director::shared().touchDispatcher().touchesEnded(eng::TouchSet({t})); }

  // The drag step whose flight velocity points from `from` to `to` (upwards).
  static eng::Vec2 aimStep(eng::Vec2 from, eng::Vec2 to, float dy = 10) {
    const float vy = (dy + 1) * (dy + 1);
    const float vx = vy * (to.x - from.x) / (to.y - from.y);
    const float dx = vx >= 1 ? std::sqrt(vx) - 1 : -std::sqrt(1 - vx);
    return {dx, dy};
  }

  // Flicks the table's food on plate `plate` at the guest point `target`: picked up, dragged up
  // above the release line in 1-frame steps, a last aimed step, released. Returns the thrown food.
  fnd::RefPtr<MyFood> flick(int plate, eng::Vec2 target) {
    VivavIzazid* r = round();
    fnd::RefPtr<MyFood> food = r->table()->foodArray()[size_t(plate)];
    eng::Vec2 at = food->position();
    auto t = down(1, at);
    frames(1);
    const float line = VivavIzazid::kReleaseLine * r->myWinSize().height;
    while (at.y < line + 12) {
      at = at + eng::Vec2{0, 12};
      move(t.get(), at);
      frames(1);
    }
    const eng::Vec2 step = aimStep(food->position(), target);
    at = at + step;
    move(t.get(), at);
    frames(1);
    up(t.get());
    return food;
  }

  // Flicks until the food has landed or gone (at most `limit` frames after the throw).
  fnd::RefPtr<MyFood> flickAndLand(int plate, eng::Vec2 target, int limit = 90) {
    fnd::RefPtr<MyFood> food = flick(plate, target);
    for (int i = 0; i < limit && food->parent() && !food->isFading(); ++i) frames(1);
    return food;
  }

  // The table plate holding a food of the guest's craved category (any plate when none matches).
  int plateFor(const MyCharacter& guest) const {
    const auto& foods = round()->table()->foodArray();
    for (size_t i = 0; i < foods.size(); ++i)
      if (guest.cravingFood() && foods[i]->foodId() == guest.cravingFood()->foodId()) return int(i);
    for (size_t i = 0; i < foods.size(); ++i)
      if (guest.cravingFood() && foods[i]->categoryId() == guest.cravingFood()->categoryId()) return int(i);
    return 0;
  }

  std::optional<eng::HeadlessClock> clock;
  eng::RecordingAudioBackend* audio = nullptr;
  std::unique_ptr<VLPlistClass> plist;
  fnd::RefPtr<User> user;
  fnd::RefPtr<eng::Scene> scene;
};
