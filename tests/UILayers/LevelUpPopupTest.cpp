// The level-up popup: the rewards of a level (paid once, by the farm's level-up request, never by
// building a popup), the chapter numerals, the card strip's arrows, the close motion and the
// farm's sequence after it, with the rating popup after the level-ups to 8, 13 and 17.
#include "Data/UserData.h"
#include "ProgressionFixture.h"
#include "UILayers/RatingPopup.h"
#include "UILayers/VLLevelUpLayer.h"
#include "engine/TextLabel.h"
#include "services/Application.h"
#include "foundation/Str.h"
#include "foundation/Bundle.h"
#include "TestSupport.h"
#include "engine/Sprite.h"

#include <functional>

namespace {

using progression::ProgressionFixture;

fnd::Value marketRow(int id, int level) {
  return fnd::Value::dict({{"id", id}, {"required_lv", level}, {"sd_type", 1}, {"thmb_file", "crop_cake01.png"},
                           {"size_type", 1}, {"tall_item", 0}});
}

class LevelUpPopup : public ProgressionFixture {
 protected:
  void SetUp() override {
    ProgressionFixture::SetUp();
    finishOpening();
    queue().removeAllEvents();
    farm->setHandlingEvent(nullptr);
  }
  VLLevelUpLayer* popup() { return dynamic_cast<VLLevelUpLayer*>(farm->getChildByTag(37)); }
  // The farm's level-up to `level`, then the popup's close button and its motion.
  void levelUpAndClose(int level) {
    data().setLv(level);
    farm->levelUp();
    ASSERT_NE(popup(), nullptr) << "level " << level;
    popup()->finishLevelUp();
    advance(0.5);
  }
};

TEST(LevelUpNumerals, ChapterOfTheLevel) {
  const std::pair<int, const char*> cases[] = {{1, "I"}, {3, "II"}, {5, "III"}, {21, "XI"}, {23, "XII"},
                                               {25, ""}, {2, ""},   {24, ""},    {0, ""}};
  for (auto [level, numeral] : cases) EXPECT_EQ(VLLevelUpLayer::chapterNumeral(level), numeral) << level;
}

TEST_F(LevelUpPopup, RewardsOfALevelArePaidAndUnlockedOnlyForNewItems) {
  stub.rows["XpLvMirel"] = {fnd::Value::dict({{"id", 5}, {"jewel", 5}})};
  stub.rows["MarketSdMirel"] = {marketRow(903, 6), marketRow(902, 5), marketRow(901, 5)};
  stub.setFallback(plist.get());
  data().setLv(5);
  data().setJewel(10);
  data().setTotal_jewel_gained(100);
  data().marketUnlock().set(fnd::Value(902), fnd::Value(true));
  data().lastUnlockedDeco().push_back(fnd::Value(44));
  data().setUnlockedArea(false);

  const fnd::Array cards = VLLevelUpLayer::grantRewards(data(), stub);
  EXPECT_EQ(data().Jewel(), 15);
  EXPECT_EQ(data().total_jewel_gained(), 105);
  EXPECT_TRUE(data().marketUnlock().contains(fnd::Value(901)));
  EXPECT_FALSE(data().marketUnlock().contains(fnd::Value(903)));
  EXPECT_TRUE(data().lastUnlockedDeco().empty());
  EXPECT_TRUE(data().unlockedArea());
  ASSERT_EQ(cards.size(), 3u);
  EXPECT_EQ(cards[0].get("id").intValue(), -1);
  EXPECT_EQ(cards[1].get("id").intValue(), 0);
  EXPECT_EQ(cards[1].get("gain").intValue(), 5);
  EXPECT_EQ(cards[2].get("id").intValue(), 901);

  // The popup shows the cards and pays nothing itself, however often it is built.
  auto a = VLLevelUpLayer::layerWithLayer(farm.get(), cards);
  auto b = VLLevelUpLayer::layerWithLayer(farm.get(), cards);
  EXPECT_EQ(data().Jewel(), 15);
  EXPECT_EQ(a->gainedJewel(), 5);
  scene->addChild(a.get(), 500);
  stepFrames(2);
  eng::TableViewCell* jewel = a->tableView()->cellAtIndex(1);
  ASSERT_NE(jewel, nullptr);
  auto* gain = dynamic_cast<eng::TextLabel*>(findTag(jewel, VLLevelUpLayer::kGainTag));
  ASSERT_NE(gain, nullptr);
  EXPECT_EQ(gain->string(), "+5");
}

// The popup says what happened and to which level, and each card names what it brings; the
// cloud with the "new" tag stands clear of the strip's arrows.
TEST_F(LevelUpPopup, TheTitleTheLevelAndEveryCardsNameAreShown) {
  const fnd::Value item = fnd::Value::dict({{"id", 901}, {"required_lv", 3}, {"sd_type", 1}, {"thmb_file", "crop_cake01.png"},
                                            {"size_type", 1}, {"tall_item", 0}, {"name_en", "Gumdrops"}});
  const fnd::Array cards{fnd::Value::dict({{"id", -1}}), fnd::Value::dict({{"gain", 2}, {"id", 0}}), item};
  data().setLv(3);
  auto p = VLLevelUpLayer::layerWithLayer(farm.get(), cards);
  scene->addChild(p.get(), 500);
  stepFrames(2);
  eng::Node* picture = p->getChildByTag(VLLevelUpLayer::kPictureTag);
  ASSERT_NE(picture, nullptr);
  auto text = [](eng::Node* n, int tag) {
    auto* l = n ? dynamic_cast<eng::TextLabel*>(findTag(n, tag)) : nullptr;
    return l ? l->string() : std::string("(none)");
  };
  EXPECT_EQ(text(picture, VLLevelUpLayer::kTitleTag), fnd::localized("levelup_title"));
  EXPECT_EQ(text(picture, VLLevelUpLayer::kLevelTag), fnd::str::format(fnd::localized("levelup_level"), {3}));
  EXPECT_EQ(text(p->tableView()->cellAtIndex(0), VLLevelUpLayer::kNameTag), fnd::localized("chapter") + " II");
  EXPECT_EQ(text(p->tableView()->cellAtIndex(1), VLLevelUpLayer::kNameTag), fnd::localized("Jewels"));
  EXPECT_EQ(text(p->tableView()->cellAtIndex(2), VLLevelUpLayer::kNameTag), "Gumdrops");
  for (eng::Node* child : {p->arrowL(), p->arrowR()}) {
    ASSERT_NE(child, nullptr);
    for (const auto& other : p->children())
      if (other->childrenCount() > 0 && other.get() != picture && other.get() != p->tableView() &&
          dynamic_cast<eng::Sprite*>(other.get()))
        EXPECT_FALSE(other->boundingBox().intersects(child->boundingBox())) << "the cloud covers an arrow";
  }
}

// A floor piece drawn wider than a card and a flying friend's small animation: each picture keeps
// within its card, and the flying friend is drawn as large as a card's pictures are.
TEST_F(LevelUpPopup, EveryItemCardsPictureFitsItsCard) {
  auto row = [](int id, int sd, const char* thumb, const char* anime3) {
    return fnd::Value::dict({{"id", id}, {"sd_type", sd}, {"size_type", 0}, {"tall_item", 0}, {"thmb_file", thumb},
                             {"anime3_file", anime3}, {"name_en", "Item"}});
  };
  const fnd::Array cards{row(420, 13, "deco_checkcarpet.png", "deco_checkcarpet.png"), row(762, 5, "fly_ladybird", "")};
  data().setLv(3);
  auto p = VLLevelUpLayer::layerWithLayer(farm.get(), cards);
  scene->addChild(p.get(), 500);
  stepFrames(2);
  for (unsigned i = 0; i < cards.size(); ++i) {
    SCOPED_TRACE(i);
    eng::Node* card = p->tableView()->cellAtIndex(i) ? p->tableView()->cellAtIndex(i)->getChildByTag(VLLevelUpLayer::kCardTag) : nullptr;
    ASSERT_NE(card, nullptr);
    eng::Node* picture = nullptr;
    for (const auto& child : card->children())
      if (child->zOrder() == 10) picture = child.get();
    ASSERT_NE(picture, nullptr);
    const eng::Size shown{picture->contentSize().width * picture->scale(), picture->contentSize().height * picture->scale()};
    EXPECT_LE(std::max(shown.width, shown.height), 72.5f);
    EXPECT_GE(std::max(shown.width, shown.height), 47.5f);
  }
}

TEST_F(LevelUpPopup, AnEvenLevelWithoutJewelOrItemsShowsAnEmptyStrip) {
  stub.rows["XpLvMirel"] = {fnd::Value::dict({{"id", 4}, {"jewel", 0}})};
  stub.rows["MarketSdMirel"] = {};
  data().setLv(4);
  const int64_t before = data().Jewel();
  const fnd::Array cards = VLLevelUpLayer::grantRewards(data(), stub);
  EXPECT_TRUE(cards.empty());
  EXPECT_EQ(data().Jewel(), before);
  auto p = VLLevelUpLayer::layerWithLayer(farm.get(), cards);
  EXPECT_EQ(p->numberOfCellsInTableView(*p->tableView()), 1u);
  EXPECT_FALSE(p->arrowL()->isVisible());
  EXPECT_FALSE(p->arrowR()->isVisible());
}

TEST_F(LevelUpPopup, ArrowsFollowTheStripOfFiveCards) {
  fnd::Array cards;
  for (int i = 0; i < 5; ++i) cards.push_back(marketRow(800 + i, 9));
  auto p = VLLevelUpLayer::layerWithLayer(farm.get(), cards);
  scene->addChild(p.get(), 500);
  stepFrames(1);
  eng::Node* c = p->tableView()->container();
  // Five cards in a strip of three: its far end, the last card at its right edge, is 160 points away.
  const std::tuple<float, bool, bool> cases[] = {{0, false, true}, {-8, false, true}, {-9, true, true},
                                                 {-151, true, true}, {-152, true, false}};
  for (auto [x, left, right] : cases) {
    c->setPosition({x, c->position().y});
    EXPECT_EQ(p->arrowL()->isVisible(), left) << x;
    EXPECT_EQ(p->arrowR()->isVisible(), right) << x;
  }
}

// The strip shows three whole cards; a tap on the right arrow brings the fourth into sight whole,
// one on the left arrow takes it back, and the strip never stops between two cards.
TEST_F(LevelUpPopup, ATapOnAnArrowMovesTheStripAWholeCard) {
  fnd::Array cards;
  for (int i = 0; i < 5; ++i) cards.push_back(marketRow(800 + i, 9));
  auto p = VLLevelUpLayer::layerWithLayer(farm.get(), cards);
  scene->addChild(p.get(), 500);
  stepFrames(2);
  eng::TableView* strip = p->tableView();
  EXPECT_FLOAT_EQ(strip->viewSize().width, 3 * VLLevelUpLayer::kCellSize.width);
  auto fourthWhole = [&] {
    eng::TableViewCell* cell = strip->cellAtIndex(3);
    if (!cell) return false;
    const eng::Rect c = farmshot::worldBox(cell->getChildByTag(VLLevelUpLayer::kCardTag));
    const eng::Rect view = farmshot::worldBox(strip);
    return c.origin.x >= view.origin.x - 0.5f && c.origin.x + c.size.width <= view.origin.x + view.size.width + 0.5f;
  };
  EXPECT_FALSE(fourthWhole());
  tap(p->arrowR());
  advance(0.5);
  EXPECT_FLOAT_EQ(strip->contentOffset().x, -VLLevelUpLayer::kCellSize.width);
  EXPECT_TRUE(fourthWhole()) << "the fourth reward is not shown whole after a tap on the arrow";
  EXPECT_TRUE(p->arrowL()->isVisible());
  tap(p->arrowL());
  advance(0.5);
  EXPECT_FLOAT_EQ(strip->contentOffset().x, 0);
}

TEST_F(LevelUpPopup, TheFarmsLevelUpPaysOnceShowsTheChapterAndClosesBackToTheFarm) {
  data().setLv(3);
  const int64_t before = data().Jewel();
  const int jewel = plist->getXpDictionaryByID(3).get("jewel").intValue();
  farm->levelUp();
  VLLevelUpLayer* p = popup();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(data().Jewel(), before + jewel);
  EXPECT_FALSE(farm->isInputEnabled());
  ASSERT_FALSE(p->dataSource().empty());
  EXPECT_EQ(p->dataSource()[0].get("id").intValue(), -1);
  advance(0.3);
  shoot("progression_levelup.png");
  {
    // Colours of the picture: the popup's gold face, the soft ends' gold and the white reward text.
    constexpr uint32_t kGold = 0xffcf4a, kCardCream = 0xfbe3b4, kBlackText = 0x000000, kOutline = 0x5a3a28;
    ASSERT_EQ(eng::Director::shared().winSize().width, 480);
    // The level-up picture covers the window: its face runs to the window's edges, so the strip and its
    // arrows, placed from the picture's corner, stay on it.
    EXPECT_GT(share({12, 30, 14, 260}, kGold), 0.9) << "the popup's left edge shows the farm";
    EXPECT_GT(share({454, 30, 14, 230}, kGold), 0.9) << "the popup's right edge shows the farm";
    // The strip's ends fade into the face: no card-like panel stands at its left end.
    EXPECT_GT(share({137, 30, 10, 90}, kGold), 0.9) << "the strip's left end is not the face's gold";
    EXPECT_LT(share({136, 25, 44, 100}, kCardCream), 0.02) << "an opaque panel covers the strip's left end";
    // The jewel reward's "+n" is drawn, dark on the card under the heart, not hidden under the strip's ends.
    ASSERT_GE(p->dataSource().size(), 2u);
    const eng::Rect gain = farmshot::worldBox(findTag(p, VLLevelUpLayer::kGainTag));
    EXPECT_GT(share(gain, kBlackText), 0.002) << "no reward text on the jewel card";
    // The right arrow points right: the outline of its head lies in the arrow's right half.
    const eng::Rect r = farmshot::worldBox(p->arrowR());
    const eng::Rect upperLeft{r.origin.x, r.origin.y + r.size.height * 0.72f, r.size.width * 0.5f, r.size.height * 0.2f};
    const eng::Rect upperRight{r.origin.x + r.size.width * 0.5f, upperLeft.origin.y, upperLeft.size.width,
                               upperLeft.size.height};
    EXPECT_GT(share(upperRight, kOutline), share(upperLeft, kOutline) + 0.05) << "the right arrow points left";
  }

  p->finishLevelUp();
  p->finishLevelUp();  // a second tap during the motion does nothing
  advance(0.5);
  EXPECT_EQ(popup(), nullptr);
  EXPECT_EQ(data().Jewel(), before + jewel);
  EXPECT_TRUE(farm->isInputEnabled());
}

TEST_F(LevelUpPopup, RatingIsOfferedAfterLevels8_13And17UntilAccepted) {
  for (int level : {7, 8, 12, 13, 14, 16, 17}) {
    levelUpAndClose(level);
    RatingPopup* rating = childOf<RatingPopup>(farm.get());
    EXPECT_EQ(rating != nullptr, level == 8 || level == 13 || level == 17) << level;
    if (rating) {
      rating->pushNO();
      advance(0.5);
      EXPECT_EQ(childOf<RatingPopup>(farm.get()), nullptr);
      EXPECT_FALSE(data().ratingDone());
      EXPECT_TRUE(farm->isInputEnabled());
    }
  }
  // Accepting records it and opens the store's review page; no level-up asks again.
  levelUpAndClose(8);
  RatingPopup* rating = childOf<RatingPopup>(farm.get());
  ASSERT_NE(rating, nullptr);
  const size_t opened = svc::Application::shared().openURLRequests().size();
  rating->pushOK();
  stepFrames(1);
  EXPECT_TRUE(data().ratingDone());
  ASSERT_EQ(svc::Application::shared().openURLRequests().size(), opened + 1);
  EXPECT_EQ(svc::Application::shared().openURLRequests().back(), RatingPopup::reviewPageURL());
  EXPECT_TRUE(farm->isInputEnabled());
  for (int level : {13, 17}) {
    levelUpAndClose(level);
    EXPECT_EQ(childOf<RatingPopup>(farm.get()), nullptr) << level;
  }
}

}  // namespace

// Every item card of the package's market shows its picture, whether the item's picture is a
// loose file or a frame of a sheet, and a picture that is there is never reported as missing: at
// one pixel a point as headless runs start, and at two as the window does.
class MarketItemCards : public LevelUpPopup {
 protected:
  void everyCardShowsItsPicture() {
    fnd::Array items;
    for (const fnd::Value& row : plist->getPlistArray("MarketSdMirel")) {
      const int sd = row.get("sd_type").intValue();
      if (sd != 1 && sd != 4 && sd != 5) items.push_back(row);
    }
    ASSERT_GT(items.size(), 10u);
    data().setLv(2);
    testsupport::LogCapture log;
    auto p = VLLevelUpLayer::layerWithLayer(farm.get(), items);
    scene->addChild(p.get(), 500);
    stepFrames(2);
    for (size_t i = 0; i < items.size(); ++i) {
      SCOPED_TRACE(items[i].get("anime3_file").stringValue());
      fnd::RefPtr<eng::TableViewCell> made = p->table(*p->tableView(), unsigned(i));
      ASSERT_NE(made, nullptr);
      const eng::Sprite* picture = nullptr;
      std::function<void(const eng::Node*)> find = [&](const eng::Node* n) {
        for (const auto& c : n->children()) {
          if (auto* sprite = dynamic_cast<const eng::Sprite*>(c.get()); sprite && c->zOrder() == 10 && !picture)
            picture = sprite;
          find(c.get());
        }
      };
      find(made.get());
      ASSERT_NE(picture, nullptr) << "no picture on the card";
      EXPECT_NE(picture->texture(), nullptr) << "the card's picture has no texture";
      EXPECT_GT(picture->contentSize().width, 0) << "the card's picture is empty";
    }
    EXPECT_FALSE(log.contains(fnd::LogLevel::Warning, "image not found"));
    EXPECT_FALSE(log.contains(fnd::LogLevel::Warning, "no sprite frame"));
  }
};

class MarketItemCardsAtTwoPixels : public MarketItemCards {
 protected:
  const char* device() const override { return "phone-retina"; }
};

TEST_F(MarketItemCards, EveryCardShowsItsPictureWithoutAMissingImage) { everyCardShowsItsPicture(); }
TEST_F(MarketItemCardsAtTwoPixels, EveryCardShowsItsPictureWithoutAMissingImage) { everyCardShowsItsPicture(); }
