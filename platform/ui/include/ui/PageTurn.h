#pragma once
// The page turn of a page view controller: an animated fold. The leaf that leaves folds onto the
// spine (its width shrinking towards it, darkening as it stands up), then the leaf that arrives
// opens out of the spine on the other side, brightening as it lies down; each casts a shadow on
// the page beneath it. With two pages side by side (spine in the middle) a forward turn folds the
// old right-hand page onto the spine, uncovering the new right-hand page, then opens the new
// left-hand page over the old left-hand one; a backward turn does the mirror image. With one page
// the spine is the left edge and only the first half is shown.
//
// The view lies over the new pages (already in place as the controller's pages) and draws what
// is left of the old ones; it takes no touches, so controls stay usable during a turn. Time is
// the director's clock, so a headless run steps the turn frame by frame.

#include <vector>

#include "foundation/Ref.h"
#include "ui/View.h"

namespace ui {

class PageTurnView : public View {
 public:
  static constexpr double kDuration = 0.6;

  // The views of the old and the new pages, left first (a missing page is null); `twoUp` with the
  // spine in the middle of the frame.
  PageTurnView(eng::Rect frame, std::vector<fnd::RefPtr<View>> oldPages, std::vector<fnd::RefPtr<View>> newPages,
               bool forward, bool twoUp);

  // 0 at the start, 1 once the turn has ended.
  double progress() const;
  bool isFinished() const { return progress() >= 1; }
  bool isForward() const { return forward_; }

  // The standing leaf now: whether it is an old page, whether it lies right of the spine, and its
  // drawn width as a share of a page (1 flat, 0 standing on the spine).
  struct Leaf {
    bool oldPage = true;
    bool right = true;
    float width = 1;
  };
  Leaf leaf() const;

  View* hitTest(eng::Vec2) override { return nullptr; }
  void draw(UIRenderer& r, eng::Rect hostFrame) override;

 private:
  View* page(const std::vector<fnd::RefPtr<View>>& pages, bool right) const;
  // A page's view drawn at its place, squeezed towards the spine to `width`.
  void drawPage(UIRenderer& r, eng::Vec2 origin, View* page, eng::Rect slot, float spine, float width) const;
  eng::Rect slot(bool right) const;

  std::vector<fnd::RefPtr<View>> old_, new_;
  bool forward_, twoUp_;
  double start_;
};

}  // namespace ui
