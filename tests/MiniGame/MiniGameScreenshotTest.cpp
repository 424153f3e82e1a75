// Pictures of a round in play (a food in flight, one held, the guests with their bubbles and bars)
// and of the result popup's card, drawn by the software renderer at 960 x 640 and kept as PNGs
// under build/screenshots.
#include <filesystem>

#include "MiniGame/GameOver.h"
#include "MiniGameFixture.h"

namespace {

std::filesystem::path shotPath(const std::string& file) {
  const std::filesystem::path out = std::filesystem::path(MIREL_BINARY_DIR) / "screenshots";
  std::filesystem::create_directories(out);
  return out / file;
}

class MiniGameScreenshotTest : public MiniGameFixture {
 protected:
  void SetUp() override {
    MiniGameFixture::SetUp();
    eng::Director& d = eng::Director::shared();
    eng::DeviceProfile p;
    eng::DeviceProfile::byName("phone-retina", p);
    d.configure(p);
    d.enableRetina(true);
  }
  // Draws the running scene; the share of pixels that are not the clear colour.
  double draw(eng::SoftwareRenderer& r) {
    r.beginFrame({0, 0, 0, 255});
    eng::Director::shared().drawScene(r);
    r.endFrame();
    const size_t n = size_t(r.pixelWidth()) * size_t(r.pixelHeight());
    size_t lit = 0;
    for (size_t i = 0; i < n; ++i) lit += (r.frameBuffer()[i] & 0x00ffffffu) != 0;
    return double(lit) / double(n);
  }
};

}  // namespace

TEST_F(MiniGameScreenshotTest, RoundInPlay) {
  VivavIzazid* r = startRound(0);
  ASSERT_TRUE(r);
  for (const auto& g : r->charaArray()) g->setDecreaseSpeed(0);
  seconds(2);
  MyCharacter& left = *r->charaArray()[0];
  flick(plateFor(left), left.myPosi());
  frames(12);  // in flight
  fnd::RefPtr<MyFood> held = r->table()->foodArray()[2];
  auto t = down(2, held->position());
  frames(1);
  move(t.get(), held->position() + eng::Vec2{0, 20});
  frames(1);
  eng::Director& d = eng::Director::shared();
  eng::SoftwareRenderer sr(d.winSize(), d.contentScaleFactor());
  EXPECT_EQ(sr.pixelWidth(), 960);
  EXPECT_EQ(sr.pixelHeight(), 640);
  EXPECT_GT(draw(sr), 0.95);
  ASSERT_TRUE(sr.capturePNG(shotPath("minigame_round_in_play.png")));
  up(t.get());
}

TEST_F(MiniGameScreenshotTest, ResultPopup) {
  user->setRegretDrug(fnd::Value::dict({{"101", 20}, {"201", 20}, {"301", 20}}));
  VivavIzazid* r = startRound(0);
  ASSERT_TRUE(r);
  for (const auto& g : r->charaArray()) {
    g->setDecreaseSpeed(0);
    g->setCurrentHP(g->maxHP() - 1);
    g->stopCravingForFood();
    g->startCravingForFood(r->table()->foodArrayLoaded(), 1e9f);
  }
  MyCharacter& centre = *r->charaArray()[1];
  flickAndLand(plateFor(centre), centre.myPosi());
  frames(2);
  flick(0, {240, 400});
  frames(60);
  r->resignCallBack();
  seconds(1.2);
  eng::Director& d = eng::Director::shared();
  eng::SoftwareRenderer sr(d.winSize(), d.contentScaleFactor());
  draw(sr);
  ASSERT_TRUE(sr.capturePNG(shotPath("minigame_result_cards.png")));
  ASSERT_TRUE(r->result());
  r->result()->makePopUp();
  seconds(1.2);
  EXPECT_GT(draw(sr), 0.95);
  ASSERT_TRUE(sr.capturePNG(shotPath("minigame_result_popup.png")));
}
