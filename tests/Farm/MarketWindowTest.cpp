// The decoration market on a real farm scene: opened from the HUD's shop button, a card tapped by
// a finger puts the farm into the placing mode of the item's kind, and the tool bar's accept
// places the item on the map and in the saved record.
#include "TestGameContext.h"
#include "TestSupport.h"
#include "support/FarmSceneFixture.h"
#include "support/FarmScreenshot.h"

#include <filesystem>

#include "Data/TileData.h"
#include "Farm/PopupSelector.h"
#include "Farm/SelectorAnimations.h"
#include "Farm/VLMapUtility.h"
#include "UILayers/MarketWindows.h"
#include "UILayers/VLUIBasketLayer.h"
#include "UILayers/VLUIConfirmLayer.h"
#include "UILayers/VLUIFlyingDecoInventoryLayer.h"
#include "UILayers/VLUImarketLayer.h"
#include "UILayers/VLUImessageWindowLayer.h"
#include "Util/AnimationDeco.h"
#include "Util/VLUtil.h"
#include "engine/Director.h"
#include "engine/EngineView.h"
#include "engine/Renderer.h"
#include "engine/TextLabel.h"
#include "engine/Touch.h"
#include "services/Analytics.h"
#include "tessaly/NetworkClass.h"

namespace {

// Fixture for driving the decoration market on a live farm scene. Preparation fills the player's
// record and routes usage reports into a recorder. The helpers then open the market, find a row by
// its data, tap its card and place the item on free ground. Tests compare three views of the
// outcome: the live player data, the reports gathered by the recorder, and the record read back
// from its save file. The market must be open before the row and card helpers run, since they look
// it up on the farm at each call.
class MarketWindow : public FarmSceneFixture {
 protected:
  void prepare(UserData& d) override {
    registerMarketWindows();
    // The opening balance is the base of later sums: tests expect 5000 minus a coin price, or 50
    // minus an unlock price. Changing either number means changing those checks too.
    d.setGold(5000);
    d.setJewel(50);
    // Everything starts unlocked, so a tapped card goes straight to buying. Tests about locked
    // cards switch this off again after the scene has opened.
    d.setUnlockAll(true);
    openQuietly(d);
    network = fnd::makeRef<NetworkClass>(NetworkClass::Config{}, nullptr);
    network->usageLog().setAnalytics(&analytics);
    // The lambda looks up the user each time it is called, so it follows whatever the fixture
    // holds then, not what it held during preparation.
    network->usageLog().setUserSource([this] { return user.get(); });
    testsupport::gameContext().network = network;
  }
  void TearDown() override {
    // Undoes the registration made in prepare, while the scene is still there, before the base
    // fixture takes it down.
    unregisterMarketWindows();
    FarmSceneFixture::TearDown();
  }

  // Gives null when the farm has no child under the market's tag. Tests rely on this to tell that
  // the market has closed.
  VLUImarketLayer* market() { return dynamic_cast<VLUImarketLayer*>(farm->getChildByTag(VLTileBaseClass::kMarketTag)); }
  // Fires the HUD button's callback by name and lets half a second pass before looking for the
  // window. The result may be null, so callers assert on it first.
  VLUImarketLayer* openMarket() {
    farm->performCallback("shopCallBack:");
    advance(0.5);
    return market();
  }
  // The first row of a tab that passes a test; its index in the tab, or -1.
  template <class F>
  int findRow(int tab, F test) {
    // Rows are tried in order and the first match wins. An empty tab gives -1, the same as a tab
    // where nothing fits.
    for (int i = 0, n = market()->rowCount(tab); i < n; ++i)
      if (test(*market()->row(tab, i))) return i;
    return -1;
  }
  // Shows a tab scrolled to a row and taps its card with a finger.
  void tapCard(int tab, int index) {
    VLUImarketLayer* m = market();
    // The reload comes before the scroll because showing a tab restores its remembered position,
    // which would override an offset set earlier.
    m->reloadTab(tab);
    // Moving the content left by whole card widths brings the wanted card to the left edge: index
    // 3 gives minus three widths. The frame stepped afterwards lets the table lay out its cells
    // before one is asked for.
    m->tableView()->setContentOffset({-float(index) * VLUImarketLayer::kCellSize.width, 0});
    stepFrames(1);
    eng::TableViewCell* cell = m->tableView()->cellAtIndex(unsigned(index));
    // A fatal failure here leaves only this helper. The calling test runs on, so its later checks
    // may fail as a consequence.
    ASSERT_NE(cell, nullptr);
    tapAt(cell->convertToWorldSpace({VLUImarketLayer::kCellSize.width / 2, VLUImarketLayer::kCellSize.height / 2}));
  }
  eng::Vec2 freeSpot() {
    // Scans a 16 by 16 block of tiles, x fastest, and takes the first one where an item of size 22
    // fits. That is the size the purchase test filters its rows by, so the two must stay equal.
    for (int y = 32; y <= 47; ++y)
      for (int x = 32; x <= 47; ++x)
        if (farm->mapU()->AreaEmptyCheck({float(x), float(y)}, 22)) return {float(x), float(y)};
    ADD_FAILURE() << "no free spot";
    return {};
  }
  // The player drags the cursor to a free spot and taps the tool bar's accept.
  eng::Vec2 acceptOnFreeSpot() {
    VLMapUtility* m = farm->mapU();
    const eng::Vec2 spot = freeSpot();
    // No drag is played. The map's cursor fields are written directly, and they must all describe
    // the same tile, because the accept button acts on this state.
    m->mapTouchPoint = m->positionAt(spot);
    m->selectedTilePoint = m->tilePoint = spot;
    m->selectedFixedPoint = m->positionAt(spot);
    // The cursor frame is placed from selectedFixedPoint, so this has to follow the assignment
    // above. The menu is moved after that, and only then is its accept button fetched and tapped.
    farm->waku()->setPosition(m->wakuGap(m->selectedFixedPoint, 22));
    farm->moveSelectorMenu();
    eng::Node* accept = farm->popup()->accepts()->getChildByTag(PopupSelector::kAccept);
    // A fatal assertion cannot be used in a function that returns a value, hence the soft check
    // followed by the test for null.
    EXPECT_NE(accept, nullptr);
    if (accept) tap(accept);
    return spot;
  }
  size_t reports(const std::string& name) const {
    size_t n = 0;
    // The comparison adds 1 for a matching name and 0 otherwise. Events pile up over the whole
    // test, so repeated purchases need a count taken beforehand.
    for (const auto& e : analytics.events()) n += e.name == name;
    return n;
  }
  // Loads a separate record from the current slot's file, so checks on it show what was really
  // written and not what is in memory.
  fnd::RefPtr<UserData> saved() { return user->loadSettingsFromFile(User::savePathForSlot(user->saveSlot())); }

  svc::RecordingAnalytics analytics;
  fnd::RefPtr<NetworkClass> network;
};

TEST_F(MarketWindow, OpensFromTheHudOverTheFarmAndCloses) {
  finishOpening();
  VLUImarketLayer* m = openMarket();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->zOrder(), VLTileBaseClass::kMarketZ);
  // Input passes from the farm to the market while the window is up and must come back on closing,
  // or the farm would stay deaf to touches.
  EXPECT_FALSE(farm->isInputEnabled());
  EXPECT_TRUE(m->isInputEnabled());
  for (int t = 0; t < VLUImarketLayer::kTabs; ++t) EXPECT_NE(m->tabButton(t), nullptr);
  m->marketCancelCallback(nullptr);
  advance(0.5);
  EXPECT_EQ(market(), nullptr);
  EXPECT_TRUE(farm->isInputEnabled());
  EXPECT_EQ(reports("s_close"), 1u);
}

TEST_F(MarketWindow, TabsRememberTheirScrollPositions) {
  finishOpening();
  VLUImarketLayer* m = openMarket();
  ASSERT_NE(m, nullptr);
  m->reloadTab(3);
  // The position is set on the container without a finger scroll. Leaving for tab 4 must store it
  // for tab 3, while tab 4, not scrolled before, starts at 0.
  m->tableView()->container()->setPosition({-236, 0});
  m->reloadTab(4);
  EXPECT_EQ(user->selectedList(), 4);
  EXPECT_EQ(m->tableView()->container()->position().x, 0);
  m->reloadTab(3);
  EXPECT_EQ(m->tableView()->container()->position().x, -236);
  m->marketCancelCallback(nullptr);
  advance(0.5);
  // Reopened on the last tab at its position.
  m = openMarket();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(user->selectedList(), 3);
  EXPECT_EQ(m->tableView()->container()->position().x, -236);
}

TEST_F(MarketWindow, BuysACropADecorationAndACharacterOntoTheMapAndIntoTheSave) {
  finishOpening();
  // A tab of -1 means tabs 3 to 5 are searched for the wanted sort. The last column is the action
  // mode the farm must be in after the card is tapped.
  struct Case {
    const char* what;
    int tab;
    int sd;  // -1: any sort (the crop tabs)
    int mode;
  } cases[] = {{"crop", 0, -1, 4}, {"decoration", -1, 2, 128}, {"character", -1, 4, 256}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NE(openMarket(), nullptr);
    // Chooses a row the rest of the pass can handle: it fits the ground that freeSpot looks for,
    // costs coins so that a payment shows, is still on sale to this player and has an effect code
    // of 0.
    auto fits = [&](const fnd::Value& r) {
      return (c.sd < 0 || r.get("sd_type").intValue() == c.sd) && r.get("size").intValue() == 22 &&
             r.get("cost_coin").intValue() > 0 && !market()->isAtLimit(r) &&
             r.get("effect_code").intValue() == 0;
    };
    int tab = c.tab, index = -1;
    // With a fixed tab the loop runs once; with -1 it runs from 3 to 5. A miss writes -1 back into
    // index, which keeps the search going, and a hit stores the tab and ends it.
    for (int t = (tab < 0 ? 3 : tab); t <= (tab < 0 ? 5 : tab) && index < 0; ++t)
      if ((index = findRow(t, fits)) >= 0) tab = t;
    ASSERT_GE(index, 0) << "no such item in the market";
    const int id = market()->row(tab, index)->get("id").intValue();
    const int64_t gold = data().Gold();
    // Taken afresh in each pass, since the recorder still holds the reports of the earlier passes.
    const size_t before = reports("purchase_market");
    tapCard(tab, index);
    EXPECT_EQ(user->actionMode(), c.mode);
    EXPECT_EQ(user->selectedID(), id);
    EXPECT_EQ(reports("purchase_market"), before) << "nothing is reported before the purchase";
    advance(0.4);
    EXPECT_EQ(market(), nullptr) << "the market makes way for the placement";
    const eng::Vec2 spot = acceptOnFreeSpot();
    advance(0.2);
    ASSERT_NE(farm->mapU()->tileDataByTilePosition(spot), nullptr);
    EXPECT_EQ(farm->mapU()->tileDataByTilePosition(spot)->ID(), id);
    EXPECT_LT(data().Gold(), gold);
    // Saved explicitly so that the record read back next includes the tile just placed.
    user->saveSettings();
    auto record = saved();
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(record->Tiles().contains(TileData::tileKey(int(spot.x), int(spot.y))));
    if (c.mode != 4) EXPECT_EQ(reports("purchase_market"), before + 1) << "reported once, at the payment";
    // Brings the farm back from placing mode, with its HUD and input restored, so that the next
    // pass can open the market again.
    farm->changeDefaultMode();
    farm->windowMake();
    farm->setIsInputEnabled(true);
  }
}

TEST_F(MarketWindow, LockedCardAsksToUnlockAndTheUnlockIsPaidReportedAndSaved) {
  finishOpening();
  data().setUnlockAll(false);
  VLUImarketLayer* m = openMarket();
  ASSERT_NE(m, nullptr);
  int tab = 3, index = -1;
  for (; tab <= 5 && index < 0; ++tab)
    index = findRow(tab, [&](const fnd::Value& r) {
      return !m->isAvailable(r) && r.get("unlock_jewel").intValue() > 0 && r.get("unlock_jewel").intValue() <= 50;
    });
  // The loop steps tab once more after a hit, before it sees that index is set. A hit in tab 3
  // leaves 4, and this brings it back to 3. With no hit at all, the assertion on index stops the
  // test.
  --tab;
  ASSERT_GE(index, 0);
  const fnd::Value r = *m->row(tab, index);
  const int id = r.get("id").intValue(), price = r.get("unlock_jewel").intValue();
  tapCard(tab, index);
  EXPECT_EQ(m->unlockDecoID(), id);
  // Tapping a locked card only notes which item is asked about. No placing mode may start, and the
  // jewels are spent only by the confirmation below.
  EXPECT_EQ(user->actionMode(), 0);
  m->confirmOKToUnlock();
  EXPECT_EQ(data().Jewel(), 50 - price);
  EXPECT_TRUE(data().marketUnlock().get(fnd::Value(id)).boolValue());
  // The report carries the item's id raised by 2000, so item 402 would appear as "2402". Once a
  // match is found, later unlock events cannot reset the flag.
  bool reported = false;
  for (const auto& e : analytics.events())
    if (e.name == "unlock_item") reported = e.parameters.at("master_id") == std::to_string(id + 2000) || reported;
  EXPECT_TRUE(reported);
  auto record = saved();
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->Jewel(), 50 - price);
  EXPECT_TRUE(record->marketUnlock().get(fnd::Value(id)).boolValue());
}

TEST_F(MarketWindow, ShortageOfCoinsAsksForTheShopAndKeepsTheMarketOpen) {
  finishOpening();
  // Emptied after opening, so every row with a positive coin price is out of reach.
  data().setGold(0);
  VLUImarketLayer* m = openMarket();
  ASSERT_NE(m, nullptr);
  const int index = findRow(3, [](const fnd::Value& r) {
    return r.get("sd_type").intValue() == 2 && r.get("cost_coin").intValue() > 0;
  });
  ASSERT_GE(index, 0);
  tapCard(3, index);
  // The mode is already set although the coins are short. That is why cancelling the market later
  // has to bring it back to 0.
  EXPECT_EQ(user->actionMode(), 128);
  EXPECT_EQ(market(), m);
  EXPECT_EQ(reports("s_popupw4_need_coin"), 1u);
  // "No" closes the question only; the exit button then closes the market and ends the mode.
  VLUIConfirmLayer* question = nullptr;
  // The question carries no tag here, so it is found by its type among the market's children.
  for (eng::Node* child : m->children())
    if (auto* q = dynamic_cast<VLUIConfirmLayer*>(child)) question = q;
  ASSERT_NE(question, nullptr);
  question->pushCancel();
  stepFrames(2);
  ASSERT_EQ(market(), m);
  m->marketCancelCallback(nullptr);
  EXPECT_EQ(user->actionMode(), 0);
}

TEST_F(MarketWindow, PictureOfTheDecorationTab) {
  finishOpening();
  data().setUnlockAll(false);
  VLUImarketLayer* m = openMarket();
  ASSERT_NE(m, nullptr);
  m->reloadTab(3);
  advance(0.5);
  const eng::Size win = eng::Director::shared().winSize();
  eng::SoftwareRenderer r(win, 1);
  farmshot::drawScene(r, {0, 0, 0, 255});
  const std::filesystem::path out = farmshot::screenshotPath("market_tab3.png");
  ASSERT_TRUE(r.capturePNG(out));
  // The window covers the farm: most of the frame is the shop's own light backdrop or cards.
  EXPECT_GT(std::filesystem::file_size(out), 1000u);
  // The renderer is reused for a second tab, drawn over an opaque black clear. This picture only
  // has to be written; its size is not checked.
  m->reloadTab(0);
  advance(0.2);
  farmshot::drawScene(r, {0, 0, 0, 255});
  ASSERT_TRUE(r.capturePNG(farmshot::screenshotPath("market_tab0.png")));
}

// Paged card by card, the nature tab shows a picture on every card: the still ones, and the
// windmill, the bandersnatch and the flying friends as their looping frames.
TEST_F(MarketWindow, EveryCardOfTheNatureTabShowsItsPicture) {
  finishOpening();
  VLUImarketLayer* m = openMarket();
  ASSERT_NE(m, nullptr);
  // Capture starts after the tab's window is open, so the lines searched at the end come from
  // showing and paging the cards.
  testsupport::LogCapture log;
  constexpr int kNature = 5;
  m->reloadTab(kNature);
  int animated = 0;
  const int n = m->rowCount(kNature);
  ASSERT_GT(n, 0);
  for (int i = 0; i < n; ++i) {
    const fnd::Value& r = *m->row(kNature, i);
    SCOPED_TRACE(r.get("name_en").stringValue());
    m->tableView()->setContentOffset({-float(i) * VLUImarketLayer::kCellSize.width, 0});
    stepFrames(1);
    eng::TableViewCell* cell = m->tableView()->cellAtIndex(unsigned(i));
    ASSERT_NE(cell, nullptr);
    ASSERT_FALSE(cell->children().empty());
    // The picture is looked for among the children of the card, which is the cell's first child.
    AnimationDeco* pic = nullptr;
    for (auto& c : cell->children().front()->children())
      if (auto* a = dynamic_cast<AnimationDeco*>(c.get())) pic = a;
    ASSERT_NE(pic, nullptr);
    EXPECT_NE(pic->pictureName(), "0.png") << "the placeholder";
    // A picture of its own: a frame or file on the sprite itself, or a still picture inside it.
    const bool drawn = (pic->texture() && pic->textureRect().size.width > 0) || !pic->children().empty();
    EXPECT_TRUE(drawn) << pic->pictureName();
    EXPECT_GT(pic->contentSize().width, 0);
    if (pic->getActionByTag(AnimationDeco::kFrameLoopTag)) ++animated;
  }
  // Windmill, bandersnatch and the eight flying friends.
  EXPECT_GE(animated, 10);
  for (const auto& line : log.lines()) EXPECT_EQ(line.message.find("no picture"), std::string::npos) << line.message;
}

// The cakes' tab also lists the cake stand, a decoration: its card shows no growing time, each
// crop's card its own.
TEST_F(MarketWindow, OnlyACropsCardShowsAGrowingTime) {
  finishOpening();
  VLUImarketLayer* m = openMarket();
  ASSERT_NE(m, nullptr);
  constexpr int kCakes = 0;
  m->reloadTab(kCakes);
  const int n = m->rowCount(kCakes);
  int decorations = 0;
  for (int i = 0; i < n; ++i) {
    const fnd::Value& r = *m->row(kCakes, i);
    SCOPED_TRACE(r.get("name_en").stringValue());
    m->tableView()->setContentOffset({-float(i) * VLUImarketLayer::kCellSize.width, 0});
    stepFrames(1);
    eng::TableViewCell* cell = m->tableView()->cellAtIndex(unsigned(i));
    ASSERT_NE(cell, nullptr);
    ASSERT_FALSE(cell->children().empty());
    const bool crop = r.get("sd_type").intValue() == 1;
    decorations += !crop;
    // Comparing presence with the crop flag checks both ways at once: a crop without the label
    // fails, and so does a decoration with one.
    EXPECT_EQ(cell->children().front()->getChildByTag(VLUImarketLayer::kGrowthTag) != nullptr, crop);
  }
  EXPECT_GE(decorations, 1) << "the cake stand among the cakes";
}

TEST_F(MarketWindow, AFlyingDecorationIsBoughtAtOnceAndSaved) {
  finishOpening();
  VLUImarketLayer* m = openMarket();
  ASSERT_NE(m, nullptr);
  int tab = 3, index = -1;
  for (; tab <= 5 && index < 0; ++tab)
    index = findRow(tab, [](const fnd::Value& r) { return r.get("sd_type").intValue() == 5 && r.get("cost_coin").intValue() > 0; });
  --tab;
  ASSERT_GE(index, 0);
  const fnd::Value r = *m->row(tab, index);
  const int id = r.get("id").intValue(), price = r.get("cost_coin").intValue();
  tapCard(tab, index);
  // The tap alone pays. There is no placing step for this sort, and the mode is still 0 at the
  // end.
  EXPECT_EQ(data().Gold(), 5000 - price);
  ASSERT_FALSE(data().AnimationDecos().empty());
  EXPECT_EQ(data().AnimationDecos().back().stringValue(), std::to_string(id));
  EXPECT_EQ(VLUIFlyingDecoInventoryLayer::countOnFarm(id), 1);
  // Nothing in this test asks for a save, so finding the purchase in the file shows that buying
  // wrote it.
  auto record = saved();
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->Gold(), 5000 - price);
  EXPECT_EQ(record->AnimationDecos().size(), 1u);
  advance(0.5);
  EXPECT_EQ(market(), nullptr);
  EXPECT_EQ(user->actionMode(), 0);
}

TEST_F(MarketWindow, FlyingInventoryMovesAndSellsOnePiece) {
  finishOpening();
  const int id = 762;
  fnd::Array& decos = data().AnimationDecos();
  // Entries are ids held as text. 7620 begins with 762, so a match on part of the text would count
  // three pieces where there are two.
  for (const char* e : {"762", "7620", "762"}) decos.push_back(fnd::Value(e));
  VLUImarketLayer* m = openMarket();
  ASSERT_NE(m, nullptr);
  m->flyingDecoLayerMake();
  auto* inventory = dynamic_cast<VLUIFlyingDecoInventoryLayer*>(m->getChildByTag(VLUImarketLayer::kFlyingInventoryTag));
  ASSERT_NE(inventory, nullptr);
  EXPECT_EQ(VLUIFlyingDecoInventoryLayer::countOnFarm(id), 2) << "an entry of 7620 is not one of 762";
  // The confirmation over the inventory, answered with OK.
  auto answer = [&] {
    VLUIConfirmLayer* question = nullptr;
    // Looked up anew for each answer, because storing and selling each raise their own question.
    for (eng::Node* child : inventory->children())
      if (auto* q = dynamic_cast<VLUIConfirmLayer*>(child)) question = q;
    ASSERT_NE(question, nullptr);
    question->pushOk();
    stepFrames(2);
  };
  inventory->pushWarehouseButton(id);
  answer();
  EXPECT_EQ(VLUIFlyingDecoInventoryLayer::countOnFarm(id), 1);
  EXPECT_EQ(data().warehouse().get(fnd::Value("762")).intValue(), 1);
  // The market now offers it from stock.
  bool offered = false;
  for (int t = 3; t <= 5; ++t)
    for (int i = 0; i < m->rowCount(t); ++i) offered = offered || m->row(t, i)->get("id").intValue() == id;
  EXPECT_TRUE(offered);
  const int64_t gold = data().Gold();
  inventory->pushSellButton(id);
  answer();
  EXPECT_EQ(VLUIFlyingDecoInventoryLayer::countOnFarm(id), 0);
  EXPECT_EQ(data().Gold(), gold + 20);  // half of its cost of 40
  auto record = saved();
  ASSERT_NE(record, nullptr);
  // Of the three entries one went to the warehouse and one was sold, which leaves only the 7620.
  EXPECT_EQ(record->AnimationDecos().size(), 1u);
  EXPECT_EQ(record->warehouse().get(fnd::Value("762")).intValue(), 1);
  inventory->quitLayer();
  EXPECT_EQ(m->getChildByTag(VLUImarketLayer::kFlyingInventoryTag), nullptr);
  EXPECT_TRUE(m->isInputEnabled());
}

TEST_F(MarketWindow, AnItemAtItsLimitIsRefusedWithAMessage) {
  finishOpening();
  VLUImarketLayer* m = openMarket();
  ASSERT_NE(m, nullptr);
  // The first crop is sold at most a few times.
  const int index = findRow(0, [](const fnd::Value& r) { return r.get("purchase_limit").intValue() >= 1; });
  ASSERT_GE(index, 0);
  const fnd::Value r = *m->row(0, index);
  const int id = r.get("id").intValue();
  // Sets the purchase count to exactly the limit instead of buying repeatedly. With a limit of 3
  // the count is 3, and the next tap must already be refused.
  data().purchaseNumber().set(fnd::Value(id), fnd::Value(r.get("purchase_limit").intValue()));
  tapCard(0, index);
  EXPECT_EQ(user->actionMode(), 0);
  EXPECT_NE(m->getChildByTag(VLUImarketLayer::kMessageTag), nullptr);
  EXPECT_EQ(market(), m);
}

TEST_F(MarketWindow, TheBasketButtonOpensTheBasketShopOverTheMarket) {
  finishOpening();
  VLUImarketLayer* m = openMarket();
  ASSERT_NE(m, nullptr);
  m->satchelWindowMake(nullptr);
  auto* basket = dynamic_cast<VLUIBasketLayer*>(m->getChildByTag(VLUImarketLayer::kBasketTag));
  ASSERT_NE(basket, nullptr);
  // The market gives up input while the basket is over it and gets it back once the basket has
  // gone.
  EXPECT_FALSE(m->isInputEnabled());
  advance(0.5);
  basket->finishLayer();
  advance(0.5);
  EXPECT_EQ(m->getChildByTag(VLUImarketLayer::kBasketTag), nullptr);
  EXPECT_TRUE(m->isInputEnabled());
}

TEST(FlyingInventory, SellsForHalfTheCostTruncated) {
  EXPECT_EQ(VLUIFlyingDecoInventoryLayer::sellPrice(15), 7);
  EXPECT_EQ(VLUIFlyingDecoInventoryLayer::sellPrice(40), 20);
}

// A running market sale of 20 % on three items, and one item newly unlocked.
class MarketWindowOnSale : public MarketWindow {
 protected:
  void prepare(UserData& d) override {
    // The base fills the record first, then the sale and the new item are added to it.
    MarketWindow::prepare(d);
    const fnd::Date now = fnd::Date::now();
    // The sale is dated a day back and finishes a day ahead, so it is running whenever the test is
    // run. Its percentage is in tenths: 200 stands for 20 %.
    d.setSaleDate(now - 86400);
    d.saleInfo().push_back(fnd::Value::dict({{"sale_type", 2},
                                             {"sale_percentage", 200},
                                             {"sale_id1", 403},
                                             {"sale_id2", 405},
                                             {"sale_id3", 412},
                                             {"updated_at", fnd::Value(now - 3600)},
                                             {"finish", fnd::Value(now + 86400)}}));
    d.lastUnlockedDeco().push_back(fnd::Value(402));
  }
  // The card node of a shown row.
  eng::Node* card(int tab, int index) {
    market()->reloadTab(tab);
    market()->tableView()->setContentOffset({-float(index) * VLUImarketLayer::kCellSize.width, 0});
    stepFrames(1);
    eng::TableViewCell* cell = market()->tableView()->cellAtIndex(unsigned(index));
    // Null covers both a missing cell and one without a card, which lets the calling test make the
    // fatal check.
    return cell && !cell->children().empty() ? cell->children().front().get() : nullptr;
  }
};

TEST_F(MarketWindowOnSale, SaleItemsAreBadgedAndPricedAndThePurchaseGoesAtTheSaleRate) {
  finishOpening();
  VLUImarketLayer* m = openMarket();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->saleRatio(), 20);
  int tab = -1, index = -1, plain = -1;
  for (int t = 3; t <= 5 && index < 0; ++t) {
    index = findRow(t, [](const fnd::Value& r) {
      const int id = r.get("id").intValue();
      return (id == 403 || id == 405 || id == 412) && r.get("cost_coin").intValue() > 0;
    });
    if (index >= 0) tab = t;
  }
  ASSERT_GE(index, 0) << "no sale item among the decorations";
  EXPECT_TRUE(m->tabHasSale(tab));
  const fnd::Value r = *m->row(tab, index);
  const int cost = r.get("cost_coin").intValue();
  eng::Node* c = card(tab, index);
  ASSERT_NE(c, nullptr);
  EXPECT_NE(c->getChildByTag(VLUImarketLayer::kSaleBadgeTag), nullptr);
  auto* price = dynamic_cast<eng::TextLabel*>(c->getChildByTag(VLUImarketLayer::kPriceTag));
  ASSERT_NE(price, nullptr);
  // Compared through salePrice and not through cost times 0.8, because single precision can land
  // one lower: 100 at 20 % off gives 79.
  EXPECT_EQ(price->string(), std::to_string(VLUImarketLayer::salePrice(cost, 20)));
  // Another card of the tab is unchanged.
  plain = findRow(tab, [](const fnd::Value& x) { const int id = x.get("id").intValue(); return id != 403 && id != 405 && id != 412; });
  // A tab made up only of sale items has no card to compare with, so the check is then skipped.
  if (plain >= 0) {
    eng::Node* p = card(tab, plain);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->getChildByTag(VLUImarketLayer::kSaleBadgeTag), nullptr);
  }
  tapCard(tab, index);
  EXPECT_TRUE(farm->popup()->saleFlag());
  // The popup carries the sale on into the placing mode as the share still to be paid: 20 % off is
  // a rate of 0.8.
  EXPECT_FLOAT_EQ(farm->popup()->saleRate(), 0.8f);
}

TEST_F(MarketWindowOnSale, ANewItemIsBadgedUntilItIsBought) {
  finishOpening();
  VLUImarketLayer* m = openMarket();
  ASSERT_NE(m, nullptr);
  EXPECT_TRUE(m->tabHasNew(4));
  EXPECT_FALSE(m->tabHasNew(3));
  const int index = findRow(4, [](const fnd::Value& r) { return r.get("id").intValue() == 402; });
  ASSERT_GE(index, 0);
  eng::Node* c = card(4, index);
  ASSERT_NE(c, nullptr);
  EXPECT_NE(c->getChildByTag(VLUImarketLayer::kNewBadgeTag), nullptr);
  tapCard(4, index);
  EXPECT_EQ(user->actionMode(), 128);
  // The tap that starts placing already takes the item off the new list, before any spot has been
  // accepted.
  EXPECT_TRUE(data().lastUnlockedDeco().empty());
}

TEST(MarketPrices, SalePricesFollowSinglePrecision) {
  struct {
    int percentage, price;
  } cases[] = {{300, 70}, {200, 79}, {400, 59}, {330, 66}, {250, 75}, {500, 50}, {305, 70}, {5, 100}, {1010, 0}};
  // The ratio drops the last digit, so 305 gives 30 and costs the same as 300. At 5 the ratio is
  // 0, meaning no sale, and the full 100 stands. At 1010 the price ends at 0 instead of going
  // negative.
  for (const auto& c : cases) {
    const int ratio = VLUImarketLayer::saleRatioOf(c.percentage);
    EXPECT_EQ(ratio == 0 ? 100 : VLUImarketLayer::salePrice(100, ratio), c.price) << c.percentage;
  }
}

}  // namespace

// The scroll hints are pictures over the cards: a tap on one reaches no card beneath it, locked
// (decorations) or not (crops).
TEST_F(MarketWindow, ATapOnAScrollHintReachesNoCardBeneath) {
  finishOpening();
  // Needed for tab 3 to hold locked cards, whose tap would raise the unlock question.
  data().setUnlockAll(false);
  VLUImarketLayer* m = openMarket();
  ASSERT_NE(m, nullptr);
  for (int tab : {0, 3}) {
    SCOPED_TRACE(tab);
    m->reloadTab(tab);
    stepFrames(2);
    eng::Sprite* hint = m->arrowRight();
    ASSERT_NE(hint, nullptr);
    ASSERT_TRUE(hint->isVisible());
    // Children of both are counted, since a tap that got through could add a window to the farm or
    // to the market.
    const size_t before = farm->childrenCount() + m->childrenCount();
    const eng::Vec2 at = hint->convertToWorldSpace({hint->contentSize().width / 2, hint->contentSize().height / 2});
    tapAt(at);
    advance(0.5);
    EXPECT_EQ(farm->childrenCount() + m->childrenCount(), before) << "a window opened";
    EXPECT_EQ(m->unlockDecoID(), 0);
    EXPECT_EQ(user->actionMode(), 0);
  }
}
