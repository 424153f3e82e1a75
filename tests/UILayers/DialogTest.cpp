// The standard dialogs over a real scene: the modal convention, buttons, sounds, order of the
// callbacks, the message box's tag rule and motions, and the hint popup's one close.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "TestGameContext.h"
#include "UIFixture.h"
#include "UILayers/VLUIConfirmLayer.h"
#include "UILayers/VLUIHintPopup.h"
#include "UILayers/VLUImessageWindowLayer.h"
#include "engine/Menu.h"
#include "engine/Renderer.h"
#include "engine/TextLabel.h"
#include "TestSupport.h"
#include "services/Analytics.h"
#include "tessaly/NetworkClass.h"

using uitest::UIFixture;

namespace {

// An opener that records what its dialogs call on it.
class Opener : public VLUILayer {
 public:
  std::vector<std::string> log;
  void ok() { log.push_back("ok:input=" + std::to_string(isInputEnabled())); }
  void cancel() { log.push_back("cancel"); }
  void finished() { log.push_back("finished"); }
  void sellOutCallback(eng::Node* sender) override { log.push_back(sender ? "sell:sender" : "sell"); }
};

class DialogTest : public UIFixture {
 protected:
  void SetUp() override {
    UIFixture::SetUp();
    host = fnd::makeRef<Opener>();
    host->init();
    host->setIsInputEnabled(true);
    scene->addChild(host);
    step();
    testsupport::gameContext().usageSink = [this](std::string_view e) { events.emplace_back(e); };
  }
  static std::string labelText(eng::Node* button) {
    for (auto& c : button->children())
      if (auto* l = dynamic_cast<eng::TextLabel*>(c.get())) return l->string();
    return "";
  }
  fnd::RefPtr<Opener> host;
  std::vector<std::string> events;
};

}  // namespace

TEST_F(DialogTest, ConfirmDisablesItsOpenerAndOkRestoresItThenRunsCallbacksInOrder) {
  auto dialog = VLUIConfirmLayer::layerWithLayer(host, std::string("Title"), std::string("Body"));
  EXPECT_FALSE(host->isInputEnabled());
  EXPECT_TRUE(dialog->isInputEnabled());
  dialog->setOKCallback(host.get(), &Opener::ok);
  dialog->setCallback(host.get(), &Opener::finished);
  host->addChild(dialog, 1999, 17);
  step();
  ASSERT_NE(dialog->buttonOK(), nullptr);
  EXPECT_EQ(dialog->buttonOK()->tag(), VLUIConfirmLayer::kOkTag);
  EXPECT_EQ(labelText(dialog->buttonOK()), "OK");
  // The opener's own buttons are ignored while the dialog is open.
  int hostTaps = 0;
  auto* hostButton = host->menuItemWithSprite("button_yellow_x.png", [&](eng::MenuItem*) { ++hostTaps; });
  hostButton->setPosition({30, 30});
  host->defaultMenu()->setEnabled(true);
  tap(centreOf(hostButton));
  EXPECT_EQ(hostTaps, 0);

  tap(centreOf(dialog->buttonOK()));
  EXPECT_EQ(host->log, (std::vector<std::string>{"finished", "ok:input=1"}));
  EXPECT_EQ(dialog->parent(), nullptr);
  EXPECT_EQ(host->getChildByTag(17), nullptr);
  EXPECT_EQ(effects(), (std::vector<std::string>{"button_tap1.caf"}));
  // A second press on the removed dialog does nothing more.
  dialog->pushOk();
  EXPECT_EQ(host->log.size(), 2u);
}

TEST_F(DialogTest, OkWithoutRestoreLeavesTheOpenerOffForTheNextPopup) {
  auto dialog = VLUIConfirmLayer::layerWithLayer(host, std::nullopt, std::nullopt);
  dialog->setRestoreInputWithOK(false);
  dialog->setOKCallback(host.get(), &Opener::ok);
  host->addChild(dialog, 1999, 17);
  step();
  EXPECT_EQ(dialog->titleLabel(), nullptr);
  EXPECT_EQ(dialog->contentLabel(), nullptr);
  tap(centreOf(dialog->buttonOK()));
  EXPECT_EQ(host->log, (std::vector<std::string>{"ok:input=0"}));
  EXPECT_FALSE(host->isInputEnabled());
}

TEST_F(DialogTest, TwoButtonCases) {
  struct Case {
    bool yesNo, swap;
    const char* okText;
    const char* cancelText;
  };
  for (Case c : {Case{false, false, "OK", "Cancel"}, Case{true, true, "Yes", "No"}}) {
    SCOPED_TRACE(c.okText);
    auto dialog = VLUIConfirmLayer::layerWithLayer(host, std::string("T"), std::string("C"));
    dialog->setIsYesNoLabel(c.yesNo);
    dialog->setSwapOkCancelPosition(c.swap);
    dialog->setOkCancelCallback(host.get(), &Opener::ok, &Opener::cancel);
    dialog->setOkCancelCallback(host.get(), &Opener::ok, &Opener::cancel);  // replaces, never stacks
    EXPECT_EQ(dialog->buttonMenu()->childrenCount(), 2u);
    eng::Size panel = dialog->backImage()->contentSize();
    float okX = dialog->buttonOK()->position().x, cancelX = dialog->buttonCancel()->position().x;
    EXPECT_FLOAT_EQ(okX, c.swap ? panel.width / 2 + 54 : panel.width / 2 - 48);
    EXPECT_FLOAT_EQ(cancelX, c.swap ? panel.width / 2 - 48 : panel.width / 2 + 54);
    EXPECT_EQ(labelText(dialog->buttonOK()), c.okText);
    EXPECT_EQ(labelText(dialog->buttonCancel()), c.cancelText);
    host->addChild(dialog, 1999, 17);
    step();
    audio->clearCalls();
    host->log.clear();
    tap(centreOf(dialog->buttonOK()));
    EXPECT_EQ(host->log, (std::vector<std::string>{"ok:input=1"}));
    EXPECT_TRUE(effects().empty());  // YES / OK of a pair plays nothing
  }
  auto dialog = VLUIConfirmLayer::layerWithLayer(host, std::string("T"), std::string("C"));
  dialog->setOkCancelCallback(host.get(), &Opener::ok, &Opener::cancel);
  host->addChild(dialog, 1999, 17);
  step();
  audio->clearCalls();
  host->log.clear();
  tap(centreOf(dialog->buttonCancel()));
  EXPECT_EQ(host->log, (std::vector<std::string>{"cancel"}));
  EXPECT_EQ(effects(), (std::vector<std::string>{"button_tap2.caf"}));
  EXPECT_TRUE(host->isInputEnabled());
}

TEST_F(DialogTest, ConfirmDialogRendersItsDimmedPanel) {
  auto dialog = VLUIConfirmLayer::layerWithLayer(host, std::string("Title"), std::string("Body"));
  dialog->setOKCallback(VLSelector());
  host->addChild(dialog, 1999, 17);
  step();
  eng::SoftwareRenderer renderer({480, 320}, 1);
  renderer.beginFrame({255, 255, 255, 255});
  eng::Director::shared().drawScene(renderer);
  testsupport::ScratchDir dir;
  ASSERT_TRUE(renderer.capturePNG(dir / "confirm.png"));
  // The corner shows white dimmed by (0, 0, 0, 120): 255 * (1 - 120/255) = 135.
  uint32_t corner = renderer.pixel(2, 2);
  EXPECT_NEAR(int(corner >> 16 & 0xff), 135, 2);
  // The centre shows the panel, not the dimmed background.
  EXPECT_NE(renderer.pixel(240, 160), corner);
  EXPECT_NE(dialog->dumpJsonText().find("\"Title\""), std::string::npos);
}

TEST_F(DialogTest, MessageBoxOpensWithItsMotionAndOkClosesIt) {
  ASSERT_FALSE(VLUImessageWindowLayer::isShowing(host));
  auto box = VLUImessageWindowLayer::messageWithLayer(host, "Hello", "World");
  ASSERT_TRUE(box->isBuilt());
  EXPECT_FALSE(host->isInputEnabled());
  host->addChild(box, VLUImessageWindowLayer::kZOrder, 17);
  eng::Node* panel = box->panel();
  EXPECT_EQ(panel->tag(), 17);
  step(1);  // the instant parts: scale 0.01, show
  EXPECT_TRUE(panel->visible());
  stepSeconds(0.15);
  EXPECT_NEAR(panel->scale(), 1.1f, 0.02f);
  stepSeconds(0.05);
  EXPECT_FLOAT_EQ(panel->scale(), 1.0f);

  // A second box over the same opener stays empty and leaves the opener's input as it is.
  host->setIsInputEnabled(true);
  auto second = VLUImessageWindowLayer::messageWithLayer(host, "Again", "Again");
  EXPECT_FALSE(second->isBuilt());
  EXPECT_TRUE(host->isInputEnabled());
  EXPECT_EQ(second->childrenCount(), 1u);  // only its default menu
  host->setIsInputEnabled(false);

  eng::Node* menu = nullptr;
  for (auto& c : panel->children())
    if (dynamic_cast<eng::Menu*>(c.get())) menu = c.get();
  ASSERT_NE(menu, nullptr);
  eng::Node* ok = menu->children().front();
  tap(centreOf(ok));
  EXPECT_TRUE(host->isInputEnabled());
  EXPECT_EQ(box->getChildByTag(VLUImessageWindowLayer::kDimTag), nullptr);
  EXPECT_EQ(effects(), (std::vector<std::string>{"button_tap2.caf"}));
  tap(centreOf(ok));  // during the closing motion: ignored
  EXPECT_EQ(effects().size(), 1u);
  stepSeconds(0.1);
  EXPECT_EQ(box->parent(), host.get());
  stepSeconds(0.15);
  EXPECT_EQ(box->parent(), nullptr);
  EXPECT_FALSE(VLUImessageWindowLayer::isShowing(host));
}

TEST_F(DialogTest, SellConfirmationYesAndNo) {
  struct Case {
    bool yes;
    std::vector<std::string> log, events, sounds;
  };
  for (const Case& c : {Case{true, {"sell"}, {"f_popupw2_sell_comfirmation_yes"}, {}},
                        Case{false, {}, {"f_popupw2_sell_comfirmation_cancel"}, {"button_tap2.caf"}}}) {
    SCOPED_TRACE(c.yes);
    host->log.clear();
    events.clear();
    audio->clearCalls();
    auto box = VLUImessageWindowLayer::yesNoMessageWithLayer(host, "Sell?", "Really", 2);
    host->addChild(box, 1000, 17);
    stepSeconds(0.25);
    if (c.yes)
      box->YESCallback(nullptr);
    else
      box->NOCallback(nullptr);
    EXPECT_FALSE(host->isInputEnabled());  // until the closing motion ends
    stepSeconds(0.25);
    EXPECT_EQ(host->log, c.log);
    EXPECT_EQ(events, c.events);
    EXPECT_EQ(effects(), c.sounds);
    EXPECT_EQ(box->parent(), nullptr);
    EXPECT_TRUE(host->isInputEnabled());
  }
}

TEST_F(DialogTest, SellConfirmationEventsReachTheUsageLogOfTheGameServerClient) {
  // As in the game: no sink of its own, the shared game-server client logs the events.
  testsupport::gameContext().usageSink = nullptr;
  svc::RecordingAnalytics analytics;
  auto network = fnd::makeRef<NetworkClass>(NetworkClass::Config{}, nullptr);
  network->usageLog().setAnalytics(&analytics);
  testsupport::gameContext().network = network;
  for (bool yes : {true, false}) {
    auto box = VLUImessageWindowLayer::yesNoMessageWithLayer(host, "Sell?", "Really", 2);
    host->addChild(box, 1000, 17);
    stepSeconds(0.25);
    if (yes)
      box->YESCallback(nullptr);
    else
      box->NOCallback(nullptr);
    stepSeconds(0.25);
  }
  std::vector<std::string> names;
  for (const auto& e : analytics.events()) names.push_back(e.name);
  EXPECT_EQ(names, (std::vector<std::string>{"f_popupw2_sell_comfirmation_yes", "f_popupw2_sell_comfirmation_cancel"}));
  testsupport::gameContext().network = nullptr;
}

TEST_F(DialogTest, HintKeysAreTwoDigitsFrom01To30) {
  std::set<std::string> seen;
  for (int n : {1, 9, 10, 30}) seen.insert(VLUIHintPopup::hintKey(n));
  EXPECT_EQ(seen, (std::set<std::string>{"minigame_hint_01", "minigame_hint_09", "minigame_hint_10", "minigame_hint_30"}));
  for (int i = 0; i < 200; ++i) {
    auto popup = VLUIHintPopup::hintPopupWithType(0, VLSelector());
    const std::string& k = popup->key();
    ASSERT_EQ(k.size(), 16u);
    int n = std::stoi(k.substr(14));
    ASSERT_GE(n, 1);
    ASSERT_LE(n, 30);
    EXPECT_TRUE(fnd::Bundle::main().hasLocalizedString(k));
  }
}

TEST_F(DialogTest, HintWithoutTargetClosesOnTheFirstTouchAndHasNoTimer) {
  VLUIHintPopup::setDrawForTests([] { return 7; });
  auto popup = VLUIHintPopup::hintPopupWithType(0, VLSelector());
  VLUIHintPopup::setDrawForTests(nullptr);
  EXPECT_EQ(popup->key(), "minigame_hint_07");
  auto* content = popup->dialog()->contentLabel();
  ASSERT_NE(content, nullptr);
  EXPECT_EQ(content->string(), "\n\n" + fnd::localized("minigame_hint_07"));
  host->addChild(popup, 1000);
  step();
  EXPECT_EQ(popup->numberOfRunningActions(), 0u);
  // The hint takes the touch before the opener's menus.
  int hostTaps = 0;
  host->setIsInputEnabled(true);
  auto* b = host->menuItemWithSprite("button_yellow_x.png", [&](eng::MenuItem*) { ++hostTaps; });
  b->setPosition({30, 30});
  host->defaultMenu()->setEnabled(true);
  tap(centreOf(b));
  EXPECT_EQ(hostTaps, 0);
  EXPECT_EQ(popup->parent(), nullptr);
}

TEST_F(DialogTest, HintWithTargetClosesOnceByTouchOrDelay) {
  for (bool touchFirst : {false, true}) {
    SCOPED_TRACE(touchFirst);
    int closes = 0;
    fnd::RefPtr<VLUIHintPopup> popup;
    popup = VLUIHintPopup::hintPopupWithType(0, VLSelector([&] {
      ++closes;
      popup->removeFromParentAndCleanup(true);  // the caller closes itself and the hint
    }));
    host->addChild(popup, 1000);
    step();
    if (touchFirst) {
      tap({240, 160});
      EXPECT_EQ(closes, 1);
    }
    stepSeconds(2.9);
    EXPECT_EQ(closes, touchFirst ? 1 : 0);
    stepSeconds(0.2);
    EXPECT_EQ(closes, 1);
    stepSeconds(1.0);
    EXPECT_EQ(closes, 1);
    popup.reset();
  }
}

TEST_F(DialogTest, PopupMotionTimings) {
  auto node = eng::Node::create();
  scene->addChild(node);
  node->runAction(VLUtil::popupAppearAction());
  step(1);
  EXPECT_TRUE(node->visible());
  stepSeconds(0.2);
  EXPECT_NEAR(node->scale(), 1.1f, 0.02f);
  stepSeconds(0.05);
  EXPECT_FLOAT_EQ(node->scale(), 1.0f);
  bool after = false;
  node->runAction(VLUtil::popupDisappearAction(eng::CallFunc::create([&] { after = true; })));
  step(3);  // the first frame counts as zero time
  EXPECT_NEAR(node->scale(), 1.1f, 0.03f);
  EXPECT_FALSE(after);
  step(11);
  EXPECT_FALSE(node->visible());
  EXPECT_TRUE(after);
  EXPECT_NEAR(VLUtil::popupAppearAction()->duration(), 0.24, 1e-5);
  EXPECT_NEAR(VLUtil::popupDisappearAction()->duration(), 0.19, 1e-5);
}

TEST_F(DialogTest, ConnectionErrorDialogKnocksAndShowsItsTexts) {
  auto dialog = VLUtil::connectionErrorLayer(host);
  EXPECT_EQ(effects(), (std::vector<std::string>{"knock.caf"}));
  ASSERT_NE(dialog->titleLabel(), nullptr);
  EXPECT_EQ(dialog->titleLabel()->string(), "Connection error");
  EXPECT_FALSE(host->isInputEnabled());
}

namespace {

// A device the sell question is drawn on and the file its picture is kept in.
struct Screen {
  const char* device;
  const char* file;
};

class SellQuestionPicture : public DialogTest, public ::testing::WithParamInterface<Screen> {
 protected:
  const char* device() const override { return GetParam().device; }
  // How many pixels of a world rectangle pass `keep`.
  template <class Keep>
  static int count(const eng::SoftwareRenderer& r, eng::Vec2 low, eng::Vec2 high, Keep keep) {
    int n = 0;
    for (int y = int(low.y); y < int(high.y); ++y)
      for (int x = int(low.x); x < int(high.x); ++x) n += keep(r.pixel(x, r.pixelHeight() - 1 - y));
    return n;
  }
  static bool dark(uint32_t p) { return (p & 0xff) < 90 && (p >> 8 & 0xff) < 90 && (p >> 16 & 0xff) < 90; }
  // The yellow button's gold face (resources/art/palette.json), read loosely across its gloss.
  static bool gold(uint32_t p) {
    return std::abs(int(p >> 16 & 0xff) - 0xff) < 30 && std::abs(int(p >> 8 & 0xff) - 0xcf) < 40 &&
           std::abs(int(p & 0xff) - 0x4a) < 60;
  }
};

}  // namespace

// The sell question: its description is written from the top of its box, between the title and
// the yes and no buttons, not behind the buttons (which the box, reaching below them, would put it);
// each button shows its gold face with its own word on it, the panel stands in the middle of the
// screen, on a phone and on a tablet.
TEST_P(SellQuestionPicture, DescriptionAboveTheButtonsAndAWordOnEachButton) {
  auto box = VLUImessageWindowLayer::yesNoMessageWithLayer(host, "Sell this?", "It will be sold for 10 coins.",
                                                           VLUImessageWindowLayer::kSellConfirmation);
  host->addChild(box, VLUImessageWindowLayer::kZOrder, 17);
  stepSeconds(0.3);
  eng::Node* panel = box->panel();
  ASSERT_FLOAT_EQ(panel->scale(), 1.0f);
  const eng::Size win = eng::Director::shared().winSize();
  eng::SoftwareRenderer renderer(win, 1);
  renderer.beginFrame({255, 255, 255, 255});
  eng::Director::shared().drawScene(renderer);
  renderer.endFrame();
  const std::filesystem::path out = std::filesystem::path(MIREL_BINARY_DIR) / "screenshots";
  std::filesystem::create_directories(out);
  ASSERT_TRUE(renderer.capturePNG(out / GetParam().file));

  const eng::Size ps = panel->contentSize();
  const eng::Vec2 centre = panel->convertToWorldSpace({ps.width / 2, ps.height / 2});
  EXPECT_NEAR(centre.x, win.width / 2, 1);
  EXPECT_NEAR(centre.y, win.height / 2, 1);
  // Dark text pixels in the band over the buttons' tops (panel y 68) and below where the title would
  // stand were its text centred in its box (y 108 and up).
  EXPECT_GT(count(renderer, panel->convertToWorldSpace({42, 76}), panel->convertToWorldSpace({258, 106}), dark), 20)
      << "the description shows above the buttons";

  std::vector<eng::Node*> buttons;
  for (auto& child : panel->children())
    if (dynamic_cast<eng::Menu*>(child.get()))
      for (auto& item : child->children()) buttons.push_back(item.get());
  ASSERT_EQ(buttons.size(), 2u) << "yes and no";
  for (eng::Node* b : buttons) {
    SCOPED_TRACE(labelText(b));
    const eng::Size bs = b->contentSize();
    // The face drawn at 0.9 of the item's box, from its bottom left corner.
    const eng::Vec2 low = b->convertToWorldSpace({bs.width * 0.1f, bs.height * 0.15f});
    const eng::Vec2 high = b->convertToWorldSpace({bs.width * 0.8f, bs.height * 0.75f});
    const int all = int(high.x - low.x) * int(high.y - low.y);
    EXPECT_GT(count(renderer, low, high, gold), all / 3) << "the button's gold face";
    EXPECT_GT(count(renderer, low, high, dark), 15) << "its word on it";
  }
  EXPECT_NE(labelText(buttons[0]), labelText(buttons[1]));
}

INSTANTIATE_TEST_SUITE_P(Devices, SellQuestionPicture,
                         ::testing::Values(Screen{"phone", "sell_question.png"}, Screen{"pad", "sell_question_pad.png"}),
                         [](const ::testing::TestParamInfo<Screen>& info) { return std::string(info.param.device); });
