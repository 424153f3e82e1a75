// The script driver: parsing (with line numbers in errors) and running input and time.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include "E1Fixture.h"
#include "engine/AppWindow.h"
#include "engine/ColorLayer.h"
#include "engine/EngineView.h"
#include "engine/HeadlessClock.h"
#include "engine/Menu.h"
#include "engine/ScriptDriver.h"

using namespace eng;

TEST(ScriptParseTest, AcceptsEveryCommand) {
  std::vector<ScriptCommand> cmds;
  std::string err;
  const char* text =
      "# a comment line\n"
      "tap 10 20\n"
      "tap 10 20 18   # a long press\n"
      "down 1 5 5\nmove 1 6 6\nup 1\nup 2 3 4\ncancel 1\n"
      "drag 0 0 100 0 10\n"
      "pinch 240 160 80 160 12\n"
      "frames 3\nwait 0.5\nadvance 7201\n"
      "background\nforeground\n"
      "screenshot out.png\n"
      "dump\ndump scene.json\n"
      "settle 12.5\n";
  ASSERT_TRUE(ScriptDriver::parse(text, cmds, &err)) << err;
  ASSERT_EQ(cmds.size(), 18u);
  EXPECT_EQ(cmds[17].kind, ScriptCommand::Kind::Settle);
  EXPECT_EQ(cmds[17].numbers, (std::vector<double>{12.5}));
  EXPECT_EQ(cmds[0].kind, ScriptCommand::Kind::Tap);
  EXPECT_EQ(cmds[0].line, 2);
  EXPECT_EQ(cmds[1].numbers, (std::vector<double>{10, 20, 18}));
  EXPECT_EQ(cmds[14].text, "out.png");
  EXPECT_EQ(cmds[15].text, "");
  EXPECT_EQ(cmds[16].line, 18);
}

TEST(ScriptParseTest, ErrorsNameTheLine) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"frames 1\njump 3\n", "line 2: unknown command \"jump\""},
      {"tap 1\n", "line 1: tap needs 2 to 3 numbers"},
      {"\n\ntap 1 x\n", "line 3: \"x\" is not a number"},
      {"frames -1", "line 1: frames needs a whole number, 0 or more"},
      {"frames 1.5", "line 1: frames needs a whole number, 0 or more"},
      {"drag 0 0 1 1 0", "line 1: the frame count must be a whole number of at least 1"},
      {"pinch 0 0 0 10 3", "line 1: pinch distances must be above 0"},
      {"screenshot", "line 1: screenshot needs a path"},
      {"dump a b", "line 1: dump takes one path"},
      {"background now", "line 1: background takes no arguments"},
      {"wait -2", "line 1: the time must be 0 or more seconds"},
      {"advance 2592001", "line 1: the time must be at most 2592000 seconds (30 days)"},
      {"settle", "line 1: settle needs 1 number"},
      {"settle 601", "line 1: settle waits 0 to 600 seconds"},
      {"tap nan 3", "line 1: \"nan\" is not a number"},
      {"up 1 2", "line 1: up needs an id, or an id and a point"},
      {"text   # only a comment", "line 1: text needs a string"},
  };
  for (const Case& c : cases) {
    std::vector<ScriptCommand> cmds{ScriptCommand{}};
    std::string err;
    EXPECT_FALSE(ScriptDriver::parse(c.text, cmds, &err)) << c.text;
    EXPECT_EQ(err, c.error) << c.text;
    EXPECT_EQ(cmds.size(), 1u);  // nothing kept on error
  }
}

TEST(ScriptParseTest, TextKeepsTheRestOfTheLineWithItsInnerSpacesAndEscapes) {
  struct Case {
    const char* line;
    const char* typed;
  } cases[] = {
      {"text ABC123", "ABC123"},
      {"  text\tMy  farm  \t", "My  farm"},
      {"text Rabbit farm  # the name", "Rabbit farm"},
      {"text Mirel\\nX\\\\y\\z\\b", "Mirel\nX\\y\\z\b"},
      {"text tap 10 20", "tap 10 20"},
  };
  for (const Case& c : cases) {
    std::vector<ScriptCommand> cmds;
    std::string err;
    ASSERT_TRUE(ScriptDriver::parse(c.line, cmds, &err)) << c.line << ": " << err;
    ASSERT_EQ(cmds.size(), 1u) << c.line;
    EXPECT_EQ(cmds[0].kind, ScriptCommand::Kind::Text) << c.line;
    EXPECT_EQ(cmds[0].text, c.typed) << c.line;
  }
}

namespace {
class ScriptRunTest : public e1test::EngineFixture {};
}  // namespace

TEST_F(ScriptRunTest, TextTypesAKeyACharacterThenRunsOneFrame) {
  HeadlessClock clock;
  std::vector<std::string> keys;
  ScriptHooks hooks = ScriptHooks::headless(clock);
  hooks.typeKey = [&](const std::string& key) {
    keys.push_back(key + "@" + std::to_string(clock.framesStepped()));
    return true;
  };
  ScriptDriver driver(hooks);
  std::string err;
  ASSERT_TRUE(driver.load("frames 2\ntext a b\\b\ntext 万\\n\n", &err)) << err;
  ASSERT_TRUE(driver.run(&err)) << err;
  EXPECT_EQ(keys, (std::vector<std::string>{"a@2", " @2", "b@2", "\b@2", "万@3", "\n@3"}));
  EXPECT_EQ(clock.framesStepped(), 4u) << "one frame after each text";
}

TEST_F(ScriptRunTest, TextWithoutAFieldBeingEditedFailsWithTheLine) {
  HeadlessClock clock;
  std::string err;
  ScriptDriver bare(ScriptHooks::headless(clock));
  ASSERT_TRUE(bare.load("text abc\n", &err));
  EXPECT_FALSE(bare.run(&err));
  EXPECT_EQ(err, "line 1: text: the application provides no keyboard");

  ScriptHooks hooks = ScriptHooks::headless(clock);
  hooks.typeKey = [](const std::string&) { return false; };
  ScriptDriver driver(hooks);
  ASSERT_TRUE(driver.load("frames 1\ntext abc\n", &err));
  EXPECT_FALSE(driver.run(&err));
  EXPECT_EQ(err, "line 2: text: no text field is being edited");
  EXPECT_EQ(clock.framesStepped(), 1u) << "a failed text runs no frame";
}

TEST_F(ScriptRunTest, RunsTapsFramesWallTimeAndHooks) {
  HeadlessClock clock;
  std::vector<std::string> events;
  auto menu = Menu::create();
  auto item = MenuItem::create([&](MenuItem*) { events.push_back("tap@" + std::to_string(clock.framesStepped())); });
  item->setContentSize({40, 40});
  item->setPosition({100, 100});
  menu->addChild(item, 0, 4);
  scene->addChild(menu, 0, 1);

  ScriptHooks hooks = ScriptHooks::headless(clock);
  hooks.background = [&] { events.push_back("bg"); };
  hooks.foreground = [&] { events.push_back("fg"); };
  hooks.screenshot = [&](const std::string& p) {
    events.push_back("shot " + p);
    return true;
  };
  std::string dumped;
  hooks.dump = [&](const std::string& json, const std::string&) { dumped = json; };
  ScriptDriver driver(hooks);
  std::string err;
  ASSERT_TRUE(driver.load("tap 100 100\nframes 10\nadvance 3600\nbackground\nforeground\nscreenshot a.png\ndump\n", &err)) << err;
  double wall0 = fnd::Clock::shared().now().unix();
  ASSERT_TRUE(driver.run(&err)) << err;
  // Down delivered on the first frame, up on the second.
  EXPECT_EQ(events, (std::vector<std::string>{"tap@2", "bg", "fg", "shot a.png"}));
  // The hour of advance ran as frames too.
  EXPECT_EQ(clock.framesStepped(), 12u + 3600 * 60);
  EXPECT_NEAR(fnd::Clock::shared().now().unix() - wall0, 3600 + 12.0 / 60, 1e-6);
  auto j = nlohmann::json::parse(dumped);
  EXPECT_EQ(j["kind"], "Scene");
  EXPECT_EQ(j["children"][0]["kind"], "Menu");
  EXPECT_EQ(j["children"][0]["children"][0]["tag"], 4);
}

TEST_F(ScriptRunTest, MissingHooksFailWithTheLine) {
  HeadlessClock clock;
  ScriptDriver driver(ScriptHooks::headless(clock));
  std::string err;
  ASSERT_TRUE(driver.load("frames 1\nscreenshot x.png\n", &err));
  EXPECT_FALSE(driver.run(&err));
  EXPECT_EQ(err, "line 2: screenshot: no renderer to capture");
  ASSERT_TRUE(driver.load("settle 5\n", &err));
  EXPECT_FALSE(driver.run(&err));
  EXPECT_EQ(err, "line 1: settle: the application provides no hook");
}

TEST_F(ScriptRunTest, DragAndPinchReachTheView) {
  HeadlessClock clock;
  struct Probe : Layer {
    std::vector<Vec2> moves;
    int ended = 0;
    Probe() { setTouchEnabled(true); }
    void registerWithTouchDispatcher() override { registerTargeted(0, true); }
    bool onTouchBegan(Touch&) override { return true; }
    void onTouchMoved(Touch& t) override { moves.push_back(t.location()); }
    void onTouchEnded(Touch&) override { ++ended; }
  };
  auto probe = fnd::makeRef<Probe>();
  scene->addChild(probe);
  float lastScale = 0;
  auto pinch = fnd::makeRef<PinchGestureRecognizer>([&](PinchGestureRecognizer& r) { lastScale = r.scale(); });
  Director::shared().view().addGestureRecognizer(pinch);
  ScriptDriver driver(ScriptHooks::headless(clock));
  std::string err;
  ASSERT_TRUE(driver.load("drag 10 10 50 30 4\npinch 240 160 100 200 5\n", &err));
  ASSERT_TRUE(driver.run(&err)) << err;
  ASSERT_GE(probe->moves.size(), 4u);
  EXPECT_EQ(probe->moves[3], Vec2(50, 30));
  EXPECT_EQ(probe->ended, 3);
  EXPECT_FLOAT_EQ(lastScale, 2.0f);
  EXPECT_EQ(Director::shared().view().touchesDown(), 0u);
}

TEST_F(ScriptRunTest, HeadlessRunnerDrawsAndCaptures) {
  HeadlessClock clock;
  HeadlessRunner runner;
  scene->addChild(ColorLayer::create({255, 0, 0, 255}));
  ScriptDriver driver(ScriptHooks::headless(clock, runner));
  std::string err;
  auto path = std::filesystem::temp_directory_path() / ("e1_script_" + std::to_string(::getpid()) + ".png");
  ASSERT_TRUE(driver.load("frames 2\nscreenshot " + path.string() + "\n", &err)) << err;
  ASSERT_TRUE(driver.run(&err)) << err;
  EXPECT_TRUE(std::filesystem::exists(path));
  auto px = runner.captureRGBA();
  ASSERT_GE(px.size(), 4u);
  EXPECT_EQ(px[0], 255);
  EXPECT_EQ(px[1], 0);
  std::filesystem::remove(path);
  EXPECT_EQ(clock.framesStepped(), 0u);  // the runner stepped, the clock only moved wall time
}

namespace {
class ScriptAdvanceTest : public e1test::EngineFixture {};
}  // namespace

TEST_F(ScriptAdvanceTest, AdvanceRunsEveryTimerUndrawnAndOnlyTheClockMovesWhileStopped) {
  HeadlessClock clock;
  auto node = Node::create();
  scene->addChild(node);
  std::vector<double> fired;  // wall seconds since the start at each fire
  const double start = fnd::Clock::shared().now().unix();
  node->schedule("poll", [&](float) { fired.push_back(fnd::Clock::shared().now().unix() - start); }, 180);
  ScriptDriver driver(ScriptHooks::headless(clock));
  std::string err;
  ASSERT_TRUE(driver.load("advance 400\n", &err)) << err;
  ASSERT_TRUE(driver.run(&err)) << err;
  // Both fires of the 400 s, each at its own time, as frames in a window would give them.
  ASSERT_EQ(fired.size(), 2u);
  EXPECT_NEAR(fired[0], 180, 0.05);
  EXPECT_NEAR(fired[1], 360, 0.05);
  EXPECT_NEAR(fnd::Clock::shared().now().unix() - start, 400, 1e-6);

  // The application away: the clock moves, no timer runs.
  Director::shared().stopAnimation();
  clock.advance(400);
  EXPECT_EQ(fired.size(), 2u);
  EXPECT_NEAR(fnd::Clock::shared().now().unix() - start, 800, 1e-6);
  Director::shared().startAnimation();
}

TEST(ManualClockTest, AManyFramesLongDayAddsUpExactly) {
  fnd::ManualClock clock(fnd::Date::fromUnix(1370077500.0));
  const double mono = clock.monotonic();
  for (int i = 0; i < 86400 * 60; ++i) clock.advance(HeadlessClock::kFrame);
  EXPECT_NEAR(clock.now().unix() - 1370077500.0, 86400, 1e-4);
  EXPECT_NEAR(clock.monotonic() - mono, 86400, 1e-4);
}
