// The event ranking against the local event server: the first page of ten, load more below and
// above, the hour's cache (kept per event), the list around the player, and the farm visit.
#include "EventFixture.h"
#include "Events/VLLimitedEventRankingPage.h"

namespace {

using Ranking = VLLimitedEventRankingPage;

class EventRankingTest : public EventFixture {
 protected:
  Ranking* open(int eventId = 1) {
    page = Ranking::layerWithTopMenu(farm.get(), true, eventId);
    if (!page) return nullptr;
    farm->addChild(page.get(), 3333);
    settle();
    return page.get();
  }
  std::vector<int> ranks(int tab) {
    std::vector<int> out;
    for (const auto& r : page->rows(tab)) out.push_back(r.get("rank").intValue());
    return out;
  }
  static std::vector<int> range(int from, int to) {
    std::vector<int> v;
    for (int i = from; i <= to; ++i) v.push_back(i);
    return v;
  }
  fnd::RefPtr<Ranking> page;
};

TEST_F(EventRankingTest, PagesOfTenWithLoadMoreAndTheHoursCache) {
  finishOpening();
  ASSERT_TRUE(open());
  ASSERT_EQ(server.requests("/event2/rank_all"), 1);
  EXPECT_EQ(server.queries("/event2/rank_all")[0].at("from"), "1");
  EXPECT_EQ(server.queries("/event2/rank_all")[0].at("to"), "10");
  EXPECT_EQ(ranks(0), range(1, 10));
  EXPECT_EQ(page->numberOfCellsInTableView(*page->tableView()), 11u);  // one load-more row below
  EXPECT_FALSE(page->isLoading());

  page->pushMoreMenu(true);
  settle();
  EXPECT_EQ(server.queries("/event2/rank_all").back().at("from"), "11");
  EXPECT_EQ(server.queries("/event2/rank_all").back().at("to"), "21");
  EXPECT_EQ(ranks(0), range(1, 21));
  picture("event_ranking.png");

  // Within the hour a new page shows the cached first page without asking.
  page->quitLayer();
  ASSERT_TRUE(open());
  EXPECT_EQ(server.requests("/event2/rank_all"), 2);
  EXPECT_EQ(ranks(0), range(1, 10));
  page->quitLayer();
  // After it, or for another event, the list is fetched again from rank 1.
  advance(0);
  data().setLimitedEventUpdateRankingDate(fnd::Date::now() - 3601);
  ASSERT_TRUE(open());
  EXPECT_EQ(server.requests("/event2/rank_all"), 3);
  EXPECT_EQ(ranks(0), range(1, 10));
  page->quitLayer();
  ASSERT_TRUE(open(2));
  EXPECT_EQ(server.requests("/event2/rank_all"), 4);
  EXPECT_EQ(server.queries("/event2/rank_all").back().at("event_id"), "2");
}

TEST_F(EventRankingTest, WhileTheFirstRowsLoadTheListOffersNoMore) {
  finishOpening();
  server.hold("/event2/rank_all");
  page = Ranking::layerWithTopMenu(farm.get(), true, 1);
  ASSERT_TRUE(page);
  farm->addChild(page.get(), 3333);
  stepFrames(1);
  ASSERT_TRUE(page->isLoading()) << "the first page is asked for";
  EXPECT_EQ(page->numberOfCellsInTableView(*page->tableView()), 0u);
  EXPECT_TRUE(page->tableView()->cellsInUse().empty()) << "no load-more row over an empty list";
  server.release("/event2/rank_all");
  settle();
  EXPECT_EQ(ranks(0), range(1, 10));
  EXPECT_EQ(page->numberOfCellsInTableView(*page->tableView()), 11u);
  // The other tab, asked for the first time, shows none of the top list's rows while it loads.
  page->changeRankingType(Ranking::kTabAroundMe);
  EXPECT_TRUE(page->isLoading());
  EXPECT_TRUE(page->tableView()->cellsInUse().empty());
  settle();
  EXPECT_FALSE(page->tableView()->cellsInUse().empty());
}

TEST_F(EventRankingTest, AroundMeOpensWithThePlayersOwnRowInView) {
  struct Case {
    int count, own;
  } cases[] = {{40, 20}, {40, 1}, {40, 40}, {3, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.own << " of " << c.count);
    server.setRanking(ranking(c.count, c.own));
    data().setLimitedEventUpdateRankingDate(fnd::Date::now() - 3601);
    ASSERT_TRUE(open(c.own));  // a new event each time: nothing cached
    page->changeRankingType(Ranking::kTabAroundMe);
    settle();
    const fnd::Array& rows = page->rows(Ranking::kTabAroundMe);
    auto own = std::find_if(rows.begin(), rows.end(), [](const fnd::Value& r) { return r.get("code").stringValue() == "ABCDEF"; });
    ASSERT_NE(own, rows.end());
    const unsigned cell = unsigned(own - rows.begin()) + (page->moreTop() ? 1 : 0);
    eng::TableView& table = *page->tableView();
    const float bottom = table.contentOffset().y + table.offsetFromIndex(cell).y;
    EXPECT_GE(bottom, 0) << "the row is not below the list's lower edge";
    EXPECT_LE(bottom + Ranking::kRowHeight, table.viewSize().height) << "nor above its upper edge";
    EXPECT_TRUE(table.cellAtIndex(cell));
    if (c.own == 20) picture("event_ranking_around_me.png");
    page->quitLayer();
    settle();
  }
}

TEST_F(EventRankingTest, AroundThePlayerAndItsUpperLoadMore) {
  server.setRanking(ranking(40, 20));
  ASSERT_TRUE(open());
  page->changeRankingType(Ranking::kTabAroundMe);
  settle();
  EXPECT_EQ(server.requests("/event2/rank_my"), 1);
  EXPECT_EQ(ranks(1), range(16, 24));
  EXPECT_EQ(data().limitedEventRanking(), 20);
  EXPECT_TRUE(page->moreTop());
  page->pushMoreMenu(false);
  settle();
  EXPECT_EQ(server.queries("/event2/rank_all").back().at("from"), "6");
  EXPECT_EQ(server.queries("/event2/rank_all").back().at("to"), "16");
  EXPECT_EQ(ranks(1).front(), 6);
  // Back on the first tab its rows are still there.
  page->changeRankingType(Ranking::kTabTop);
  EXPECT_EQ(ranks(0), range(1, 10));
}

// Ranks at the ends of 32 bits: the next page's request stays within them (0 above, the last rank
// below) instead of wrapping around.
TEST_F(EventRankingTest, LoadMoreAtTheEndsOfTheRanksStaysWithinThem) {
  constexpr int kMost = 2147483647, kLeast = -2147483647 - 1;
  struct Case {
    int firstRank;  // the player's rank is the fifth of nine
    bool below;
    const char *from, *to;
  };
  for (const Case& c : {Case{kMost - 8, true, "2147483647", "2147483647"}, Case{kLeast, false, "0", "0"}}) {
    std::vector<eventtest::RankRow> rows;
    for (int i = 0; i < 9; ++i) rows.push_back({c.firstRank + i, i == 4 ? "ABCDEF" : "P" + std::to_string(i), "Farm", 1, 10});
    server.setRanking(rows);
    data().setLimitedEventUpdateRankingDate(fnd::Date::now() - 7200);
    ASSERT_TRUE(open(20 + int(c.below)));
    page->changeRankingType(Ranking::kTabAroundMe);
    settle();
    ASSERT_EQ(page->rows(1).size(), 9u) << c.firstRank;
    page->pushMoreMenu(c.below);
    settle();
    EXPECT_EQ(server.queries("/event2/rank_all").back().at("from"), c.from) << c.firstRank;
    EXPECT_EQ(server.queries("/event2/rank_all").back().at("to"), c.to) << c.firstRank;
    page->quitLayer();
  }
}

TEST_F(EventRankingTest, ARefusedReplyShowsTheConnectionErrorAndClosesThePage) {
  for (eventtest::Fault f : {eventtest::Fault::Garbage, eventtest::Fault::NotList, eventtest::Fault::Empty}) {
    server.setFault("/event2/rank_all", f);
    data().setLimitedEventUpdateRankingDate(fnd::Date::now() - 7200);
    ASSERT_TRUE(open(10 + int(f)));
    EXPECT_TRUE(page->rows(0).empty()) << int(f);
    auto* dialog = find<VLUIConfirmLayer>(page.get());
    ASSERT_TRUE(dialog) << int(f);
    dialog->pushOk();
    EXPECT_FALSE(page->parent()) << int(f);
  }
}

TEST_F(EventRankingTest, ARowVisitsThatFarmThroughTheVisitSeam) {
  ASSERT_TRUE(open());
  page->deferredInitFriend(2);  // nothing installed: logged, nothing changes
  EXPECT_FALSE(user->eventMenuBack());
  fnd::Value visited;
  bool all = false;
  EventLinks::visitRankedFarm = [&](const fnd::Value& row, bool fromTop) {
    visited = row;
    all = fromTop;
    return eng::Node::create();
  };
  page->deferredInitFriend(2);
  EXPECT_EQ(visited.get("rank").intValue(), 3);
  EXPECT_TRUE(all);
  EXPECT_TRUE(user->eventMenuBack());
  EXPECT_EQ(user->rankingIndex(), 2);
}

}  // namespace
