#pragma once
// Puts the shop windows at the farm's disposal: the jewel shop, the sale popup and the
// first-purchase offer behind the farm's window seam, and the farm's sale checks that run on the
// sale rules. The application calls it once at launch (tests that show these windows call it too).
void registerStoreWindows();
// Takes them back (tests).
void unregisterStoreWindows();
