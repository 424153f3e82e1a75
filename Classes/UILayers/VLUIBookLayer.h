#pragma once
// VLUIBookLayer: the picture book's fallback reader, drawn by the engine: two pages of a chapter
// side by side with their page numbers, turned by a tap on the right half (on) or the left half
// (back) of the screen; a tap within 20 points of the middle turns nothing. Turning on from the
// last spread, or back from the first, closes the reader, as does its close button. Used when the
// root navigation controller cannot present the platform reader.
#include <string>
#include <vector>

#include "UILayers/VLUILayer.h"
#include "engine/TextLabel.h"

class VLUIBookLayer : public VLUILayer {
 public:
  static constexpr int kPageLayerTag = 111, kLeftPageTag = 112, kRightPageTag = 212;
  static constexpr float kDeadBand = 20;

  static fnd::RefPtr<VLUIBookLayer> layerWithLayer(VLUILayer* opener, int chapter);
  bool initWithLayer(VLUILayer* opener, int chapter);

  // Shows spread s (pages 2s and 2s + 1).
  void reloadPage();
  // The label of page i in its place on its half of the screen, or null past the list (a blank page).
  fnd::RefPtr<eng::TextLabel> createTextPage(int index);
  void nextPage();
  void previousPage();
  void quitLayer();

  void registerWithTouchDispatcher() override;
  bool onTouchBegan(eng::Touch& touch) override;
  void onTouchEnded(eng::Touch& touch) override;
  void onExit() override;

  int currentPage() const { return currentPage_; }
  // The last spread: the one that holds the last page (0 without pages).
  int lastSpread() const;
  int maxPageIndex() const { return maxPageIndex_; }
  const std::vector<std::string>& textData() const { return textData_; }
  eng::TextLabel* labelLeft() const { return labelLeft_.get(); }
  eng::TextLabel* labelRight() const { return labelRight_.get(); }
  const char* kindName() const override { return "VLUIBookLayer"; }

 private:
  std::vector<std::string> textData_;
  int currentPage_ = 0, maxPageIndex_ = 1;
  fnd::RefPtr<eng::TextLabel> labelLeft_, labelRight_;
};
