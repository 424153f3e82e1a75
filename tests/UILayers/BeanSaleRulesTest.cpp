// The bean-sale rules on the player's records: legality, pruning, the type in force, taking a row
// once, and the type-1 popup's "Up!" lines.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "ProgressionFixture.h"
#include "Data/UserData.h"
#include "TestGameContext.h"
#include "UILayers/VLBeanSaleLayer.h"
#include "UILayers/VLBeanXSaleLayer.h"
#include "UIFixture.h"
#include "User.h"
#include "Util/VLUtil.h"
#include "engine/TextLabel.h"
#include "foundation/Settings.h"

namespace {

using fnd::Value;

using Tables = progression::StubTables;

// Gives each test a new user and stub food tables, so that sale rules are judged against known ids
// and a base chance of 250. Tests assign rows straight into the player's records and call the
// static rules, which find the same user through the game context.
class BeanSaleRulesTest : public uitest::UIFixture {
 protected:
  void SetUp() override {
    UIFixture::SetUp();
    for (int id : {104, 204, 305, 306})
      tables.rows["FoodMirel"].push_back(Value::dict({{"id", id}, {"possibility", 250}}));
    for (int id : {104, 204, 305, 306})
      tables.rows["MarketSdMirel"].push_back(Value::dict({{"id", id}, {"thmb_file", "0.png"}, {"name_en", "Bean"}}));
    // Set before the user is created and again afterwards, so the stub tables are in force
    // whatever that step leaves in the context.
    testsupport::gameContext().plist = &tables;
    user = User::initForRestart();
    testsupport::gameContext().user = user;
    testsupport::gameContext().plist = &tables;
    now = VLUtil::localDate(fnd::Date::now());
  }
  void TearDown() override {
    // The tables are a member of the fixture, so the context must not keep pointing at them once
    // the test is over.
    testsupport::gameContext().plist = nullptr;
    UIFixture::TearDown();
  }
  // Returns a reference: assigning to it replaces the player's stored rows.
  fnd::Array& records() { return user->status()->beanSaleInfo(); }
  // Builds a sale of three beans in which only the second chance varies. A negative startHoursAgo
  // puts the start in the future: -5 starts five hours from now and, with hours = 10, ends in
  // fifteen.
  static Value typeOne(const char* pos2, double startHoursAgo = 1, double hours = 10) {
    const fnd::Date start = VLUtil::localDate(fnd::Date::now()) - startHoursAgo * 3600;
    return Value::dict({{"sale_type", 1}, {"updated_at", start}, {"finish", start + hours * 3600},
                        {"sale_percentage", "0"}, {"sale_id1", "104"}, {"sale_id2", "204"}, {"sale_id3", "305"},
                        {"pos_id1", "600"}, {"pos_id2", pos2}, {"pos_id3", "245"}});
  }
  // A one-bean sale that began an hour ago and lasts 36000 s, so nine hours remain.
  static Value typeTwo(const char* idx) {
    const fnd::Date start = VLUtil::localDate(fnd::Date::now()) - 3600;
    return Value::dict({{"sale_type", 2}, {"updated_at", start}, {"finish", start + 36000},
                        {"sale_percentage", "0"}, {"sale_idx", idx}, {"pos_idx", "100"}});
  }

  Tables tables;
  fnd::RefPtr<User> user;
  fnd::Date now;
};

// Both ends of 0 to 1000 are allowed. The two checks only report; checkValidation is what removes
// the illegal record.
TEST_F(BeanSaleRulesTest, ChancesUpTo1000AreLegal) {
  struct Case {
    const char* pos;
    bool legal;
  } cases[] = {{"1000", true}, {"0", true}, {"1001", false}, {"-1", false}};
  for (const Case& c : cases) {
    records() = {typeOne(c.pos)};
    EXPECT_EQ(VLBeanSaleLayer::checkLegalForBeanSale(), c.legal) << c.pos;
    EXPECT_EQ(VLBeanSaleLayer::checkSaleType(1), c.legal) << c.pos;
    VLBeanSaleLayer::checkValidation();
    EXPECT_EQ(records().size(), c.legal ? 1u : 0u) << c.pos;
  }
  records() = {typeTwo("999")};  // no such food
  EXPECT_FALSE(VLBeanSaleLayer::checkSaleType(2));
}

TEST_F(BeanSaleRulesTest, EachRecordIsJudgedByItsOwnLegality) {
  // The broken record comes first, so removing it shifts the sound one to index 0, where it must
  // still be judged on its own.
  records() = {typeOne("1001"), typeTwo("306")};
  VLBeanSaleLayer::checkValidation();
  ASSERT_EQ(records().size(), 1u);
  EXPECT_EQ(records()[0].get("sale_type").intValue(), 2) << "the sound record behind a broken one stays";
  EXPECT_TRUE(VLBeanSaleLayer::checkSaleType(2));
}

TEST_F(BeanSaleRulesTest, PruningEndedFutureAndOtherTypes) {
  records() = {typeOne("500", 20, 10)};  // ended ten hours ago
  EXPECT_TRUE(VLBeanSaleLayer::checkSaleType(1)) << "the type check does not look at the end";
  VLBeanSaleLayer::checkValidation();
  EXPECT_TRUE(records().empty());
  EXPECT_FALSE(VLBeanSaleLayer::checkSaleType(1));

  // A sale yet to start survives pruning but does not count as existing.
  records() = {typeOne("500", -5, 10)};  // starts in five hours
  VLBeanSaleLayer::checkValidation();
  EXPECT_EQ(records().size(), 1u);
  EXPECT_FALSE(VLBeanSaleLayer::isExistSale());

  // An unknown type is never in force, yet pruning leaves its record alone.
  Value three = typeTwo("306");
  three.mutableDict()->set("sale_type", 3);
  records() = {three};
  EXPECT_FALSE(VLBeanSaleLayer::checkSaleType(3));
  VLBeanSaleLayer::checkValidation();
  EXPECT_EQ(records().size(), 1u);
}

TEST_F(BeanSaleRulesTest, ARunningRowIsTakenOnce) {
  const std::string version = fnd::Settings::shared().string("bundle_version");
  // The row carries the running app's version and started an hour ago with five hours to run, so
  // it is current with four hours left.
  tables.rows["BeanSales"] = {Value::dict({{"id", 1}, {"app_version", version}, {"updated_at", now - 3600},
                                           {"sale_hour", 5}, {"sale_type", 2}, {"sale_percentage", 0},
                                           {"sale_idx", 306}, {"pos_idx", 100}})};
  // This call does more than ask: it copies the row into the player's records. That is why the
  // second call below returns false and the count stays at one.
  EXPECT_TRUE(VLBeanSaleLayer::isNewSale());
  ASSERT_EQ(records().size(), 1u);
  EXPECT_EQ(records()[0].get("sale_idx"), Value("306")) << "values are kept as decimal text";
  // The end is worked out from the row's start plus sale_hour in seconds; the table row itself has
  // no finish.
  EXPECT_EQ(*records()[0].get("finish").date(), now - 3600 + 5 * 3600);
  EXPECT_TRUE(VLBeanSaleLayer::isExistSale());
  EXPECT_FALSE(VLBeanSaleLayer::isNewSale()) << "the same row again";
  EXPECT_EQ(records().size(), 1u);
}

TEST_F(BeanSaleRulesTest, ThePopupShowsEachBeansRaise) {
  records() = {typeOne("500")};
  auto popup = VLBeanSaleLayer::layerWithLayer(opener.get());
  ASSERT_TRUE(popup);
  opener->addChild(popup.get(), 100);
  EXPECT_FALSE(opener->isInputEnabled());
  std::vector<std::string> lines;
  // A std::function captured by reference lets the lambda call itself to reach labels at any
  // depth.
  std::function<void(eng::Node*)> walk = [&](eng::Node* n) {
    for (const auto& c : n->children()) {
      if (auto* l = dynamic_cast<eng::TextLabel*>(c.get())) lines.push_back(l->string());
      walk(c.get());
    }
  };
  walk(popup->panel());
  // 600 - 250 = 35 %, 500 - 250 = 25 %, (245 - 250) / 10 truncates to 0 %.
  for (const char* want : {"35%Up!", "25%Up!", "0%Up!"})
    EXPECT_NE(std::find(lines.begin(), lines.end(), want), lines.end()) << want;
  // Quitting must both give the opener its input back and detach the popup from it.
  popup->quitLayer();
  EXPECT_TRUE(opener->isInputEnabled());
  EXPECT_FALSE(popup->parent());
}

}  // namespace
