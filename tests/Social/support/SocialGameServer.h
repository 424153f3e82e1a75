#pragma once
// The game server of the social screens, for tests: cpp-httplib on 127.0.0.1 at a free port. It
// checks every request's signature ("X-CSUM" = SHA-256 of the time-stamped path and query followed
// by the shared secret, and the "&tstamp=..&platform=ios&app_ver=.." suffix) and answers a request
// that fails it with 403 "error:checksum". It serves the farm lists, the farm download, the
// friend request (any reply a test sets, the error words included), the friend and activity lists,
// the friend answers, the two counters and the registration. Every request is recorded.
#include <httplib.h>

#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace socialtest {

class SocialGameServer {
 public:
  struct Reply {
    int status = 200;
    std::string body;
    double delaySeconds = 0;
  };
  struct Request {
    std::string path;
    std::map<std::string, std::string> query;
    bool signatureOk = false;
    std::string param(const std::string& key) const {
      auto it = query.find(key);
      return it == query.end() ? std::string() : it->second;
    }
  };

  SocialGameServer(std::string secret, std::string bundleVersion);
  ~SocialGameServer();
  std::string origin() const { return "http://127.0.0.1:" + std::to_string(port_); }

  // The reply of an endpoint, chosen by its path and, where the path serves several, by one
  // query value ("/list2/random" by "type", "/list2/get_apply" by "type", "/farm2/dl" by "code").
  void setReply(const std::string& path, Reply reply, const std::string& selector = "");
  void setReply(const std::string& path, std::string body, const std::string& selector = "") {
    setReply(path, Reply{200, std::move(body), 0}, selector);
  }

  std::vector<Request> requests() const;
  size_t count(const std::string& path) const;
  // Every request so far was signed correctly.
  bool allSigned() const;
  // Stops answering at once (delayed replies are let go).
  void stop();

 private:
  void handle(const httplib::Request& req, httplib::Response& res);
  std::string secret_, version_;
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  mutable std::mutex mutex_;
  std::map<std::string, Reply> replies_;
  std::vector<Request> log_;
  bool stopping_ = false;
};

// A property list (XML) of rows given as JSON-like values, through the game's own writer.
std::string xmlRows(const std::string& innerDicts);

}  // namespace socialtest
