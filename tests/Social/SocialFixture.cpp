/*
 * Runs the social screens against a local game server and gives tests the means to drive and read
 * them. Setup points the network client at the server's origin, fills the player's record and
 * queues plain replies, which a test overrides before it opens the map. Answers arrive on
 * background threads and reach the scene through the main run loop, so the helpers alternate
 * draining that loop with stepping frames. Teardown goes the other way: the server stops first,
 * then background work ends, then the scene goes.
 */
#include "SocialFixture.h"

#include <chrono>
#include <thread>

#include "TestGameContext.h"
#include "support/FarmScreenshot.h"
#include "Social/SocialWindows.h"
#include "UILayers/VLUIConfirmLayer.h"
#include "Util/VLUtil.h"
#include "engine/Director.h"
#include "engine/TextLabel.h"
#include "foundation/RunLoop.h"
#include "ui/AlertView.h"
#include "ui/View.h"

void SocialFixture::SetUp() {
  FarmSceneFixture::SetUp();
  NetworkClass::Config config;
  config.serverDomain = "example.org";
  config.gameServer = server.origin();
  config.testGameServer = server.origin();
  config.checksumSecret = fnd::Secret(kSecret);
  config.hardwareHashSalt = fnd::Secret("saltabc");
  config.eventHashConstant = fnd::Secret("eventconst12");
  config.bundleVersion = "1.5";
  config.staticHost = server.origin();
  auto watcher = std::make_unique<tessaly::ManualReachability>(0x2);
  // The raw pointer is taken before the move empties watcher; setOnline changes the flags through
  // it later.
  reachability = watcher.get();
  net = fnd::makeRef<NetworkClass>(config, std::move(watcher));
  player = std::make_unique<UserNetworkPlayer>([] { return VLUtil::sharedUser(); }, [] { return std::string("Farm"); });
  net->setPlayerSource([this] { return player.get(); });
  ASSERT_TRUE(net->startNotifier());
  testsupport::gameContext().network = net;
  data().setUserCode("ABCDEF");
  data().setFriendPlistUpdateDate(fnd::Date::now());
  data().setActivityPlistUpdateDate(fnd::Date::now());
  registerSocialWindows();
  // Types 1 and 2 are stored as separate replies, so a test can fail or fill one list and leave
  // the other empty.
  server.setReply("/list2/random", socialtest::xmlRows(""), "1");
  server.setReply("/list2/random", socialtest::xmlRows(""), "2");
  server.setReply("/list2/featured", socialtest::xmlRows(""));
  server.setReply("/list2/get_apply", "0");
  server.setReply("/list2/friendlist", "error:no_friend");
  server.setReply("/list2/activitylist", "error:no_activity");
}

void SocialFixture::TearDown() {
  // Platform alerts outlive the scene: none is left for the next test.
  for (int i = 0; i < 64; ++i) {
    // Bounded at 64 rounds, so an alert that keeps coming back cannot hang the teardown.
    ui::AlertView* alert = ui::EngineHostView::shared().visibleAlert();
    if (!alert) break;
    alert->dismissWithClickedButtonIndex(0, false);
  }
  map = nullptr;
  // Stopping first cuts delayed replies short, so the wait below need not sit them out. The drain
  // then runs handlers already queued, while the windows and the client still exist.
  server.stop();
  fnd::dispatch::waitForBackgroundWork(15);
  fnd::RunLoop::main().drain();
  unregisterSocialWindows();
  FarmSceneFixture::TearDown();
  net = nullptr;
}

// The condition is tested before the clock, so one that already holds returns true without
// stepping a frame. The limit is checked once per round, and a slow frame can overrun it.
bool SocialFixture::waitFor(const std::function<bool()>& done, double seconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    fnd::RunLoop::main().drain();
    stepFrames(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

WorldMapScene* SocialFixture::openMap() {
  map = WorldMapScene::create();
  if (!map) return nullptr;
  auto s = eng::Scene::create();
  s->addChild(map.get(), 0, 0);
  eng::Director::shared().replaceScene(s.get());
  stepFrames(1);
  // Failed ends the wait just as Done does, so tests of failing lists get their map too.
  waitFor([&] { return map->randomPlistFlag() != WorldMapScene::Running && map->randomBeginnerPlistFlag() != WorldMapScene::Running; });
  // The featured list too: every list thread has answered and its answer reached the map.
  fnd::dispatch::waitForBackgroundWork(10);
  fnd::RunLoop::main().drain();
  stepFrames(1);
  // The fixture holds the reference. The next openMap replaces it, so callers should fetch a new
  // pointer each time.
  return map.get();
}

fnd::Value SocialFixture::friendRow(const std::string& code, const std::string& name, int level, int apply,
                                    const std::string& isu) {
  // Ages grow with the level: level 2 was updated two hours ago and created two days ago. A
  // nonzero apply makes the row a received request.
  return fnd::Value::dict({{"code", code}, {"farm_name", name}, {"lv", level}, {"icon_id", 1}, {"apply", apply},
                           {"update", fnd::Date::now() - 3600.0 * level}, {"create", fnd::Date::now() - 86400.0 * level},
                           {"action_type", apply ? "receive" : "send"}, {"isu", isu.empty() ? "isu" + code : isu},
                           {"favorite", false}});
}

void SocialFixture::setFriends(int n, double ageSeconds) {
  fnd::Array rows;
  for (int i = 0; i < n; ++i) {
    char code[7];
    // Six letters and the terminator fill the buffer. The last two count in base 26: i = 27 gives
    // "AAAABB". Codes stay within A to Z up to n = 676.
    std::snprintf(code, sizeof code, "AAAA%c%c", 'A' + i / 26, 'A' + i % 26);
    rows.push_back(friendRow(code, "Farm " + std::to_string(i + 1), i % 30 + 1));
  }
  data().setFriendData(std::move(rows));
  data().setFriendPlistUpdateDate(fnd::Date::now() - ageSeconds);
  user->setupFriendDictionary();
}

void SocialFixture::draw(eng::SoftwareRenderer& r, const std::string& file) {
  farmshot::drawScene(r, {0, 0, 0, 255});
  const auto out = farmshot::screenshotPath(file);
  // A failed assertion here returns from draw only; the calling test runs on.
  ASSERT_TRUE(r.capturePNG(out));
}

VLUIConfirmLayer* SocialFixture::dialogOn(eng::Node& layer) {
  // There is no early exit, so the last matching child wins. Only direct children are searched.
  VLUIConfirmLayer* found = nullptr;
  for (const auto& child : layer.children())
    if (auto* d = dynamic_cast<VLUIConfirmLayer*>(child.get())) found = d;
  return found;
}

std::vector<std::string> SocialFixture::texts(const eng::Node& node) {
  std::vector<std::string> out;
  // A label's own text comes before its children's, and visibility is not considered.
  if (auto* l = dynamic_cast<const eng::TextLabel*>(&node)) out.push_back(l->string());
  for (const auto& child : node.children()) {
    auto more = texts(*child);
    out.insert(out.end(), more.begin(), more.end());
  }
  return out;
}

// Matches a label's whole text: "LV:7" is not found in "LV:7 (BBBBBB)".
bool SocialFixture::hasText(const eng::Node& node, const std::string& text) {
  for (const auto& t : texts(node))
    if (t == text) return true;
  return false;
}
