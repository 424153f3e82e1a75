#pragma once
// The mini-game's screens as the rest of the game reaches them: the menu behind the farm's
// mini-game window kind, and the stage and food selections behind the round's links.

// Installs the menu factory (FarmWindow::MiniGameMenu) and the links the round and its result use
// to reach the stage selection and the food selections.
void registerMiniGameScreens();
// Removes what registerMiniGameScreens installed (tests).
void unregisterMiniGameScreens();
