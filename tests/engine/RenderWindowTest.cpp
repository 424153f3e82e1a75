// The window loop (dummy video driver) and the headless runner: the same frames, pixel for pixel;
// mouse input turned into touches; window events turned into lifecycle hooks.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "FrameScale.h"
#include "HeadlessScene.h"
#include "engine/AppWindow.h"
#include "engine/ColorLayer.h"
#include "engine/Director.h"
#include "engine/HeadlessClock.h"
#include "engine/Scheduler.h"
#include "engine/Sprite.h"
#include "engine/TextLabel.h"
#include "foundation/Log.h"

using namespace eng;

namespace {

class TouchLayer : public Layer {
 public:
  std::vector<std::pair<char, Vec2>> seen;
  void registerWithTouchDispatcher() override { registerTargeted(0, true); }
  bool onTouchBegan(Touch& t) override { seen.push_back({'b', t.location()}); return true; }
  void onTouchMoved(Touch& t) override { seen.push_back({'m', t.location()}); }
  void onTouchEnded(Touch& t) override { seen.push_back({'e', t.location()}); }
  void onTouchCancelled(Touch& t) override { seen.push_back({'c', t.location()}); }
};

// A scene of one touch layer, run by the director; the layer.
fnd::RefPtr<TouchLayer> runTouchScene() {
  auto scene = Scene::create();
  auto layer = fnd::makeRef<TouchLayer>();
  layer->setTouchEnabled(true);
  scene->addChild(layer);
  Director::shared().runWithScene(scene);
  return layer;
}

// A mouse event of the left button (or a motion) at window pixel (x, y), queued for the window.
void pushMouse(Uint32 type, int x, int y) {
  SDL_Event e{};
  e.type = type;
  if (type == SDL_MOUSEMOTION) {
    e.motion.x = x;
    e.motion.y = y;
  } else {
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = x;
    e.button.y = y;
  }
  SDL_PushEvent(&e);
}

// A small scene that changes every frame: a colour layer, a tinted sprite moved by a timer, a label.
fnd::RefPtr<Scene> movingScene() {
  auto scene = Scene::create();
  scene->addChild(ColorLayer::create({40, 80, 120, 255}));
  Image img{16, 16, std::vector<uint32_t>(256, packRGBA(255, 255, 255, 255))};
  for (int i = 0; i < 16; ++i) img.pixels[size_t(i) * 16 + i] = packRGBA(0, 0, 0, 128);
  auto sprite = Sprite::createWithTexture(Texture::create(std::move(img)));
  sprite->setColor({250, 200, 10});
  sprite->setRotation(30);
  sprite->setPosition({20, 20});
  Sprite* raw = sprite.get();
  sprite->schedule("move", [raw](float dt) { raw->setPosition(raw->position() + Vec2{dt * 60, dt * 30}); });
  scene->addChild(sprite, 1);
  scene->addChild(TextLabel::create("Mirel 村", "Cochin", 12), 2);
  return scene;
}

using RenderWindow = testsupport::PhoneDirectorTest;

// Whether a picture of a window (RGBA, at the frame's size) shows the frame's colour wherever the
// frame has one colour around a pixel (a filtered scale blends colours only near edges), and the
// frame is mostly such flat areas.
::testing::AssertionResult sameWhereFlat(const std::vector<uint8_t>& shown, const std::vector<uint8_t>& frame, int w, int h) {
  if (shown.size() != frame.size() || frame.size() != size_t(w) * size_t(h) * 4)
    return ::testing::AssertionFailure() << "sizes differ";
  auto px = [&](const std::vector<uint8_t>& v, int x, int y) {
    const uint8_t* p = &v[(size_t(y) * size_t(w) + size_t(x)) * 4];
    return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
  };
  size_t flat = 0;
  for (int y = 1; y + 1 < h; ++y)
    for (int x = 1; x + 1 < w; ++x) {
      const uint32_t c = px(frame, x, y);
      bool same = true;
      for (int dy = -1; dy <= 1 && same; ++dy)
        for (int dx = -1; dx <= 1 && same; ++dx) same = px(frame, x + dx, y + dy) == c;
      if (!same) continue;
      ++flat;
      if (px(shown, x, y) != c) return ::testing::AssertionFailure() << "pixel " << x << ", " << y << " differs";
    }
  if (flat * 2 < size_t(w) * size_t(h)) return ::testing::AssertionFailure() << "the frame is hardly flat";
  return ::testing::AssertionSuccess();
}

// The open window that has pixels of its own (null when none has).
SDL_Window* shownWindow() {
  for (Uint32 id = 1; id < 16; ++id)
    if (SDL_Window* w = SDL_GetWindowFromID(id); w && SDL_GetWindowSurface(w)) return w;
  return nullptr;
}

}  // namespace

TEST_F(RenderWindow, HeadlessFramesEqualWindowFrames) {
  Director::shared().runWithScene(movingScene());
  HeadlessRunner headless;
  headless.stepFrames(12);
  std::vector<uint8_t> expected = headless.captureRGBA();
  Director::shared().reset();

  Director::shared().runWithScene(movingScene());
  AppWindow window;
  ASSERT_TRUE(window.open("mirel test"));
  for (int i = 0; i < 12; ++i) ASSERT_TRUE(window.runFrame(kFrameSeconds));
  std::vector<uint8_t> shown = window.readWindowPixels();
  ASSERT_EQ(shown.size(), expected.size());
  EXPECT_TRUE(shown == expected);
  EXPECT_EQ(window.frameRenderer().captureRGBA(), expected);
  EXPECT_EQ(headless.renderer().pixelWidth(), 480);
}

TEST_F(RenderWindow, MouseBecomesTouchesAndWindowEventsBecomeHooks) {
  fnd::RefPtr<TouchLayer> layer = runTouchScene();
  AppWindow window;
  ASSERT_TRUE(window.open("mirel test"));
  std::vector<std::string> hooks;
  window.setHooks({[&] { hooks.push_back("resign"); }, [&] { hooks.push_back("active"); },
                   [&] { hooks.push_back("background"); }, [&] { hooks.push_back("foreground"); },
                   [&] { hooks.push_back("terminate"); }});
  ASSERT_TRUE(window.runFrame(kFrameSeconds));

  auto push = pushMouse;
  push(SDL_MOUSEBUTTONDOWN, 100, 20);
  push(SDL_MOUSEMOTION, 110, 30);
  push(SDL_MOUSEBUTTONUP, 110, 30);
  ASSERT_TRUE(window.runFrame(kFrameSeconds));
  ASSERT_EQ(layer->seen.size(), 3u);
  EXPECT_EQ(layer->seen[0].first, 'b');
  EXPECT_EQ(layer->seen[0].second, (Vec2{100, 300}));  // engine coordinates: y from the bottom
  EXPECT_EQ(layer->seen[2].first, 'e');
  EXPECT_EQ(layer->seen[2].second, (Vec2{110, 290}));

  // Ctrl + drag: a second finger mirrored about the window centre, for pinching with a mouse.
  layer->seen.clear();
  SDL_SetModState(KMOD_LCTRL);
  push(SDL_MOUSEBUTTONDOWN, 200, 100);
  push(SDL_MOUSEBUTTONUP, 200, 100);
  ASSERT_TRUE(window.runFrame(kFrameSeconds));
  SDL_SetModState(KMOD_NONE);
  ASSERT_EQ(layer->seen.size(), 4u);
  EXPECT_EQ(layer->seen[0].second, (Vec2{200, 220}));
  EXPECT_EQ(layer->seen[1].second, (Vec2{280, 100}));  // (480 - 200, 320 - 100) in view points, y flipped
  // Finger events arrive in window fractions.
  layer->seen.clear();
  SDL_Event finger{};
  finger.type = SDL_FINGERDOWN;
  finger.tfinger.fingerId = 77;
  finger.tfinger.x = 0.5f;
  finger.tfinger.y = 0.25f;
  SDL_PushEvent(&finger);
  finger.type = SDL_FINGERUP;
  SDL_PushEvent(&finger);
  ASSERT_TRUE(window.runFrame(kFrameSeconds));
  ASSERT_EQ(layer->seen.size(), 2u);
  EXPECT_EQ(layer->seen[0].second, (Vec2{240, 240}));

  for (Uint8 ev : {SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_RESTORED,
                   SDL_WINDOWEVENT_FOCUS_GAINED}) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = ev;
    SDL_PushEvent(&e);
  }
  ASSERT_TRUE(window.runFrame(kFrameSeconds));
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  EXPECT_FALSE(window.runFrame(kFrameSeconds));
  // The focus alone pauses nothing: a window without it is still in view.
  EXPECT_EQ(hooks, (std::vector<std::string>{"background", "foreground", "terminate"}));
}

// A window minimised under a finger that is down cancels that finger (its lift comes elsewhere,
// or never): back in view, the pointer moving with no button held drags nothing, and the next
// click is a tap of its own.
TEST_F(RenderWindow, AWindowMinimisedUnderAHeldFingerCancelsIt) {
  fnd::RefPtr<TouchLayer> layer = runTouchScene();
  AppWindow window;
  ASSERT_TRUE(window.open("mirel test"));
  ASSERT_TRUE(window.runFrame(kFrameSeconds));
  auto mouse = pushMouse;
  auto windowEvent = [](Uint8 ev) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = ev;
    SDL_PushEvent(&e);
  };
  for (bool ctrl : {false, true}) {
    SCOPED_TRACE(ctrl ? "a Ctrl pinch" : "the mouse");
    layer->seen.clear();
    SDL_SetModState(ctrl ? KMOD_LCTRL : KMOD_NONE);
    mouse(SDL_MOUSEBUTTONDOWN, 100, 20);
    mouse(SDL_MOUSEMOTION, 110, 30);
    ASSERT_TRUE(window.runFrame(kFrameSeconds));
    SDL_SetModState(KMOD_NONE);
    windowEvent(SDL_WINDOWEVENT_MINIMIZED);
    ASSERT_TRUE(window.runFrame(kFrameSeconds));
    windowEvent(SDL_WINDOWEVENT_RESTORED);
    mouse(SDL_MOUSEMOTION, 300, 200);
    ASSERT_TRUE(window.runFrame(kFrameSeconds));
    std::string kinds;
    for (const auto& [kind, at] : layer->seen) kinds += kind;
    EXPECT_EQ(kinds, ctrl ? "bbmmcc" : "bmc");
    layer->seen.clear();
    mouse(SDL_MOUSEBUTTONDOWN, 200, 100);
    mouse(SDL_MOUSEBUTTONUP, 200, 100);
    ASSERT_TRUE(window.runFrame(kFrameSeconds));
    kinds.clear();
    for (const auto& [kind, at] : layer->seen) kinds += kind;
    EXPECT_EQ(kinds, "be");
  }
}

TEST_F(RenderWindow, HeadlessRunnerStepsExactlyOneSixtieth) {
  auto scene = Scene::create();
  std::vector<float> deltas;
  scene->schedule("tick", [&](float dt) { deltas.push_back(dt); });
  Director::shared().runWithScene(scene);
  HeadlessRunner runner;
  runner.stepFrames(1, false);  // the scene enters
  deltas.clear();
  double before = Director::shared().totalTime();
  runner.stepFrames(30, false);
  ASSERT_EQ(deltas.size(), 30u);
  for (size_t i = 1; i < deltas.size(); ++i) EXPECT_FLOAT_EQ(deltas[i], 1.0f / 60);  // the first fire counts from the start
  EXPECT_NEAR(Director::shared().totalTime() - before, 0.5, 1e-9);

  HeadlessClock clock;
  HeadlessRunner withClock(&clock);
  fnd::Date start = fnd::Clock::shared().now();
  withClock.stepFrames(60, false);
  EXPECT_NEAR(fnd::Clock::shared().now().timeIntervalSince(start), 1.0, 1e-6);
}

TEST_F(RenderWindow, StoppedAnimationKeepsTheLastPicture) {
  auto scene = Scene::create();
  auto layer = ColorLayer::create({10, 200, 30, 255});
  scene->addChild(layer);
  Director::shared().runWithScene(scene);
  HeadlessRunner runner;
  runner.stepFrames(2);
  auto before = runner.captureRGBA();
  Director::shared().stopAnimation();
  layer->setColor({255, 0, 0});
  runner.stepFrames(3);
  EXPECT_EQ(runner.captureRGBA(), before);
  Director::shared().startAnimation();
  runner.stepFrames(1);
  EXPECT_EQ(runner.renderer().pixel(0, 0), 0xff0000u);
}

// The window's log line names the frame it shows at the frame's own size, also when the director
// turns the full pixel density on after the window opened (as the game's launch does).
TEST_F(RenderWindow, TheWindowSaysTheSizeOfTheFrameItShows) {
  DeviceProfile retina;
  ASSERT_TRUE(DeviceProfile::byName("phone-retina", retina));
  Director::shared().configure(retina);
  Director::shared().runWithScene(movingScene());
  std::vector<std::string> lines;
  auto old = fnd::setLogSink([&](fnd::LogLevel, std::string_view tag, std::string_view m) {
    if (tag == "window") lines.emplace_back(m);
  });
  AppWindow window;
  const bool opened = window.open("mirel test");
  ASSERT_TRUE(Director::shared().enableRetina(true));
  const bool ran = opened && window.runFrame(kFrameSeconds);
  fnd::setLogSink(old);
  ASSERT_TRUE(ran);
  const std::string expected = "for a frame of " + std::to_string(window.frameRenderer().pixelWidth()) + " x " +
                               std::to_string(window.frameRenderer().pixelHeight()) + " pixels";
  EXPECT_EQ(window.frameRenderer().pixelWidth(), 960);
  bool said = false;
  for (const std::string& l : lines) said = said || l.find(expected) != std::string::npos;
  EXPECT_TRUE(said) << (lines.empty() ? std::string("no window line") : lines.front());
  Director::shared().enableRetina(false);
}

// A window made twice as large shows the whole frame scaled to fill it, and the frame's changes
// after that; made the frame's size again, it shows the frame pixel for pixel.
TEST_F(RenderWindow, AResizedWindowShowsTheWholeFrameScaledToFit) {
  Director::shared().runWithScene(movingScene());
  AppWindow window;
  ASSERT_TRUE(window.open("mirel test"));
  ASSERT_TRUE(window.runFrame(kFrameSeconds));
  const int w = window.frameRenderer().pixelWidth(), h = window.frameRenderer().pixelHeight();
  SDL_Window* shown = shownWindow();
  ASSERT_NE(shown, nullptr) << "no window";
  for (int scale : {2, 1}) {
    SCOPED_TRACE(scale);
    SDL_SetWindowSize(shown, w * scale, h * scale);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(window.runFrame(kFrameSeconds));
    SDL_Surface* surface = SDL_GetWindowSurface(shown);
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->w, w * scale);
    // At the frame's size the frame is drawn into the window's own pixels; at another, it is scaled.
    EXPECT_EQ(window.frameRenderer().drawsIntoOutsidePixels(), scale == 1);
    // At the frame's size, pixel for pixel; at twice its size, filtered: the frame's colour wherever
    // the frame is flat around a pixel.
    if (scale == 1) EXPECT_EQ(window.readWindowPixels(), window.frameRenderer().captureRGBA());
    else EXPECT_TRUE(sameWhereFlat(window.readWindowPixels(), window.frameRenderer().captureRGBA(), w, h));
  }
}

// Bubbles bobbing a point up and down in a window half as large again as the frame: after every
// frame the window holds exactly the pixels of the whole frame scaled, while only the window
// pixels about the bubbles' changed outlines and marks were scaled anew, far fewer than the reach
// of the boxes the renderer drew them in.
TEST_F(RenderWindow, AScaledWindowScalesOnlyThePixelsThatChanged) {
  auto scene = Scene::create();
  scene->addChild(ColorLayer::create({90, 160, 70, 255}));
  const int side = 44, c = side / 2;
  Image img{side, side, std::vector<uint32_t>(size_t(side) * side, 0)};
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      const int d2 = (x - c) * (x - c) + (y - c) * (y - c);
      uint32_t& p = img.pixels[size_t(y) * side + x];
      if (d2 <= 18 * 18) p = packRGBA(250, 250, 250, 255);
      else if (d2 <= 21 * 21) p = packRGBA(70, 40, 20, 255);
      if (std::abs(x - c) <= 2 && std::abs(y - c) <= 2) p = packRGBA(uint8_t(200 + x), uint8_t(40 + y), 30, 255);
    }
  auto texture = Texture::create(std::move(img));
  std::vector<Sprite*> bubbles;
  for (int i = 0; i < 3; ++i) {
    auto bubble = Sprite::createWithTexture(texture);
    bubble->setPosition({float(80 + 140 * i), float(150 + 20 * i)});
    bubbles.push_back(bubble.get());
    scene->addChild(bubble, 1);
  }
  Director::shared().runWithScene(scene);
  AppWindow window;
  ASSERT_TRUE(window.open("mirel test"));
  ASSERT_TRUE(window.runFrame(kFrameSeconds));
  SDL_Window* shown = shownWindow();
  ASSERT_NE(shown, nullptr) << "no window";
  const int w = window.frameRenderer().pixelWidth(), h = window.frameRenderer().pixelHeight();
  // 1.5375 times the frame each way, as 960 x 640 shown in 1476 x 984: no bars.
  const int ww = w * 123 / 80, wh = h * 123 / 80;
  SDL_SetWindowSize(shown, ww, wh);
  ASSERT_TRUE(window.runFrame(kFrameSeconds));
  for (int step = 0; step < 6; ++step) {
    SCOPED_TRACE(step);
    for (size_t i = 0; i < bubbles.size(); ++i) {
      const bool up = (step + int(i)) % 2 == 0;
      bubbles[i]->setPosition(bubbles[i]->position() + Vec2{0, up ? 1.0f : -1.0f});
    }
    ASSERT_TRUE(window.runFrame(kFrameSeconds));
    SDL_Surface* s = SDL_GetWindowSurface(shown);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->w, ww);
    ASSERT_EQ(s->h, wh);
    const SoftwareRenderer& r = window.frameRenderer();
    std::vector<uint32_t> whole(size_t(ww) * wh, 0);
    scaleFrameBilinear(r.frameBuffer(), r.framePitch(), w, h, whole.data(), size_t(ww), {0, 0, ww, wh}, {0, 0, ww, wh});
    int wrong = 0;
    for (int y = 0; y < wh; ++y)
      for (int x = 0; x < ww; ++x) {
        const uint32_t got = *reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) + size_t(y) * s->pitch + size_t(x) * 4) & 0xffffff;
        if (got != whole[size_t(y) * ww + x] && ++wrong <= 5)
          ADD_FAILURE() << "window pixel " << x << ", " << y << ": " << std::hex << got << " for " << whole[size_t(y) * ww + x];
      }
    EXPECT_EQ(wrong, 0);
    ASSERT_TRUE(r.frameChanged());
    uint64_t reach = 0;
    for (const SoftwareRenderer::PixelRect& box : r.changedRects()) {
      const PixelBox b = scaledReach(box.x0, box.y0, box.x1, box.y1, w, h, {0, 0, ww, wh});
      reach += uint64_t(b.w) * uint64_t(b.h);
    }
    EXPECT_GT(window.scaledPixels(), 0u);
    EXPECT_LT(window.scaledPixels() * 2, reach);
  }
}

// A window that changes size while its scene is stopped (the game in the background) still shows
// the last frame, drawn into its old pixels, scaled to fit; and the frame once it runs again.
TEST_F(RenderWindow, AWindowResizedWhileStoppedShowsItsLastFrame) {
  Director::shared().runWithScene(movingScene());
  AppWindow window;
  ASSERT_TRUE(window.open("mirel test"));
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(window.runFrame(kFrameSeconds));
  ASSERT_TRUE(window.frameRenderer().drawsIntoOutsidePixels());
  const std::vector<uint8_t> last = window.readWindowPixels();
  const int w = window.frameRenderer().pixelWidth(), h = window.frameRenderer().pixelHeight();
  SDL_Window* shown = shownWindow();
  ASSERT_NE(shown, nullptr) << "no window";
  Director::shared().stopAnimation();
  SDL_SetWindowSize(shown, w * 2, h * 2);
  ASSERT_NE(SDL_GetWindowSurface(shown), nullptr);  // the old surface is gone from here on
  ASSERT_TRUE(window.runFrame(kFrameSeconds));
  EXPECT_FALSE(window.frameRenderer().drawsIntoOutsidePixels());
  EXPECT_EQ(window.frameRenderer().captureRGBA(), last);
  EXPECT_TRUE(sameWhereFlat(window.readWindowPixels(), last, w, h));
  Director::shared().startAnimation();
  SDL_SetWindowSize(shown, w, h);
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(window.runFrame(kFrameSeconds));
  EXPECT_TRUE(window.frameRenderer().drawsIntoOutsidePixels());
  EXPECT_NE(window.readWindowPixels(), last);  // the sprite moved on
  EXPECT_EQ(window.readWindowPixels(), window.frameRenderer().captureRGBA());
}

// A window of another size than the frame shows the frame filtered, not by nearest pixel: a hard
// edge of the frame comes out with shades between its two colours, while flat areas keep their
// colour exactly; the bars beside the picture are black.
TEST_F(RenderWindow, AScaledWindowShowsTheFrameFiltered) {
  auto scene = Scene::create();
  auto left = ColorLayer::create({0, 0, 0, 255}, Size{240, 320});
  auto right = ColorLayer::create({250, 250, 250, 255}, Size{240, 320});
  right->setPosition({240, 0});
  scene->addChild(left);
  scene->addChild(right);
  Director::shared().runWithScene(scene);
  AppWindow window;
  ASSERT_TRUE(window.open("mirel test"));
  ASSERT_TRUE(window.runFrame(kFrameSeconds));
  SDL_Window* shown = shownWindow();
  ASSERT_NE(shown, nullptr) << "no window";
  for (auto [w, h] : {std::pair{780, 480}, std::pair{1200, 640}}) {
    SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
    SDL_SetWindowSize(shown, w, h);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(window.runFrame(kFrameSeconds));
    SDL_Surface* s = SDL_GetWindowSurface(shown);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->w, w);
    auto at = [&](int x, int y) {
      uint32_t p = *reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) + size_t(y) * s->pitch + size_t(x) * 4);
      return p & 0xff;  // blue
    };
    // The picture: 720 x 480 centred in 780 x 480, 960 x 640 centred in 1200 x 640.
    const int pw = h * 3 / 2, x0 = (w - pw) / 2, y = h / 2;
    EXPECT_EQ(at(x0 / 2, y), 0u) << "bar";
    EXPECT_EQ(at(x0 + pw / 4, y), 0u);
    EXPECT_EQ(at(x0 + pw * 3 / 4, y), 250u);
    bool between = false;
    for (int x = x0 + pw / 2 - 3; x <= x0 + pw / 2 + 3; ++x) between = between || (at(x, y) > 10 && at(x, y) < 240);
    EXPECT_TRUE(between) << "the edge is drawn by nearest pixel";
  }
}

// Left alone, the window's frames come further apart, but never so far that a running timer
// would fire less often than it does at the full rate; a finger down or a recent event keeps
// the full rate.
TEST_F(RenderWindow, AWindowLeftAloneRunsFewerFramesAndKeepsEveryTimersRate) {
  auto scene = Scene::create();
  auto node = Node::create();
  scene->addChild(node);
  Director::shared().runWithScene(scene);
  AppWindow window;
  const double full = Director::shared().animationInterval();
  ASSERT_LT(full, AppWindow::kIdleFrameInterval);
  EXPECT_DOUBLE_EQ(window.frameInterval(0), full);
  EXPECT_DOUBLE_EQ(window.frameInterval(AppWindow::kIdleAfterSeconds / 2), full);
  EXPECT_DOUBLE_EQ(window.frameInterval(AppWindow::kIdleAfterSeconds), AppWindow::kIdleFrameInterval);

  struct Case {
    float interval;  // of a timer on the running node; -1: a per-frame update
    double want;     // the frame interval once left alone
  } cases[] = {
      {1.0f, AppWindow::kIdleFrameInterval},
      {0.1f, AppWindow::kIdleFrameInterval},  // fires every third frame, as every sixth at the full rate
      {0.06f, 0.06 / 3},
      {0.05f, full},
      {0.01f, full},
      {0.0f, full},
      {-1, full},
  };
  for (const Case& c : cases) {
    if (c.interval < 0) node->scheduleUpdate();
    else node->schedule("timer", [](float) {}, c.interval);
    Director::shared().tick(kFrameSeconds, nullptr);
    EXPECT_NEAR(window.frameInterval(5), c.want, 1e-6) << "timer of " << c.interval << " s";
    node->unscheduleAllSelectors();
  }
  // A paused node's timers do not hold the rate.
  node->schedule("timer", [](float) {}, 0.01f);
  node->pauseSchedulerAndActions();
  EXPECT_DOUBLE_EQ(window.frameInterval(5), AppWindow::kIdleFrameInterval);
}

// Left alone at the idle pace, the window draws its picture every kIdleDrawInterval; the frames in
// between still move what the timers move, the next drawn frame is the one drawing every frame
// gives, and a frame with an event is drawn at once.
TEST_F(RenderWindow, AWindowLeftAloneDrawsAtTheIdlePaceWhileItsTimersRunEveryFrame) {
  const double idleFrame = AppWindow::kIdleFrameInterval;
  auto scene = [&] {
    auto s = movingScene();
    s->schedule("tick", [](float) {}, 0.1f);  // holds the frames at the idle pace, as the farm's timers do
    return s;
  };
  std::vector<uint8_t> expected;
  {
    Director::shared().runWithScene(scene());
    AppWindow everyFrame;
    ASSERT_TRUE(everyFrame.open("mirel test"));
    for (int i = 0; i < 13; ++i) ASSERT_TRUE(everyFrame.runFrame(idleFrame));
    expected = everyFrame.frameRenderer().captureRGBA();
  }
  Director::shared().reset();

  Director::shared().runWithScene(scene());
  AppWindow window;
  ASSERT_TRUE(window.open("mirel test"));
  EXPECT_EQ(window.drawInterval(0), 0);  // the player at the window: every frame is drawn
  const double drawEvery = window.drawInterval(AppWindow::kIdleAfterSeconds);
  EXPECT_DOUBLE_EQ(drawEvery, AppWindow::kIdleDrawInterval);
  ASSERT_GT(drawEvery, idleFrame);
  const double start = Director::shared().totalTime();
  std::vector<std::vector<uint8_t>> pictures;
  for (int i = 0; i < 13; ++i) {  // the first frame is drawn, then every second one
    ASSERT_TRUE(window.runFrame(idleFrame, drawEvery));
    pictures.push_back(window.frameRenderer().captureRGBA());
  }
  EXPECT_NEAR(Director::shared().totalTime() - start, 13 * idleFrame, 1e-9);  // every frame's logic ran
  for (size_t i = 1; i < pictures.size(); ++i) EXPECT_EQ(pictures[i] == pictures[i - 1], i % 2 == 1) << "frame " << i;
  EXPECT_EQ(pictures.back(), expected);

  // A frame with an event is drawn whatever its turn.
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  SDL_PushEvent(&e);
  ASSERT_TRUE(window.runFrame(idleFrame, drawEvery));
  EXPECT_NE(window.frameRenderer().captureRGBA(), pictures.back());
}
