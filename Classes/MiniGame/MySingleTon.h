#pragma once
// MySingleTon: class operations of the mini-game screens: loading their sprite sheets into the
// frame cache and building the shared sparkle animation guests play on a fitting food.

class MySingleTon {
 public:
  MySingleTon() = delete;
  static constexpr const char* kKiraKiraAnimation = "mirel_minigamekirakira";

  // The sheets "mirel_minigame", "mirel_head_01", "mirel_common", "mirel_characters" and
  // "mirel_char_set04", in that order.
  static void loadAllTexture();
  // Loads "mirel_sparkles" and stores the five "feed_effect0N.png" frames, 0.15 s each, as the
  // animation "mirel_minigamekirakira" (replacing an earlier one).
  static void makeKiraKiraAnimation();
  // True when the window is at least 640 pixels high.
  static bool ifRetina();
  // Adds one sheet ("<name>.plist" with "<name>.pvr.ccz"); false (logged) when it is missing.
  static bool addSheet(const char* name);
};
