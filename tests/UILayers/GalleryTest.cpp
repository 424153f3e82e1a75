// The character and sweets gallery over a real farm: the star rule, the characters tab at opening
// (every listed character, the first one included, shows the button its state allows), the counter
// that counts only listed characters, an unlock at exactly the price and one jewel short, the
// secret character granted once, the placement hand-off to the farm, the way back to the
// mini-game menu, and empty tables. Pictures of both tabs are kept.
#include <algorithm>
#include <cmath>
#include <functional>

#include "Data/UserData.h"
#include "Farm/SelectorAnimations.h"
#include "ProgressionFixture.h"
#include "UILayers/CharacterGallaryScene.h"
#include "UILayers/GalleryWindows.h"
#include "UILayers/VLUIConfirmLayer.h"
#include "Util/VLUtil.h"
#include "engine/Director.h"
#include "engine/TextLabel.h"
#include "foundation/Bundle.h"

namespace {

using progression::ProgressionFixture;

constexpr int kFirstListed = 501, kQueen = 515, kSecret = 599;

// The power is a float: a fraction above a threshold earns the higher rating.
TEST(GalleryStars, AFractionalSnackPowerIsRatedAsAFloat) {
  const std::pair<float, int> cases[] = {{49.2f, 5}, {34.5f, 4}, {24.1f, 3}, {9.9f, 1}};
  for (auto [power, stars] : cases) EXPECT_EQ(CharacterGallaryScene::starsFor(power), stars) << power;
}

TEST(GalleryStars, SnackPowersGiveTheirStars) {
  const std::pair<float, int> cases[] = {{0, 1}, {9, 1}, {10, 2}, {24, 2}, {25, 3}, {34, 3}, {35, 4}, {49, 4}, {50, 5}, {90, 5}};
  for (auto [power, stars] : cases) EXPECT_EQ(CharacterGallaryScene::starsFor(power), stars) << power;
}

class Gallery : public ProgressionFixture {
 protected:
  void SetUp() override {
    ProgressionFixture::SetUp();
    registerGalleryWindows();
    finishOpening();
    queue().removeAllEvents();
    farm->setHandlingEvent(nullptr);
    farm->setIsInputEnabled(true);
  }
  void TearDown() override {
    unregisterGalleryWindows();
    ProgressionFixture::TearDown();
  }
  void setState(int id, int state) { data().charaUnlockStatus().set(fnd::Value(std::to_string(id)), fnd::Value(state)); }
  int state(int id) { return data().charaUnlockStatus().get(fnd::Value(std::to_string(id))).intValue(); }
  // Opens the gallery from the farm's status menu row, as the player does.
  CharacterGallaryScene* open() {
    farm->setIsInputEnabled(true);
    farm->MirelCharacterGallaryMake();
    stepFrames(1);
    return dynamic_cast<CharacterGallaryScene*>(farm->getChildByTag(CharacterGallaryScene::kTag));
  }
  VLUIConfirmLayer* dialogOn(eng::Node* layer) { return childOf<VLUIConfirmLayer>(layer); }
  int indexOf(CharacterGallaryScene* g, int id) {
    for (size_t i = 0; i < g->usableChara().size(); ++i)
      if (g->usableChara()[i].get("id").intValue() == id) return int(i);
    return -1;
  }
  bool shown(eng::MenuItem* item) { return item->isVisible() && item->isEnabled(); }
};

TEST_F(Gallery, OpensOnTheCharactersTabWithTheFirstCharacterAndItsOwnButton) {
  setState(kFirstListed, 1);
  CharacterGallaryScene* g = open();
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->zOrder(), CharacterGallaryScene::kZ);
  EXPECT_TRUE(g->fromRenameMenu());
  EXPECT_FALSE(farm->isInputEnabled());
  EXPECT_EQ(g->tabNow(), 0);
  EXPECT_EQ(g->headerLabel()->string(), fnd::localized("gal01"));
  ASSERT_FALSE(g->usableChara().empty());
  EXPECT_EQ(g->usableChara().front().get("id").intValue(), kFirstListed);
  EXPECT_EQ(indexOf(g, kSecret), -1) << "the secret character waits for its grant";
  EXPECT_EQ(g->lastSelectedChara(), 0);
  // The first listed character, met but locked, can be unlocked.
  EXPECT_TRUE(shown(g->unlockButton()));
  EXPECT_FALSE(shown(g->placeButton()));
  const std::vector<std::string> effects = audio->playedEffects();
  EXPECT_EQ(std::count(effects.begin(), effects.end(), "button_tap1.caf"), 1);
  advance(1);
  EXPECT_EQ(g->pictureShown(), "chara_marchhare");
}

TEST_F(Gallery, TheCounterCountsOnlyListedCharacters) {
  // Characters that are not listed (500, 597, 598) are owned too; the counter ignores them.
  for (int id : {500, 597, 598}) setState(id, 2);
  setState(503, 2);
  setState(504, 3);
  setState(505, 1);
  CharacterGallaryScene* g = open();
  ASSERT_NE(g, nullptr);
  const int listed = int(g->usableChara().size());
  EXPECT_EQ(g->counterLabel()->string(), "2/" + std::to_string(listed));
}

TEST_F(Gallery, ButtonsFollowTheShownCharactersState) {
  setState(503, 2);
  setState(504, 3);
  CharacterGallaryScene* g = open();
  ASSERT_NE(g, nullptr);
  struct Case {
    int id;
    bool place, unlock;
    bool named;
  } cases[] = {{503, true, false, true}, {504, false, false, true}, {506, false, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    g->selectChara(unsigned(indexOf(g, c.id)));
    EXPECT_EQ(shown(g->placeButton()), c.place);
    EXPECT_EQ(shown(g->unlockButton()), c.unlock);
    EXPECT_EQ(g->nameLabel()->string().empty(), !c.named);
  }
  // Tapping the shown card again, or below the last card, changes nothing.
  const int before = g->lastSelectedChara();
  g->selectChara(unsigned(g->usableChara().size() + 2));
  EXPECT_EQ(g->lastSelectedChara(), before);
}

TEST_F(Gallery, UnlockingAtExactlyThePriceLeavesNoJewelsAndShowsThePlaceButton) {
  DataTableSource* t = VLUtil::sharedPlist();
  const int64_t price = t->getMarketkeyvalueByID(kFirstListed, "unlock_jewel").intValue();
  ASSERT_GT(price, 0);
  for (int64_t jewels : {price - 1, price}) {
    SCOPED_TRACE(jewels);
    setState(kFirstListed, 1);
    data().setJewel(jewels);
    CharacterGallaryScene* g = open();
    ASSERT_NE(g, nullptr);
    g->purchaseCharaCallBack();
    EXPECT_FALSE(g->isInputEnabled());
    advance(0.5);
    VLUIConfirmLayer* ask = dialogOn(g);
    ASSERT_NE(ask, nullptr);
    EXPECT_EQ(ask->titleLabel()->string(), fnd::localized("n42title"));
    ask->pushYes();
    advance(0.5);
    if (jewels < price) {
      // One jewel short: nothing is charged, the jewel-shop question comes instead.
      EXPECT_EQ(data().Jewel(), jewels);
      EXPECT_EQ(state(kFirstListed), 1);
      VLUIConfirmLayer* shop = dialogOn(g);
      ASSERT_NE(shop, nullptr);
      EXPECT_EQ(shop->titleLabel()->string(), fnd::localized("n81title"));
      shop->pushCancel();
      advance(0.5);
      EXPECT_TRUE(g->isInputEnabled());
      g->gallaryCancelCallback();
      advance(0.5);
    } else {
      EXPECT_EQ(data().Jewel(), 0);
      EXPECT_EQ(state(kFirstListed), 2);
      EXPECT_TRUE(shown(g->placeButton()));
      EXPECT_FALSE(shown(g->unlockButton()));
    }
  }
}

TEST_F(Gallery, TheSecretCharacterIsGrantedOnceWithItsNoticeAndListedAtItsPlace) {
  setState(kQueen, 2);
  CharacterGallaryScene* g = open();
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(state(kSecret), 2);
  EXPECT_TRUE(data().secretCharaUnlock());
  EXPECT_TRUE(data().secretCharaUnlockNotified());
  EXPECT_EQ(indexOf(g, kSecret), int(g->usableChara().size()) - 1);
  EXPECT_EQ(std::count_if(g->usableChara().begin(), g->usableChara().end(),
                          [](const fnd::Value& r) { return r.get("id").intValue() == kSecret; }),
            1);
  advance(0.5);
  VLUIConfirmLayer* notice = dialogOn(g);
  ASSERT_NE(notice, nullptr);
  EXPECT_EQ(notice->titleLabel()->string(), fnd::localized("mini_text52"));
  notice->pushOk();
  advance(1);
  EXPECT_NEAR(g->charaTable()->contentOffset().y,
              std::clamp(0.0f, g->charaTable()->minContainerOffset().y, g->charaTable()->maxContainerOffset().y), 0.5f);
  g->gallaryCancelCallback();
  advance(0.5);
  ASSERT_EQ(farm->getChildByTag(CharacterGallaryScene::kTag), nullptr);

  g = open();
  ASSERT_NE(g, nullptr);
  advance(0.5);
  EXPECT_EQ(dialogOn(g), nullptr) << "the notice shows once";
}

TEST_F(Gallery, PlacingHandsTheCharacterToTheFarmWithTheCursorAtTheScreenCentre) {
  setState(kFirstListed, 2);
  CharacterGallaryScene* g = open();
  ASSERT_NE(g, nullptr);
  ASSERT_TRUE(shown(g->placeButton()));
  g->placeCharaCallBack();
  EXPECT_EQ(user->actionMode(), 8192);
  EXPECT_EQ(user->selectedID(), kFirstListed);
  // The cursor stands on the tile under the screen's centre, or, when that cell is taken, on the
  // free cell nearest it.
  eng::Node* map = farm->getChildByTag(VLTileBaseClass::kMapTag);
  ASSERT_NE(map, nullptr);
  const eng::Size win = eng::Director::shared().winSize();
  const eng::Vec2 centre = map->convertToNodeSpace({win.width / 2, win.height / 2});
  const eng::Vec2 tile = farm->mapU()->convertNodeSpaceToTilePosition2(centre);
  const eng::Vec2 at = farm->mapU()->tilePoint;
  if (farm->mapU()->AreaEmptyCheck(tile, 11)) {
    EXPECT_EQ(at, tile);
  } else {
    EXPECT_TRUE(farm->mapU()->AreaEmptyCheck(at, 11));
    EXPECT_LE(std::max(std::fabs(at.x - tile.x), std::fabs(at.y - tile.y)), 4);
  }
  EXPECT_EQ(farm->mapU()->selectedTilePoint, at);
  advance(0.5);
  EXPECT_EQ(farm->getChildByTag(CharacterGallaryScene::kTag), nullptr);
  EXPECT_TRUE(farm->isInputEnabled());
  EXPECT_EQ(user->actionMode(), 8192) << "the farm keeps its placement mode";

  // Already in a placement mode, the cursor stays where it is.
  farm->mapU()->tilePoint = {3, 4};
  g = open();
  ASSERT_NE(g, nullptr);
  g->placeCharaCallBack();
  EXPECT_EQ(farm->mapU()->tilePoint.x, 3);
  EXPECT_EQ(farm->mapU()->tilePoint.y, 4);
}

TEST_F(Gallery, FromTheMiniGameMenuTheExitGoesBackToTheMenuAndPlacingDoesNot) {
  int made = 0;
  CharacterGallaryScene::setMiniGameMenuMaker([&made](VLTileBaseClass* f) -> fnd::RefPtr<VLUILayer> {
    ++made;
    return VLUILayer::layerWithLayer(f);
  });
  setState(kFirstListed, 2);
  for (bool place : {false, true}) {
    SCOPED_TRACE(place);
    farm->removeChildByTag(CharacterGallaryScene::kMiniGameMenuTag);
    FarmWindowRequest r;
    r.kind = FarmWindow::CharacterGallery;
    r.opener = farm.get();
    r.fromRenameMenu = false;
    fnd::RefPtr<VLUILayer> layer = openFarmWindow(r);
    auto* g = dynamic_cast<CharacterGallaryScene*>(layer.get());
    ASSERT_NE(g, nullptr);
    farm->addChild(g, CharacterGallaryScene::kZ, CharacterGallaryScene::kTag);
    stepFrames(1);
    if (place) g->placeCharaCallBack();
    else g->gallaryCancelCallback();
    advance(0.5);
    EXPECT_EQ(farm->getChildByTag(CharacterGallaryScene::kTag), nullptr);
    EXPECT_EQ(farm->getChildByTag(CharacterGallaryScene::kMiniGameMenuTag) != nullptr, !place);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(farm->isInputEnabled(), place) << "the farm's input stays off under the menu";
  }
}

TEST_F(Gallery, TheSweetsTabShowsStarsAndNamesOfKnownSweetsOnly) {
  // Cards of every state for the picture of the characters tab: locked, owned, on the farm.
  setState(kFirstListed, 1);
  setState(502, 2);
  setState(503, 3);
  CharacterGallaryScene* g = open();
  ASSERT_NE(g, nullptr);
  ASSERT_GE(g->visibleFood().size(), 2u);
  const int known = g->visibleFood()[1].get("id").intValue();
  data().marketUnlock().set(fnd::Value(known), fnd::Value(true));
  data().marketUnlock().set(fnd::Value(g->visibleFood()[0].get("id").intValue()), fnd::Value(false));
  g->setTab(1);
  advance(1);
  EXPECT_EQ(g->headerLabel()->string(), fnd::localized("gal02"));
  EXPECT_FALSE(g->placeButton()->isVisible());
  EXPECT_EQ(g->pictureShown(), "questionmark.png");
  EXPECT_TRUE(g->starsShown().empty());
  EXPECT_TRUE(g->nameLabel()->string().empty());
  EXPECT_EQ(g->counterLabel()->string(),
            std::to_string(g->foodPossed()) + "/" + std::to_string(int(g->visibleFood().size())));
  g->selectCrop(1);
  advance(1);
  const float power = g->visibleFood()[1].get("snack_power").floatValue();
  EXPECT_EQ(g->starsShown(), "stars_x" + std::to_string(CharacterGallaryScene::starsFor(power)) + ".png");
  EXPECT_FALSE(g->nameLabel()->string().empty());
  shoot("gallery_sweets.png");
  g->setTab(0);
  advance(1);
  EXPECT_TRUE(g->starsShown().empty());
  shoot("gallery_characters.png");
}

// In Japanese the cards not met yet say so in words a player can read on the small cards: at 7
// points on screen or more, on two lines where one does not hold them, and whole.
TEST_F(Gallery, ACardNotMetSaysSoReadablyInJapanese) {
  fnd::Bundle::main().setLanguage("ja");
  CharacterGallaryScene* g = open();
  ASSERT_NE(g, nullptr);
  const std::string notMet = fnd::localized("gal_not_met");
  int strips = 0;
  std::function<void(eng::Node*, float)> walk = [&](eng::Node* n, float scale) {
    scale *= n->scaleX();
    if (auto* label = dynamic_cast<eng::TextLabel*>(n); label && label->string() == notMet) {
      ++strips;
      EXPECT_GE(label->drawnFontSize() * scale, 7 - 0.01f) << "drawn at " << label->drawnFontSize() << " pt on a card at " << scale;
      EXPECT_FALSE(label->textCut());
      return;  // its children are its border
    }
    for (const auto& child : n->children()) walk(child.get(), scale);
  };
  walk(g, 1);
  EXPECT_GT(strips, 0) << "no card not met";
  fnd::Bundle::main().setLanguage("en");
}

TEST_F(Gallery, EmptyTablesOpenAnEmptyGallery) {
  useStubTables();
  stub.rows["CharaMirel"] = {};
  stub.rows["FoodMirel"] = {};
  user->setCharaArrayPlist(fnd::Value(fnd::Array{}));
  user->setFoodArrayPlist(fnd::Value(fnd::Array{}));
  CharacterGallaryScene* g = open();
  ASSERT_NE(g, nullptr);
  EXPECT_TRUE(g->usableChara().empty());
  EXPECT_TRUE(g->visibleFood().empty());
  EXPECT_EQ(g->counterLabel()->string(), "0/0");
  g->setTab(1);
  g->selectCrop(0);
  g->setTab(0);
  g->purchaseCharaCallBack();
  g->placeCharaCallBack();
  advance(1);
  EXPECT_FALSE(shown(g->placeButton()));
  EXPECT_EQ(user->actionMode(), 0);
}

}  // namespace

namespace {

// On a pad the gallery's 480 x 320 content stands in the middle of the screen over a dim backdrop.
class GalleryOnPad : public Gallery {
  const char* device() const override { return "pad"; }
};

TEST_F(GalleryOnPad, TheContentIsCentredWithTheTablesInsideIt) {
  setState(kFirstListed, 2);
  CharacterGallaryScene* g = open();
  ASSERT_NE(g, nullptr);
  advance(1);
  const eng::Size win = eng::Director::shared().winSize();
  eng::Node* content = g->getChildByTag(CharacterGallaryScene::kContentTag);
  ASSERT_NE(content, nullptr);
  const eng::Rect box = farmshot::worldBox(content);
  EXPECT_NEAR(box.midX(), win.width / 2, 1);
  EXPECT_NEAR(box.midY(), win.height / 2, 1);
  const eng::Rect table = farmshot::worldBox(g->charaTable());
  EXPECT_GE(table.minX(), box.minX());
  EXPECT_LE(table.maxY(), box.maxY());
  shoot("gallery_pad.png");
}

}  // namespace
