/*
 * Puts a confirm dialog with localized texts on a layer it points to but does not own.
 */
#include "UILayers/ClockDialogLayer.h"

#include "UILayers/VLUIConfirmLayer.h"
#include "foundation/Bundle.h"

ClockDialogLayer::ClockDialogLayer(VLUILayer* layer, VLSelector apologyOK)
    : layer_(layer), apologyOK_(std::move(apologyOK)) {}

void ClockDialogLayer::showClockDialog(std::string_view titleKey, std::string_view contentKey) {
  if (!layer_) return;
  // Removed before the new dialog is made, so if making it fails the layer shows none.
  layer_->removeChildByTag(kDialogTag, true);
  fnd::RefPtr<VLUIConfirmLayer> dialog =
      VLUIConfirmLayer::layerWithLayer(layer_, fnd::localized(titleKey), fnd::localized(contentKey));
  if (!dialog) return;
  dialog->setOKCallback(apologyOK_);
  layer_->addChild(dialog.get(), kDialogZ, kDialogTag);
}
