// The two shop confirmations of the mushroom concern: a Yes/No dialog over the farm, a usage log,
// Yes opening the jewel shop and No only closing.
#include <string>
#include <vector>

#include "FarmMushroomFixture.h"
#include "TestGameContext.h"
#include "UILayers/VLUIConfirmLayer.h"
#include "Util/VLUtil.h"
#include "foundation/Bundle.h"

namespace {

// One row per confirmation: the scene method that opens it, the key of its localized title and the
// usage event it must log.
struct ShopCase {
  void (VLTileBaseClass::*open)();
  const char* title;
  const char* log;
};

// Collects the usage events in logged while a test runs, so that the shared test cases can look
// for the event of the confirmation they opened.
class FarmMushroomShopTest : public FarmMushroomFixture, public ::testing::WithParamInterface<ShopCase> {
 protected:
  void SetUp() override {
    FarmMushroomFixture::SetUp();
    farm->setIsInputEnabled(true);  // the event loop stays off: no other dialog comes up
    testsupport::gameContext().usageSink = [this](std::string_view e) { logged.emplace_back(e); };
  }
  void TearDown() override {
    // The sink captures the test object, while the game context is reached through a global
    // function, so it is cleared before the object goes away.
    testsupport::gameContext().usageSink = nullptr;
    FarmMushroomFixture::TearDown();
  }
  std::vector<std::string> logged;
};

TEST_P(FarmMushroomShopTest, AYesNoDialogIsShownAndLogged) {
  const ShopCase c = GetParam();
  (farm.get()->*c.open)();
  // The reference keeps the dialog alive after a button has removed it from the farm, so its
  // parent can still be read. The cast gives null if the tag holds another kind of node or none,
  // and the next line then ends the test.
  fnd::RefPtr<VLUIConfirmLayer> dialog(dynamic_cast<VLUIConfirmLayer*>(farm->getChildByTag(VLTileBaseClass::kDialogTag)));
  ASSERT_TRUE(dialog);
  EXPECT_EQ(dialog->zOrder(), 1999);
  EXPECT_TRUE(dialog->isYesNoLabel());
  EXPECT_TRUE(dialog->swapOkCancelPosition());
  ASSERT_TRUE(dialog->titleLabel());
  EXPECT_EQ(dialog->titleLabel()->string(), fnd::localized(c.title));
  EXPECT_TRUE(dialog->buttonCancel());
  // Only the presence of the event is required; others may be logged before or after it.
  EXPECT_NE(std::find(logged.begin(), logged.end(), c.log), logged.end());

  EXPECT_FALSE(farm->isInputEnabled()) << "the dialog holds the input";
  dialog->pushCancel();
  EXPECT_EQ(dialog->parent(), nullptr);
  EXPECT_TRUE(farm->isInputEnabled()) << "the farm carries on";
  EXPECT_FALSE(farm->getChildByTag(48)) << "No opens no shop";
}

TEST_P(FarmMushroomShopTest, YesWithoutAJewelShopLeavesTheFarmUsable) {
  const ShopCase c = GetParam();
  (farm.get()->*c.open)();
  fnd::RefPtr<VLUIConfirmLayer> dialog(dynamic_cast<VLUIConfirmLayer*>(farm->getChildByTag(VLTileBaseClass::kDialogTag)));
  ASSERT_TRUE(dialog);
  // Yes must give the input back even though no shop opens, or the farm would stay blocked with no
  // dialog left to close.
  dialog->pushOk();
  EXPECT_EQ(dialog->parent(), nullptr);
  EXPECT_TRUE(farm->isInputEnabled()) << "no jewel shop is built yet: the farm keeps its input";
}

INSTANTIATE_TEST_SUITE_P(Shops, FarmMushroomShopTest,
                         ::testing::Values(ShopCase{&VLTileBaseClass::confirmToGoJewelShop, "n81title", "s_popupw5_need_jewel"},
                                           ShopCase{&VLTileBaseClass::confirmToGoCoinShop, "n80title", "s_popupw4_need_coin"}));

}  // namespace
