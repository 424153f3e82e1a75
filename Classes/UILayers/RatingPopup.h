#pragma once
// RatingPopup: asks the player to rate the game in the platform store. Accepting records it
// (UserData.ratingDone, so the farm stops asking after level-ups) and opens the store's review
// page of the game; declining only closes the popup. Closing runs the opener's finish callback,
// in which the opener takes its input back.
//
// Main thread only.

#include <string>

#include "UILayers/VLUILayer.h"

class RatingPopup : public VLUILayer {
 public:
  static constexpr int kBackgroundTag = 1;
  static fnd::RefPtr<RatingPopup> create();
  bool init() override;

  // The review page: the "review_page" setting, with "{id}" replaced by the "store_identifier"
  // setting (or the identifier appended as "?id=" when the pattern holds no "{id}").
  static std::string reviewPageURL();
  // Whether the farm offers the popup after a level-up to `level`.
  static bool offeredAfterLevelUp(bool ratingDone, int level);

  void pushOK();
  void pushNO();
  const char* kindName() const override { return "RatingPopup"; }

 private:
  bool closing_ = false;
};
