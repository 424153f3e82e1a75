// The market helper's reminder, menu-item swap and unlock picture, and the map's pinch anchor.
#include "FarmFixture.h"

#include "Farm/VLWindowUtility.h"
#include "TestSupport.h"
#include "engine/Menu.h"
#include "services/LocalNotifications.h"

namespace {

class OpsTables : public DataTableSource {
 public:
  fnd::Array getPlistArray(std::string_view name) override { return name == "MarketSdMirel" ? market : fnd::Array{}; }
  fnd::Array market;
};

TEST(Farm2WindowOps, ReminderKeptOnePerThreeQuartersOfAnHour) {
  testsupport::ScratchDir dir;
  svc::LocalNotifications center(dir / "n.plist");
  auto user = User::initForRestart();
  VLWindowUtility w(user.get(), nullptr);
  w.setNotifications(&center);
  w.localNotification(3600, "Carrot");
  ASSERT_EQ(center.count(), 1u);
  const auto n = center.scheduled().front();
  EXPECT_NEAR(n.fireDate - fnd::Date::now(), 3600, 5);
  EXPECT_EQ(n.applicationIconBadgeNumber, 1);
  EXPECT_EQ(n.userInfo.get("name").stringValue(), "Carrot");
  EXPECT_EQ(n.soundName.value_or(""), svc::LocalNotifications::kDefaultSoundName);
  EXPECT_EQ(user->notification_count(), 1);
  // Within 2700 s either side of one already set: counted, nothing new.
  w.localNotification(3600 + 2600, "Bean");
  w.localNotification(3600 - 2600, "Bean");
  EXPECT_EQ(center.count(), 1u);
  EXPECT_EQ(user->notification_count(), 1);
  w.localNotification(3600 + 2800, "Bean");
  EXPECT_EQ(center.count(), 2u);
  EXPECT_EQ(user->notification_count(), 2);
  EXPECT_EQ(user->status()->total_notification_sent(), 4);
}

TEST(Farm2WindowOps, MenuItemSwapKeepsPlaceAndTag) {
  auto menu = eng::Menu::create();
  auto old = eng::MenuItem::create();
  old->setPosition(30, 40);
  menu->addChild(old.get(), 5, 77);
  auto other = eng::MenuItem::create();
  menu->addChild(other.get(), 0, 78);
  auto fresh = eng::MenuItem::create();
  VLWindowUtility::menuItemImageUpdate(menu.get(), 77, fresh.get());
  EXPECT_EQ(menu->getChildByTag(77), fresh.get());
  EXPECT_EQ(fresh->zOrder(), 1);
  EXPECT_FLOAT_EQ(fresh->position().x, 30);
  EXPECT_FLOAT_EQ(fresh->position().y, 40);
  EXPECT_FALSE(old->parent());
  EXPECT_EQ(menu->children().size(), 2u);
  // No child of that tag: nothing changes.
  auto stray = eng::MenuItem::create();
  VLWindowUtility::menuItemImageUpdate(menu.get(), 99, stray.get());
  EXPECT_FALSE(stray->parent());
  VLWindowUtility::menuItemImageUpdate(nullptr, 77, stray.get());
}

TEST(Farm2WindowOps, UnlockDecoPicturesBySdAndSizeType) {
  OpsTables t;
  auto row = [](int id, int sd, int sizeType, const char* thumb, const char* a3) {
    return fnd::Value::dict({{"id", id}, {"sd_type", sd}, {"size_type", sizeType}, {"thmb_file", thumb}, {"anime3_file", a3}});
  };
  t.market = {row(1, 5, 2, "t1", "a1"), row(2, 4, 1, "t2", "a2"), row(3, 2, 2, "t3", "a3"),
              row(4, 2, 0, "t4", "a4"), row(5, 2, 1, "t5", "missing.png")};
  auto user = User::initForRestart();
  VLWindowUtility w(user.get(), &t);
  auto node = eng::Node::create();
  struct Case {
    int id, index;
    float scale;
    int z, tag;
    const char* picture;
  } cases[] = {{1, 0, 0.3f, 0, eng::kTagInvalid, "t1"},
               {2, 1, 0.425f, 0, eng::kTagInvalid, "t2"},
               {3, 2, 0.3f, 2, 2, "a3"},
               {4, 3, 0.25f, 2, 3, "a4"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const size_t before = node->children().size();
    w.unlockDeco(node.get(), c.id, c.index);
    EXPECT_TRUE(user->status()->marketUnlock().get(fnd::Value(c.id)).boolValue());
    ASSERT_EQ(node->children().size(), before + 1);
    auto* p = dynamic_cast<AnimationDeco*>(node->children().back().get());
    ASSERT_TRUE(p);
    EXPECT_EQ(p->pictureName(), c.picture);
    EXPECT_FLOAT_EQ(p->scale(), c.scale);
    EXPECT_FLOAT_EQ(p->position().x, 60 + 30 * c.index);
    EXPECT_FLOAT_EQ(p->position().y, 50);
    EXPECT_EQ(p->zOrder(), c.z);
    EXPECT_EQ(p->tag(), c.tag);
  }
  // A missing picture still unlocks the item but shows nothing.
  w.unlockDeco(node.get(), 5, 4);
  EXPECT_TRUE(user->status()->marketUnlock().get(fnd::Value(5)).boolValue());
  EXPECT_EQ(node->children().size(), 4u);
}

using Farm2Anchor = FarmFixture;

TEST_F(Farm2Anchor, PinchAnchorKeepsThePictureStill) {
  map->setScale(0.75f);
  map->setPosition(-1200, -700);
  const eng::Size c = map->contentSize();
  ASSERT_GT(c.width, 0);
  struct Case {
    eng::Vec2 first, second;
  } cases[] = {{{100, 100}, {300, 200}}, {{0, 0}, {0, 0}}, {{50, 400}, {250, 10}}};
  for (const Case& k : cases) {
    const eng::Vec2 world = eng::Vec2((k.first.x + k.second.x) / 2, (k.first.y + k.second.y) / 2);
    const eng::Vec2 gl = eng::Director::shared().viewToEngine(world);
    const eng::Vec2 under = map->convertToNodeSpace(gl);
    const eng::Vec2 probe = map->convertToWorldSpace({500, 300});
    mapU->setAnchor(k.first, k.second);
    // The anchor is the pinch midpoint in the map, as a fraction of its size.
    const eng::Vec2 a = map->anchorPoint();
    EXPECT_NEAR(a.x, std::clamp(under.x / c.width, 0.0f, 1.0f), 1e-4);
    EXPECT_NEAR(a.y, std::clamp(under.y / c.height, 0.0f, 1.0f), 1e-4);
    // Nothing on screen moves.
    const eng::Vec2 after = map->convertToWorldSpace({500, 300});
    EXPECT_NEAR(after.x, probe.x, 1e-2);
    EXPECT_NEAR(after.y, probe.y, 1e-2);
    // Scaling now zooms about the pinch: the point under it stays under it.
    map->setScale(1.5f);
    const eng::Vec2 still = map->convertToWorldSpace(under);
    map->setScale(0.75f);
    EXPECT_NEAR(still.x, map->convertToWorldSpace(under).x, 1e-2);
  }
  // A pinch off the map's picture clamps the anchor to its edges.
  map->setPosition(5000, 5000);
  mapU->setAnchor({0, 0}, {10, 10});
  EXPECT_FLOAT_EQ(map->anchorPoint().x, 0);
  map->setPosition(-100000, -100000);
  mapU->setAnchor({0, 0}, {10, 10});
  EXPECT_FLOAT_EQ(map->anchorPoint().x, 1);
}

}  // namespace
