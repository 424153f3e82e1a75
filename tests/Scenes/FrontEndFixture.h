#pragma once
// The front end over a real game, headless: the farm fixture's player, tables and clock, a
// game-server client whose network is reachable (or not), and one cpp-httplib server on 127.0.0.1
// standing in for the static-content host, the help pages host and the contact hosts, with the
// settings naming it. Replies are set per path; every request is kept.
#include <httplib.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/FarmSceneFixture.h"
#include "tessaly/NetworkClass.h"
#include "tessaly/Reachability.h"
#include "tessaly/UserNetworkPlayer.h"

namespace frontendtest {

struct Reply {
  int status = 200;
  std::string body;
};

class HostServer {
 public:
  HostServer();
  ~HostServer();
  std::string origin() const { return "http://127.0.0.1:" + std::to_string(port_); }
  // A path's reply (404 for a path without one); a handler sees the query.
  void set(const std::string& path, Reply reply);
  void set(const std::string& path, std::function<Reply(const httplib::Request&)> handler);
  // "METHOD path?query" of each request so far.
  std::vector<std::string> requests() const;
  // The targets (path and query) of the requests to a path.
  std::vector<std::string> targets(const std::string& path) const;

 private:
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  mutable std::mutex mutex_;
  std::map<std::string, std::function<Reply(const httplib::Request&)>> routes_;
  std::vector<std::pair<std::string, std::string>> log_;  // method, target
};

// The HTTP date of the game's clock now ("Sat, 01 Jun 2013 09:05:00 GMT").
std::string httpDateNow();

class FrontEndFixture : public FarmSceneFixture {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Whether the network is reachable at the start (default: yes).
  virtual bool online() const { return true; }

  // Runs `layer` in a new scene in place of the running one.
  void show(eng::Node* layer);
  // Runs the engine until `done` holds (each step a frame), at most `seconds` of game time.
  bool stepUntil(const std::function<bool()>& done, double seconds = 10);
  // A tap at a point of the view (origin top left), delivered by the next frame.
  void tapView(eng::Vec2 viewPoint);
  // The effects played since the fixture began (or since clearSounds()).
  std::vector<std::string> sounds() const { return audio->playedEffects(); }
  void clearSounds() { audio->clearCalls(); }
  eng::Node* running() const;
  // The record in the save file of slot 0, or null when there is none that reads.
  fnd::RefPtr<UserData> savedRecord() const;

  HostServer host;
  fnd::RefPtr<NetworkClass> net;
  tessaly::ManualReachability* reach = nullptr;
  std::unique_ptr<UserNetworkPlayer> player;
  std::vector<std::string> logs;
};

}  // namespace frontendtest
