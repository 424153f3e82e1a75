#pragma once
// CharacterGallaryScene: the collection screen over the farm. Its characters tab shows the listed
// characters as cards (not yet met, met but locked, owned, on the farm): a met character is
// unlocked for its price in jewels, an owned one is sent to the farm, whose placement mode puts it
// down as a character decoration. Its sweets tab shows the listed sweets with their picture, their
// name and a star rating of their snack power, and counts how many are collected. Opening it grants
// the secret character once the queen of hearts is owned.
//
// It is opened over the farm (z 4, tag 81) from the status menu or the secret-character notice,
// and from the mini-game menu; closed, it returns to the farm, or to a new mini-game menu when it
// was opened from there (made by the maker set below). It holds the farm weakly.
//
// Main thread only.

#include <functional>
#include <string>
#include <vector>

#include "UILayers/VLUILayer.h"
#include "engine/Menu.h"
#include "engine/Sprite.h"
#include "engine/TableView.h"
#include "engine/TextLabel.h"
#include "foundation/Lifetime.h"
#include "foundation/Value.h"

class VLTileBaseClass;
class UserLanguage;

class CharacterGallaryScene : public VLUILayer, public eng::TableViewDataSource, public eng::TableViewDelegate {
 public:
  static constexpr int kTag = 81, kZ = 4;
  static constexpr int kMiniGameMenuTag = 86, kMiniGameMenuZ = 4;
  static constexpr int kContentTag = 1, kPanelTag = 1;
  static constexpr int kJewelShopZ = 10, kJewelShopTag = 48, kMessageTag = 17;
  static constexpr int kSecretDialogZ = 2000, kUnlockDialogZ = 1999, kJewelQuestionZ = 255;
  static constexpr int kHeroine = 500, kQueen = 515, kSecretChara = 599;
  // The lists' height between the gold bars over their top and bottom; a character's row is half
  // of it, so two whole rows of cards show at rest, their name strips clear of the lower bar.
  static constexpr float kListBar = 14, kListHeight = 0.67f * 320 - 2 * kListBar;
  static constexpr eng::Size kCropCellSize{66, 80}, kCharaCellSize{66, kListHeight / 2};
  static constexpr unsigned kColumns = 3;

  // The mini-game menu a gallery opened from it goes back to, made over the farm (the mini-game
  // screens install it). Without one, the gallery falls back to the farm's window registry.
  using MiniGameMenuMaker = std::function<fnd::RefPtr<VLUILayer>(VLTileBaseClass* farm)>;
  static void setMiniGameMenuMaker(MiniGameMenuMaker maker);

  static fnd::RefPtr<CharacterGallaryScene> layerWithLayer(VLTileBaseClass* farm, bool fromRenameMenu);
  bool initWithLayer(VLTileBaseClass* farm, bool fromRenameMenu);
  ~CharacterGallaryScene() override;

  // The stars of a snack power, read as a float (49.2 is above 49): above 49 five, above 34 four,
  // above 24 three, below 10 one, else two.
  static int starsFor(float snackPower);

  // --- tabs ---
  void setTab(int tab);
  void charaTabCallBack() { setTab(0); }
  void foodTabCallback() { setTab(1); }

  // --- eng::TableViewDataSource / eng::TableViewDelegate ---
  eng::Size cellSizeForTable(eng::TableView& table) override;
  unsigned numberOfCellsInTableView(eng::TableView& table) override;
  fnd::RefPtr<eng::TableViewCell> table(eng::TableView& table, unsigned cellAtIndex) override;
  void table(eng::TableView& table, eng::TableViewCell& cellTouched) override;
  // What a touch on card or sweet i does (the table's delegate calls them).
  void selectChara(unsigned index, bool fromTab = false);
  void selectCrop(unsigned index, bool fromTab = false);

  // --- unlocking ---
  void purchaseCharaCallBack();
  void confirmToUnlock();
  void confirmOKToUnlock();
  void enableInput() { setIsInputEnabled(true); }
  void confirmToGoJewelShop();
  void jewelWindowMake();
  void messageWindowMake(const std::string& title, const std::string& description1);

  // --- placing and closing ---
  void placeCharaCallBack();
  void gallaryCancelCallback();
  void gallaryCancelCallback2();
  void enableMainFarmScene();
  void MiniGameMenuLayerMake();

  // --- the secret character ---
  // Grants it when due (queen owned, secret one not): saved, with its notice.
  void showSelectedCharaUnlocked();
  // The same grant without the notice and the save.
  void checkUnlockSecretChara();
  // Scrolls the characters table to the end of the list.
  void rolldown();

  // --- lists and counters ---
  void getUsableChara();
  void updateCharaAchievement();

  // --- what tests read ---
  VLTileBaseClass* mainFarmScene() const { return farm_.get(); }
  bool fromRenameMenu() const { return fromRenameMenu_; }
  int tabNow() const { return tabNow_; }
  const std::vector<fnd::Value>& usableChara() const { return usableChara_; }
  const std::vector<fnd::Value>& visibleFood() const { return visibleFood_; }
  int lastSelectedChara() const { return lastSelectedChara_; }
  int lastSelectedCrops() const { return lastSelectedCrops_; }
  int foodAll() const { return foodAll_; }
  int foodPossed() const { return foodPossed_; }
  int unlockCharaID() const { return unlockCharaID_; }
  eng::TableView* charaTable() const { return charaTable_.get(); }
  eng::TableView* cropTable() const { return cropTable_.get(); }
  eng::MenuItem* placeButton() const { return placeButton_.get(); }
  eng::MenuItem* unlockButton() const { return unlockButton_.get(); }
  eng::TextLabel* headerLabel() const { return header_.get(); }
  eng::TextLabel* counterLabel() const { return counter_.get(); }
  eng::TextLabel* nameLabel() const { return name_.get(); }
  // The stars picture shown ("stars_x3.png" ...), empty when none.
  const std::string& starsShown() const { return starsShown_; }
  // The picture the panel shows now or is fading to (a character's animation name, a sweet's
  // picture, "questionmark.png").
  const std::string& pictureShown() const { return pictureShown_; }
  const char* kindName() const override { return "CharacterGallaryScene"; }

 private:
  void buildScreen();
  void buildTables();
  fnd::RefPtr<eng::ImageMenuItem> button(const std::string& file, float scale, eng::Vec2 pressedShift,
                                         eng::Color3B disabledTint, std::function<void()> tap);
  void showButtons(bool place, bool unlock);
  int stateOf(int charaId) const;
  bool sweetKnown(int id) const;
  bool sweetCollected(int id) const;
  std::string nameOf(const fnd::Value& row) const;
  std::string marketName(int id) const;
  // Fades the sprite of a slot out (or waits as long) and puts the one `make` builds in its place.
  void swapPicture(fnd::RefPtr<eng::Sprite> CharacterGallaryScene::*slot, bool fadeOut,
                   std::function<fnd::RefPtr<eng::Sprite>(CharacterGallaryScene&)> make);
  void changeImage(const std::string& file, bool known);
  void changeAnimation(const std::string& name, bool met);
  void changeRank(const std::string& stars);
  void removeStars();
  void fadeIn(eng::Sprite* node);
  eng::Vec2 panelPoint(float x, float y) const;

  fnd::WeakRef<VLTileBaseClass> farm_;
  bool fromRenameMenu_ = true;
  int tabNow_ = 0;
  std::vector<fnd::Value> usableChara_, visibleFood_;
  int lastSelectedChara_ = 0, lastSelectedCrops_ = 0;
  int foodAll_ = 0, foodPossed_ = 0;
  fnd::Value tmpUnlockDictionary_;
  int unlockCharaID_ = 0;
  fnd::RefPtr<UserLanguage> lang_;
  std::string starsShown_, pictureShown_;

  fnd::RefPtr<eng::Node> content_;
  fnd::RefPtr<eng::Node> panel_;
  fnd::RefPtr<eng::Menu> menu_, panelMenu_;
  fnd::RefPtr<eng::ImageMenuItem> charaTab_, foodTab_, placeButton_, unlockButton_;
  fnd::RefPtr<eng::TextLabel> header_, counter_, name_;
  fnd::RefPtr<eng::Sprite> picture_, stars_;
  fnd::RefPtr<eng::TableView> charaTable_, cropTable_;
  eng::Size panelSize_;
};
