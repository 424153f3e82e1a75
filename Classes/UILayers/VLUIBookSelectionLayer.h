#pragma once
// VLUIBookSelectionLayer: the picture book's twelve chapters as small books in two rows of six.
// Chapter k opens at level 1 + 2k; a closed chapter knocks and says so. A chosen chapter opens in
// the platform reader, presented by the root navigation controller, or, when that cannot present,
// in the engine's fallback reader over this screen. Every opening counts for the picture-book
// quest. In Japanese a credits button opens the credits web page, through the web page maker set
// below (the front end installs its web view).
//
// Main thread only.
#include <functional>
#include <string>

#include "UILayers/VLUILayer.h"
#include "engine/Menu.h"

class VLUIBookSelectionLayer : public VLUILayer {
 public:
  static constexpr int kTag = 63, kZ = 345;
  static constexpr int kChapterMenuTag = 9274, kContentZ = 100, kReaderZ = 101;
  static constexpr int kRefusalZ = 256, kWebPageZ = 700, kWebPageTag = 94;

  // A web page over an opener (added by the caller), giving the opener its input back when it
  // closes; none until the front end installs one.
  using WebPageMaker = std::function<fnd::RefPtr<VLUILayer>(VLUILayer* opener, const std::string& url)>;
  static void setWebPageMaker(WebPageMaker maker);

  static fnd::RefPtr<VLUIBookSelectionLayer> layerWithLayer(VLUILayer* opener);
  bool initWithLayer(VLUILayer* opener) override;

  // Whether chapter k is open at a level.
  static bool chapterOpen(int chapter, int level) { return level >= 1 + 2 * chapter; }
  // The credits page's address (the static host's notice folder, debug or release).
  static std::string creditsURL(bool debugMode);

  void selectPage(int chapter);
  void pushInvalidPage();
  void pushCreditButton();
  void quitLayer();
  void onExit() override;

  VLUILayer* mainFarmScene() const { return mainFarmScene_.get(); }
  void setMainFarmScene(VLUILayer* farm) { mainFarmScene_ = farm; }
  eng::Menu* chapterMenu() const { return menu_.get(); }
  eng::MenuItem* chapterButton(int chapter) const;
  eng::MenuItem* creditButton() const { return credit_.get(); }
  const char* kindName() const override { return "VLUIBookSelectionLayer"; }

 private:
  void buildScreen(int level);
  // Held weakly: the farm owns this screen.
  fnd::WeakRef<VLUILayer> mainFarmScene_;
  fnd::RefPtr<eng::Node> content_;
  fnd::RefPtr<eng::Menu> menu_;
  fnd::RefPtr<eng::MenuItem> chapters_[12];
  fnd::RefPtr<eng::MenuItem> credit_;
};
