#pragma once
// MiniGameTuto: the practice round of the snack toss, laid over the farm from the mini-game menu.
// Three fixed guests and three fixed foods that never run out; a finger shows the flick; three
// explanation pages come at fixed moments (at the start, at the first change of a guest's heart,
// at the first satisfied guest), the last one starting a 30-second clock. The end dims the round,
// shows the closing texts and counts the mini-game tutorial quest; the exit button brings the menu
// back.

#include <array>
#include <memory>
#include <vector>

#include "MiniGame/MyCharacter.h"
#include "MiniGame/MyTable.h"
#include "MiniGame/TossRound.h"
#include "UILayers/VLUILayer.h"
#include "engine/Menu.h"
#include "engine/TextLabel.h"
#include "foundation/Lifetime.h"

class VLTileBaseClass;
class User;

class MiniGameTuto : public VLUILayer {
 public:
  static constexpr int kTouchPriority = -1000100;
  static constexpr int kExitMenuTag = 42;
  static constexpr int kMenuTag = 86;
  static constexpr int kLateOverlayZ = 1000000;
  static constexpr int kGuests[3] = {501, 502, 503};

  static fnd::RefPtr<MiniGameTuto> layerWithLayer(VLTileBaseClass* farm);
  bool initWithLayer(VLTileBaseClass* farm);

  void onEnter() override;
  void onExit() override;
  void registerWithTouchDispatcher() override;
  void onTouchesBegan(const eng::TouchSet& touches) override;
  void onTouchesMoved(const eng::TouchSet& touches) override;
  void onTouchesEnded(const eng::TouchSet& touches) override;
  void onTouchesCancelled(const eng::TouchSet& touches) override;

  void update(float dt) override;
  void stopGame(int satisfied, int left);
  void stopWatch(float dt);
  // A guest's heart changed (watched every frame).
  void observeCurrentHP();
  void afterFirstBlood();
  void afterFirstKill();
  void confirmToQuitMiniGame();
  void pauseGame();
  void resumeGame();

  VLTileBaseClass* mainFarmScene() const { return mainFarmScene_.get(); }
  MyTable* table() const { return table_.get(); }
  const std::shared_ptr<EatenList>& eatenList() const { return eatenList_; }
  const std::vector<fnd::RefPtr<MyCharacter>>& charaArray() const { return charaArray_; }
  eng::Menu* myMenu() const { return myMenu_.get(); }
  eng::Sprite* clock() const { return clock_.clock.get(); }
  eng::Sprite* fingerSpr() const { return finger_.get(); }
  eng::Node* overlay() const { return overlay_.get(); }
  eng::TextLabel* finalText1() const { return finalText1_.get(); }
  eng::TextLabel* finalText2() const { return finalText2_.get(); }
  bool ifFirstBlood() const { return ifFirstBlood_; }
  bool okToShowSecondMessage() const { return okToShowSecondMessage_; }
  bool ifFirstKill() const { return ifFirstKill_; }
  bool gameStoped() const { return gameStoped_; }
  int unlockedChara() const { return unlockedChara_; }
  eng::Size myWinSize() const { return myWinSize_; }
  float scale() const { return scale_; }
  const char* kindName() const override { return "MiniGameTuto"; }

 private:
  void showOverlay(const char* titleKey, const char* textKey, int z, std::function<void()> onClose);
  std::array<fnd::RefPtr<eng::TextLabel>, 2> shadedTexts(const char* titleKey, const char* textKey) const;
  void startFinger();

  fnd::WeakRef<VLTileBaseClass> mainFarmScene_;
  User* user_ = nullptr;
  eng::Size myWinSize_;
  float scale_ = 1;
  fnd::RefPtr<MyTable> table_;
  std::shared_ptr<EatenList> eatenList_ = std::make_shared<EatenList>();
  std::vector<fnd::RefPtr<MyCharacter>> charaArrayLoaded_;
  std::vector<fnd::RefPtr<MyCharacter>> charaArray_;
  std::vector<float> lastHP_;
  tossround::Clock clock_;
  fnd::RefPtr<eng::Menu> myMenu_;
  fnd::RefPtr<eng::TextLabel> finalText1_, finalText2_;
  fnd::RefPtr<eng::Sprite> finger_, scone_;
  fnd::RefPtr<eng::Node> overlay_;
  bool ifFirstBlood_ = false;
  bool okToShowSecondMessage_ = false;
  bool ifFirstKill_ = false;
  bool gameStoped_ = false;
  bool clockDue_ = false;
  bool left_ = false;
  int unlockedChara_ = 0;
};
