#pragma once
// MiniGameMainMenuLayer: the snack-toss mini-game's first screen, laid over the farm by the farm's
// mini-game building. Play leads to the stage selection (leaving the farm), the tutorial button
// opens the practice round over the farm, the gallery button opens the character gallery over the
// farm, and exit gives the farm back its music, buttons and input.

#include <string>

#include "UILayers/VLUILayer.h"
#include "engine/Menu.h"
#include "foundation/Lifetime.h"

class VLTileBaseClass;

class MiniGameMainMenuLayer : public VLUILayer {
 public:
  static constexpr int kMenuTag = 86;      // the menu on the farm
  static constexpr int kGalleryTag = 81;   // the gallery on the farm
  static constexpr int kMessageTag = 17;
  static constexpr int kGlowTag = 69;
  static constexpr int kFarmZ = 4;

  static fnd::RefPtr<MiniGameMainMenuLayer> layerWithLayer(VLTileBaseClass* farm);
  bool initWithLayer(VLTileBaseClass* farm);

  void startMiniGameCallback();
  void startTutorialCallBack();
  void MirelCharacterGallaryMake();
  void exitCallback();
  void enableMainFarmScene();
  void messageWindowMake(const std::string& title, const std::string& description1);
  void fadeOutBackGroundMusicAndChangeScene();
  void fadeOutBackGroundMusicScheduler(float dt);

  // The play, tutorial and gallery pictures for a language's name column ("name_ja" ...).
  struct Pictures {
    const char* play;
    const char* help;
    const char* gallery;
  };
  static Pictures picturesFor(const std::string& nameColumn);

  VLTileBaseClass* mainFarmScene() const { return mainFarmScene_.get(); }
  void setMainFarmScene(VLTileBaseClass* farm) { mainFarmScene_ = farm; }
  eng::Menu* menu() const { return menu_.get(); }
  eng::MenuItem* playButton() const { return play_.get(); }
  eng::MenuItem* tutorialButton() const { return tutorial_.get(); }
  eng::MenuItem* galleryButton() const { return gallery_.get(); }
  eng::MenuItem* exitButton() const { return exit_.get(); }
  const char* kindName() const override { return "MiniGameMainMenuLayer"; }

 private:
  fnd::WeakRef<VLTileBaseClass> mainFarmScene_;
  fnd::RefPtr<eng::Menu> menu_;
  fnd::RefPtr<eng::MenuItem> play_, tutorial_, gallery_, exit_;
  float tempVolume_ = 0;
  bool acted_ = false;
};
