#pragma once
// FarmContext: what the parts of the farm scene share. The scene owns one and hands it to each of
// its concerns (input, placement, the rabbit's work queue and cultivation, harvest, mushrooms, the
// HUD, the event loop); a concern keeps the state only it uses itself and reaches the others, and
// the scene's tools and player, through here.
//
// Main thread only. The scene fills the tools during its construction; each is null until then.

#include <memory>

#include "engine/Geometry.h"
#include "foundation/Ref.h"

class FarmEventLoop;
class FarmHarvest;
class FarmHud;
class FarmInput;
class FarmMushrooms;
class FarmPlacement;
class FarmWork;
class NetworkClass;
class PopupSelector;
class SelectorAnimations;
class TileData;
class User;
class VLEvent;
class VLMapUtility;
class VLMirelAnimation;
class VLPlistClass;
class VLTileBaseClass;
class VLWindowUtility;

struct FarmContext {
  FarmContext();
  ~FarmContext();
  FarmContext(const FarmContext&) = delete;
  FarmContext& operator=(const FarmContext&) = delete;

  // The scene itself: the layer the concerns add their nodes to, schedule on and guard their
  // callbacks with, and whose operations (the ones other screens call too) they use for what lies
  // outside them.
  VLTileBaseClass* scene = nullptr;

  // ----- the concerns, each owned by the scene (null until it makes them) -----
  FarmWork* work = nullptr;  // the rabbit's work queue and cultivation
  FarmHarvest* harvest = nullptr;
  FarmMushrooms* mushrooms = nullptr;
  FarmInput* input = nullptr;
  FarmPlacement* placement = nullptr;
  FarmHud* hud = nullptr;
  FarmEventLoop* eventLoop = nullptr;

  // ----- the scene's tools and the state its concerns share -----
  fnd::RefPtr<SelectorAnimations> waku_;
  fnd::RefPtr<PopupSelector> popup_;
  User* user_ = nullptr;
  NetworkClass* network_ = nullptr;
  VLPlistClass* plist_ = nullptr;
  bool moveFlag = false;
  bool plantLock = false;
  fnd::RefPtr<VLMapUtility> mapU_;
  std::unique_ptr<VLWindowUtility> winU_;
  fnd::RefPtr<TileData> movingtile;
  fnd::RefPtr<VLEvent> _handlingEvent;
  bool isEventFinished = true;
  bool enableMoveTool_ = false;
  bool bubbleClicked = false;
  VLMirelAnimation* _mirel = nullptr;  // a child of the map
  bool _isMovableMapAtEditMode = false;
  float currentScale = 1;
  bool _harvestTouch = false;
  bool _isCrossBreedingTutorial = false;
};
