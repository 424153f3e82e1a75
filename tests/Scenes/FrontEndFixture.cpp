/*
 * Runs front-end screens headless against a loopback HTTP server. The server answers on its own
 * threads from a table of handlers by path, so routes and log share one mutex, while the engine
 * moves on when a test steps frames. SetUp builds on the farm fixture, points settings and network
 * client at the server and puts that client into the shared game context. TearDown lets background
 * work finish before it takes these apart. The stepping helper sleeps briefly between frames so
 * that both sides can meet.
 */
#include "FrontEndFixture.h"

#include <chrono>

#include "Data/SaveFile.h"
#include "Scenes/OpeningScene.h"
#include "TestGameContext.h"
#include "User.h"
#include "foundation/Files.h"
#include "Scenes/OptionScene.h"
#include "Util/VLUtil.h"
#include "engine/Director.h"
#include "engine/EngineView.h"
#include "foundation/DateFormatter.h"
#include "foundation/RunLoop.h"
#include "foundation/Settings.h"
#include "foundation/UserDefaults.h"
#include "ui/View.h"

namespace frontendtest {

HostServer::HostServer() {
  auto answer = [this](const httplib::Request& req, httplib::Response& res) {
    std::function<Reply(const httplib::Request&)> route;
    {
      // The lock covers the log and the lookup. The handler is copied out and runs after release,
      // so it may call back into this server without a deadlock; a request without a route is
      // logged too.
      std::lock_guard<std::mutex> lock(mutex_);
      log_.emplace_back(req.method, req.target.empty() ? req.path : req.target);
      if (auto it = routes_.find(req.path); it != routes_.end()) route = it->second;
    }
    if (!route) {
      res.status = 404;
      return;
    }
    const Reply reply = route(req);
    res.status = reply.status;
    if (req.path == "/tm.dat") res.set_header("Date", httpDateNow());
    res.set_content(reply.body, "text/plain; charset=utf-8");
  };
  server_.Get(".*", answer);
  server_.Post(".*", answer);
  // Binding before the thread starts fixes the port, so origin() is right as soon as the
  // constructor returns. The loop below waits about a second at most (500 times 2 ms) for the
  // listener.
  port_ = server_.bind_to_any_port("127.0.0.1");
  server_.set_read_timeout(5, 0);
  server_.set_write_timeout(5, 0);
  thread_ = std::thread([this] { server_.listen_after_bind(); });
  for (int i = 0; i < 500 && !server_.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

HostServer::~HostServer() {
  // Stopping makes the listening call return so that the join can finish; destroying a thread
  // still joinable would end the process.
  server_.stop();
  if (thread_.joinable()) thread_.join();
}

void HostServer::set(const std::string& path, Reply reply) {
  set(path, [reply](const httplib::Request&) { return reply; });
}

void HostServer::set(const std::string& path, std::function<Reply(const httplib::Request&)> handler) {
  std::lock_guard<std::mutex> lock(mutex_);
  routes_[path] = std::move(handler);
}

std::vector<std::string> HostServer::requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::string> out;
  for (const auto& [method, target] : log_) out.push_back(method + " " + target);
  return out;
}

std::vector<std::string> HostServer::targets(const std::string& path) const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::string> out;
  // A path matches when the target ends there or goes on with a query: "/a" takes "/a?x=1" but not
  // "/ab".
  for (const auto& [method, target] : log_)
    if (target.compare(0, path.size(), path) == 0 && (target.size() == path.size() || target[path.size()] == '?'))
      out.push_back(target);
  return out;
}

std::string httpDateNow() {
  fnd::DateFormatter f("EEE',' dd MMM yyyy HH':'mm':'ss 'GMT'", fnd::TimeZone::named("GMT"), fnd::Locale::named("en_US"));
  return f.string(fnd::Date::now());
}

void FrontEndFixture::SetUp() {
  FarmSceneFixture::SetUp();
  if (HasFatalFailure()) return;
  fnd::Settings& s = fnd::Settings::shared();
  s.set("server_domain", "127.0.0.1");
  for (const char* key : {"static_host", "help_host", "contact_host", "contact_api_host"}) s.set(key, host.origin());
  fnd::UserDefaults::standard().remove(OpeningScene::kNoticeTextKey);
  NetworkClass::Config config;
  config.serverDomain = "127.0.0.1";
  config.gameServer = host.origin();
  config.testGameServer = host.origin();
  config.bundleVersion = "1.5";
  config.staticHost = host.origin();
  auto watcher = std::make_unique<tessaly::ManualReachability>(online() ? std::optional<uint32_t>(tessaly::kFlagReachable)
                                                                        : std::optional<uint32_t>(0));
  // The raw pointer is taken before the move, since the client owns the watcher afterwards; it is
  // good only while the client keeps it.
  reach = watcher.get();
  net = fnd::makeRef<NetworkClass>(config, std::move(watcher));
  player = std::make_unique<UserNetworkPlayer>([] { return VLUtil::sharedUser(); }, [] { return std::string("Farm"); });
  net->setPlayerSource([this] { return player.get(); });
  net->startNotifier();
  testsupport::gameContext().network = net;
  testsupport::gameContext().usageSink = [this](std::string_view e) { logs.emplace_back(e); };
  host.set("/tm.dat", Reply{200, "tm"});
}

void FrontEndFixture::TearDown() {
  // Background work and its main-loop callbacks may still use the client and the player, so both
  // are finished before either is let go. The client goes first, as its player source reads the
  // player.
  EXPECT_TRUE(fnd::dispatch::waitForBackgroundWork(35));
  fnd::RunLoop::main().drain();
  eng::Director::shared().reset();
  ui::EngineHostView::shared().reset();
  OpeningScene::setFarmSceneMaker(nullptr);
  OptionScene::setUserReplacer(nullptr);
  fnd::Settings& s = fnd::Settings::shared();
  s.reload();
  fnd::UserDefaults::standard().remove(OpeningScene::kNoticeTextKey);
  net = nullptr;
  FarmSceneFixture::TearDown();
  player = nullptr;
}

void FrontEndFixture::show(eng::Node* layer) {
  fnd::RefPtr<eng::Scene> next = eng::Scene::create();
  next->addChild(layer, 0, 0);
  eng::Director::shared().replaceScene(next.get());
  stepFrames(1);
}

bool FrontEndFixture::stepUntil(const std::function<bool()>& done, double seconds) {
  const int frames = int(seconds * 60);
  // The condition is tested before each frame and once more after the last, so 10 seconds allow
  // 600 frames and 0 still gives one test.
  for (int i = 0; i < frames; ++i) {
    if (done()) return true;
    // The servers answer on their own threads: give them a moment between frames.
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
    stepFrames(1);
  }
  return done();
}

void FrontEndFixture::tapView(eng::Vec2 p) {
  eng::EngineView& view = eng::Director::shared().view();
  view.queueTouch(eng::TouchPhase::Began, 1, p);
  view.queueTouch(eng::TouchPhase::Ended, 1, p);
  stepFrames(1);
}

eng::Node* FrontEndFixture::running() const {
  eng::Scene* scene = eng::Director::shared().runningScene();
  return scene && !scene->children().empty() ? scene->children().front().get() : nullptr;
}

fnd::RefPtr<UserData> FrontEndFixture::savedRecord() const {
  auto bytes = fnd::files::readAll(User::savePathForSlot(0));
  if (!bytes) return nullptr;
  return SaveFile::decode(*bytes, User::cipherKey().reveal()).record;
}

}  // namespace frontendtest
