#pragma once
// Registers the decoration market, the basket shop and the bake sale with the farm's window seam (and removes it again, for tests).
void registerMarketWindows();
void unregisterMarketWindows();
