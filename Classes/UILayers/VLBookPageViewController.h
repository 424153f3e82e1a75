#pragma once
// VLBookPageViewController: the platform picture-book reader, a double-sided book with the spine
// in the middle whose pages turn with a fold (the platform's page view controller). Chapter 0
// opens on the book's title, every chapter on its heading, then its pages; the page count is made
// even with a blank last page. A close button in the top-right corner asks the sub-delegate (the
// root navigation controller) to close the reader. Landscape only.
#include <string>
#include <vector>

#include "UILayers/VLBookContentsViewController.h"
#include "ui/Controls.h"
#include "ui/ViewController.h"

class VLBookPageViewControllerDelegate {
 public:
  virtual void bookPageViewControllerDidFinish() = 0;

 protected:
  ~VLBookPageViewControllerDelegate() = default;
};

class VLBookPageViewController : public ui::PageViewController,
                                 public ui::PageViewController::DataSource,
                                 public ui::PageViewController::Delegate {
 public:
  static constexpr float kHeadingFontSize = 24, kEnglishFontSize = 12, kOtherFontSize = 10;

  // A reader of chapter k (0 to 11).
  static fnd::RefPtr<VLBookPageViewController> initWithBook(int chapter);
  explicit VLBookPageViewController(int chapter);

  // Told when the reader is to close; not owned.
  VLBookPageViewControllerDelegate* subDelegate() const { return subDelegate_; }
  void setSubDelegate(VLBookPageViewControllerDelegate* d) { subDelegate_ = d; }

  void viewWillAppear(bool animated) override;
  // Shows the spread that starts at the current page index.
  void resetPageContents();
  // Page i, or null past the last page index.
  fnd::RefPtr<VLBookContentsViewController> createPageWithIndex(int i);
  void cancelButtonDidPush();
  // NO for a touch inside the close button (view coordinates), YES otherwise.
  bool gestureRecognizerShouldReceiveTouch(eng::Vec2 point) const;
  bool shouldAutorotate(int orientation) const override { return orientation == 3 || orientation == 4; }

  // --- ui::PageViewController::DataSource / Delegate ---
  ui::ViewController* before(ui::PageViewController&, ui::ViewController& page) override;
  ui::ViewController* after(ui::PageViewController&, ui::ViewController& page) override;
  void didFinishAnimating(ui::PageViewController&, bool finished, bool completed) override;
  Spine spineFor(int orientation) override;

  int chapter() const { return chapter_; }
  const std::vector<std::string>& textData() const { return textData_; }
  int currentPageIndex() const { return currentPageIndex_; }
  int maxPageIndex() const { return maxPageIndex_; }
  ui::Button* cancelButton() const { return cancelButton_.get(); }

 private:
  // The page controllers handed out, so that the data source's answers live while shown.
  ui::ViewController* keep(fnd::RefPtr<VLBookContentsViewController> page);
  int chapter_;
  std::vector<std::string> textData_;
  int currentPageIndex_ = 0, maxPageIndex_ = 1;
  fnd::RefPtr<ui::Button> cancelButton_;
  VLBookPageViewControllerDelegate* subDelegate_ = nullptr;
  std::vector<fnd::RefPtr<VLBookContentsViewController>> made_;
};
