/*
 * Lays out a single page of the book reader from values stored beforehand. The two makers only
 * fill in fields; the subviews are built later, in viewDidLoad, which chooses the text or the
 * picture layout by picture_. The text layout also covers the blank page, which is told by its
 * empty text and still gets its spine line. Whether a page lies left or right of the spine follows
 * from its index alone, even being left.
 */
#include "UILayers/VLBookContentsViewController.h"

#include "Util/VLUtil.h"
#include "foundation/Str.h"
#include "ui/Controls.h"

namespace {
constexpr eng::Color4B kWhite{255, 255, 255, 255}, kBlankGrey{166, 166, 166, 255}, kClear{0, 0, 0, 0};
constexpr eng::Color4B kSpineLine{0, 0, 0, 242};
}  // namespace

fnd::RefPtr<VLBookContentsViewController> VLBookContentsViewController::initWithText(const std::string& text, int index,
                                                                                    int endPage, float fontSize) {
  auto page = fnd::makeRef<VLBookContentsViewController>();
  page->text_ = text;
  page->pageIndex_ = index;
  page->endPage_ = endPage;
  page->fontSize_ = fontSize;
  // Indexes count from 0 and the number shown from 1: index 2 of 8 gives "3/8". A blank page keeps
  // an empty number.
  if (!text.empty()) page->pageNumber_ = fnd::str::format("%d/%d", {index + 1, endPage});
  return page;
}

fnd::RefPtr<VLBookContentsViewController> VLBookContentsViewController::initWithImageName(const std::string& imageName,
                                                                                         int index) {
  auto page = fnd::makeRef<VLBookContentsViewController>();
  page->picture_ = true;
  page->imageName_ = imageName;
  page->pageIndex_ = index;
  page->pageNumber_ = std::to_string(index + 1);
  return page;
}

void VLBookContentsViewController::viewDidLoad() {
  if (picture_) loadPicturePage();
  else loadTextPage();
}

void VLBookContentsViewController::loadTextPage() {
  const eng::Size win = VLUtil::winSize();
  const float W = win.width, H = win.height;
  // Sizes are meant for a height of 320: on a pad 768 high, d = 2.4 and the 12-point number is set
  // at 28.8.
  const float d = VLUtil::isPad() ? H / 320 : 1;
  ui::View& v = view();
  const std::string font = VLUtil::defaultFontName();
  if (text_.empty()) {
    v.setBackgroundColor(kBlankGrey);
  } else {
    v.setBackgroundColor(kWhite);
    auto body = ui::TextView::create({10, 20, W / 2 - 20, H - 20});
    body->setText(text_);
    body->setAlignment(eng::HAlign::Left);
    body->setEditable(false);
    // With scrolling off, text beyond the box cannot be reached, so the texts must come already
    // cut to page length.
    body->setScrollEnabled(false);
    body->setFont(font, fontSize_ * d);
    v.addSubview(body.get());
    auto number = ui::TextView::create({0.23f * W, 0.91f * H, 0.42f * W, 0.125f * H});
    number->setBackgroundColor(kClear);
    number->setEditable(false);
    number->setText(pageNumber_);
    number->setFont(font, 12 * d);
    v.addSubview(number.get());
  }
  // The spine's line: on the left edge of a right-hand (odd) page, the right edge of a left-hand one.
  auto line = ui::View::create({pageIndex_ % 2 == 1 ? 0 : W / 2 - 1, 0, 1, H});
  line->setBackgroundColor(kSpineLine);
  v.addSubview(line.get());
}

void VLBookContentsViewController::loadPicturePage() {
  const bool pad = VLUtil::isPad();
  const float b = pad ? 2.13f : 1;
  ui::View& v = view();
  v.setBackgroundColor(imageName_.empty() ? kBlankGrey : kWhite);
  // The pad frame is not just the phone frame enlarged: its y starts from 340 instead of 290,
  // giving 340 * 2.13 = 724.2.
  const eng::Rect at = pad ? eng::Rect{110 * b, 340 * b, 200 * b, 40 * b} : eng::Rect{110, 290, 200, 40};
  auto number = ui::TextView::create(at);
  number->setBackgroundColor(kClear);
  number->setEditable(false);
  number->setText(pageNumber_);
  number->setFont(VLUtil::defaultFontName(), 12 * b);
  v.addSubview(number.get());
}
