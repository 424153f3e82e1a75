/*
 * Shows one chapter as a book of two-page spreads. The constructor gathers the chapter's texts
 * into textData_, and pages are made from it by index when the page controller asks for a
 * neighbour through before and after. Those two also move currentPageIndex_, the left page of the
 * spread, from which resetPageContents rebuilds the view on appearing and on rotation. Pages are
 * handed out as raw pointers, so made_ holds references to the recent ones. Closing is passed to
 * subDelegate_.
 */
#include "UILayers/VLBookPageViewController.h"

#include "Data/UserLanguage.h"
#include "UILayers/PictureBookPages.h"
#include "User.h"
#include "Util/VLUtil.h"
#include "engine/AudioEngine.h"
#include "foundation/Bundle.h"
#include "foundation/Str.h"

namespace {
constexpr float kCloseSize = 25;
// Page controllers kept for the data source's answers: a few spreads either way.
constexpr size_t kKeptPages = 8;

// Without a user or a chosen language, the prefix of a default UserLanguage stands in.
std::string languagePrefix() {
  User* user = VLUtil::sharedUser();
  return user && user->language() ? user->language()->prefix() : UserLanguage().prefix();
}
}  // namespace

fnd::RefPtr<VLBookPageViewController> VLBookPageViewController::initWithBook(int chapter) {
  return fnd::makeRef<VLBookPageViewController>(chapter);
}

VLBookPageViewController::VLBookPageViewController(int chapter)
    : ui::PageViewController(true, true, Spine::Mid), chapter_(chapter) {
  view().setBackgroundColor({255, 255, 255, 255});
  setDataSource(this);
  setDelegate(this);
  setDoubleSided(true);
  // Only chapter 0 opens with the book's title, which moves its chapter heading to page 1;
  // createPageWithIndex relies on this when it picks the heading size.
  if (chapter == 0) textData_.push_back(fnd::localized("book_title"));
  // Chapters count from 0 but the name keys from 1: chapter 0 reads "chapter_name1".
  textData_.push_back(fnd::str::format("%@ %@\n%@", {fnd::Value(fnd::localized("chapter")),
                                                      fnd::Value(picturebook::chapterNumeral(chapter)),
                                                      fnd::Value(fnd::localized(fnd::str::format("chapter_name%d",
                                                                                                 {chapter + 1})))}));
  for (std::string& page : picturebook::chapterTexts(chapter)) textData_.push_back(std::move(page));
  currentPageIndex_ = 0;
  maxPageIndex_ = picturebook::maxPageIndex(int(textData_.size()));

  const float W = VLUtil::winSize().width;
  cancelButton_ = ui::Button::create(ui::Button::Type::RoundedRect);
  cancelButton_->setBackgroundColor({255, 255, 255, 0});
  cancelButton_->setFrame({W - kCloseSize, 0, kCloseSize, kCloseSize});
  cancelButton_->setTitle("X", ui::Button::State::Normal);
  cancelButton_->setTitleColor({0, 0, 0, 102}, ui::Button::State::Normal);
  cancelButton_->setTitleColor({0, 0, 0, 217}, ui::Button::State::Highlighted);
  cancelButton_->setTitleColor({0, 0, 0, 217}, ui::Button::State::Selected);
  cancelButton_->onTouchUpInside([this] {
    // The reader may be dismissed and freed by the close: it is kept to the end of the call.
    fnd::RefPtr<VLBookPageViewController> hold(this);
    cancelButtonDidPush();
  });
  view().addSubview(cancelButton_.get());
}

void VLBookPageViewController::viewWillAppear(bool animated) {
  ui::PageViewController::viewWillAppear(animated);
  resetPageContents();
}

// Holds a reference to the page so that the raw pointer stays good after the caller's own
// reference is gone. Beyond kKeptPages the oldest is let go. Null passes through as "no page".
ui::ViewController* VLBookPageViewController::keep(fnd::RefPtr<VLBookContentsViewController> page) {
  if (!page) return nullptr;
  made_.push_back(page);
  if (made_.size() > kKeptPages) made_.erase(made_.begin());
  return page.get();
}

// currentPageIndex_ starts at 0 and is only ever set to a neighbour of an odd index, so it stays
// even and the pair is a left page and its right one. The button is raised last, or the new pages
// could cover it.
void VLBookPageViewController::resetPageContents() {
  std::vector<ui::ViewController*> pages;
  for (int i : {currentPageIndex_, currentPageIndex_ + 1})
    if (ui::ViewController* p = keep(createPageWithIndex(i))) pages.push_back(p);
  setViewControllers(pages, true, true);
  view().bringSubviewToFront(cancelButton_.get());
}

// An index within maxPageIndex_ but past the texts gives an empty text, which becomes the blank
// page. The total in the page number counts the texts only, so a blank page does not add to it.
fnd::RefPtr<VLBookContentsViewController> VLBookPageViewController::createPageWithIndex(int i) {
  if (i < 0 || i > maxPageIndex_) return nullptr;
  const std::string text = size_t(i) < textData_.size() ? textData_[size_t(i)] : std::string();
  float size = languagePrefix() == "en" ? kEnglishFontSize : kOtherFontSize;
  if (i == 0 || (chapter_ == 0 && i == 1)) size = kHeadingFontSize;
  return VLBookContentsViewController::initWithText(text, i, int(textData_.size()), size);
}

// Going back from the spread 4-5, page 4 is asked about first and gives page 3; then page 3 sets
// currentPageIndex_ to 2 and gives page 2, the left page of the new spread.
ui::ViewController* VLBookPageViewController::before(ui::PageViewController&, ui::ViewController& page) {
  auto* p = dynamic_cast<VLBookContentsViewController*>(&page);
  if (!p) return nullptr;
  const int i = p->pageIndex();
  if (i == 0) return nullptr;
  if (i % 2 == 1) currentPageIndex_ = i - 1;
  return keep(createPageWithIndex(i - 1));
}

// The mirror of before: page 5 sets currentPageIndex_ to 6 and gives page 6, then page 6 gives
// page 7. Nothing follows maxPageIndex_.
ui::ViewController* VLBookPageViewController::after(ui::PageViewController&, ui::ViewController& page) {
  auto* p = dynamic_cast<VLBookContentsViewController*>(&page);
  if (!p) return nullptr;
  const int i = p->pageIndex();
  if (i >= maxPageIndex_) return nullptr;
  if (i % 2 == 1) currentPageIndex_ = i + 1;
  return keep(createPageWithIndex(i + 1));
}

void VLBookPageViewController::didFinishAnimating(ui::PageViewController&, bool, bool completed) {
  if (completed) view().bringSubviewToFront(cancelButton_.get());
}

ui::PageViewController::Spine VLBookPageViewController::spineFor(int) {
  // Asked on a rotation: the spread shows again. Not while the reader is still being made.
  if (presentingViewController()) resetPageContents();
  return Spine::Mid;
}

void VLBookPageViewController::cancelButtonDidPush() {
  if (!subDelegate_) return;
  // The sound comes before the delegate is told, as that call may dismiss the reader.
  eng::AudioEngine::shared().playEffect("button_tap2.caf");
  subDelegate_->bookPageViewControllerDidFinish();
}

// Keeps the page-turning gestures off the button's corner, so a tap there closes the book instead
// of turning a page. In a window 480 wide the corner runs from x = 455 and is 25 points high.
bool VLBookPageViewController::gestureRecognizerShouldReceiveTouch(eng::Vec2 point) const {
  return !cancelButton_->frame().contains(point);
}
