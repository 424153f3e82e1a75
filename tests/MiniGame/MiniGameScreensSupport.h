/*
 * Puts a mini-game screen up as the Director's scene, drives it with injected touches and reads
 * back what it shows and plays. A test calls runScreen() first and passes the returned screen, or
 * nodes below it, to the other helpers. The fixture's scene member keeps the current scene alive.
 */
#pragma once
// The mini-game screens' tests: a player whose markets are all unlocked and who has met the
// first stage's guests, taps on nodes, the texts a screen shows, and the message box of tag 60.

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "MiniGame/FoodAmmoSelection.h"
#include "MiniGame/StageSelection.h"
#include "MiniGameFixture.h"
#include "UILayers/VLUImessageWindowLayer.h"
#include "engine/TextLabel.h"
#include "foundation/Bundle.h"

class ScreensFixture : public MiniGameFixture {
 protected:
  // The roster is built last because it reads the unlocks set just before it.
  void SetUp() override {
    MiniGameFixture::SetUp();
    for (const fnd::Value& row : plist->getPlistArray("FoodMirel")) st()->marketUnlock().set(fnd::Value(row.get("id").intValue()), fnd::Value(true));
    for (int id : {501, 502, 503}) st()->charaUnlockStatus().set(fnd::Value(std::to_string(id)), fnd::Value(1));
    MiniGameRoster::build(user.get(), false);
  }

  template <class T>
  T* runScreen(fnd::RefPtr<eng::Scene> next) {
    scene = std::move(next);
    eng::Director& d = eng::Director::shared();
    // Only the first screen of a test starts the Director; later ones replace the running scene.
    if (d.runningScene()) d.replaceScene(scene.get());
    else d.runWithScene(scene.get());
    frames(2);
    return screen<T>();
  }
  template <class T>
  T* screen() const {
    eng::Scene* running = eng::Director::shared().runningScene();
    return running && !running->children().empty() ? dynamic_cast<T*>(running->children().front().get()) : nullptr;
  }

  // A tap at a node's centre (in world points).
  void tap(const eng::Node* node) {
    const eng::Size s = node->contentSize();
    tapAt(node->convertToWorldSpace({s.width / 2, s.height / 2}));
  }
  void tapAt(eng::Vec2 p) {
    auto t = down(1, p);
    frames(1);
    up(t.get());
    frames(1);
  }
  void drag(eng::Vec2 from, eng::Vec2 to, int steps = 6) {
    auto t = down(1, from);
    frames(1);
    // Moves in equal parts, one per frame, and ends exactly on the target: 60 points in 6 steps
    // give 10, 20 and so on up to 60. The step count must be at least 1 for any movement.
    for (int i = 1; i <= steps; ++i) {
      move(t.get(), from + (to - from) * (float(i) / float(steps)));
      frames(1);
    }
    up(t.get());
    frames(1);
  }

  bool played(const std::string& sound) const {
    const auto effects = audio->playedEffects();
    return std::find(effects.begin(), effects.end(), sound) != effects.end();
  }

  static void collectTexts(const eng::Node* node, std::vector<std::string>& out) {
    if (auto* l = dynamic_cast<const eng::TextLabel*>(node)) out.push_back(l->string());
    for (const auto& c : node->children()) collectTexts(c.get(), out);
  }
  // A null node simply shows nothing, and hidden labels count as shown.
  static bool showsText(const eng::Node* node, const std::string& key) {
    std::vector<std::string> texts;
    if (node) collectTexts(node, texts);
    return std::find(texts.begin(), texts.end(), fnd::localized(key)) != texts.end();
  }
  // The open message box of a screen (tag 60), or null.
  static VLUImessageWindowLayer* message(const eng::Node* screen) {
    return screen ? dynamic_cast<VLUImessageWindowLayer*>(screen->getChildByTag(60)) : nullptr;
  }
  void closeMessage(const eng::Node* screen) {
    if (VLUImessageWindowLayer* box = message(screen)) box->messageCancelCallback(nullptr);
    // The second passes even when no box was open.
    seconds(1);
  }
};
