#pragma once
// View controllers: a view with appearance hooks, modal presentation over the host, a navigation
// controller that shows a root controller under its bar (the bar can be hidden; it is also the
// usual presenter),
// and a page view controller that shows pages from a data source and turns them on a tap on a
// side or a horizontal drag.

#include <functional>
#include <vector>

#include "foundation/Ref.h"
#include "ui/NavigationBar.h"
#include "ui/PageTurn.h"
#include "ui/View.h"

namespace ui {

class ViewController : public fnd::Ref {
 public:
  ViewController();
  ~ViewController() override;
  // Made (and viewDidLoad called) on first use; window-sized.
  View& view();
  bool isViewLoaded() const { return bool(view_); }
  virtual void viewDidLoad() {}
  virtual void viewWillAppear(bool /*animated*/) {}
  virtual void viewDidDisappear(bool /*animated*/) {}
  // Orientation 3 and 4 are the two landscapes.
  virtual bool shouldAutorotate(int orientation) const { return orientation == 3 || orientation == 4; }
  virtual bool supportsPresentWithCompletion() const { return true; }

  // Puts `vc`'s view on top of the host, window-sized; it takes the touches that land on it.
  // One presented controller at a time: presenting while one is shown does nothing (logged).
  // The completion runs once the view is on screen.
  void presentViewController(ViewController* vc, bool animated, std::function<void()> completion = {});
  // Dismisses what this controller presented (or, called on the presented one, itself).
  void dismissViewController(bool animated, std::function<void()> completion = {});
  ViewController* presentedViewController() const { return presented_.get(); }
  ViewController* presentingViewController() const { return presenting_; }
  // The navigation controller this controller is the root of, if any.
  class NavigationController* navigationController() const { return navigation_; }

 protected:
  virtual fnd::RefPtr<View> makeView();

 private:
  fnd::RefPtr<View> view_;
  friend class NavigationController;
  fnd::RefPtr<ViewController> presented_;
  ViewController* presenting_ = nullptr;
  class NavigationController* navigation_ = nullptr;
};

class NavigationController : public ViewController {
 public:
  explicit NavigationController(ViewController* root);
  ~NavigationController() override;
  ViewController* rootViewController() const { return root_.get(); }
  // The bar exists from the start, so the root's viewDidLoad can set its title and buttons.
  NavigationBar& navigationBar() { return *bar_; }
  void setNavigationBarHidden(bool hidden);
  bool isNavigationBarHidden() const { return barHidden_; }
  void viewDidLoad() override;

 protected:
  // The bar along the top and the root's view filling the rest.
  fnd::RefPtr<View> makeView() override;

 private:
  friend class NavigationHostView;
  void layOut();
  fnd::RefPtr<ViewController> root_;
  fnd::RefPtr<NavigationBar> bar_;
  bool barHidden_ = false;
};

class PageViewController : public ViewController {
 public:
  enum class Spine { None = 0, Min = 1, Mid = 2, Max = 3 };
  struct DataSource {
    virtual ~DataSource() = default;
    virtual ViewController* before(PageViewController&, ViewController&) = 0;
    virtual ViewController* after(PageViewController&, ViewController&) = 0;
  };
  struct Delegate {
    virtual ~Delegate() = default;
    virtual void didFinishAnimating(PageViewController&, bool /*finished*/, bool /*completed*/) {}
    virtual Spine spineFor(int /*orientation*/) { return Spine::Mid; }
  };

  PageViewController(bool pageCurl, bool horizontal, Spine spine);
  bool isPageCurl() const { return pageCurl_; }
  bool isHorizontal() const { return horizontal_; }
  void setDoubleSided(bool on) { doubleSided_ = on; }
  bool isDoubleSided() const { return doubleSided_; }
  Spine spineLocation() const { return spine_; }
  void setDataSource(DataSource* d) { dataSource_ = d; }
  void setDelegate(Delegate* d);
  // The pages on show: two side by side with the spine in the middle, else one. Animated (and
  // with pages on show before), a page-curl controller turns to them.
  void setViewControllers(std::vector<ViewController*> pages, bool forward, bool animated,
                          std::function<void(bool)> done = {});
  const std::vector<fnd::RefPtr<ViewController>>& viewControllers() const { return pages_; }

  // Turns to the next (or previous) pages the data source gives; false when it gives none. The
  // new pages are the controller's at once; a page-curl controller shows the turn over them
  // (ui/PageTurn.h) while the director's clock runs.
  bool turnPage(bool forward);
  // The turn on show, null when none is (or it has ended).
  PageTurnView* turnView() const;
  bool isTurning() const { return turnView() != nullptr; }

 protected:
  fnd::RefPtr<View> makeView() override;

 private:
  friend class PageHostView;
  // Puts the pages in the view in place of the ones shown before, and over them the turn from
  // the old ones when one is given. The view's other subviews (a close button) stay on top.
  void placePages(std::vector<fnd::RefPtr<View>> oldViews = {}, bool animate = false, bool forward = true);
  std::vector<fnd::RefPtr<View>> pageViews();
  std::vector<fnd::RefPtr<View>> placed_;
  fnd::RefPtr<PageTurnView> turn_;
  bool pageCurl_, horizontal_;
  Spine spine_;
  bool doubleSided_ = false;
  DataSource* dataSource_ = nullptr;
  Delegate* delegate_ = nullptr;
  std::vector<fnd::RefPtr<ViewController>> pages_;
};

}  // namespace ui
