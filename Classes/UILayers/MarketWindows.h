#pragma once
// Registers the decoration market and the basket shop with the farm's window seam (and removes it again, for tests).
void registerMarketWindows();
void unregisterMarketWindows();
