// The built game, headless, against one server on 127.0.0.1 that stands for every host it talks to
// (game server, log server, static-content host): one that accepts every request and never
// answers, and one whose every reply is chunked and never ends. Neither holds the run past the one
// registration the launch may wait for, nor drives its memory past the replies' caps: the endless
// replies add less than the largest cap to what a launch against a server that refuses everything
// keeps.
#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

#include "GameRun.h"
#include "foundation/Url.h"
#include "LoopbackServer.h"
#include "TestSupport.h"

namespace {

namespace fs = std::filesystem;

class HostileServer {
 public:
  enum class Kind { Silent, Endless, Refusing };

  explicit HostileServer(Kind kind) {
    auto answer = [this, kind](const httplib::Request&, httplib::Response& res) {
      if (kind == Kind::Refusing) {
        res.status = 404;
        return;
      }
      if (kind == Kind::Silent) {
        // Holds the request, bounded, until the test ends.
        std::unique_lock<std::mutex> lock(mutex_);
        released_.wait_for(lock, std::chrono::seconds(90), [this] { return release_; });
        return;
      }
      // 64 KB chunks as fast as the client reads, at most 100 MB a reply.
      res.set_chunked_content_provider("text/plain", [](size_t offset, httplib::DataSink& sink) {
        static const std::string chunk(64 << 10, '7');
        return offset < (100u << 20) && sink.write(chunk.data(), chunk.size());
      });
    };
    server_.Get(".*", answer);
    server_.Post(".*", answer);
    EXPECT_TRUE(loopback_.start());
  }
  ~HostileServer() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      release_ = true;
    }
    released_.notify_all();
    loopback_.stop();
  }
  std::string origin() const { return loopback_.origin(); }

 private:
  httplib::Server server_;
  testsupport::LoopbackServer loopback_{server_};
  std::mutex mutex_;
  std::condition_variable released_;
  bool release_ = false;
};

struct Outcome {
  int status = -1;
  double seconds = 0;
  long maxResidentKB = 0;  // the game's peak resident memory
  std::string log;
};

// A first launch of the game (a new player) on the farm for 120 frames, every host at `origin`,
// killed after 120 s at the latest.
Outcome runAgainst(const std::string& origin, const fs::path& folder) {
  const fs::path home = folder / "home", settings = folder / "settings.json", out = folder / "game.log";
  fs::create_directories(home / "Documents");
  nlohmann::json s;
  s["server_domain"] = "127.0.0.1";
  for (const char* host : {"game_server", "test_game_server", "log_server", "debug_log_server", "static_host",
                           "push_service", "help_host", "contact_host", "contact_api_host"})
    s[host] = origin;
  testsupport::writeFile(settings, s.dump(2));
  // A sanitizer holds freed memory back for a while to catch late uses of it; that memory is the
  // sanitizer's, not the game's, so the game runs here without that quarantine.
  const char* sanitizer = std::getenv("ASAN_OPTIONS");
  const std::string asan = std::string(sanitizer && *sanitizer ? sanitizer + std::string(":") : "") +
                           "quarantine_size_mb=0:thread_local_quarantine_size_kb=0";
  const std::string command = "cd '" + folder.string() + "' && exec env ASAN_OPTIONS='" + asan +
                              "' TZ=UTC LANG=C.UTF-8 LC_ALL=C.UTF-8 MIREL_LANGUAGES=en SDL_AUDIODRIVER=dummy "
                              "timeout -s KILL 120 '" + std::string(MIREL_BINARY_DIR) + "/mirel' --settings '" +
                              settings.string() + "' --home '" + home.string() + "' --farm --frames 120 >'" +
                              out.string() + "' 2>&1";
  Outcome o;
  const auto started = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  if (pid < 0) return o;
  int raw = 0;
  rusage usage{};
  // The usage of the shell includes the game's, which it waited for.
  if (wait4(pid, &raw, 0, &usage) == pid && WIFEXITED(raw)) o.status = WEXITSTATUS(raw);
  o.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  o.maxResidentKB = usage.ru_maxrss;
  o.log = e2e::fileText(out);
  return o;
}

// A first launch of the game (a new player) against a hostile server. The launch registers (up to
// 30 s without an answer), the farm's activity refresh would register again, and the exit would
// wait for the registration threads.
Outcome firstLaunchAgainst(HostileServer::Kind kind) {
  testsupport::ScratchDir scratch;
  HostileServer server(kind);
  return runAgainst(server.origin(), scratch.path());
}

bool haveBinary() { return fs::exists(fs::path(MIREL_BINARY_DIR) / "mirel"); }

TEST(HostileServer, ASilentServerHoldsTheRunNoLongerThanTheLaunchsRegistration) {
  if (!haveBinary()) GTEST_SKIP() << "the game binary is not built";
  const Outcome o = firstLaunchAgainst(HostileServer::Kind::Silent);
  EXPECT_EQ(o.status, 0) << o.log;
  EXPECT_LT(o.seconds, 45) << o.log;
  EXPECT_NE(o.log.find("farm: the player starts in the farm's tutorial"), std::string::npos) << o.log;
}

TEST(HostileServer, EndlessRepliesStopAtTheirCapsAndMemoryStaysBounded) {
  if (!haveBinary()) GTEST_SKIP() << "the game binary is not built";
  const Outcome refused = firstLaunchAgainst(HostileServer::Kind::Refusing);
  ASSERT_EQ(refused.status, 0) << refused.log;
  ASSERT_GT(refused.maxResidentKB, 0);
  const Outcome o = firstLaunchAgainst(HostileServer::Kind::Endless);
  EXPECT_EQ(o.status, 0) << o.log;
  EXPECT_LT(o.seconds, 45) << o.log;
  EXPECT_GT(o.maxResidentKB, 0);
  EXPECT_LT(o.maxResidentKB - refused.maxResidentKB, fnd::kMaxResponseBytes / 1024)
      << o.maxResidentKB << " KB against " << refused.maxResidentKB << " KB\n"
      << o.log;
  EXPECT_NE(o.log.find("too large"), std::string::npos) << o.log;
}

}  // namespace
