#pragma once
// StoreConfirmation: how the offline store asks the player before it takes a purchase (nothing is
// charged): an alert naming the pack and its price, with Cancel and Buy.
#include <functional>

#include "services/Store.h"

struct StoreConfirmation {
  // Shows the alert; `answer` hears true for Buy, false for Cancel.
  static void askThePlayer(const svc::Product& product, std::function<void(bool approved)> answer);
  // Whether the run has no window and no player (MIREL_HEADLESS set and not "0").
  static bool headlessRun();
};
