#include "ui/ViewController.h"

#include <algorithm>
#include <cmath>

#include "engine/Director.h"
#include "foundation/Log.h"
#include "ui/PageTurn.h"

namespace ui {

using eng::Rect;
using eng::Vec2;

namespace {
eng::Rect windowRect() {
  eng::Size s = EngineHostView::shared().frame().size;
  if (s.width <= 0) s = eng::Director::shared().winSize();
  return {0, 0, s.width, s.height};
}

// The page controller's own view: it turns pages on a tap on either half or a horizontal drag,
// and lets only controls on the pages take touches themselves.
class PageHostView : public View {
 public:
  explicit PageHostView(PageViewController* owner) : View(windowRect()), owner_(owner) {}
  View* hitTest(Vec2 p) override {
    View* hit = View::hitTest(p);
    if (!hit) return nullptr;
    return hit->isControl() ? hit : this;
  }
  void touchBegan(Vec2 p) override { start_ = p; }
  void touchEnded(Vec2 p) override {
    if (!owner_) return;
    fnd::RefPtr<PageViewController> keep(owner_);
    float dx = p.x - start_.x;
    if (std::fabs(dx) > 30) owner_->turnPage(dx < 0);
    else if (std::fabs(p.y - start_.y) <= 30) owner_->turnPage(p.x >= frame().size.width / 2);
  }
  PageViewController* owner_;

 private:
  Vec2 start_;
};
}  // namespace

// --- ViewController ---

ViewController::ViewController() = default;
ViewController::~ViewController() {
  if (presented_) presented_->presenting_ = nullptr;
}

fnd::RefPtr<View> ViewController::makeView() { return View::create(windowRect()); }

View& ViewController::view() {
  if (!view_) {
    view_ = makeView();
    viewDidLoad();
  }
  return *view_;
}

void ViewController::presentViewController(ViewController* vc, bool animated, std::function<void()> completion) {
  if (!vc) return;
  if (presented_) {
    fnd::logWarning("ui", "a view controller is already presented; the new one is not shown");
    return;
  }
  presented_ = fnd::RefPtr<ViewController>(vc);
  vc->presenting_ = this;
  View& v = vc->view();
  v.setFrame(windowRect());
  vc->viewWillAppear(animated);
  EngineHostView::shared().addSubview(&v);
  if (completion) completion();
}

void ViewController::dismissViewController(bool animated, std::function<void()> completion) {
  if (!presented_) {
    if (presenting_) presenting_->dismissViewController(animated, std::move(completion));
    return;
  }
  fnd::RefPtr<ViewController> vc = presented_;
  if (vc->presented_) vc->dismissViewController(animated);
  presented_ = nullptr;
  vc->presenting_ = nullptr;
  if (vc->isViewLoaded()) vc->view().removeFromSuperview();
  vc->viewDidDisappear(animated);
  if (completion) completion();
}

// --- NavigationController ---

// The navigation controller's own view: it lays the bar and the root's view out again whenever
// its frame changes.
class NavigationHostView : public View {
 public:
  explicit NavigationHostView(NavigationController* owner) : View(windowRect()), owner_(owner) {}
  NavigationController* owner_;

 protected:
  void layoutChanged() override {
    if (owner_) owner_->layOut();
  }
};

NavigationController::NavigationController(ViewController* root)
    : root_(root), bar_(fnd::makeRef<NavigationBar>(windowRect().size.width)) {
  if (root_) root_->navigation_ = this;
}

NavigationController::~NavigationController() {
  if (root_ && root_->navigation_ == this) root_->navigation_ = nullptr;
  if (!isViewLoaded()) return;
  if (auto* host = dynamic_cast<NavigationHostView*>(&view())) host->owner_ = nullptr;
}

fnd::RefPtr<View> NavigationController::makeView() {
  auto host = fnd::makeRef<NavigationHostView>(this);
  if (root_) host->addSubview(&root_->view());
  host->addSubview(bar_.get());
  return host;
}

void NavigationController::viewDidLoad() { layOut(); }

void NavigationController::setNavigationBarHidden(bool hidden) {
  barHidden_ = hidden;
  if (isViewLoaded()) layOut();
}

void NavigationController::layOut() {
  if (!isViewLoaded()) return;
  const eng::Size size = view().frame().size;
  const float top = barHidden_ ? 0 : NavigationBar::kHeight;
  bar_->setHidden(barHidden_);
  bar_->setFrame({0, 0, size.width, NavigationBar::kHeight});
  if (root_) root_->view().setFrame({0, top, size.width, std::max(0.0f, size.height - top)});
}

// --- PageViewController ---

PageViewController::PageViewController(bool pageCurl, bool horizontal, Spine spine)
    : pageCurl_(pageCurl), horizontal_(horizontal), spine_(spine) {}

fnd::RefPtr<View> PageViewController::makeView() { return fnd::makeRef<PageHostView>(this); }

void PageViewController::setDelegate(Delegate* d) {
  delegate_ = d;
  if (d) spine_ = d->spineFor(3);
}

std::vector<fnd::RefPtr<View>> PageViewController::pageViews() {
  std::vector<fnd::RefPtr<View>> views;
  for (auto& p : pages_) views.push_back(fnd::RefPtr<View>(&p->view()));
  return views;
}

PageTurnView* PageViewController::turnView() const { return turn_ && !turn_->isFinished() ? turn_.get() : nullptr; }

void PageViewController::placePages(std::vector<fnd::RefPtr<View>> oldViews, bool animate, bool forward) {
  View& host = view();
  // Only what this controller put there goes: the pages and the turn. Anything else added to the
  // view (a close button) keeps its place above them.
  for (auto& v : placed_) v->removeFromSuperview();
  placed_.clear();
  if (turn_) turn_->removeFromSuperview();
  turn_ = nullptr;
  std::vector<fnd::RefPtr<View>> others = host.subviews();
  eng::Size s = host.frame().size;
  bool two = spine_ == Spine::Mid && pages_.size() >= 2;
  std::vector<fnd::RefPtr<View>> newViews;
  for (size_t i = 0; i < pages_.size(); ++i) {
    View& pv = pages_[i]->view();
    if (two) pv.setFrame({i == 0 ? 0 : s.width / 2, 0, s.width / 2, s.height});
    else pv.setFrame({0, 0, s.width, s.height});
    host.addSubview(&pv);
    placed_.push_back(fnd::RefPtr<View>(&pv));
    newViews.push_back(fnd::RefPtr<View>(&pv));
    if (!two) break;
  }
  if (animate && pageCurl_ && !oldViews.empty()) {
    const bool twoUp = spine_ == Spine::Mid;
    if (twoUp && newViews.size() == 1 && !forward) newViews.insert(newViews.begin(), nullptr);
    turn_ = fnd::makeRef<PageTurnView>(eng::Rect{0, 0, s.width, s.height}, std::move(oldViews), std::move(newViews),
                                       forward, twoUp);
    host.addSubview(turn_.get());
  }
  for (auto& v : others) host.bringSubviewToFront(v.get());
}void PageViewController::setViewControllers(std::vector<ViewController*> pages, bool forward, bool animated,
                                            std::function<void(bool)> done) {
  std::vector<fnd::RefPtr<View>> oldViews = pageViews();
  pages_.clear();
  for (auto* p : pages)
    if (p) pages_.push_back(fnd::RefPtr<ViewController>(p));
  for (auto& p : pages_) p->viewWillAppear(animated);
  placePages(std::move(oldViews), animated, forward);
  if (done) done(true);
}

bool PageViewController::turnPage(bool forward) {
  if (!dataSource_ || pages_.empty()) return false;
  fnd::RefPtr<PageViewController> keep(this);
  bool two = spine_ == Spine::Mid;
  std::vector<fnd::RefPtr<ViewController>> next;
  if (forward) {
    ViewController* a = dataSource_->after(*this, *pages_.back());
    if (!a) return false;
    next.push_back(fnd::RefPtr<ViewController>(a));
    if (two)
      if (ViewController* b = dataSource_->after(*this, *a)) next.push_back(fnd::RefPtr<ViewController>(b));
  } else {
    ViewController* b = dataSource_->before(*this, *pages_.front());
    if (!b) return false;
    next.push_back(fnd::RefPtr<ViewController>(b));
    if (two)
      if (ViewController* a = dataSource_->before(*this, *b)) next.insert(next.begin(), fnd::RefPtr<ViewController>(a));
  }
  auto old = pages_;
  std::vector<fnd::RefPtr<View>> oldViews = pageViews();
  pages_ = next;
  for (auto& p : pages_) p->viewWillAppear(true);
  placePages(std::move(oldViews), true, forward);
  for (auto& p : old) p->viewDidDisappear(true);
  if (delegate_) delegate_->didFinishAnimating(*this, true, true);
  return true;
}

}  // namespace ui
