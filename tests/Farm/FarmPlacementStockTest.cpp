// Picked-up objects going to the warehouse or sold, presents and roulette prizes placed without
// payment, and characters placed from the gallery with the queen's follow-up.
#include "FarmPlacementFixture.h"

#include "TestGameContext.h"
#include "UILayers/VLUIConfirmLayer.h"
#include "UILayers/VLUImessageWindowLayer.h"

namespace {

// Puts the farm's placement, storage and selling handlers through whole actions and checks what
// each leaves in the user data, the map cells and the action mode. An object already on the map is
// stamped with tileMake, lifted with pickUp and then stored, sold or cancelled. A new piece is
// opened with select, changePresentMode or changeRouletteMode, moved with the cursor and confirmed
// with btnAcceptCallback. Dialogs hang on the farm under tag 17 and can leave its input off, so
// table loops clear both between cases where one may be open.
constexpr int toInt(CharaUnlockState s) { return static_cast<int>(s); }
using ::toInt;

// The same piece makes a round trip: tile to warehouse count, then back to a tile through the
// ordinary market accept, which has to look at the stock before it charges.
TEST_F(FarmPlacementTest, WarehouseStoresAPickedUpObjectAndGivesItBackForFree) {
  mapU->tileMake(mapU->positionAt({35, 35}), toInt(TileState::Decoration), kDeco, false);
  pickUp({35, 35});
  popup().setPopupMode(6);
  farm->btnWareHouseCallback(nullptr);
  EXPECT_EQ(data().warehouse().get(std::to_string(kDeco)).intValue(), 1);
  EXPECT_EQ(user->actionMode(), 0);
  EXPECT_EQ(farm->moving(), nullptr);
  EXPECT_FALSE(farm->moving_flag());
  EXPECT_TRUE(farm->enableMoveTool());
  // The grid cell and the tile record are separate stores, so both are checked; a leftover in
  // either would keep the spot half occupied.
  EXPECT_EQ(cell({35, 35}), 0);
  EXPECT_EQ(mapU->tileDataByTilePosition({35, 35}), nullptr);

  // Placing it again from the market takes the stored piece: no coins, no purchase.
  clearLogs();
  const int64_t gold = data().Gold();
  select(kDeco, ActionMode::PlaceDecoration, {40, 40});
  farm->btnAcceptCallback(nullptr);
  EXPECT_EQ(cell({40, 40}), toInt(TileState::Decoration));
  EXPECT_EQ(data().warehouse().get(std::to_string(kDeco)).intValue(), 0);
  EXPECT_EQ(data().Gold(), gold);
  EXPECT_TRUE(events("purchase_market").empty());
  // The piece is saved standing on the map.
  auto saved = user->loadSettingsFromFile(User::savePathForSlot(user->saveSlot()));
  // The save is read back from disk with no save call in the test, so the accept itself must have
  // written it. Stock and tile have to agree in that file: otherwise a reload would duplicate the
  // piece or lose it.
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(saved->warehouse().get(std::to_string(kDeco)).intValue(), 0);
  EXPECT_TRUE(saved->Tiles().contains(TileData::tileKey(40, 40)));
}

// A refusal must leave the object in the hand and the stock untouched, because the pick-up has
// already taken it off the map and dropping it here would destroy it.
TEST_F(FarmPlacementTest, WarehouseRefusesCropsAndInfoWindowItems) {
  struct Case {
    int id;
    TileState state;
  } cases[] = {{kInfoDeco, TileState::Decoration}, {kLimitedCrop, TileState::Grown}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    farm->removeChildByTag(17);
    mapU->tileMake(mapU->positionAt({35, 35}), toInt(c.state), c.id, false);
    pickUp({35, 35});
    farm->btnWareHouseCallback(nullptr);
    // Checks for the key itself and not for a count of 0, so a refusal may not even create an
    // empty entry.
    EXPECT_FALSE(data().warehouse().contains(std::to_string(c.id)));
    EXPECT_EQ(dialogKind(), "VLUImessageWindowLayer");
    // The object is still in the hand.
    EXPECT_EQ(user->actionMode(), toInt(ActionMode::Move));
    EXPECT_NE(farm->moving(), nullptr);
    // The message took the farm's input; once it is closed the object goes back.
    EXPECT_FALSE(farm->isInputEnabled());
    farm->removeChildByTag(17);
    farm->setIsInputEnabled(true);
    farm->superCancelCallback(nullptr);
    TileData* back = mapU->tileDataByTilePosition({35, 35});
    ASSERT_NE(back, nullptr);
    // The next case stamps its object on the same tile, so the restored one has to go first.
    mapU->tileDelete(*back);
  }
}

// Opens the sell question, answers it and follows the sale. The purchase count falls from 2 to 1,
// which means selling a limited item gives one purchase slot back.
TEST_F(FarmPlacementTest, SellQuestionThenSaleOfAPickedUpObject) {
  data().purchaseNumber().set(kLimited, 2);
  mapU->tileMake(mapU->positionAt({35, 35}), toInt(TileState::Decoration), kLimited, false);
  pickUp({35, 35});
  farm->sellCheckWindowMake();
  // The cast yields null both when no dialog is open and when another kind of dialog is, so one
  // check covers both.
  auto* box = dynamic_cast<VLUImessageWindowLayer*>(farm->getChildByTag(17));
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->callbackid(), VLUImessageWindowLayer::kSellConfirmation);
  EXPECT_EQ(box->zOrder(), 1000);
  EXPECT_FALSE(farm->isInputEnabled());
  // The YES of the question sells; the box's own event reaches the game's usage log.
  testsupport::gameContext().network = network;
  clearLogs();
  box->YESCallback(nullptr);
  testsupport::stepFrames(30);
  // Non-fatal on purpose of order: a fatal check here would return before the shared context's
  // network is reset below and leak it into later tests.
  EXPECT_EQ(events("f_popupw2_sell_comfirmation_yes").size(), 1u);
  testsupport::gameContext().network = nullptr;
  EXPECT_EQ(data().purchaseNumber().get(kLimited).intValue(), 1);
  EXPECT_EQ(user->actionMode(), 0);
  EXPECT_EQ(farm->moving(), nullptr);
  EXPECT_TRUE(farm->isInputEnabled());
  EXPECT_EQ(farm->getChildByTag(17), nullptr);
  EXPECT_TRUE(played("bur_sell.m4a"));
  EXPECT_TRUE(played("sell_object.caf"));
}

// The refund is half the coin price in whole coins: 101 / 2 gives 50, the same as 100 / 2. Items
// without a coin price and characters return 0, yet their sale still goes through and clears the
// tile.
TEST_F(FarmPlacementTest, SaleRefundsHalfTheCoinPrice) {
  struct Case {
    const char* name;
    int id;
    TileState state;  // of the picked-up object; Empty: a present sold from its placement
    int64_t refund;
  } cases[] = {
      {"101 coins give 50", kOddPrice, TileState::Decoration, 50},
      {"100 coins give 50", kDeco, TileState::Decoration, 50},
      {"bought with jewels: no coin price, nothing back", kJewelDeco, TileState::Decoration, 0},
      {"a present sold before it is placed", kOddPrice, TileState::Empty, 50},
      {"a character gives nothing", kQueen, TileState::CharacterDecoration, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    farm->setIsInputEnabled(true);
    // Empty stands for a present still in placement: nothing is stamped or lifted, so the sale has
    // to work from the selected item alone.
    if (c.state == TileState::Empty) {
      select(c.id, ActionMode::PlaceDecoration, {35, 35}, 2);
    } else {
      mapU->tileMake(mapU->positionAt({35, 35}), toInt(c.state), c.id, false);
      pickUp({35, 35});
    }
    // Read after the pick-up, so the difference measured below belongs to the sale and earlier
    // refunds do not matter.
    const int64_t gold = data().Gold();
    farm->sellOutCallback(nullptr);
    EXPECT_EQ(data().Gold(), gold + c.refund);
    EXPECT_EQ(cell({35, 35}), 0);
  }
}

// A box opens here too, but with another callback id, so answering it cannot run the sale. The
// object stays in the hand.
TEST_F(FarmPlacementTest, InfoWindowItemsCannotBeSold) {
  mapU->tileMake(mapU->positionAt({35, 35}), toInt(TileState::Decoration), kInfoDeco, false);
  pickUp({35, 35});
  farm->sellCheckWindowMake();
  auto* box = dynamic_cast<VLUImessageWindowLayer*>(farm->getChildByTag(17));
  ASSERT_NE(box, nullptr);
  EXPECT_NE(box->callbackid(), VLUImessageWindowLayer::kSellConfirmation);
  EXPECT_NE(farm->moving(), nullptr);
}

// Selling a field in the grown, withered or cleared state lowers the plot count by one and stops
// at zero: 4 becomes 3, while 0 stays 0. Other objects leave the count as it was.
TEST_F(FarmPlacementTest, SellingFieldsAndCharacters) {
  struct Case {
    const char* name;
    int id;
    TileState state;
    int hatakeBefore, hatakeAfter;
  } cases[] = {
      {"a grown field gives its plot back", kLimitedCrop, TileState::Grown, 4, 3},
      {"a withered field too", kLimitedCrop, TileState::Withered, 3, 2},
      {"never below zero", kLimitedCrop, TileState::Cleared, 0, 0},
      {"a decoration leaves the plots alone", kDeco, TileState::Decoration, 4, 4},
      {"a character leaves the plots alone", kQueen, TileState::CharacterDecoration, 4, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    data().setHatake_num(c.hatakeBefore);
    // Set for each row but read back for the character alone: its sale takes it from OnFarm to
    // Unlocked, so it is owned but no longer standing on the farm.
    data().charaUnlockStatus().set(std::to_string(c.id), toInt(CharaUnlockState::OnFarm));
    mapU->tileMake(mapU->positionAt({35, 35}), toInt(c.state), c.id, false);
    pickUp({35, 35});
    farm->setIsInputEnabled(false);  // as the question leaves it
    farm->sellOutCallback(nullptr);
    EXPECT_EQ(data().hatake_num(), c.hatakeAfter);
    EXPECT_EQ(cell({35, 35}), 0);
    EXPECT_EQ(user->actionMode(), 0);
    EXPECT_TRUE(farm->isInputEnabled());
    EXPECT_EQ(farm->moving(), nullptr);
    if (c.state == TileState::CharacterDecoration)
      EXPECT_EQ(data().charaUnlockStatus().get(std::to_string(c.id)).intValue(), toInt(CharaUnlockState::Unlocked));
  }
}

// The item id decides the action mode in changePresentMode. The piece counts in total_deco like a
// bought one, although no coins move and no purchase is logged.
TEST_F(FarmPlacementTest, PresentsArePlacedWithoutPayment) {
  struct Case {
    int id;
    ActionMode mode;
    TileState state;
  } cases[] = {
      {kDeco, ActionMode::PlaceDecoration, TileState::Decoration},
      {kAnimated, ActionMode::PlaceAnimatedDecoration, TileState::AnimatedDecoration},
      {kRoad, ActionMode::PlaceRoad, TileState::Road},
  };
  int x = 32;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    clearLogs();
    // Gives columns 36, 40 and 44, far enough apart that an earlier piece does not block the next.
    const eng::Vec2 tile{float(x += 4), 40};
    ASSERT_TRUE(farm->changePresentMode(c.id));
    EXPECT_EQ(user->selectedID(), c.id);
    EXPECT_EQ(user->actionMode(), toInt(c.mode));
    EXPECT_EQ(popup().selectorFlag(), 5u);
    // The cursor starts at the screen centre; the player moves it to the tile.
    popup().setPopupMode(2);
    moveCursor(tile);
    const int64_t gold = data().Gold();
    const int decos = data().total_deco();
    farm->btnAcceptCallback(nullptr);
    EXPECT_EQ(cell(tile), toInt(c.state));
    EXPECT_EQ(data().Gold(), gold);
    EXPECT_EQ(data().total_deco(), decos + 1);
    EXPECT_TRUE(events("purchase_market").empty());
    EXPECT_EQ(events("f_place").size(), 1u);
    EXPECT_EQ(popup().resultFlag(), 1u);
    // Holds for the road as well. A bought road keeps its mode for the next piece, but a present
    // is a single piece and ends the placement.
    EXPECT_EQ(user->actionMode(), 0);
  }
}

// False means that no placement was started, not that the gift was lost: the flying decoration
// returns false too, after it has been added to the player's list and to the map.
TEST_F(FarmPlacementTest, PresentModeRefusesWhatCannotBePlaced) {
  EXPECT_FALSE(farm->changePresentMode(0));
  EXPECT_FALSE(farm->changePresentMode(9999));
  EXPECT_FALSE(farm->changeRouletteMode(kLimitedCrop));
  // A flying decoration joins the others at once: nothing to place.
  EXPECT_FALSE(farm->changePresentMode(kFlying));
  // Fatal because the next line indexes the list. The size of 1 also shows that the refused ids
  // above added nothing.
  ASSERT_EQ(data().AnimationDecos().size(), 1u);
  EXPECT_EQ(data().AnimationDecos()[0].stringValue(), std::to_string(kFlying));
  EXPECT_NE(mapU->mapChild(VLMapUtility::animDecoTag(0)), nullptr);
}

// An occupied tile ends a market purchase, but a present keeps its mode, so the player can move
// the cursor and try again without losing the gift.
TEST_F(FarmPlacementTest, PresentOnAnOccupiedTileStaysInPlacement) {
  mapU->tileMake(mapU->positionAt({40, 40}), toInt(TileState::Decoration), kJewelDeco, false);
  ASSERT_TRUE(farm->changePresentMode(kJewelDeco));
  popup().setPopupMode(2);
  moveCursor({40, 40});
  farm->btnAcceptCallback(nullptr);
  EXPECT_EQ(popup().resultFlag(), 2u);
  EXPECT_EQ(user->actionMode(), toInt(ActionMode::PlaceDecoration));
  EXPECT_EQ(data().total_deco(), 0);
}

// The series id 12 picks the entry in decoInfomation and the index picks the prize in its
// item_list. With counts 7 and 3 and index 1, the accept leaves 7 and 2; index 5 lies past the two
// entries and leaves both alone.
TEST_F(FarmPlacementTest, RoulettePrizeLowersItsSeriesCount) {
  auto series = [](std::initializer_list<int> counts) {
    fnd::Array list;
    for (int n : counts) list.push_back(fnd::Value::dict({{"unset_count", n}}));
    return fnd::Value::dict({{"item_list", fnd::Value(list)}});
  };
  struct Case {
    const char* name;
    const char* index;
    int before, after;
  } cases[] = {
      {"one fewer left", "1", 3, 2},
      {"never below zero", "1", 0, 0},
      {"an index outside the list changes nothing", "5", 3, 3},
  };
  data().setLastAccessLimitedDecoSeriesID(12);
  int x = 32;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    data().decoInfomation().set("12", series({7, c.before}));
    // The prize index goes in as text, apart from the item id handed to changeRouletteMode; the
    // two must not be mixed up.
    user->set_selectedID(std::string(c.index));
    ASSERT_TRUE(farm->changeRouletteMode(kDeco));
    popup().setPopupMode(3);
    const eng::Vec2 tile{float(x += 4), 40};
    moveCursor(tile);
    farm->btnAcceptCallback(nullptr);
    EXPECT_EQ(cell(tile), toInt(TileState::Decoration));
    const fnd::Value& list = data().decoInfomation().get("12").get("item_list");
    // The neighbouring prize is a control: its 7 would change if the wrong index were lowered.
    EXPECT_EQ(list.at(0).get("unset_count").intValue(), 7);
    EXPECT_EQ(list.at(1).get("unset_count").intValue(), c.after);
  }
}

// The popup mode tells the two cancels apart: 3 for a prize brings the explanation, 2 for a
// present ends quietly.
TEST_F(FarmPlacementTest, CancellingAPrizeExplainsItStaysForLater) {
  ASSERT_TRUE(farm->changeRouletteMode(kDeco));
  popup().setPopupMode(3);
  farm->btnCancelCallback(nullptr);
  EXPECT_EQ(user->actionMode(), 0);
  EXPECT_EQ(dialogKind(), "VLUIConfirmLayer");
  // A present's cancel does not.
  farm->removeChildByTag(17);
  farm->setIsInputEnabled(true);
  ASSERT_TRUE(farm->changePresentMode(kDeco));
  popup().setPopupMode(2);
  farm->btnCancelCallback(nullptr);
  EXPECT_EQ(dialogKind(), "");
}

// The notice needs the queen, an unset seen flag and a secret not yet unlocked. In the third row
// the unlocked secret alone holds it back, while the seen flag is still set again.
TEST_F(FarmPlacementTest, CharacterPlacementAndTheQueensFirstVisit) {
  struct Case {
    const char* name;
    int id;
    bool seenQueen, secretUnlocked;
    bool notice;  // the secret character's notice follows
  } cases[] = {
      {"the queen the very first time", kQueen, false, false, true},
      {"the queen seen before", kQueen, true, true, false},
      {"the queen's story again after a reset of the flag", kQueen, false, true, false},
      {"another character", kDinah, false, false, false},
  };
  int x = 32;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    farm->removeChildByTag(17);
    farm->setIsInputEnabled(true);
    data().setSeenQueen(c.seenQueen);
    data().setSecretCharaUnlock(c.secretUnlocked);
    data().setSecretCharaUnlockNotified(false);
    data().charaUnlockStatus().clear();
    const eng::Vec2 tile{float(x += 3), 40};
    select(c.id, ActionMode::PlaceCharacter, tile, 2);
    farm->btnAcceptCallback(nullptr);
    EXPECT_EQ(cell(tile), toInt(TileState::CharacterDecoration));
    EXPECT_EQ(data().charaUnlockStatus().get(std::to_string(c.id)).intValue(), toInt(CharaUnlockState::OnFarm));
    EXPECT_EQ(user->actionMode(), 0);
    EXPECT_EQ(data().seenQueen(), c.seenQueen || c.id == kQueen);
    EXPECT_EQ(data().secretCharaUnlockNotified(), c.notice);
    EXPECT_EQ(dialogKind(), c.notice ? "VLUIConfirmLayer" : "");
    // The notice also unlocks Dinah, so her entry should appear with it. The last row places Dinah
    // herself and creates that entry anyway, hence the exclusion: true && false gives false, which
    // matches its notice.
    EXPECT_EQ(data().charaUnlockStatus().contains(std::to_string(kDinah)) && c.id != kDinah, c.notice);
  }
}

}  // namespace

namespace {

// The flag is returned by reference and set directly here. Placing a present is enough to clear
// it; no purchase is needed.
TEST_F(FarmPlacementTest, CrossBreedingTutorialEndsWithTheNextDecoration) {
  farm->crossBreedingTutorial() = true;
  ASSERT_TRUE(farm->changePresentMode(kDeco));
  popup().setPopupMode(2);
  moveCursor({40, 40});
  farm->btnAcceptCallback(nullptr);
  EXPECT_EQ(cell({40, 40}), toInt(TileState::Decoration));
  EXPECT_FALSE(farm->crossBreedingTutorial());
  EXPECT_EQ(user->actionMode(), 0);
}

// Calls putObject without the accept step. All rows use the same item, so the tile state and the
// sound must come from the action mode.
TEST_F(FarmPlacementTest, PutObjectStatesAndSounds) {
  struct Case {
    ActionMode mode;
    TileState state;
    const char* sound;
  } cases[] = {
      {ActionMode::PlaceDecoration, TileState::Decoration, "put.m4a"},
      {ActionMode::PlaceRoad, TileState::Road, "build.m4a"},
      {ActionMode::PlaceAnimatedDecoration, TileState::AnimatedDecoration, "put.m4a"},
  };
  int x = 32;
  for (const Case& c : cases) {
    SCOPED_TRACE(toInt(c.mode));
    audio->clearCalls();
    const eng::Vec2 tile{float(x += 3), 40};
    select(kJewelDeco, c.mode, tile);
    farm->putObject(kJewelDeco);
    EXPECT_EQ(cell(tile), toInt(c.state));
    // Compares the whole list, so a second sound in the same step fails as well.
    EXPECT_EQ(audio->playedEffects(), (std::vector<std::string>{c.sound}));
    EXPECT_TRUE(waku().placable());
  }
}

}  // namespace

namespace {

// With a story window registered, the accept opens the story first and the notice follows when
// that layer leaves its parent. The test keeps its own reference to the layer so that it can close
// it.
TEST_F(FarmPlacementTest, QueensStoryLeadsToTheSecretCharacterNotice) {
  int stories = 0, storyId = 0;
  fnd::RefPtr<VLUILayer> story;
  registerFarmWindow(FarmWindow::Story, [&](const FarmWindowRequest& r) {
    ++stories;
    storyId = r.storyId;
    story = VLUILayer::create();
    return story;
  });
  select(kQueen, ActionMode::PlaceCharacter, {40, 40}, 2);
  farm->btnAcceptCallback(nullptr);
  // Unregistered before the first fatal check: the lambda holds references to this test's locals,
  // and an early return would leave it pointing at dead variables.
  registerFarmWindow(FarmWindow::Story, {});
  ASSERT_EQ(stories, 1);
  EXPECT_EQ(storyId, 99);
  ASSERT_NE(story, nullptr);
  EXPECT_EQ(story->parent(), farm.get());
  EXPECT_EQ(story->zOrder(), 1999);
  // The notice waits for the story to close.
  EXPECT_EQ(dialogKind(), "");
  EXPECT_FALSE(data().secretCharaUnlockNotified());
  story->removeFromParent();
  EXPECT_EQ(dialogKind(), "VLUIConfirmLayer");
  EXPECT_TRUE(data().secretCharaUnlockNotified());
  EXPECT_EQ(data().charaUnlockStatus().get(std::to_string(kDinah)).intValue(), toInt(CharaUnlockState::Unlocked));
}

}  // namespace
