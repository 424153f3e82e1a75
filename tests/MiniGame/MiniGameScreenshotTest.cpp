// Pictures of a round in play (a food in flight, one held, the guests with their bubbles and bars)
// and of the result popup's card, drawn by the software renderer at 960 x 640 and kept as PNGs
// under build/screenshots.
#include <algorithm>
#include <filesystem>
#include <functional>

#include "MiniGame/GameOver.h"
#include "MiniGameFixture.h"
#include "engine/TextLabel.h"

namespace {

// Colours of the art, told apart by channel (0xRRGGBB).
using Colour = std::function<bool(uint32_t)>;
int red(uint32_t p) { return int(p >> 16 & 0xff); }
int green(uint32_t p) { return int(p >> 8 & 0xff); }
int blue(uint32_t p) { return int(p & 0xff); }
// The face of the blue label buttons.
const Colour kButtonBlue = [](uint32_t p) { return blue(p) > 180 && blue(p) > red(p) + 60; };
// A strong red: the question-mark glyph, the full heart.
const Colour kStrongRed = [](uint32_t p) { return red(p) > 150 && green(p) < 110 && blue(p) < 110; };
// The light blue of the jewel icon (a gem).
const Colour kJewelBlue = [](uint32_t p) { return blue(p) > 180 && red(p) + 40 < blue(p); };
// The yellow of an emoji hand.
const Colour kEmojiYellow = [](uint32_t p) { return red(p) > 220 && green(p) > 170 && blue(p) < 90; };
// The light grey of the empty heart.
const Colour kHeartGrey = [](uint32_t p) {
  return red(p) > 200 && green(p) > 200 && blue(p) > 200 && std::abs(red(p) - blue(p)) < 12;
};

// A node's box on the screen in points (y up); `part` in shares of the node's size.
eng::Rect screenBox(const eng::Node* n, eng::Rect part = {0, 0, 1, 1}) {
  const eng::Size s = n->contentSize();
  const eng::Vec2 a = n->convertToWorldSpace({s.width * part.origin.x, s.height * part.origin.y});
  const eng::Vec2 b = n->convertToWorldSpace(
      {s.width * (part.origin.x + part.size.width), s.height * (part.origin.y + part.size.height)});
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
}

// The share of the drawn pixels in `box` (screen points, y up) of the given colour.
double share(const eng::SoftwareRenderer& r, eng::Rect box, const Colour& colour) {
  const float k = eng::Director::shared().contentScaleFactor();
  const int x0 = std::max(0, int(box.origin.x * k)), x1 = std::min(r.pixelWidth(), int((box.origin.x + box.size.width) * k));
  const int y0 = std::max(0, int(box.origin.y * k)), y1 = std::min(r.pixelHeight(), int((box.origin.y + box.size.height) * k));
  int hits = 0, all = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x, ++all) hits += colour(r.pixel(x, r.pixelHeight() - 1 - y));
  return all ? double(hits) / all : 0;
}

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

  // The clock in the top left corner is a dial with its hands pinned at its centre: no emoji hand
  // points over it.
  const eng::Sprite* clock = r->clock();
  ASSERT_TRUE(clock);
  EXPECT_EQ(share(sr, screenBox(clock), kEmojiYellow), 0);
  EXPECT_GT(share(sr, screenBox(clock), [](uint32_t p) { return p == 0xffffffu; }), 0.3) << "the dial's white face";
  // Each guest's heart bar is a heart, half full at the start: red from the bottom, the empty heart's
  // grey above, and the round's background in the cleft at the top.
  for (const auto& g : r->charaArray()) {
    const eng::Sprite* heart = g->fullHeart();
    ASSERT_TRUE(heart);
    EXPECT_GT(share(sr, screenBox(heart, {0.3f, 0.2f, 0.4f, 0.2f}), kStrongRed), 0.8) << g->charaId();
    EXPECT_GT(share(sr, screenBox(heart, {0.2f, 0.6f, 0.2f, 0.15f}), kHeartGrey), 0.8) << g->charaId();
    EXPECT_EQ(share(sr, screenBox(heart, {0.45f, 0.9f, 0.1f, 0.1f}),
                    [](uint32_t p) { return kStrongRed(p) || kHeartGrey(p) || kJewelBlue(p); }),
              0)
        << g->charaId();
  }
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

  // The food counts stand clear of the buttons below them.
  GameOver* over = r->result();
  const eng::Sprite* card = over->cardSprite();
  ASSERT_TRUE(card);
  int counts = 0;
  for (const auto& child : card->children())
    if (auto* label = dynamic_cast<const eng::TextLabel*>(child.get()); label && label->string().rfind("\u00d7", 0) == 0) {
      ++counts;
      EXPECT_EQ(share(sr, screenBox(label), kButtonBlue), 0) << label->string();
    }
  EXPECT_EQ(counts, 3);
  // Both buttons are plain blue faces under their words, with no glyph behind them.
  for (const eng::MenuItem* button : {over->recoverButton(), over->nextButton()}) {
    ASSERT_TRUE(button);
    const eng::Rect middle = screenBox(button, {0.3f, 0.2f, 0.4f, 0.6f});
    EXPECT_GT(share(sr, middle, kButtonBlue), 0.3);
    EXPECT_EQ(share(sr, middle, kStrongRed), 0);
  }
  // The regret pill's two jewels sit whole on its face: drawn over it, and none of their pink
  // beside the button.
  const eng::Size c = card->contentSize();
  for (float fx : {0.3f, 0.66f}) {
    const eng::Vec2 at = card->convertToWorldSpace({c.width * fx, c.height * 0.3f});
    EXPECT_GT(share(sr, {at.x - 8, at.y - 8, 16, 16}, kJewelBlue), 0.15) << fx;
  }
  const eng::Rect pill = screenBox(over->recoverButton());
  for (float x : {pill.origin.x - 8, pill.origin.x + pill.size.width})
    EXPECT_EQ(share(sr, {x, pill.origin.y, 8, pill.size.height}, kJewelBlue), 0) << x;
}

TEST_F(MiniGameScreenshotTest, EventGuestBarIsABar) {
  useEvent();
  VivavIzazid* r = startRound(2);
  ASSERT_TRUE(r);
  ASSERT_FALSE(r->charaArray().empty());
  MyCharacter& guest = *r->charaArray()[0];
  guest.setDecreaseSpeed(0);
  seconds(1);
  eng::Director& d = eng::Director::shared();
  eng::SoftwareRenderer sr(d.winSize(), d.contentScaleFactor());
  EXPECT_GT(draw(sr), 0.95);
  ASSERT_TRUE(sr.capturePNG(shotPath("minigame_event_round.png")));
  // The track and its filling lie along a line: green along its middle, none a little above or below it.
  const Colour barGreen = [](uint32_t p) { return green(p) > red(p) + 40 && green(p) > blue(p) + 30; };
  ASSERT_TRUE(guest.fullHeart());
  const eng::Rect bar = screenBox(guest.fullHeart());
  const float midY = bar.origin.y + bar.size.height / 2, x = bar.origin.x + bar.size.width * 0.2f, w = bar.size.width * 0.6f;
  EXPECT_GT(share(sr, {x, midY - 2, w, 4}, barGreen), 0.5) << "the bar is drawn";
  EXPECT_EQ(share(sr, {x, midY + 12, w, 6}, barGreen), 0) << "the bar spreads above its line";
  EXPECT_EQ(share(sr, {x, midY - 18, w, 6}, barGreen), 0) << "the bar spreads below its line";
}
