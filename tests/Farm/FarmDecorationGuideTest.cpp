// A short tap on a decoration with nothing to pay or show: the line over it with its name and how
// to move it, kept on the screen, gone after a few seconds or at the next touch; and the taps that
// never show it (a decoration with a function, the tutorial, Move mode, a placement, the move tool
// switched off).
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Farm/DecorationGuide.h"
#include "Data/UserLanguage.h"
#include "engine/Director.h"
#include "engine/TextLabel.h"
#include "foundation/Bundle.h"
#include "support/FarmTouchFixture.h"

namespace {

using eng::Vec2;

constexpr int kStatue = 428;    // Bunny Statue: a 2 x 2 decoration without an effect
constexpr int kLantern = 413;   // Mushroom Lantern: a 1 x 1 decoration without an effect
constexpr int kTeaTable = 403;  // effect 2: pays coins and opens its window
constexpr int kField = 101;

class FarmDecorationGuide : public FarmTouchFixture {
 protected:
  void SetUp() override {
    FarmTouchFixture::SetUp();
    recordWindow(FarmWindow::FunctionDecoInfo);
  }
  eng::Node* guide() { return farm->getChildByTag(DecorationGuide::kTag); }
  // The texts of the guide's own labels (their border copies left out), top line first.
  std::vector<std::string> lines() {
    std::vector<std::pair<float, std::string>> found;
    if (eng::Node* g = guide())
      for (const auto& c : g->children())
        if (auto* l = dynamic_cast<eng::TextLabel*>(c.get())) found.emplace_back(-l->position().y, l->string());
    std::sort(found.begin(), found.end());
    std::vector<std::string> out;
    for (auto& [y, text] : found) out.push_back(text);
    return out;
  }
  static eng::Rect worldBox(const eng::Node& n) {
    const Vec2 a = n.convertToWorldSpace({0, 0});
    const Vec2 b = n.convertToWorldSpace({n.contentSize().width, n.contentSize().height});
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
  }
  std::vector<eng::Rect> hudBoxes() {
    std::vector<eng::Rect> boxes;
    if (eng::Node* status = farm->statusWindow()) boxes.push_back(worldBox(*status));
    if (eng::Node* menu = farm->getChildByTag(VLTileBaseClass::kHudMenuTag))
      for (const auto& item : menu->children()) boxes.push_back(worldBox(*item));
    EXPECT_GT(boxes.size(), 3u) << "the HUD is shown";
    return boxes;
  }
  std::string nameOf(int id) { return mapU().tables().itemString(id, user->language()->name()); }
};

// Low on the screen the plaque stands over the decoration; high on the left, where it would cover
// the status window, under it.
TEST_F(FarmDecorationGuide, ATapOnAPlainDecorationNamesItAndSaysHowToMoveIt) {
  struct Case {
    int id;
    Vec2 viewPoint;  // where the decoration is tapped (origin top left)
    bool over;       // the plaque above the decoration's picture (else below it)
  } cases[] = {{kStatue, {300, 220}, true}, {kLantern, {300, 220}, true}, {kStatue, {160, 100}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.id << " at " << c.viewPoint.x << "," << c.viewPoint.y);
    const Vec2 t = spot();
    TileData* deco = place(t, toInt(TileState::Decoration), c.id);
    ASSERT_TRUE(deco);
    opened.clear();
    const Vec2 p = viewPointOf(t);
    map().setPosition(map().position() + Vec2{c.viewPoint.x - p.x, p.y - c.viewPoint.y});
    tap(t);
    ASSERT_NE(guide(), nullptr) << "the tap says nothing";
    EXPECT_EQ(lines(), (std::vector<std::string>{nameOf(c.id), fnd::localized("minigame_hint_16")}));
    EXPECT_TRUE(opened.empty()) << "a plain decoration opens no window";
    EXPECT_EQ(gidAt(t), toInt(TileState::Decoration));
    // On the screen and clear of the status window and the HUD's buttons, also at the top of its
    // rise.
    const eng::Size win = eng::Director::shared().winSize();
    eng::Rect box = worldBox(*guide());
    box.size.height += DecorationGuide::kRise;
    EXPECT_GE(box.minX(), 0);
    EXPECT_LE(box.maxX(), win.width);
    EXPECT_GE(box.minY(), 0);
    EXPECT_LE(box.maxY(), win.height);
    for (const eng::Rect& hud : hudBoxes()) EXPECT_FALSE(hud.intersects(box)) << hud.minX() << "," << hud.minY();
    const eng::Rect picture = worldBox(*mapU().tileSprite(*mapU().tileDataByTilePosition(t)));
    if (c.over) {
      EXPECT_GE(box.minY(), picture.maxY());
    } else {
      EXPECT_LE(box.maxY(), picture.minY());
    }
    // It says its piece and goes.
    advance(DecorationGuide::kShownSeconds + DecorationGuide::kFadeSeconds + 0.2);
    EXPECT_EQ(guide(), nullptr);
    mapU().tileDelete(*mapU().tileDataByTilePosition(t));
    clearAroundSpot();
  }
}

TEST_F(FarmDecorationGuide, TheNextTouchTakesItAwayAndALongPressStillLiftsTheDecoration) {
  const Vec2 t = spot();
  ASSERT_TRUE(place(t, toInt(TileState::Decoration), kStatue));
  tap(t);
  ASSERT_NE(guide(), nullptr);
  tap(t);
  EXPECT_NE(guide(), nullptr) << "a second tap says it again";
  down(viewPointOf(t));
  stepFrames(1);
  EXPECT_EQ(guide(), nullptr) << "the next touch takes it away";
  advance(0.4);
  EXPECT_TRUE(farm->isMoving()) << "the long press it names lifts the decoration";
  EXPECT_EQ(guide(), nullptr);
  up(viewPointOf(t));
  stepFrames(1);
  EXPECT_EQ(guide(), nullptr) << "a tap in Move mode moves the cursor and names nothing";
}

// The taps that answer otherwise, or at a time the long press cannot lift anything, say nothing.
TEST_F(FarmDecorationGuide, NoGuideWhereTheTapHasAnotherAnswerOrTheLongPressCannotLift) {
  enum class Before { Nothing, Tutorial, PlacingAField, MoveToolOff };
  struct Case {
    const char* name;
    int id;
    Before before;
  } cases[] = {
      {"a decoration with a function", kTeaTable, Before::Nothing},
      {"during the tutorial", kStatue, Before::Tutorial},
      {"while placing a field", kStatue, Before::PlacingAField},
      {"the move tool switched off", kStatue, Before::MoveToolOff},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Vec2 t = spot();
    TileData* deco = place(t, toInt(TileState::Decoration), c.id);
    ASSERT_TRUE(deco);
    deco->setTime(fnd::Date::now() + 600);
    switch (c.before) {
      case Before::Nothing: break;
      case Before::Tutorial:
        data().setTutorialFinished(false);
        data().setTutorialStatus(6);
        break;
      case Before::PlacingAField:
        user->setSelectedID(kField);
        user->setActionMode(toInt(ActionMode::Plant));
        break;
      case Before::MoveToolOff: farm->setEnableMoveTool(false); break;
    }
    tap(t);
    EXPECT_EQ(guide(), nullptr);
    // Back to a plain farm for the next case.
    while (farm->getChildByTag(VLTileBaseClass::kInfoWindowTag)) farm->removeChildByTag(VLTileBaseClass::kInfoWindowTag);
    farm->setIsInputEnabled(true);
    data().setTutorialFinished(true);
    user->setActionMode(toInt(ActionMode::Normal));
    farm->setEnableMoveTool(true);
    if (TileData* left = mapU().tileDataByTilePosition(t)) mapU().tileDelete(*left);
    stepFrames(1);
  }
}

}  // namespace
