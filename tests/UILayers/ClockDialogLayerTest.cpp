// The clock check's refusal dialog on a real screen layer.
#include <gtest/gtest.h>

#include "UILayers/ClockDialogLayer.h"
#include "UILayers/VLUIConfirmLayer.h"
#include "UILayers/VLUILayer.h"
#include "foundation/Bundle.h"

// Shows two dialogs in a row and expects the second to take the first one's place, with its own
// title and text, and its OK button to run the host's selector.
TEST(ClockDialogLayer, ReplacesTheDialogUnderTag111AndCallsApologyOK) {
  fnd::RefPtr<VLUILayer> layer = VLUILayer::layerWithLayer(nullptr);
  ASSERT_TRUE(layer);
  int apologies = 0;
  ClockDialogLayer host(layer.get(), VLSelector([&] { ++apologies; }));
  host.showClockDialog("n7title", "n7content");
  host.showClockDialog("n47title", "n47content");
  int dialogs = 0;
  // Counts every child with the tag, since getChildByTag returns a single node and would hide a
  // leftover first dialog.
  for (const auto& child : layer->children()) dialogs += child->tag() == ClockDialogLayer::kDialogTag;
  EXPECT_EQ(dialogs, 1);
  auto* dialog = dynamic_cast<VLUIConfirmLayer*>(layer->getChildByTag(ClockDialogLayer::kDialogTag));
  ASSERT_TRUE(dialog);
  EXPECT_EQ(dialog->zOrder(), ClockDialogLayer::kDialogZ);
  ASSERT_TRUE(dialog->titleLabel());
  EXPECT_EQ(dialog->titleLabel()->string(), fnd::localized("n47title"));
  ASSERT_TRUE(dialog->contentLabel());
  EXPECT_EQ(dialog->contentLabel()->string(), fnd::localized("n47content"));
  dialog->pushOk();
  // One press gives one call, although two dialogs were shown.
  EXPECT_EQ(apologies, 1);
}
