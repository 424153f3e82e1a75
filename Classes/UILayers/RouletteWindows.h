#pragma once
// Puts the roulettes at the farm's disposal: the roulette hub behind the farm's window seam, and
// the limited series' answers to the farm's campaign questions (which series runs, whether it is
// new to the player). The application calls it once at launch (tests that show these windows
// call it too).
void registerRouletteWindows();
// Takes them back (tests).
void unregisterRouletteWindows();
