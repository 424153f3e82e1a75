#pragma once
// VLBookContentsViewController: one page of the platform picture-book reader, half the window
// wide: its text in the player's font with its page number, or a picture page, and the line of
// the spine on its inner edge. Landscape only.
#include <string>

#include "ui/ViewController.h"

class VLBookContentsViewController : public ui::ViewController {
 public:
  // A text page: the page `index` of `endPage` page texts, at a font size in points (scaled by
  // H / 320 on a pad). An empty text is the blank last page: grey, without a number.
  static fnd::RefPtr<VLBookContentsViewController> initWithText(const std::string& text, int index, int endPage,
                                                                float fontSize);
  // A picture page (no reader uses one): its page number on white, grey without a picture. The
  // platform layer has no image view, so the picture itself is not drawn.
  static fnd::RefPtr<VLBookContentsViewController> initWithImageName(const std::string& imageName, int index);

  int pageIndex() const { return pageIndex_; }
  const std::string& text() const { return text_; }
  float fontSize() const { return fontSize_; }
  // The page number shown ("3/8"), empty when none.
  const std::string& pageNumber() const { return pageNumber_; }
  bool shouldAutorotate(int orientation) const override { return orientation == 3 || orientation == 4; }
  void viewDidLoad() override;

 private:
  void loadTextPage();
  void loadPicturePage();
  bool picture_ = false;
  std::string text_, imageName_, pageNumber_;
  int pageIndex_ = 0, endPage_ = 0;
  float fontSize_ = 12;
};
