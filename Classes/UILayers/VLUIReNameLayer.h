#pragma once
// VLUIReNameLayer: the farm status menu, opened from the farm's status window. Its rows open the
// picture book, rename the farm, go back to the title, open the world map of friends' farms and
// the character gallery; its corner items prompt for a rating, open the maker's page in the
// platform store and close the menu.
//
// Renaming happens in a small popup with a system text field in the player's font at 20 pt: an
// edit is refused when it brings in a forbidden character or a control character (names are
// shown to other players) or when the name would be 142 points wide or more; the return key
// refuses an empty name. Ending the edit stores the name, counts the rename quest and closes the
// menu, whose finish callback lets the farm show the new name.
//
// The title and the world map are scenes of other parts of the game, reached through the scene
// makers set below; while one is not set its row says so in the log and closes the menu.
//
// Main thread only.

#include <functional>
#include <string>
#include <string_view>

#include "UILayers/VLUILayer.h"
#include "engine/Director.h"
#include "engine/Menu.h"
#include "ui/Controls.h"

class VLUIReNameLayer : public VLUILayer, public ui::TextField::Delegate {
 public:
  static constexpr int kRenamePopupTag = 555, kRenamePopupZ = 999, kRenameMenuTag = 11;
  static constexpr int kInnerLayerZ = 50, kWhiteLayerZ = 5999, kRatingZ = 255;
  static constexpr float kNameWidthLimit = 142, kCommentWidthLimit = 500, kFieldFontSize = 20;
  static constexpr float kFadeStep = 0.05f, kVolumeStep = 0.025f, kTitleFade = 1.4f;

  using SceneMaker = std::function<fnd::RefPtr<eng::Scene>()>;
  static void setTitleSceneMaker(SceneMaker maker);
  static void setWorldMapSceneMaker(SceneMaker maker);

  static fnd::RefPtr<VLUIReNameLayer> layerWithLayer(VLUILayer* opener, eng::Node* label);
  bool initWithLayer(VLUILayer* opener, eng::Node* label);
  ~VLUIReNameLayer() override;

  // YES when the text holds none of the forbidden characters (nor a control character).
  static bool validString(std::string_view text);
  // The width of the text on one line in the player's font at 20 pt.
  static float textWidth(const std::string& text);

  const std::string& farmName() const { return farmName_; }
  void setFarmName(std::string name) { farmName_ = std::move(name); }
  void setOpenBookFuncCallback(std::function<void()> fn) { openBook_ = std::move(fn); }
  void setCharaPageFuncCallback(std::function<void()> fn) { openChara_ = std::move(fn); }
  VLUILayer* mainFarmScene() const { return sendLayer(); }

  // --- the items ---
  void startOutfit();
  void createRenamePopup();
  void createCommentPopup();
  void startBackToTitle();
  void startMap();
  void startChara();
  void backCallback();
  void appStoreCallback();
  void ratingCallback();
  void finishRatingPop();
  void doneRenamePopup();
  void finishInputText();
  void fadeOutBackGroundMusicScheduler(float dt);

  // --- ui::TextField::Delegate ---
  bool shouldChange(ui::TextField& field, size_t utf16Loc, size_t utf16Len, const std::string& repl) override;
  bool shouldReturn(ui::TextField& field) override;
  void didEndEditing(ui::TextField& field) override;
  void didCancelEditing(ui::TextField& field) override;

  ui::TextField* myText() const { return myText_.get(); }
  ui::TextField* commentText() const { return commentText_.get(); }
  eng::Menu* menu() const { return menu_.get(); }
  float tempVolume() const { return tempVolume_; }
  void onExit() override;
  const char* kindName() const override { return "VLUIReNameLayer"; }

 private:
  void buildMenu();
  void addRenamePopup(float pictureY);
  void removeField(fnd::RefPtr<ui::TextField>& field);
  std::string farmName_;
  std::function<void()> openBook_, openChara_;
  fnd::RefPtr<ui::TextField> myText_, commentText_;
  fnd::RefPtr<eng::Menu> menu_;
  float tempVolume_ = 0;
  bool leaving_ = false;
};
