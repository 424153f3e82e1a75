#pragma once
// The layer the clock check reports to. It shows the program's confirm dialog with the localized
// texts of the two keys (replacing any dialog under tag 111, at z 999, OK calling the layer's
// apologyOK).

#include <string_view>

class ClockDialogHost {
 public:
  virtual ~ClockDialogHost() = default;
  virtual void showClockDialog(std::string_view titleKey, std::string_view contentKey) = 0;
};
