#pragma once
// Puts the character gallery and the picture book's chapter screen at the farm's disposal behind
// its window seam. A gallery asked for by another window (the mini-game menu) is opened over the
// farm that window stands on. The application calls it once at launch (tests that show these
// windows call it too).
void registerGalleryWindows();
// Takes them back, with the gallery's and the book's makers (tests).
void unregisterGalleryWindows();
