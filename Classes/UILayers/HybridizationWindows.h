#pragma once
// Puts the cross-breeding screen behind the farm's window seam: the decoration's screen
// (FarmWindow::Hybridization, with the request's tile) and the farm tutorial's
// (FarmWindow::HybridizationTutorial). `refreshLimitedEvent`, when given, brings the limited
// event's record up to date before a try's fragment points are added. The application calls it
// once at launch; tests that show the screen call it too.
#include <functional>

void registerHybridizationWindows(std::function<void()> refreshLimitedEvent = {});
// Takes them back (tests).
void unregisterHybridizationWindows();
