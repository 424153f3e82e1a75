#pragma once
// Puts the farm's info windows (crop field, big mushroom, function and character decorations,
// expansion block) behind the farm's window seam. The application calls it once at launch; tests
// that show these windows call it too.
void registerInfoWindows();
// Takes them back (tests).
void unregisterInfoWindows();
