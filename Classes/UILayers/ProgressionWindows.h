#pragma once
// Puts the progression windows at the farm's disposal behind its window seam: the quest list,
// the level-up popup (which pays the level's rewards as it is opened), the story popup, the
// rating popup and the farm status menu (whose title and world-map rows reach their scenes
// through VLUIReNameLayer's scene makers). The application calls it once at launch (tests that
// show these windows call it too).
void registerProgressionWindows();
// Takes them back (tests).
void unregisterProgressionWindows();
