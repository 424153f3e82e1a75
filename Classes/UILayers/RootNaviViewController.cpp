/*
 * Finds or makes the navigation controller held by the running game's context, and dismisses what
 * it presents. The context owns the controller; callers get a plain pointer, valid while the
 * context keeps it.
 */
#include "UILayers/RootNaviViewController.h"

#include "GameContext.h"

RootNaviViewController* RootNaviViewController::ofRunningGame() {
  GameContext* context = GameContext::running();
  if (!context) return nullptr;
  auto* root = dynamic_cast<RootNaviViewController*>(context->viewController.get());
  if (!root) {
    // Also reached when the context holds a controller of another type, which is then replaced.
    auto made = fnd::makeRef<RootNaviViewController>(fnd::makeRef<ui::ViewController>().get());
    made->setNavigationBarHidden(true);
    context->viewController = made;
    root = made.get();
  }
  return root;
}

RootNaviViewController::RootNaviViewController(ui::ViewController* root) : ui::NavigationController(root) {}

void RootNaviViewController::closeModalViewControllerAnimated(bool animated) {
  // The platform's one dismiss operation serves both the newer and the older presentation.
  if (presentedViewController()) dismissViewController(animated);
}
