// The picture book over a real farm: chapter locks by level, the closed chapter's refusal, the
// picture-book quest on every opening, the credits button in Japanese only; the platform reader's
// page list (title, heading, pages, the blank even-making page, numbers, font sizes) and its
// turning and closing through the root navigation controller; the fallback reader's spreads and
// its close zones, and its pages' margins and fit at both phone widths. Pictures of the chapter
// screen, a spread, a turn and the fallback spreads are kept.
#include <algorithm>

#include "Data/UserData.h"
#include "Data/UserLanguage.h"
#include "ProgressionFixture.h"
#include "TestGameContext.h"
#include "UILayers/GalleryWindows.h"
#include "UILayers/PictureBookPages.h"
#include "UILayers/RootNaviViewController.h"
#include "UILayers/VLBookPageViewController.h"
#include "UILayers/VLUIBookLayer.h"
#include "UILayers/VLUIBookSelectionLayer.h"
#include "UILayers/VLUIConfirmLayer.h"
#include "Util/VLUtil.h"
#include "Util/VLUtilRules.h"
#include "engine/Director.h"
#include "engine/EngineView.h"
#include "foundation/Bundle.h"
#include "foundation/Str.h"
#include "ui/PageTurn.h"
#include "ui/View.h"

namespace {

using progression::ProgressionFixture;

// A root controller of a system without the present-with-completion operation.
class OldRoot : public RootNaviViewController {
 public:
  OldRoot() : RootNaviViewController(fnd::makeRef<ui::ViewController>().get()) {}
  bool supportsPresentWithCompletion() const override { return false; }
};

fnd::Value chapterRow(int id, std::vector<std::string> pages) {
  fnd::Dict row{{"id", id}};
  for (size_t i = 0; i < pages.size(); ++i) row.set(fnd::str::format("page_%02d", {int(i + 1)}), pages[i]);
  return fnd::Value(std::move(row));
}

TEST(PictureBookPages, PageCountIsEvenAndNeverBelowOneSpread) {
  const std::pair<int, int> cases[] = {{0, 1}, {1, 1}, {2, 1}, {3, 3}, {4, 3}, {7, 7}};
  for (auto [n, last] : cases) EXPECT_EQ(picturebook::maxPageIndex(n), last) << n;
  EXPECT_EQ(picturebook::chapterNumeral(0), "I");
  EXPECT_EQ(picturebook::chapterNumeral(11), "XII");
  EXPECT_EQ(picturebook::chapterNumeral(12), "I");
}

class PictureBook : public ProgressionFixture {
 protected:
  void SetUp() override {
    ProgressionFixture::SetUp();
    registerGalleryWindows();
    ui::EngineHostView::shared().attach();
    finishOpening();
    queue().removeAllEvents();
    farm->setHandlingEvent(nullptr);
    farm->setIsInputEnabled(true);
  }
  void TearDown() override {
    testsupport::gameContext().viewController = nullptr;
    ui::EngineHostView::shared().reset();
    unregisterGalleryWindows();
    ProgressionFixture::TearDown();
  }
  VLUIBookSelectionLayer* open() {
    farm->setIsInputEnabled(true);
    farm->openPictureBook();
    stepFrames(1);
    return dynamic_cast<VLUIBookSelectionLayer*>(farm->getChildByTag(VLUIBookSelectionLayer::kTag));
  }
  void tapView(eng::Vec2 viewPoint) {
    auto& view = eng::Director::shared().view();
    view.handleTouch(eng::TouchPhase::Began, 1, viewPoint);
    view.handleTouch(eng::TouchPhase::Ended, 1, viewPoint);
    stepFrames(1);
  }
  // A tap on the engine at an engine point.
  void tapEngine(eng::Vec2 p) { tapView(eng::Director::shared().engineToView(p)); }
  VLBookPageViewController* reader() {
    return dynamic_cast<VLBookPageViewController*>(RootNaviViewController::ofRunningGame()->presentedViewController());
  }
  std::vector<int> shownPages() {
    std::vector<int> out;
    if (VLBookPageViewController* r = reader())
      for (auto& p : r->viewControllers()) out.push_back(dynamic_cast<VLBookContentsViewController&>(*p).pageIndex());
    return out;
  }
  void stubChapter(int id, std::vector<std::string> pages) {
    useStubTables();
    stub.rows["mirel_book_en"] = {chapterRow(id, std::move(pages))};
    stub.rows["mirel_book_" + user->language()->prefix()] = stub.rows["mirel_book_en"];
  }
};

TEST_F(PictureBook, ChaptersOpenEveryTwoLevelsAndAClosedOneOnlyKnocks) {
  const std::pair<int, int> levels[] = {{1, 1}, {2, 1}, {3, 2}, {22, 11}, {23, 12}, {40, 12}};
  for (auto [level, open] : levels) {
    int count = 0;
    for (int k = 0; k < 12; ++k) count += VLUIBookSelectionLayer::chapterOpen(k, level);
    EXPECT_EQ(count, open) << level;
  }
  data().setLv(3);
  VLUIBookSelectionLayer* book = open();
  ASSERT_NE(book, nullptr);
  EXPECT_EQ(book->zOrder(), VLUIBookSelectionLayer::kZ);
  EXPECT_EQ(book->mainFarmScene(), farm.get());
  EXPECT_FALSE(farm->isInputEnabled());
  shoot("picture_book_chapters.png");
  // Chapter III (level 5) is closed: a knock and the refusal, no reader.
  book->chapterButton(2)->activate();
  stepFrames(1);
  EXPECT_EQ(audio->playedEffects().back(), "knock.caf");
  EXPECT_EQ(reader(), nullptr);
  advance(0.5);
  VLUIConfirmLayer* refusal = childOf<VLUIConfirmLayer>(book);
  ASSERT_NE(refusal, nullptr);
  EXPECT_EQ(refusal->titleLabel()->string(), fnd::localized("n83title"));
  refusal->pushOk();
  advance(0.5);
  EXPECT_TRUE(book->isInputEnabled());
  // Chapter II is open.
  book->chapterButton(1)->activate();
  stepFrames(1);
  ASSERT_NE(reader(), nullptr);
  EXPECT_EQ(reader()->chapter(), 1);
  EXPECT_TRUE(book->isInputEnabled()) << "the platform reader covers the window; the screen keeps its input";
  // Closing the screen gives the farm its input back.
  RootNaviViewController::ofRunningGame()->closeModalViewControllerAnimated(false);
  book->quitLayer();
  stepFrames(1);
  EXPECT_EQ(farm->getChildByTag(VLUIBookSelectionLayer::kTag), nullptr);
  EXPECT_TRUE(farm->isInputEnabled());
}

// Something else already presented over the game (a web notice, a text field) cannot keep a tap
// on an open chapter from opening it: the chapter opens in the reader over the screen instead.
TEST_F(PictureBook, AnOpenChapterOpensAlsoWhileAnotherControllerIsPresented) {
  stubChapter(1, {"p1", "p2"});
  VLUIBookSelectionLayer* book = open();
  ASSERT_NE(book, nullptr);
  RootNaviViewController* root = RootNaviViewController::ofRunningGame();
  auto other = fnd::makeRef<ui::ViewController>();
  root->presentViewController(other.get(), false);
  ASSERT_EQ(root->presentedViewController(), other.get());
  book->chapterButton(0)->activate();
  stepFrames(1);
  VLUIBookLayer* fallback = childOf<VLUIBookLayer>(book);
  EXPECT_TRUE(reader() || fallback) << "the chapter did not open";
  root->closeModalViewControllerAnimated(false);
}

TEST_F(PictureBook, EveryOpeningCountsForThePictureBookQuest) {
  // The quest's counter is set by each opening, whether or not a chapter is read.
  fnd::Dict row{{"id", 30}, {"quest_type", 29}, {"sd_id", 0}, {"required_number", 5}, {"required_lv", 1},
                {"sell_flag", 1}, {"orders", 30}, {"coin", 0}, {"cost_jewel", 0}, {"xp", 0}};
  for (int k = 1; k <= 5; ++k) row.set("unlock_quest_id_" + std::to_string(k), 0);
  data().questUnlock().push_back(VLUtilRules::makeQuestRecord(fnd::Value(row)));
  for (int i = 1; i <= 3; ++i) {
    data().questUnlock()[0].mutableDict()->set("slot2_number_now", 0);
    VLUIBookSelectionLayer* book = open();
    ASSERT_NE(book, nullptr);
    EXPECT_EQ(data().questUnlock()[0].get("slot2_number_now").intValue(), 1) << i;
    book->quitLayer();
    stepFrames(1);
  }
}

TEST_F(PictureBook, OnlyJapaneseHasTheCreditsButtonAndItOpensTheCreditsPage) {
  VLUIBookSelectionLayer* book = open();
  ASSERT_NE(book, nullptr);
  EXPECT_EQ(book->creditButton(), nullptr);
  book->quitLayer();
  stepFrames(1);

  user->setLanguage(fnd::makeRef<UserLanguage>("ja"));
  std::string asked;
  VLUIBookSelectionLayer::setWebPageMaker([&asked](VLUILayer* opener, const std::string& url) -> fnd::RefPtr<VLUILayer> {
    asked = url;
    auto page = VLUILayer::layerWithLayer(opener);
    page->openOver(opener);
    return page;
  });
  book = open();
  ASSERT_NE(book, nullptr);
  ASSERT_NE(book->creditButton(), nullptr);
  book->pushCreditButton();
  EXPECT_EQ(asked, VLUIBookSelectionLayer::creditsURL(false));
  EXPECT_NE(asked.find("/notice/mirel/release/web_ja/others/credit.html"), std::string::npos);
  EXPECT_NE(VLUIBookSelectionLayer::creditsURL(true).find("/notice/mirel/debug/"), std::string::npos);
  EXPECT_NE(book->getChildByTag(VLUIBookSelectionLayer::kWebPageTag), nullptr);
  EXPECT_FALSE(book->isInputEnabled());
}

TEST_F(PictureBook, ThePlatformReaderOpensOnTitleAndHeadingWithAnEvenPageCount) {
  stubChapter(1, {"One", "Two\\nlines", "Three"});
  // Chapter 0: title, heading, three pages = 5 texts, made even by a blank sixth page.
  auto r = VLBookPageViewController::initWithBook(0);
  ASSERT_EQ(r->textData().size(), 5u);
  EXPECT_EQ(r->textData()[0], fnd::localized("book_title"));
  EXPECT_EQ(r->textData()[1], fnd::localized("chapter") + " I\n" + fnd::localized("chapter_name1"));
  EXPECT_EQ(r->textData()[3], "Two\nlines");
  EXPECT_EQ(r->maxPageIndex(), 5);
  struct Case {
    int index;
    float size;
    std::string number;
  } cases[] = {{0, 24, "1/5"}, {1, 24, "2/5"}, {2, 12, "3/5"}, {4, 12, "5/5"}, {5, 12, ""}};
  for (const Case& c : cases) {
    auto page = r->createPageWithIndex(c.index);
    ASSERT_NE(page, nullptr) << c.index;
    EXPECT_EQ(page->fontSize(), c.size) << c.index;
    EXPECT_EQ(page->pageNumber(), c.number) << c.index;
  }
  EXPECT_EQ(r->createPageWithIndex(6), nullptr);
  // Another chapter opens on its heading; another language's pages are 10 points.
  user->setLanguage(fnd::makeRef<UserLanguage>("ko"));
  stubChapter(3, {"a", "", "after the gap"});
  auto other = VLBookPageViewController::initWithBook(2);
  ASSERT_EQ(other->textData().size(), 2u) << "the pages stop at the first empty one";
  EXPECT_EQ(other->createPageWithIndex(0)->fontSize(), 24);
  EXPECT_EQ(other->createPageWithIndex(1)->fontSize(), 10);
  EXPECT_EQ(other->maxPageIndex(), 1);
  // A chapter the table lacks: heading only, and still one spread.
  auto missing = VLBookPageViewController::initWithBook(9);
  EXPECT_EQ(missing->textData().size(), 1u);
  EXPECT_EQ(missing->maxPageIndex(), 1);
}

TEST_F(PictureBook, ThePlatformReaderTurnsSpreadsWithAFoldAndTheCloseButtonDismissesIt) {
  stubChapter(1, {"Down the rabbit hole, a little rabbit found an empty field.", "\"I will grow sweets here,\" said Mirel.",
                  "Third page.", "Fourth page."});
  VLUIBookSelectionLayer* book = open();
  ASSERT_NE(book, nullptr);
  book->selectPage(0);
  stepFrames(1);
  ASSERT_NE(reader(), nullptr);
  EXPECT_EQ(shownPages(), (std::vector<int>{0, 1}));
  shoot("picture_book_spread.png");
  const eng::Size win = eng::Director::shared().winSize();
  tapView({win.width / 4, win.height / 2});  // back from the first spread: nothing
  EXPECT_EQ(shownPages(), (std::vector<int>{0, 1}));
  tapView({win.width * 3 / 4, win.height / 2});
  EXPECT_EQ(shownPages(), (std::vector<int>{2, 3}));
  EXPECT_EQ(reader()->currentPageIndex(), 2);
  EXPECT_TRUE(reader()->isTurning());
  advance(0.2);
  shoot("picture_book_turn.png");
  advance(1);
  EXPECT_FALSE(reader()->isTurning());
  tapView({win.width * 3 / 4, win.height / 2});
  EXPECT_EQ(shownPages(), (std::vector<int>{4, 5}));
  tapView({win.width * 3 / 4, win.height / 2});  // on from the last spread: nothing
  EXPECT_EQ(shownPages(), (std::vector<int>{4, 5}));
  tapView({win.width / 4, win.height / 2});
  EXPECT_EQ(shownPages(), (std::vector<int>{2, 3}));
  // The close button stays on top through the turn and closes without animation.
  ASSERT_TRUE(reader()->isTurning());
  EXPECT_EQ(reader()->view().subviews().back().get(), reader()->cancelButton());
  EXPECT_FALSE(reader()->gestureRecognizerShouldReceiveTouch({win.width - 10, 10}));
  tapView({win.width - 12, 12});
  EXPECT_EQ(audio->playedEffects().back(), "button_tap2.caf");
  EXPECT_EQ(reader(), nullptr);
  EXPECT_TRUE(book->isInputEnabled());
  EXPECT_NE(farm->getChildByTag(VLUIBookSelectionLayer::kTag), nullptr) << "the chapter screen is as it was";
  // Landscape only.
  fnd::RefPtr<VLBookPageViewController> r = VLBookPageViewController::initWithBook(0);
  fnd::RefPtr<VLBookContentsViewController> page = r->createPageWithIndex(0);
  for (int o : {1, 2})
    EXPECT_FALSE(r->shouldAutorotate(o) || page->shouldAutorotate(o) || RootNaviViewController::ofRunningGame()->shouldAutorotate(o));
  for (int o : {3, 4})
    EXPECT_TRUE(r->shouldAutorotate(o) && page->shouldAutorotate(o) && RootNaviViewController::ofRunningGame()->shouldAutorotate(o));
}

TEST_F(PictureBook, TheFallbackReaderTurnsOnTapsOutsideTheMiddleBandAndClosesAtTheEnds) {
  testsupport::gameContext().viewController = fnd::makeRef<OldRoot>();
  stubChapter(2, {"p1", "p2", "p3"});
  data().setLv(5);
  VLUIBookSelectionLayer* book = open();
  ASSERT_NE(book, nullptr);
  book->selectPage(1);
  stepFrames(1);
  VLUIBookLayer* fallback = childOf<VLUIBookLayer>(book);
  ASSERT_NE(fallback, nullptr);
  EXPECT_FALSE(book->isInputEnabled());
  EXPECT_FALSE(book->chapterMenu()->isEnabled());
  EXPECT_EQ(fallback->lastSpread(), 1);
  EXPECT_EQ(fallback->labelLeft()->string(), "1");
  EXPECT_EQ(fallback->labelRight()->string(), "2");
  shoot("picture_book_fallback.png");
  const float W = eng::Director::shared().winSize().width, H = eng::Director::shared().winSize().height;
  for (float x : {W / 2 - 19, W / 2, W / 2 + 19}) {
    tapEngine({x, H / 2});
    EXPECT_EQ(fallback->currentPage(), 0) << x;
  }
  tapEngine({W / 2 + 20, H / 2});
  EXPECT_EQ(fallback->currentPage(), 1);
  EXPECT_EQ(fallback->labelLeft()->string(), "3");
  EXPECT_NE(fallback->getChildByTag(VLUIBookLayer::kPageLayerTag)->getChildByTag(VLUIBookLayer::kLeftPageTag), nullptr);
  EXPECT_EQ(fallback->getChildByTag(VLUIBookLayer::kPageLayerTag)->getChildByTag(VLUIBookLayer::kRightPageTag), nullptr)
      << "the blank page past the list";
  tapEngine({W / 2 - 20, H / 2});
  EXPECT_EQ(fallback->currentPage(), 0);
  // The left half of the first spread closes the reader and gives the screen back.
  tapEngine({10, H / 2});
  EXPECT_EQ(childOf<VLUIBookLayer>(book), nullptr);
  EXPECT_TRUE(book->isInputEnabled());
  EXPECT_TRUE(book->chapterMenu()->isEnabled());
  // The right half of the last spread closes it too; a chapter without text has one blank spread.
  for (int chapter : {1, 0}) {
    book->selectPage(chapter);
    stepFrames(1);
    fallback = childOf<VLUIBookLayer>(book);
    ASSERT_NE(fallback, nullptr);
    EXPECT_EQ(fallback->maxPageIndex(), chapter == 1 ? 3 : 1);
    if (chapter == 1) tapEngine({W - 10, H / 2});
    tapEngine({W - 10, H / 2});
    EXPECT_EQ(childOf<VLUIBookLayer>(book), nullptr) << chapter;
  }
}

}  // namespace

namespace {

// The fallback reader at both phone widths: each page's text reads inside its half of the screen,
// a margin from the screen's edge and the spine, above the page numbers, whole however long it is.
class PictureBookPhones : public PictureBook, public ::testing::WithParamInterface<const char*> {
 protected:
  const char* device() const override { return GetParam(); }
  // The rectangle a label's drawn glyphs cover, in world points.
  static eng::Rect inkInWorld(const eng::TextLabel& l) {
    const eng::Rect ink = l.inkBounds();
    const eng::Vec2 a = l.convertToWorldSpace(ink.origin), b = l.convertToWorldSpace({ink.maxX(), ink.maxY()});
    return {a, {b.x - a.x, b.y - a.y}};
  }
};

TEST_P(PictureBookPhones, TheFallbackReadersPagesKeepTheirMarginsAndStandWholeAboveThePageNumbers) {
  testsupport::gameContext().viewController = fnd::makeRef<OldRoot>();
  std::string longPage;
  for (int i = 0; i < 16; ++i) longPage += "The rabbit baked another cake for the guests. ";
  stubChapter(1, {"Down the rabbit hole, a little rabbit found an empty field.", longPage});
  VLUIBookSelectionLayer* book = open();
  ASSERT_NE(book, nullptr);
  const eng::Rect chapterI = farmshot::worldBox(book->chapterButton(0));
  tapEngine({chapterI.midX(), chapterI.midY()});
  VLUIBookLayer* fallback = childOf<VLUIBookLayer>(book);
  ASSERT_NE(fallback, nullptr);
  shoot((std::string("picture_book_fallback_") + GetParam() + ".png").c_str());
  const float W = eng::Director::shared().winSize().width, H = eng::Director::shared().winSize().height;
  constexpr float kMargin = 12;
  const float numbersTop = std::max(inkInWorld(*fallback->labelLeft()).maxY(), inkInWorld(*fallback->labelRight()).maxY());
  eng::Node* pages = fallback->getChildByTag(VLUIBookLayer::kPageLayerTag);
  ASSERT_NE(pages, nullptr);
  for (int tag : {VLUIBookLayer::kLeftPageTag, VLUIBookLayer::kRightPageTag}) {
    auto* page = dynamic_cast<eng::TextLabel*>(pages->getChildByTag(tag));
    ASSERT_NE(page, nullptr) << tag;
    const eng::Rect ink = inkInWorld(*page);
    const bool left = tag == VLUIBookLayer::kLeftPageTag;
    EXPECT_GE(ink.minX(), left ? kMargin : W / 2 + kMargin) << tag;
    EXPECT_LE(ink.maxX(), left ? W / 2 - kMargin : W - kMargin) << tag;
    EXPECT_LE(ink.maxY(), H) << tag;
    EXPECT_GT(ink.minY(), numbersTop) << tag << ": the text runs into the page numbers";
    EXPECT_FALSE(page->textCut()) << tag;
  }
}

INSTANTIATE_TEST_SUITE_P(Phones, PictureBookPhones, ::testing::Values("phone", "phone-568"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param) == "phone" ? std::string("narrow") : std::string("wide");
                         });

}  // namespace
