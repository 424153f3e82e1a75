#pragma once
// The clock check's dialog on a screen layer: the program's confirm dialog with the localized
// texts of the two keys, on the layer at z 999 under tag 111 (replacing one shown before), its OK
// performing the layer's apology operation.

#include <string_view>

#include "UILayers/VLUILayer.h"
#include "tessaly/ClockDialogHost.h"

class ClockDialogLayer : public ClockDialogHost {
 public:
  static constexpr int kDialogTag = 111;
  static constexpr int kDialogZ = 999;

  // The layer must outlive the check it is passed to (the title scene passes itself).
  ClockDialogLayer(VLUILayer* layer, VLSelector apologyOK);
  void showClockDialog(std::string_view titleKey, std::string_view contentKey) override;

 private:
  VLUILayer* layer_;
  VLSelector apologyOK_;
};
