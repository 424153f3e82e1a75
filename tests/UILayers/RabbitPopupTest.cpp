// The rabbit confirm popup: the tap-anywhere OK, its buttons and labels, staying open once when
// told to, and its faces.
#include <gtest/gtest.h>

#include <filesystem>

#include "UIFixture.h"
#include "UILayers/VLUIRabbitPopup.h"
#include "engine/Renderer.h"

namespace {

// Checks the confirm popup against an opener layer, partly by calling its push methods and once by
// a real tap on the screen. Each test makes the popup for the opener, sets what it needs and,
// where closing or drawing matters, adds it to the opener itself. The test keeps its own
// reference, so a closed popup can still be asked for its parent: null means that it took itself
// off the opener.
class RabbitPopupTest : public uitest::UIFixture {};

// Returns the first text label directly on the button, or "" when there is none, so a missing
// label fails the comparison. The button itself must not be null.
std::string labelOn(eng::MenuItem* button) {
  for (const auto& c : button->children())
    if (auto* l = dynamic_cast<eng::TextLabel*>(c.get())) return l->string();
  return "";
}

TEST_F(RabbitPopupTest, WithAnOkOperationAndNoButtonsATapAnywhereIsOk) {
  int oks = 0;
  auto popup = VLUIRabbitPopup::layerWithLayer(opener.get(), 100, std::string("Title"), std::string("Text"),
                                               VLSelector([&] { ++oks; }));
  opener->addChild(popup.get(), 1000);
  EXPECT_FALSE(opener->isInputEnabled());
  step();
  tap({40, 300});
  step();
  EXPECT_EQ(oks, 1);
  EXPECT_FALSE(popup->parent()) << "the popup closed";
  EXPECT_TRUE(opener->isInputEnabled());
}

TEST_F(RabbitPopupTest, ButtonsAndTheirLabels) {
  struct Case {
    bool yesNo;
    const char* ok;
    const char* cancel;
  } cases[] = {{false, "button1_OK", "button2_CANCEL"}, {true, "button21_YES", "button13_NO"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ok);
    auto popup = VLUIRabbitPopup::layerWithLayer(opener.get(), 100, std::string("T"), std::string("C"));
    popup->setIsYesNoLabel(c.yesNo);
    int cancels = 0;
    // The cancel button must work although the OK selector is empty; only cancels are counted.
    popup->setOkCancelCallback(VLSelector(), VLSelector([&] { ++cancels; }));
    ASSERT_TRUE(popup->buttonOK());
    ASSERT_TRUE(popup->buttonCancel());
    EXPECT_EQ(labelOn(popup->buttonOK()), fnd::localized(c.ok));
    EXPECT_EQ(labelOn(popup->buttonCancel()), fnd::localized(c.cancel));
    EXPECT_LT(popup->buttonOK()->position().x, popup->buttonCancel()->position().x);
    opener->addChild(popup.get(), 1000);
    popup->pushCancel();
    EXPECT_EQ(cancels, 1);
    EXPECT_FALSE(popup->parent());
  }
  // Neither title nor text is given, and the popup is never added to the opener, because only the
  // buttons' places and labels are read.
  auto swapped = VLUIRabbitPopup::layerWithLayer(opener.get(), 100, std::nullopt, std::nullopt);
  swapped->setSwapOkCancelPosition(true);
  swapped->setOkCancelCallback(VLSelector(), VLSelector());
  EXPECT_GT(swapped->buttonOK()->position().x, swapped->buttonCancel()->position().x);
  // Setting a lone OK callback afterwards replaces the pair: the cancel button goes and the label
  // becomes the plain "OK".
  swapped->setOKCallback(VLSelector());
  EXPECT_FALSE(swapped->buttonCancel());
  EXPECT_EQ(labelOn(swapped->buttonOK()), "OK");
}

TEST_F(RabbitPopupTest, APopupToldNotToCloseStaysForOnePush) {
  int oks = 0;
  auto popup = VLUIRabbitPopup::layerWithLayer(opener.get(), 100, std::string("T"), std::string("C"));
  popup->setOKCallback(VLSelector([&] { ++oks; }));
  opener->addChild(popup.get(), 1000);
  // The flag covers a single push: the first push runs the callback and leaves the popup up, the
  // second runs it again and closes it.
  popup->setDeleteWithPush(false);
  popup->pushOk();
  EXPECT_EQ(oks, 1);
  EXPECT_TRUE(popup->parent());
  popup->pushOk();
  EXPECT_EQ(oks, 2);
  EXPECT_FALSE(popup->parent());
}

TEST_F(RabbitPopupTest, FacesAndAPicture) {
  for (int id : {100, 101, 102, 103}) EXPECT_EQ(VLUIRabbitPopup::facePicture(id), "face" + std::to_string(id) + ".png");
  EXPECT_EQ(VLUIRabbitPopup::facePicture(987654), "") << "a character missing from the table has no face";
  auto popup = VLUIRabbitPopup::layerWithLayer(opener.get(), 100, std::string("A word from the farm"),
                                               std::string("The rabbit has something to tell you."));
  popup->setIsYesNoLabel(true);
  popup->setOkCancelCallback(VLSelector(), VLSelector());
  popup->AddRightCharacter(101);
  opener->addChild(popup.get(), 1000);
  step();
  eng::SoftwareRenderer renderer({480, 320}, 1);
  renderer.beginFrame({255, 255, 255, 255});
  eng::Director::shared().drawScene(renderer);
  const std::filesystem::path dir = std::filesystem::path(MIREL_BINARY_DIR) / "screenshots";
  std::filesystem::create_directories(dir);
  ASSERT_TRUE(renderer.capturePNG(dir / "rabbit_popup.png"));
  // The frame was cleared to white, so 135 of 255 means that about 53 percent of the light is left
  // there.
  EXPECT_NEAR(int(renderer.pixel(240, 2) >> 16 & 0xff), 135, 2) << "the dimmed overlay";
}

}  // namespace
