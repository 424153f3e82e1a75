// The page view controller's turn: the leaf that leaves folds onto the spine, the one that comes
// opens out of it, each darker while it stands; forward and backward in the frames, with the new
// pages the controller's at once, and controls on the reader still taking taps mid-turn.
#include "UiFixture.h"
#include "engine/AppWindow.h"
#include "ui/PageTurn.h"
#include "ui/ViewController.h"

using namespace uitest;

namespace {

constexpr eng::Color4B kColours[] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 0, 255},
                                     {255, 0, 255, 255}, {0, 255, 255, 255}};

// Which of the pages' colours a pixel is (darkened or not): its strongest channels.
int pageOf(uint32_t px) {
  const int r = int(px >> 16 & 0xFF), g = int(px >> 8 & 0xFF), b = int(px & 0xFF);
  auto on = [](int c, int top) { return c > top / 2; };
  const int top = std::max({r, g, b});
  if (top < 40) return -1;
  const bool R = on(r, top), G = on(g, top), B = on(b, top);
  for (int i = 0; i < 6; ++i) {
    const eng::Color4B c = kColours[i];
    if (R == (c.r > 0) && G == (c.g > 0) && B == (c.b > 0)) return i;
  }
  return -1;
}

// Pages of plain colours, told apart in the frames.
struct Book : PageList {
  Book() {
    for (eng::Color4B c : kColours) {
      auto p = fnd::makeRef<ui::ViewController>();
      p->view().setBackgroundColor(c);
      pages.push_back(p);
    }
  }
};

class PageTurn : public UiFixture {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    nav = fnd::makeRef<ui::NavigationController>(fnd::makeRef<ui::ViewController>().get());
    reader = fnd::makeRef<ui::PageViewController>(true, true, ui::PageViewController::Spine::Mid);
    reader->setDataSource(&book);
    reader->setViewControllers({book.pages[0].get(), book.pages[1].get()}, true, true);
    nav->presentViewController(reader.get(), false);
  }
  void TearDown() override {
    nav->dismissViewController(false);
    UiFixture::TearDown();
  }
  int at(int x) { return pageOf(runner.renderer().pixel(x, 160)); }
  // Steps to a share of the turn (a frame is 1/60 s).
  void stepTo(double share) {
    const int frames = int(share * ui::PageTurnView::kDuration * 60 + 0.5) - done;
    if (frames > 0) runner.stepFrames(frames);
    done += std::max(frames, 0);
  }

  Book book;
  fnd::RefPtr<ui::NavigationController> nav;
  fnd::RefPtr<ui::PageViewController> reader;
  eng::HeadlessRunner runner;
  int done = 0;
};

TEST_F(PageTurn, TheFirstShowIsNotATurn) {
  EXPECT_FALSE(reader->isTurning());
  runner.stepFrames(1);
  EXPECT_EQ(at(100), 0);
  EXPECT_EQ(at(380), 1);
}

TEST_F(PageTurn, ForwardTheRightLeafFoldsOntoTheSpineThenTheNewLeftOpensOutOfIt) {
  ASSERT_TRUE(reader->turnPage(true));
  EXPECT_EQ(book.indexOf(*reader->viewControllers().front()), 2) << "the new pages are the controller's at once";
  ASSERT_TRUE(reader->isTurning());
  done = 0;
  stepTo(0.25);
  // The old right-hand page stands half folded; the new right-hand page shows beyond it.
  ui::PageTurnView::Leaf l = reader->turnView()->leaf();
  EXPECT_TRUE(l.oldPage);
  EXPECT_TRUE(l.right);
  EXPECT_NEAR(l.width, 0.5f, 0.05f);
  EXPECT_EQ(at(100), 0);
  EXPECT_EQ(at(250), 1);
  EXPECT_EQ(at(470), 3);
  const uint32_t leaf = runner.renderer().pixel(250, 160);
  EXPECT_LT(int(leaf >> 8 & 0xFF), 255) << "the standing leaf is darker";
  stepTo(0.75);
  l = reader->turnView()->leaf();
  EXPECT_FALSE(l.oldPage);
  EXPECT_FALSE(l.right);
  EXPECT_NEAR(l.width, 0.5f, 0.05f);
  EXPECT_EQ(at(10), 0);
  EXPECT_EQ(at(230), 2);
  EXPECT_EQ(at(300), 3);
  stepTo(1.1);
  EXPECT_FALSE(reader->isTurning());
  EXPECT_EQ(at(10), 2);
  EXPECT_EQ(at(470), 3);
}

TEST_F(PageTurn, BackwardTheLeftLeafFoldsThenTheOldRightHandPageIsCovered) {
  reader->setViewControllers({book.pages[2].get(), book.pages[3].get()}, true, false);
  ASSERT_TRUE(reader->turnPage(false));
  EXPECT_EQ(book.indexOf(*reader->viewControllers().front()), 0);
  done = 0;
  stepTo(0.25);
  EXPECT_EQ(at(10), 0) << "the new left-hand page is uncovered";
  EXPECT_EQ(at(230), 2);
  EXPECT_EQ(at(300), 3) << "the old right-hand page lies under the coming leaf";
  stepTo(0.75);
  EXPECT_EQ(at(250), 1);
  EXPECT_EQ(at(470), 3);
  stepTo(1.1);
  EXPECT_EQ(at(10), 0);
  EXPECT_EQ(at(470), 1);
}

TEST_F(PageTurn, ControlsOnTheReaderStayOnTopAndTakeTapsMidTurn) {
  int pressed = 0;
  auto close = ui::Button::create(ui::Button::Type::Custom);
  close->setFrame({455, 0, 25, 25});
  close->setTitle("X", ui::Button::State::Normal);
  close->onTouchUpInside([&] { ++pressed; });
  reader->view().addSubview(close.get());
  ASSERT_TRUE(reader->turnPage(true));
  EXPECT_EQ(reader->view().subviews().back().get(), close.get()) << "the turn keeps the button above the pages";
  runner.stepFrames(3);
  ASSERT_TRUE(reader->isTurning());
  tap({467, 12});
  EXPECT_EQ(pressed, 1);
  EXPECT_EQ(book.indexOf(*reader->viewControllers().front()), 2) << "the tap on the button turned nothing";
  tap({400, 160});
  EXPECT_EQ(book.indexOf(*reader->viewControllers().front()), 4) << "a new turn starts mid-turn";
  EXPECT_EQ(reader->view().subviews().back().get(), close.get());
  EXPECT_EQ(engine.began, 0);
}

}  // namespace
