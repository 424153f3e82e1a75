// VLUtil shop: the status bars on a headless scene (phone and pad), and the paid event mode's sale
// window taken from event-property replies.
#include <gtest/gtest.h>

#include "Data/UserData.h"
#include "TestGameContext.h"
#include "User.h"
#include "Util/VLUtil.h"
#include "engine/AudioEngine.h"
#include "engine/Director.h"
#include "engine/SpriteFrame.h"
#include "engine/TextLabel.h"
#include "foundation/Bundle.h"
#include "foundation/TimeZone.h"
#include "CoreTestSupport.h"
#include "TestSupport.h"
#include "crypto/Digest.h"
#include "tessaly/NetworkClass.h"
#include "tessaly/Reachability.h"

namespace {

// Fixture for the VLUtil shop calls. They read the process-wide game context, director and default
// time zone, so SetUp builds that state and each test adds only what it needs: a device, a time
// zone or a network.
class VLUtilShopTest : public ::testing::Test {
 protected:
  // The frames come last because the sheet is looked up in the package folder set above. A failed
  // ASSERT here makes gtest skip the test body, so no test runs without the bar's icons.
  void SetUp() override {
    testsupport::resetGameContext();
    VLUtil::usePackageFolders({std::string(MIREL_BINARY_DIR) + "/resources"});
    fnd::Bundle::main().setLanguage("en");
    eng::AudioEngine::shared().setBackend(std::make_unique<eng::RecordingAudioBackend>());
    user = User::initForRestart();
    testsupport::gameContext().user = user;
    ASSERT_TRUE(eng::FrameCache::shared().addSpriteFramesWithFile("mirel_common.plist"));
  }
  // The director, context, zone and clock source outlive a test. A clock or zone left behind would
  // shift the dates in whichever test runs next.
  void TearDown() override {
    eng::Director::shared().reset();
    testsupport::resetGameContext();
    fnd::TimeZone::resetDefault();
    fnd::Date::setNowSource(nullptr);
  }
  // Starts the director afresh on the named profile, because the bar's position depends on the
  // window size. It can be called repeatedly within one test and replaces the fixture's scene each
  // time. An unknown name fails the ASSERT, which leaves only this helper.
  void useDevice(const char* name) {
    auto& d = eng::Director::shared();
    d.reset();
    eng::DeviceProfile p;
    ASSERT_TRUE(eng::DeviceProfile::byName(name, p));
    d.configure(p);
    scene = eng::Scene::create();
    d.runWithScene(scene);
    d.tick(1.0 / 60);
  }
  // False for a node that is not a sprite, and also for a frame name the cache does not know, so a
  // missing sheet shows up as a failed check and not as a null frame.
  static bool shows(const eng::Node* node, std::string_view frame) {
    auto* sprite = dynamic_cast<const eng::Sprite*>(node);
    eng::SpriteFrame* f = eng::FrameCache::shared().spriteFrameByName(frame);
    return f && sprite && sprite->showsFrame(f);
  }
  // What one child is compared by; z and position are relative to the bar.
  struct Child {
    std::string what;  // a frame name, or a label's text
    int z;
    eng::Vec2 position;
  };
  // The bar's children in order, icons by frame and labels by text.
  static std::vector<Child> childrenOf(const eng::Node* bar) {
    std::vector<Child> out;
    for (auto& c : bar->children()) {
      // Stays in place for a child that is neither a label nor one of the three icons, so an
      // unexpected node fails the comparison by name.
      std::string what = "?";
      if (auto* label = dynamic_cast<const eng::TextLabel*>(c.get())) {
        what = "text " + label->string();
        // The label style is checked here, once for both kinds of bar. EXPECT is needed because
        // gtest's ASSERT macros return without a value and this function returns a vector.
        EXPECT_EQ(label->color(), (eng::Color3B{0, 0, 0}));
        EXPECT_FLOAT_EQ(label->fontSize(), 9);
        EXPECT_EQ(label->anchorPoint(), (eng::Vec2{0, 1}));
      } else {
        for (const char* f : {"coin_small.png", "heart_small.png", "mushroom_small.png"})
          if (shows(c.get(), f)) what = f;
      }
      out.push_back({what, c->zOrder(), c->position()});
    }
    return out;
  }
  // Compares in order, so a bar that adds its children in another sequence fails even when all of
  // them are there.
  static void expectChildren(const eng::Node* bar, const std::vector<Child>& expected) {
    auto got = childrenOf(bar);
    // Has to stop here on a mismatch, since the loop indexes both vectors by the same i.
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
      SCOPED_TRACE(expected[i].what);
      EXPECT_EQ(got[i].what, expected[i].what);
      EXPECT_EQ(got[i].z, expected[i].z);
      EXPECT_NEAR(got[i].position.x, expected[i].position.x, 1e-4);
      EXPECT_NEAR(got[i].position.y, expected[i].position.y, 1e-4);
    }
  }

  fnd::RefPtr<User> user;
  fnd::RefPtr<eng::Scene> scene;
};

}  // namespace

// Runs the real bar on both devices with the numbers taken from the user. Each label sits 8 to the
// right of its icon, for example 32 and 40, and has the higher z.
TEST_F(VLUtilShopTest, StatusBarShowsThePlayersNumbersOnPhoneAndPad) {
  struct Case {
    const char* device;
    int64_t gold, jewel;
    int mushrooms, capacity;
    eng::Vec2 position;  // from the window size: phone 480 x 320, pad 1024 x 768
  };
  // The pad's gold, 9876543210, does not fit in 32 bits, so it also checks that the amount is
  // formatted at full width.
  for (const Case& c : {Case{"phone", 1234, 5, 3, 10, {8, 312}}, Case{"pad", 9876543210LL, 0, 12, 20, {273, 544}}}) {
    SCOPED_TRACE(c.device);
    useDevice(c.device);
    user->status()->setGold(c.gold);
    user->status()->setJewel(c.jewel);
    user->status()->setMushroomMirel(c.mushrooms);
    user->setSatchelCapacity(c.capacity);
    fnd::RefPtr<eng::TextLabel> coin, gem, shroom;
    auto bar = VLUtil::marketStatusBar(&coin, &gem, &shroom);
    scene->addChild(bar.get());
    EXPECT_TRUE(shows(bar.get(), "statusbar.png"));
    // With this anchor the position is the bar's top left corner: on the phone 8 from the left and
    // 320 - 312 = 8 from the top.
    EXPECT_EQ(bar->anchorPoint(), (eng::Vec2{0, 1}));
    EXPECT_EQ(bar->position(), c.position);
    std::string count = std::to_string(c.mushrooms) + "/" + std::to_string(c.capacity);
    expectChildren(bar.get(), {{"coin_small.png", 1, {32, 23.2f}},
                               {"heart_small.png", 1, {75, 23.2f}},
                               {"mushroom_small.png", 1, {118, 23.2f}},
                               {"text " + std::to_string(c.gold), 112, {40, 28.3f}},
                               {"text " + std::to_string(c.jewel), 112, {83, 28.3f}},
                               {"text " + count, 112, {126, 28.3f}}});
    // The labels handed back are the bar's own, for the shop to update.
    ASSERT_TRUE(coin && gem && shroom);
    EXPECT_EQ(coin->parent(), bar.get());
    EXPECT_EQ(gem->string(), std::to_string(c.jewel));
    EXPECT_EQ(shroom->string(), count);
  }
  // No out-arguments is fine too.
  EXPECT_EQ(VLUtil::marketStatusBar()->childrenCount(), 6u);
}

// The fake bar takes its numbers from the arguments and has no mushroom icon or label, which
// leaves four children. It keeps the same inset of 8 on both devices: 320 - 312 and 768 - 760.
TEST_F(VLUtilShopTest, FakeStatusBarShowsTheGivenNumbers) {
  struct Case {
    const char* device;
    int64_t coins, jewels;
    eng::Vec2 position;
  };
  for (const Case& c : {Case{"phone", 0, 0, {8, 312}}, Case{"phone", 5000000000LL, 42, {8, 312}},
                        Case{"pad", 77, 3, {8, 760}}}) {
    SCOPED_TRACE(std::string(c.device) + " " + std::to_string(c.coins));
    useDevice(c.device);
    user->status()->setGold(1);  // the player's own numbers are not shown
    // The first argument, 99, appears in none of the expected texts.
    auto bar = VLUtil::marketStatusBarForFake(99, c.coins, c.jewels);
    EXPECT_TRUE(shows(bar.get(), "statusbar.png"));
    EXPECT_EQ(bar->anchorPoint(), (eng::Vec2{0, 1}));
    EXPECT_EQ(bar->position(), c.position);
    expectChildren(bar.get(), {{"coin_small.png", 1, {50, 23}},
                               {"heart_small.png", 1, {100, 23}},
                               {"text " + std::to_string(c.coins), 112, {60, 28}},
                               {"text " + std::to_string(c.jewels), 112, {110, 28}}});
  }
}

// Feeds replies straight to applyMusoProperty without a server. A window needs a cost, sale hours
// and a readable start; if one is missing, cost and dates are all cleared.
TEST_F(VLUtilShopTest, PaidModeSaleWindowFromTheEventProperty) {
  fnd::TimeZone::setDefault(fnd::TimeZone::forSecondsFromGMT(9 * 3600));
  // The zone must be set before this, because the text is read in the default time zone.
  const fnd::Date start = *VLUtil::dateFromNSString("2014/03/01 10:00");
  auto property = [](fnd::Value jewel, fnd::Value hours, fnd::Value updated) {
    fnd::Value v = fnd::Value::dict({{"event_id", 12}, {"jewel", jewel}, {"sale_hour", hours}});
    // A null start leaves the key out altogether instead of storing a null under it.
    if (!updated.isNull()) v = fnd::Value::dict({{"event_id", 12}, {"jewel", jewel}, {"sale_hour", hours}, {"updated_at", updated}});
    return v;
  };
  struct Case {
    const char* what;
    std::optional<fnd::Value> reply;
    int cost;          // 0 with no window
    double hours;
  };
  // Each later row differs from the first in one respect, so its failure has a single cause. The
  // array row holds a good dictionary, which is still refused.
  const std::vector<Case> cases = {
      {"window", property(3, 2, std::string("2014/03/01 10:00")), 3, 2},
      {"no sale hours", property(3, 0, std::string("2014/03/01 10:00")), 0, 0},
      {"free play", property(0, 2, std::string("2014/03/01 10:00")), 0, 0},
      {"no start", property(3, 2, fnd::Value()), 0, 0},
      {"unreadable start", property(3, 2, std::string("soon")), 0, 0},
      {"not a dictionary", fnd::Value(fnd::Array{property(3, 2, std::string("2014/03/01 10:00"))}), 0, 0},
      {"no reply", std::nullopt, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A window left from before is always replaced.
    user->setMusoPlayCost(9);
    // These dates lie 1e6 seconds, about eleven and a half days, either side of the start, so a
    // leftover cannot pass for the new window.
    user->setMusoStartDate(start - 1e6);
    user->setMusoEndDate(start + 1e6);
    VLUtil::applyMusoProperty(c.reply);
    EXPECT_EQ(user->musoPlayCost(), c.cost);
    EXPECT_EQ(VLUtil::ifValidMusoData(), c.cost != 0);
    if (c.cost == 0) {
      EXPECT_FALSE(user->musoStartDate());
      EXPECT_FALSE(user->musoEndDate());
      continue;
    }
    ASSERT_TRUE(user->musoStartDate() && user->musoEndDate());
    EXPECT_EQ(*user->musoStartDate(), start);
    // The end is the start plus the sale hours: 2 hours give 7200 seconds.
    EXPECT_DOUBLE_EQ(*user->musoEndDate() - start, c.hours * 3600);
  }
}

// Moves the clock across a one hour window and checks both edges: offsets 0 and 3600 are on, -1
// and 3601 are off.
TEST_F(VLUtilShopTest, SaleIsOnFromStartToEndInclusive) {
  fnd::TimeZone::setDefault(fnd::TimeZone::forSecondsFromGMT(-5 * 3600));
  const fnd::Date start = *VLUtil::dateFromNSString("2014/03/01 10:00");
  VLUtil::applyMusoProperty(fnd::Value::dict({{"jewel", 2}, {"sale_hour", 1}, {"updated_at", "2014/03/01 10:00"}}));
  ASSERT_TRUE(VLUtil::ifValidMusoData());
  struct Case {
    double offset;  // game-local now minus the start, seconds
    bool on;
  };
  for (const Case& c : {Case{-1, false}, Case{0, true}, Case{1800, true}, Case{3600, true}, Case{3601, false}}) {
    SCOPED_TRACE(c.offset);
    // The clock's real moment whose game-local date is start + offset.
    fnd::Date real = VLUtil::UTCDate(start + c.offset);
    // The date is captured by value because the source stays installed after this pass of the loop
    // has ended.
    fnd::Date::setNowSource([real] { return real; });
    // Confirms the clock setup first, so that a wrong conversion is not mistaken for a wrong sale
    // check.
    ASSERT_EQ(VLUtil::localDate(fnd::Date::now()), start + c.offset);
    EXPECT_EQ(VLUtil::ifMusoSaleOn(), c.on);
  }
  // Without a cost there is no sale, whatever the dates.
  user->setMusoPlayCost(0);
  EXPECT_FALSE(VLUtil::ifMusoSaleOn());
}

// No network is put in the context here. The update still calls the refresher once, before it
// returns, and drops the window that was set.
TEST_F(VLUtilShopTest, UpdateWithoutAServerLeavesNoWindowAfterTheRefresh) {
  int refreshed = 0;
  VLUtil::setLimitedEventRefresher([&] { ++refreshed; });
  user->setMusoPlayCost(4);
  user->setMusoStartDate(fnd::Date::now());
  user->setMusoEndDate(fnd::Date::now() + 3600);
  VLUtil::updateMusoDynamoDBData(12);
  EXPECT_EQ(refreshed, 1);
  EXPECT_FALSE(VLUtil::ifValidMusoData());
  EXPECT_FALSE(VLUtil::ifMusoSaleOn());
  // The refresher refers to a local counter, so it must be removed before the test returns.
  VLUtil::setLimitedEventRefresher(nullptr);
}

// Runs the whole path over HTTP: request, hash check, parsing and the resulting window.
TEST_F(VLUtilShopTest, UpdateAsksTheServerForTheEventProperty) {
  fnd::TimeZone::setDefault(fnd::TimeZone::gmt());
  testsupport::ScratchDir root;
  coretest::StaticServer server(root.path());
  std::string reply;
  std::string target;
  // The handler holds reply and target by reference, so each case changes the answer by assigning
  // reply, and target keeps the last request.
  server.server().Get("/event2/getProperty", [&](const httplib::Request& req, httplib::Response& res) {
    target = req.target;
    res.set_content(reply, "text/plain");
  });
  server.start();
  NetworkClass::Config config;
  config.gameServer = server.origin();
  config.eventHashConstant = fnd::Secret("eventconst12");
  config.bundleVersion = "1.5";
  auto network = fnd::makeRef<NetworkClass>(config, std::make_unique<tessaly::ManualReachability>());
  testsupport::gameContext().network = network;
  // Builds a property list with one dictionary in an array. The hash covers the event id, the
  // random text and the configured constant, joined in that order; changing one of them here means
  // changing the hashed text too. The fields passed in must end with a semicolon.
  auto signedReply = [](const std::string& fields) {
    return "( { event_id = 12; random = xy; " + fields + " hash = " + cry::sha256HexOfText("12xyeventconst12") + "; } )";
  };
  struct Case {
    const char* what;
    std::string body;
    int cost;
  };
  for (const Case& c : {Case{"window", signedReply("jewel = 3; sale_hour = 2; updated_at = \"2014/03/01 10:00\";"), 3},
                        Case{"bad hash", "( { event_id = 12; random = xy; jewel = 3; sale_hour = 2; hash = 00; } )", 0},
                        Case{"no sale", signedReply("jewel = 3; sale_hour = 0; updated_at = \"2014/03/01 10:00\";"), 0}}) {
    SCOPED_TRACE(c.what);
    reply = c.body;
    VLUtil::updateMusoDynamoDBData(12);
    EXPECT_EQ(target, "/event2/getProperty?event_id=12&app_ver=1.5");
    EXPECT_EQ(user->musoPlayCost(), c.cost);
    EXPECT_EQ(VLUtil::ifValidMusoData(), c.cost != 0);
    if (c.cost) EXPECT_DOUBLE_EQ(*user->musoEndDate() - *user->musoStartDate(), 7200);
  }
  // The server was declared before reply and target and would outlive them, so it is stopped while
  // its handler's references are still valid.
  server.stop();
}
