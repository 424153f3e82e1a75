// Buying from the farm end to end: the HUD opens the jewel shop, a paid row goes through the store
// to the farm, which credits it, saves, thanks the player and, for the first purchase, gives the
// gift; free rows and their limits; every failure leaves the farm usable.
#include "StoreFixture.h"

#include "UILayers/VLFirstPaidSaleLayer.h"
#include "UILayers/VLUIConfirmLayer.h"
#include "UILayers/VLUImessageWindowLayer.h"
#include "User.h"
#include "Util/VLUtil.h"
#include "engine/Director.h"
#include "engine/EngineView.h"
#include "engine/Renderer.h"
#include "engine/TextLabel.h"
#include "support/FarmScreenshot.h"
#include "foundation/Bundle.h"

namespace {

constexpr int kHudJewelButtonTag = 32;

class StorePurchaseFlow : public StoreFixture {
 protected:
  void SetUp() override {
    StoreFixture::SetUp();
    finishOpening();
    stepFrames(10);  // the price reply
  }
  // Opens the shop and closes the first-purchase offer over it.
  VLUIjewelLayer* openShopPastTheOffer() {
    VLUIjewelLayer* s = openShop();
    if (!s) return nullptr;
    if (auto* offer = dynamic_cast<VLFirstPaidSaleLayer*>(s->getChildByTag(VLUIjewelLayer::kFirstPaidSaleTag)))
      offer->quitLayer();
    stepFrames(2);
    return s;
  }
  void screenshot(const std::string& file) {
    eng::SoftwareRenderer r({480, 320}, 1);
    farmshot::drawScene(r, {0, 0, 0, 255});
    ASSERT_TRUE(r.capturePNG(farmshot::screenshotPath(file)));
  }
  void closeShop(VLUIjewelLayer* s) {
    s->jewelCancelCallback(nullptr);
    advance(0.5);
  }
};

TEST_F(StorePurchaseFlow, TheHudOpensTheShopWithPricesAndTheOfferOverIt) {
  EXPECT_EQ(data().priceList().get(fnd::Value("mirel.jewel.10")).stringValue(), "$0.99");
  ASSERT_TRUE(farm->isInputEnabled());
  // A finger on the HUD's jewel button.
  eng::Node* button = farm->hudMenu() ? farm->hudMenu()->getChildByTag(kHudJewelButtonTag) : nullptr;
  ASSERT_NE(button, nullptr);
  const eng::Size bs = button->contentSize();
  const eng::Vec2 at = button->convertToWorldSpace({bs.width / 2, bs.height / 2});
  eng::Director& director = eng::Director::shared();
  director.view().handleTouch(eng::TouchPhase::Began, 1, director.engineToView(at));
  stepFrames(1);
  director.view().handleTouch(eng::TouchPhase::Ended, 1, director.engineToView(at));
  stepFrames(20);
  VLUIjewelLayer* s = shop();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->zOrder(), VLTileBaseClass::kJewelShopZ);
  EXPECT_TRUE(user->jewelwindowFlag());
  EXPECT_FALSE(farm->isInputEnabled());
  EXPECT_EQ(s->totalItems(0), 5);  // four paid jewel packs and the free one
  EXPECT_EQ(s->totalItems(1), 2);
  // A player who never paid sees the offer over the shop; OK returns to the shop.
  auto* offer = dynamic_cast<VLFirstPaidSaleLayer*>(s->getChildByTag(VLUIjewelLayer::kFirstPaidSaleTag));
  ASSERT_NE(offer, nullptr);
  EXPECT_TRUE(offer->isShopVariant());
  EXPECT_FALSE(s->isInputEnabled());
  offer->quitLayer();
  EXPECT_TRUE(s->isInputEnabled());
  // Closing gives the farm back its input and its HUD.
  closeShop(s);
  EXPECT_EQ(shop(), nullptr);
  EXPECT_FALSE(user->jewelwindowFlag());
  EXPECT_TRUE(farm->isInputEnabled());
  EXPECT_NE(farm->hudMenu(), nullptr);
}

TEST_F(StorePurchaseFlow, APaidRowIsCreditedThankedAndTheFirstOneBringsTheGift) {
  ui::EngineHostView::shared().attach();  // the overlay and the alert are drawn with the scene
  const int64_t jewels = data().Jewel(), gained = data().total_jewel_gained();
  VLUIjewelLayer* s = openShopPastTheOffer();
  ASSERT_NE(s, nullptr);
  tapRow(s, 0);
  screenshot("jewel_shop_purchasing.png");
  EXPECT_FALSE(user->purchasingFlag());
  EXPECT_TRUE(client.buttonPushed());
  EXPECT_TRUE(client.isBackgroundViewShown());
  // A purchase under way: the shop does not close.
  s->jewelCancelCallback(nullptr);
  EXPECT_EQ(shop(), s);
  stepFrames(10);
  EXPECT_EQ(store->payments(), std::vector<std::string>{"mirel.jewel.10"});
  EXPECT_EQ(data().Jewel(), jewels + 10);
  EXPECT_EQ(data().total_jewel_gained(), gained + 10);
  EXPECT_EQ(data().inapp_num(), 1);
  EXPECT_EQ(data().transactionCount(), 0);
  EXPECT_EQ(store->finished().size(), 1u);
  EXPECT_TRUE(user->purchasingFlag());
  EXPECT_FALSE(client.isBackgroundViewShown());
  ASSERT_NE(alert(), nullptr);
  EXPECT_EQ(alert()->title(), fnd::localized("n6title"));
  screenshot("jewel_shop_thanks.png");
  EXPECT_FALSE(data().LastPurchaseTime());
  // Closing the thank-you alert: the shop goes, item 433 is in the warehouse, the date is set and
  // the present dialog shows; all of it is saved at once.
  alert()->dismissWithClickedButtonIndex(0);
  stepFrames(2);
  EXPECT_EQ(shop(), nullptr);
  EXPECT_EQ(data().warehouse().get(fnd::Value("433")).intValue(), 1);
  ASSERT_TRUE(data().LastPurchaseTime());
  auto* present = dynamic_cast<VLUIConfirmLayer*>(farm->getChildByTag(VLTileBaseClass::kDialogTag));
  ASSERT_NE(present, nullptr);
  EXPECT_EQ(present->titleLabel()->string(), fnd::localized("n121title"));
  fnd::RefPtr<UserData> saved = user->loadSettingsFromFile(User::savePathForSlot(0));
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(saved->warehouse().get(fnd::Value("433")).intValue(), 1);
  EXPECT_TRUE(saved->LastPurchaseTime());
  EXPECT_EQ(saved->Jewel(), jewels + 10);
  screenshot("first_purchase_gift.png");
  present->pushOk();
  EXPECT_TRUE(farm->isInputEnabled());

  // A second purchase thanks again but gives no second gift.
  s = openShopPastTheOffer();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->getChildByTag(VLUIjewelLayer::kFirstPaidSaleTag), nullptr);  // a paying player gets no offer
  tapRow(s, 1);
  stepFrames(10);
  EXPECT_EQ(data().Jewel(), jewels + 10 + 55);
  ASSERT_NE(alert(), nullptr);
  alert()->dismissWithClickedButtonIndex(0);
  stepFrames(2);
  EXPECT_EQ(data().warehouse().get(fnd::Value("433")).intValue(), 1);
}

TEST_F(StorePurchaseFlow, TheScrollHintsFollowTheList) {
  VLUIjewelLayer* s = openShopPastTheOffer();
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->totalItems(0), 5);
  const float w = VLUIjewelLayer::kCellSize.width;
  // The row shows whole cards; its far end is where the last card stands whole at its right.
  const float end = s->tableView()->minContainerOffset().x;
  ASSERT_LT(end, -w);
  struct Case {
    float x;
    bool left, right;
  } cases[] = {{0, false, true}, {-0.05f * w, false, true}, {-0.2f * w, true, true}, {end + 0.05f * w, true, false}, {end, true, false}};
  for (const Case& c : cases) {
    s->tableView()->setContentOffset({c.x, 0});
    EXPECT_EQ(s->arrowLeft()->isVisible(), c.left) << c.x;
    EXPECT_EQ(s->arrowRight()->isVisible(), c.right) << c.x;
  }
  // Two coin packs: no hints at all.
  s->pushCoinTab();
  s->tableView()->setContentOffset({0, 0});
  EXPECT_FALSE(s->arrowLeft()->isVisible());
  EXPECT_FALSE(s->arrowRight()->isVisible());
}

// The shop on each phone: the hint that more packs lie to the right sits at the frame's right edge
// and is drawn over the cards (the picture changes where it is when it is hidden); a tap on it
// buys nothing.
class StoreScreens : public StorePurchaseFlow, public ::testing::WithParamInterface<const char*> {
 protected:
  const char* device() const override { return GetParam(); }
};

TEST_P(StoreScreens, TheScrollHintShowsOverTheCardsAtTheRightEdge) {
  VLUIjewelLayer* s = openShopPastTheOffer();
  ASSERT_NE(s, nullptr);
  eng::Sprite* hint = s->arrowRight();
  ASSERT_TRUE(hint->isVisible());
  const eng::Rect box = farmshot::worldBox(hint);
  const float width = VLUtil::winSize().width;
  EXPECT_GT(box.origin.x + box.size.width / 2, 0.9f * width) << "the hint is not at the right edge";
  EXPECT_GT(farmshot::shownShare(hint), 0.3) << "the cards cover the hint";
  const int64_t jewels = data().Jewel();
  tapAt({box.origin.x + box.size.width / 2, box.origin.y + box.size.height / 2});
  stepFrames(10);
  EXPECT_EQ(data().Jewel(), jewels);
  EXPECT_EQ(alert(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Phones, StoreScreens, ::testing::Values("phone", "phone-568"),
                         [](const ::testing::TestParamInfo<const char*>& i) {
                           return std::string(i.param) == "phone" ? std::string("phone") : std::string("phone_568");
                         });

TEST_F(StorePurchaseFlow, ACoinPackCreditsCoins) {
  const int64_t gold = data().Gold(), gained = data().total_coin_gained();
  VLUIjewelLayer* s = openShopPastTheOffer();
  ASSERT_NE(s, nullptr);
  s->pushCoinTab();
  stepFrames(1);
  tapRow(s, 0);
  stepFrames(10);
  EXPECT_EQ(data().Gold(), gold + 1000);
  EXPECT_EQ(data().total_coin_gained(), gained + 1000);
}

TEST_F(StorePurchaseFlow, APaidPackWithALimitIsNeverCountedNorSoldOut) {
  // Pack 1 names a limit of one: only free rows count against it.
  fnd::Array rows = *user->JewelMarketArray().array();
  rows[0].mutableDict()->set("purchase_limit", fnd::Value(1));
  user->setJewelMarketArray(fnd::Value(rows));
  const int64_t jewels = data().Jewel();
  farm->inAppPurchasePaymentSucceedWithItemIndex(1);
  ASSERT_NE(alert(), nullptr);
  alert()->dismissWithClickedButtonIndex(0);
  stepFrames(2);
  if (auto* dialog = dynamic_cast<VLUIConfirmLayer*>(farm->getChildByTag(VLTileBaseClass::kDialogTag))) dialog->pushOk();
  EXPECT_GT(data().Jewel(), jewels);
  EXPECT_EQ(data().jewelPurchaseNumber().get(fnd::Value(1)).intValue(), 0);
  VLUIjewelLayer* s = openShopPastTheOffer();
  ASSERT_NE(s, nullptr);
  EXPECT_FALSE(s->isSoldOut(*s->row(0, 0)));
  tapRow(s, 0);
  stepFrames(10);
  EXPECT_EQ(store->payments(), std::vector<std::string>{"mirel.jewel.10"}) << "bought a second time";
}

TEST_F(StorePurchaseFlow, AFreeRowWithLimitOneIsThenSoldOut) {
  const int64_t jewels = data().Jewel();
  VLUIjewelLayer* s = openShopPastTheOffer();
  ASSERT_NE(s, nullptr);
  const fnd::Value* free = s->row(0, 4);
  ASSERT_NE(free, nullptr);
  ASSERT_EQ(free->get("tier").intValue(), 0);
  ASSERT_EQ(free->get("purchase_limit").intValue(), 1);
  s->tableView()->setContentOffset(s->tableView()->minContainerOffset());
  {
    // Where a pack shows its price, the gift says it is free.
    eng::TableViewCell* cell = s->tableView()->cellAtIndex(4);
    ASSERT_NE(cell, nullptr);
    auto* price = dynamic_cast<eng::TextLabel*>(
        cell->getChildByTag(VLUIjewelLayer::kCellContentTag)->getChildByTag(VLUIjewelLayer::kCellPriceTag));
    ASSERT_NE(price, nullptr);
    EXPECT_EQ(price->string(), fnd::localized("hybrid08"));
    EXPECT_FALSE(price->string().empty());
  }
  tapRow(s, 4);
  EXPECT_EQ(data().Jewel(), jewels + 3);
  EXPECT_TRUE(store->payments().empty());
  advance(0.5);
  EXPECT_EQ(shop(), nullptr);  // a free grant closes the shop
  EXPECT_TRUE(farm->isInputEnabled());
  s = openShopPastTheOffer();
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(s->isSoldOut(*s->row(0, 4)));
  s->tableView()->setContentOffset(s->tableView()->minContainerOffset());
  eng::TableViewCell* cell = s->tableView()->cellAtIndex(4);
  ASSERT_NE(cell, nullptr);
  EXPECT_NE(cell->getChildByTag(VLUIjewelLayer::kCellContentTag)->getChildByTag(VLUIjewelLayer::kCellSoldOutTag), nullptr);
  audio->clearCalls();
  tapRow(s, 4);
  EXPECT_EQ(data().Jewel(), jewels + 3);
  EXPECT_EQ(audio->playedEffects(), std::vector<std::string>{"ding.caf"});
  EXPECT_EQ(shop(), s);
}

// Each failure: what the farm shows (a message key, or nothing) and that the shop and the farm are
// usable afterwards.
struct FailureCase {
  const char* name;
  void (*script)(svc::FakeStore&, InAppPurchase&);
  int code;
  const char* message;  // title key of the farm's message box, or null
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class StoreFailures : public StorePurchaseFlow, public ::testing::WithParamInterface<FailureCase> {};

struct RecordingFarmDelegate : InAppPurchaseDelegate {
  explicit RecordingFarmDelegate(InAppPurchaseDelegate* farm) : farm(farm) {}
  void inAppPurchaseFailedWithError(int code) override {
    codes.push_back(code);
    farm->inAppPurchaseFailedWithError(code);
  }
  void inAppPurchasePaymentSucceedWithItemIndex(int row) override { farm->inAppPurchasePaymentSucceedWithItemIndex(row); }
  InAppPurchaseDelegate* farm;
  std::vector<int> codes;
};

TEST_P(StoreFailures, TheFarmSaysWhatItShouldAndStaysUsable) {
  const FailureCase& c = GetParam();
  RecordingFarmDelegate recorder(farm.get());
  client.setIAPdelegate(&recorder);
  const int64_t jewels = data().Jewel();
  VLUIjewelLayer* s = openShopPastTheOffer();
  ASSERT_NE(s, nullptr);
  c.script(*store, client);
  tapRow(s, 0);
  stepFrames(10);
  EXPECT_EQ(recorder.codes, std::vector<int>{c.code});
  EXPECT_EQ(data().Jewel(), jewels);
  EXPECT_TRUE(user->purchasingFlag());
  EXPECT_FALSE(client.isBackgroundViewShown());
  auto* box = dynamic_cast<VLUImessageWindowLayer*>(farm->getChildByTag(VLTileBaseClass::kDialogTag));
  if (c.message) {
    ASSERT_NE(box, nullptr);
    box->messageCancelCallback(nullptr);
    advance(0.5);
  } else {
    EXPECT_EQ(box, nullptr);
  }
  // The shop closes and the farm takes touches again.
  s = shop();
  ASSERT_NE(s, nullptr);
  s->setIsInputEnabled(true);
  closeShop(s);
  EXPECT_EQ(shop(), nullptr);
  EXPECT_TRUE(farm->isInputEnabled());
  client.setIAPdelegate(farm.get());
}

INSTANTIATE_TEST_SUITE_P(
    Codes, StoreFailures,
    ::testing::Values(
        FailureCase{"PaymentsNotAllowed", [](svc::FakeStore& s, InAppPurchase&) { s.setCanMakePayments(false); }, 1,
                    "n50title"},
        FailureCase{"RequestFailed", [](svc::FakeStore& s, InAppPurchase&) { s.scriptRequestFailure("offline"); }, 3,
                    nullptr},
        FailureCase{"EmptyResponse", [](svc::FakeStore& s, InAppPurchase&) { s.scriptNoResponse(); }, 4, nullptr},
        FailureCase{"InvalidProduct", [](svc::FakeStore& s, InAppPurchase&) { s.setCatalogue({}); }, 5, nullptr},
        FailureCase{"Cancelled",
                    [](svc::FakeStore& s, InAppPurchase&) {
                      s.scriptNextPayment(svc::PaymentTransaction::State::Failed, int(svc::StoreError::PaymentCancelled));
                    },
                    9, nullptr},
        FailureCase{"PaymentInvalid",
                    [](svc::FakeStore& s, InAppPurchase&) {
                      s.scriptNextPayment(svc::PaymentTransaction::State::Failed, int(svc::StoreError::PaymentInvalid));
                    },
                    9, nullptr}),
    [](const ::testing::TestParamInfo<FailureCase>& i) { return std::string(i.param.name); });

TEST_F(StorePurchaseFlow, OfflineThePurchaseSaysSoOnlyWhenAButtonStartedIt) {
  client.setButtonPushed(true);
  farm->inAppPurchaseFailedWithError(int(InAppPurchaseErrorCode::NotReachable));
  auto* box = dynamic_cast<VLUImessageWindowLayer*>(farm->getChildByTag(VLTileBaseClass::kDialogTag));
  ASSERT_NE(box, nullptr);
  EXPECT_FALSE(client.buttonPushed());
  box->messageCancelCallback(nullptr);
  advance(0.5);
  EXPECT_TRUE(farm->isInputEnabled());
  farm->inAppPurchaseFailedWithError(int(InAppPurchaseErrorCode::NotReachable));
  EXPECT_EQ(farm->getChildByTag(VLTileBaseClass::kDialogTag), nullptr);
}

TEST_F(StorePurchaseFlow, AMessageWindowsYesWithCallbackOneOpensTheShop) {
  auto box = VLUImessageWindowLayer::yesNoMessageWithLayer(farm.get(), "t", "d", VLUImessageWindowLayer::kOpenJewelShop);
  farm->addChild(box.get(), VLUImessageWindowLayer::kZOrder, VLTileBaseClass::kDialogTag);
  stepFrames(20);
  box->YESCallback(nullptr);
  advance(0.5);
  VLUIjewelLayer* s = shop();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->zOrder(), 1000);
  EXPECT_FALSE(farm->isInputEnabled());
  if (auto* offer = s->getChildByTag(VLUIjewelLayer::kFirstPaidSaleTag))
    static_cast<VLFirstPaidSaleLayer*>(offer)->quitLayer();
  closeShop(s);
  EXPECT_TRUE(farm->isInputEnabled());
}

TEST_F(StorePurchaseFlow, StoreThatRefusesPaymentsKeepsTheFarmUsable) {
  store->setCanMakePayments(false);
  EXPECT_EQ(openShop(), nullptr);
  auto* box = dynamic_cast<VLUImessageWindowLayer*>(farm->getChildByTag(VLTileBaseClass::kDialogTag));
  ASSERT_NE(box, nullptr);
  box->messageCancelCallback(nullptr);
  advance(0.5);
  EXPECT_TRUE(farm->isInputEnabled());
}

// Without prices (offline at start) the shop is not shown: the "n137" message says so, and closing
// it gives the farm its input back.
class StoreWithoutPrices : public StoreFixture {
  void prepareStore(UserData&) override { store->scriptRequestFailure("offline"); }
};

TEST_F(StoreWithoutPrices, TheShopIsNotShownAndTheFarmStaysUsable) {
  finishOpening();
  stepFrames(10);
  ASSERT_TRUE(data().priceList().empty());
  EXPECT_EQ(openShop(), nullptr);
  EXPECT_FALSE(user->jewelwindowFlag());
  auto* box = dynamic_cast<VLUImessageWindowLayer*>(farm->getChildByTag(VLTileBaseClass::kDialogTag));
  ASSERT_NE(box, nullptr);
  box->messageCancelCallback(nullptr);
  advance(0.5);
  EXPECT_TRUE(farm->isInputEnabled());
}

}  // namespace

namespace {

// The offline store the game plays with: a purchase goes through when the player's answer (here
// the test's) approves it, and is a cancel otherwise.
class OfflineStorePurchase : public StoreFixture {
 protected:
  void prepareStore(UserData&) override {
    offline = std::make_shared<svc::CatalogueStore>();
    offline->loadCatalogue(std::string(MIREL_BINARY_DIR) + "/resources/products.json");
    offline->setConfirmHook([this](const svc::Product& p, std::function<void(bool)> answer) {
      asked.push_back(p.identifier);
      answer(approve);
    });
    svc::Store::setShared(offline);
  }
  std::shared_ptr<svc::CatalogueStore> offline;
  std::vector<std::string> asked;
  bool approve = true;
};

TEST_F(OfflineStorePurchase, TheAnswerDecidesThePurchase) {
  finishOpening();
  stepFrames(10);
  const int64_t jewels = data().Jewel();
  for (bool yes : {false, true}) {
    approve = yes;
    VLUIjewelLayer* s = openShop();
    ASSERT_NE(s, nullptr);
    if (auto* offer = s->getChildByTag(VLUIjewelLayer::kFirstPaidSaleTag))
      static_cast<VLFirstPaidSaleLayer*>(offer)->quitLayer();
    tapRow(s, 0);
    stepFrames(10);
    EXPECT_EQ(data().Jewel(), yes ? jewels + 10 : jewels);
    EXPECT_TRUE(user->purchasingFlag());
    if (yes) {
      ASSERT_NE(alert(), nullptr);
      alert()->dismissWithClickedButtonIndex(0);
      stepFrames(2);
    } else {
      s->jewelCancelCallback(nullptr);
      advance(0.5);
    }
  }
  EXPECT_EQ(asked, (std::vector<std::string>{"mirel.jewel.10", "mirel.jewel.10"}));
  EXPECT_TRUE(offline->pendingTransactions().empty());
}

}  // namespace
