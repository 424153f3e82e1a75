#include "UILayers/RootNaviViewController.h"

namespace {
fnd::RefPtr<RootNaviViewController>& current() {
  static fnd::RefPtr<RootNaviViewController> root;
  return root;
}
}  // namespace

RootNaviViewController& RootNaviViewController::shared() {
  fnd::RefPtr<RootNaviViewController>& root = current();
  if (!root) {
    root = fnd::makeRef<RootNaviViewController>(fnd::makeRef<ui::ViewController>().get());
    root->setNavigationBarHidden(true);
  }
  return *root;
}

void RootNaviViewController::setShared(fnd::RefPtr<RootNaviViewController> root) { current() = std::move(root); }

RootNaviViewController::RootNaviViewController(ui::ViewController* root) : ui::NavigationController(root) {}

void RootNaviViewController::closeModalViewControllerAnimated(bool animated) {
  // The platform's one dismiss operation serves both the newer and the older presentation.
  if (presentedViewController()) dismissViewController(animated);
}
