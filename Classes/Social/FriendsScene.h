#pragma once
// FriendsScene: another player's farm, read only. The farm is downloaded from the game server
// ("/farm2/dl") as a FarmSnapshot and drawn on the same tiled map as the own farm with a map model
// of its own; it scrolls and pinches but is not worked. A status window names the owner, a next
// button moves on through the same list, and random farms carry an add-friend button.
//
// A visit lives over the world map (tag 150, z 500; close and next go back to the map) or, for a
// row of the limited-event ranking, as a scene of its own whose close returns to the farm.
//
// The visited farm lives only in the visit's own copy: the player object's shown tiles point at
// that copy while the visit runs, and the player's record is never written. A reply that comes
// after the visit left is dropped.
#include <cstddef>
#include <span>
#include <string>

#include "Social/SocialUi.h"
#include "UILayers/VLUILayer.h"
#include "engine/Menu.h"
#include "engine/TileMap.h"
#include "foundation/Lifetime.h"
#include "foundation/Value.h"

class WorldMapScene;
class VLMapUtility;
class SelectorAnimations;
namespace eng {
class PinchGestureRecognizer;
}

class FriendsScene : public VLUILayer {
 public:
  enum class Variant { Friend, Random, Beginner, Featured, Ranking };
  static constexpr int kStatusTag = 20, kNextMenuTag = 10, kErrorZ = 1456;
  // A snapshot larger than this, or with more tiles than the map holds, is refused.
  static constexpr size_t kMaxSnapshotBytes = 8u << 20;
  static constexpr size_t kMaxSnapshotTiles = 6400;
  // A visited farm shows at most this many flying decorations (each is built and drawn every
  // frame); the rest of a longer list is left out with a logged warning.
  static constexpr size_t kMaxSnapshotFlyingDecos = 500;
  static constexpr float kMaxScale = 1.2f, kPhoneMinScale = 0.48f, kPadMinScale = 0.6f;

  static fnd::RefPtr<FriendsScene> friendFarm(WorldMapScene* map, const fnd::Value& row);
  static fnd::RefPtr<FriendsScene> randomFarm(WorldMapScene* map, const fnd::Value& row);
  static fnd::RefPtr<FriendsScene> randomBeginnerFarm(WorldMapScene* map, const fnd::Value& row);
  static fnd::RefPtr<FriendsScene> featuredFarm(WorldMapScene* map, const fnd::Value& row);
  static fnd::RefPtr<FriendsScene> friendFarmWithFriendInfo(const fnd::Value& row, bool all);
  // A new scene holding a ranking visit: what the event ranking opens.
  static fnd::RefPtr<eng::Scene> rankingVisitScene(const fnd::Value& row, bool all);

  FriendsScene();
  ~FriendsScene() override;
  const char* kindName() const override { return "FriendsScene"; }

  // Reads and draws a snapshot; false (with the load-error dialog) when it is refused.
  bool decordFarm(std::span<const uint8_t> bytes);
  void defaultFeatured();
  std::string friendName() const;
  void statusWindow(const std::string& name, int level);
  void featuredStatus(int iconId);

  void quit();
  void callbackMyVillage();
  void nextFriendScene();
  void pushNext();
  void pushAdd();
  void okCallback();
  void renshaCheck();
  void makepinch(eng::PinchGestureRecognizer& recognizer);
  // The map's scale after a pinch step of scale s, within the limits.
  float pinchTo(float s);

  void registerWithTouchDispatcher() override;
  bool onTouchBegan(eng::Touch& touch) override;
  void onTouchMoved(eng::Touch& touch) override;
  void onTouchEnded(eng::Touch& touch) override;
  void onTouchCancelled(eng::Touch& touch) override;
  void onExit() override;

  Variant variant() const { return variant_; }
  const std::string& userCode() const { return userCode_; }
  const fnd::Dict& tiles() const { return tiles_; }
  bool farmLoaded() const { return loaded_; }
  bool isLoading() const { return loading_.showing(); }
  eng::TileMap* map() const { return map_.get(); }
  VLMapUtility* mapU() const { return mapU_.get(); }
  eng::MenuItem* addButton() const { return addButton_; }
  eng::MenuItem* nextButton() const { return nextButton_; }
  eng::MenuItem* closeButton() const { return closeButton_; }
  float currentScale() const { return currentScale_; }

 private:
  static fnd::RefPtr<FriendsScene> make(Variant variant, WorldMapScene* map, const fnd::Value& row, bool all);
  bool setup(Variant variant, WorldMapScene* map, const fnd::Value& row, bool all);
  void deferredInit();
  void farmReply(const fnd::URLResult& result);
  void loadError(const char* titleKey, const char* textKey);
  void restorePlayerFarm();
  void deaccelerate(float dt);
  eng::Node* statusPanel();
  // The owner's name on the status window (tag 99 at z 3 is the caller's).
  static fnd::RefPtr<eng::TextLabel> nameLabel(const std::string& name);
  static constexpr float kNameWidth = 96, kNameHeight = 24;

  Variant variant_ = Variant::Friend;
  fnd::WeakRef<WorldMapScene> worldMap_;
  fnd::Value friendInfo_;
  bool all_ = false;
  std::string userCode_, userIsu_;
  int level_ = 0, iconId_ = 0;
  fnd::RefPtr<eng::TileMap> map_;
  fnd::RefPtr<VLMapUtility> mapU_;
  fnd::RefPtr<SelectorAnimations> waku_;
  fnd::RefPtr<eng::PinchGestureRecognizer> pinchRecognizer_;
  eng::MenuItem* addButton_ = nullptr;
  eng::MenuItem* nextButton_ = nullptr;
  eng::MenuItem* closeButton_ = nullptr;
  fnd::Dict tiles_;
  fnd::Array decos_;
  bool loaded_ = false;
  bool farmLoading_ = false;
  bool isPinching_ = false, isDragging_ = false;
  eng::Vec2 scrollDistance_;
  float currentScale_ = 1;
  social::LoadingOverlay loading_;
};
