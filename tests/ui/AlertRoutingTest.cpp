// Touch routing between the platform views and the engine, and the alert's modal rules.
#include <vector>

#include "UiFixture.h"
#include "ui/ViewController.h"

using namespace uitest;
using eng::Vec2;

namespace {

struct Clicks {
  std::vector<std::pair<int, int>> got;  // (tag, index)
  ui::AlertView::Delegate delegate() {
    return [this](ui::AlertView& a, int i) { got.emplace_back(a.tag(), i); };
  }
};

Vec2 centre(eng::Rect r) { return {r.midX(), r.midY()}; }

}  // namespace

class AlertRouting : public UiFixture {};

TEST_F(AlertRouting, TapsOutsideViewsReachTheEngineAndTapsOnViewsDoNot) {
  auto panel = ui::View::create({100, 100, 80, 40});
  panel->setBackgroundColor({0, 0, 0, 255});
  host().addSubview(panel.get());
  tap({20, 20});
  EXPECT_EQ(engine.began, 1);
  tap({120, 120});
  EXPECT_EQ(engine.began, 1);
  // Hidden or transparent views let the touch through.
  panel->setHidden(true);
  tap({120, 120});
  EXPECT_EQ(engine.began, 2);
  panel->setHidden(false);
  panel->setAlpha(0);
  tap({120, 120});
  EXPECT_EQ(engine.began, 3);
  // A spinner takes nothing.
  auto spinner = ui::ActivityIndicator::create(ui::ActivityIndicator::Style::WhiteLarge);
  spinner->setCenter({300, 200});
  host().addSubview(spinner.get());
  tap({300, 200});
  EXPECT_EQ(engine.began, 4);
}

TEST_F(AlertRouting, AlertTakesEveryTouchAndReportsItsButton) {
  Clicks clicks;
  auto alert = ui::AlertView::create("n96title", "n96content", std::string("button2_CANCEL"), {"button14_CONTINUE"},
                                     clicks.delegate());
  alert->setTag(101);
  alert->show();
  ASSERT_TRUE(alert->isVisible());
  eng::Rect box = alert->boxFrame();
  EXPECT_GT(box.size.height, 0);

  tap({5, 5});             // elsewhere: swallowed
  tap(centre(box));        // on the box, not a button: swallowed, nothing pressed
  EXPECT_EQ(engine.began, 0);
  EXPECT_TRUE(clicks.got.empty());
  EXPECT_TRUE(alert->isVisible());

  // A press that slides off the button does not press it.
  auto& view = eng::Director::shared().view();
  view.handleTouch(eng::TouchPhase::Began, 3, centre(alert->buttonFrame(1)));
  view.handleTouch(eng::TouchPhase::Ended, 3, {5, 5});
  EXPECT_TRUE(clicks.got.empty());

  tap(centre(alert->buttonFrame(1)));
  ASSERT_EQ(clicks.got.size(), 1u);
  EXPECT_EQ(clicks.got[0], std::make_pair(101, 1));
  EXPECT_FALSE(alert->isVisible());
  EXPECT_EQ(engine.began, 0);
  tap({5, 5});
  EXPECT_EQ(engine.began, 1);
}

TEST_F(AlertRouting, ButtonIndexesStartAtTheCancelButton) {
  struct Case {
    std::optional<std::string> cancel;
    std::vector<std::string> others;
    int press, expected;
  } cases[] = {
      {std::string("Cancel"), {"A", "B"}, 0, 0},
      {std::string("Cancel"), {"A", "B"}, 2, 2},
      {std::nullopt, {"OK"}, 0, 0},
      {std::nullopt, {"A", "B"}, 1, 1},
  };
  for (auto& c : cases) {
    Clicks clicks;
    auto alert = ui::AlertView::create("t", "m", c.cancel, c.others, clicks.delegate());
    alert->show();
    EXPECT_EQ(alert->cancelButtonIndex(), c.cancel ? 0 : -1);
    tap(centre(alert->buttonFrame(c.press)));
    ASSERT_EQ(clicks.got.size(), 1u);
    EXPECT_EQ(clicks.got[0].second, c.expected);
  }
}

TEST_F(AlertRouting, AlertsQueueAndShowInTurn) {
  Clicks clicks;
  auto first = ui::AlertView::create("one", "", std::string("OK"), {}, clicks.delegate());
  auto second = ui::AlertView::create("two", "", std::string("OK"), {}, clicks.delegate());
  first->setTag(1);
  second->setTag(2);
  first->show();
  second->show();
  second->show();  // twice changes nothing
  EXPECT_TRUE(first->isVisible());
  EXPECT_FALSE(second->isVisible());
  EXPECT_EQ(host().queuedAlerts(), 1u);
  tap(centre(first->buttonFrame(0)));
  EXPECT_TRUE(second->isVisible());
  tap(centre(second->buttonFrame(0)));
  EXPECT_EQ(clicks.got, (std::vector<std::pair<int, int>>{{1, 0}, {2, 0}}));
  EXPECT_EQ(host().visibleAlert(), nullptr);
}

TEST_F(AlertRouting, TouchOnAViewWhenAnAlertAppearsIsCancelledAndItsEndSwallowed) {
  bool pressed = false;
  auto button = ui::Button::create(ui::Button::Type::RoundedRect);
  button->setFrame({10, 10, 80, 30});
  button->onTouchUpInside([&] { pressed = true; });
  host().addSubview(button.get());
  auto& view = eng::Director::shared().view();
  view.handleTouch(eng::TouchPhase::Began, 1, {20, 20});
  EXPECT_TRUE(button->isHighlighted());
  auto alert = ui::AlertView::create("t", "m", std::string("OK"), {});
  alert->show();
  EXPECT_FALSE(button->isHighlighted());
  view.handleTouch(eng::TouchPhase::Ended, 1, {20, 20});
  EXPECT_FALSE(pressed);
  EXPECT_EQ(engine.began + engine.ended, 0);
  // A touch the engine held before the alert still ends in the engine.
  alert->dismissWithClickedButtonIndex(0);
  view.handleTouch(eng::TouchPhase::Began, 2, {300, 300});
  alert->show();
  view.handleTouch(eng::TouchPhase::Ended, 2, {300, 300});
  EXPECT_EQ(engine.began, 1);
  EXPECT_EQ(engine.ended, 1);
}

TEST_F(AlertRouting, KeystrokesGoToTheFirstResponderButNotWhileAnAlertShows) {
  auto field = ui::TextField::create({50, 50, 300, 30});
  host().addSubview(field.get());
  host().typeText("x");
  EXPECT_EQ(field->text(), "");  // nobody is editing
  tap({60, 60});                 // a tap on the field starts editing
  EXPECT_TRUE(field->isFirstResponder());
  EXPECT_EQ(engine.began, 0);
  host().typeText("ab");
  auto alert = ui::AlertView::create("t", "", std::string("OK"), {});
  alert->show();
  host().typeText("c");
  alert->dismissWithClickedButtonIndex(0);
  host().typeText("d");
  EXPECT_EQ(field->text(), "abd");
  field->removeFromSuperview();  // off screen: editing ends
  EXPECT_FALSE(field->isFirstResponder());
}

TEST_F(AlertRouting, ButtonsAndSwitchesAct) {
  int presses = 0;
  std::vector<bool> values;
  auto button = ui::Button::create(ui::Button::Type::InfoLight);
  button->setFrame({13, 10, 18, 19});
  button->onTouchUpInside([&] { ++presses; });
  auto sw = ui::Switch::create({200, 100});
  sw->setTag(4);
  sw->onValueChanged([&](bool on) { values.push_back(on); });
  host().addSubview(button.get());
  host().addSubview(sw.get());
  EXPECT_EQ(sw->frame().size.width, 79);
  tap({20, 20});
  tap({210, 110});
  tap({210, 110});
  sw->setOn(true);  // no event for code
  EXPECT_EQ(presses, 1);
  EXPECT_EQ(values, (std::vector<bool>{true, false}));
  EXPECT_EQ(engine.began, 0);
  // A press that leaves the button does not count.
  auto& view = eng::Director::shared().view();
  view.handleTouch(eng::TouchPhase::Began, 1, {20, 20});
  view.handleTouch(eng::TouchPhase::Moved, 1, {100, 100});
  EXPECT_FALSE(button->isHighlighted());
  view.handleTouch(eng::TouchPhase::Ended, 1, {100, 100});
  EXPECT_EQ(presses, 1);
}

TEST_F(AlertRouting, TypedWalkAndTags) {
  // The store's overlay: a window-sized dim view holding spinners; two shows stack two spinners
  // and one hide (remove every subview, then the overlay) takes both away.
  auto overlay = ui::View::create({0, 0, 480, 320});
  overlay->setBackgroundColor({0, 0, 0, 255});
  overlay->setAlpha(0.5f);
  for (int i = 0; i < 2; ++i) {
    auto spinner = ui::ActivityIndicator::create(ui::ActivityIndicator::Style::WhiteLarge);
    spinner->setCenter(overlay->center());
    spinner->startAnimating();
    overlay->addSubview(spinner.get());
    host().addSubview(overlay.get());
  }
  auto web = ui::TextField::create({0, 0, 10, 10});
  web->setTag(9642);
  host().addSubview(web.get());
  EXPECT_EQ(host().subviews().size(), 2u);  // adding again moved the overlay, not copied it
  EXPECT_EQ(host().descendantsOfType<ui::ActivityIndicator>().size(), 2u);
  EXPECT_EQ(host().viewWithTag(9642), web.get());
  EXPECT_EQ(host().subviews().back().get(), web.get());
  host().bringSubviewToFront(overlay.get());
  EXPECT_EQ(host().subviews().back().get(), overlay.get());
  tap({240, 160});
  EXPECT_EQ(engine.began, 0);  // the dim overlay takes the touches under it
  for (auto& v : std::vector(overlay->subviews())) v->removeFromSuperview();
  overlay->removeFromSuperview();
  EXPECT_TRUE(host().descendantsOfType<ui::ActivityIndicator>().empty());
  EXPECT_EQ(host().viewWithTag(12345), nullptr);
}

TEST_F(AlertRouting, PresentedReaderTurnsPagesAndDismisses) {
  struct Pages : PageList, ui::PageViewController::Delegate {
    int finished = 0;
    void didFinishAnimating(ui::PageViewController&, bool, bool completed) override { finished += completed; }
  } book;
  for (int i = 0; i < 6; ++i) book.pages.push_back(fnd::makeRef<ui::ViewController>());

  auto root = fnd::makeRef<ui::ViewController>();
  auto nav = fnd::makeRef<ui::NavigationController>(root.get());
  nav->setNavigationBarHidden(true);
  auto reader = fnd::makeRef<ui::PageViewController>(true, true, ui::PageViewController::Spine::Mid);
  reader->setDoubleSided(true);
  reader->setDataSource(&book);
  reader->setDelegate(&book);
  reader->setViewControllers({book.pages[0].get(), book.pages[1].get()}, true, false);
  bool presentedDone = false;
  nav->presentViewController(reader.get(), true, [&] { presentedDone = true; });
  EXPECT_TRUE(presentedDone);
  EXPECT_EQ(nav->presentedViewController(), reader.get());
  ASSERT_EQ(reader->viewControllers().size(), 2u);
  EXPECT_EQ(reader->view().subviews().size(), 2u);

  auto first = [&] { return book.indexOf(*reader->viewControllers().front()); };
  tap({400, 160});                       // right half: forward
  EXPECT_EQ(first(), 2);
  auto& view = eng::Director::shared().view();
  view.handleTouch(eng::TouchPhase::Began, 1, {400, 160});
  view.handleTouch(eng::TouchPhase::Moved, 1, {300, 160});
  view.handleTouch(eng::TouchPhase::Ended, 1, {200, 160});  // drag left: forward
  EXPECT_EQ(first(), 4);
  tap({400, 160});                       // no more pages
  EXPECT_EQ(first(), 4);
  tap({50, 160});                        // left half: back
  EXPECT_EQ(first(), 2);
  EXPECT_EQ(book.finished, 3);
  EXPECT_EQ(engine.began, 0);

  // A close button on a page is still a button.
  bool closed = false;
  auto close = ui::Button::create(ui::Button::Type::Custom);
  close->setFrame({5, 5, 25, 25});
  close->setTitle("X", ui::Button::State::Normal);
  close->onTouchUpInside([&] { reader->dismissViewController(true, [&] { closed = true; }); });
  reader->viewControllers().front()->view().addSubview(close.get());
  tap({15, 15});
  EXPECT_TRUE(closed);
  EXPECT_EQ(nav->presentedViewController(), nullptr);
  tap({400, 160});
  EXPECT_EQ(engine.began, 1);
}
