#pragma once
// Registers the decoration market with the farm's window seam (and removes it again, for tests).
void registerMarketWindows();
void unregisterMarketWindows();
