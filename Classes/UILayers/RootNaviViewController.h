#pragma once
// RootNaviViewController: the window's root view controller for the whole run, a navigation
// controller without its bar over the engine's view. It allows the landscape orientations only,
// presents the picture book's platform reader and closes it when the reader asks (and when the
// game restarts at the title).
#include "UILayers/VLBookPageViewController.h"
#include "ui/ViewController.h"

class RootNaviViewController : public ui::NavigationController, public VLBookPageViewControllerDelegate {
 public:
  // The running game's root controller (its context's viewController), made into the context on
  // first use (the engine's view is its root); null without a running game.
  static RootNaviViewController* ofRunningGame();

  explicit RootNaviViewController(ui::ViewController* root);
  // Closes the controller it presents, if any.
  void closeModalViewControllerAnimated(bool animated);
  void bookPageViewControllerDidFinish() override { closeModalViewControllerAnimated(false); }
  bool shouldAutorotate(int orientation) const override { return orientation == 3 || orientation == 4; }
};
