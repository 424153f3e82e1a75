#pragma once
// A game server for the tests, on 127.0.0.1 at a free port. It speaks plain HTTP/1.1 itself (one
// request per connection) so that it sees every byte the client sends: HTTP libraries parse a
// "multipart/form-data" body before a handler sees it, and refuse the upload's body, which the
// game server takes as it is. It records every request, checks the
// signature of every signed one ("X-CSUM" over the time-stamped path and query followed by the
// shared secret, and the "&tstamp=...&platform=ios&app_ver=..." suffix), and answers with the
// canned reply set for the request's path. A signed request that fails its check is answered
// 403 "error:checksum". Replies can be delayed (to run into the client's time-out) or broken.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <set>
#include <thread>
#include <utility>
#include <vector>

namespace testsupport {

class TestGameServer {
 public:
  struct Reply {
    int status = 200;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
    double delaySeconds = 0;  // held back this long (released at once when the server stops)
    double trickleSeconds = 0;  // when set, the body goes out one byte at a time at this pace
    bool dropped = false;       // the connection is closed without an answer
  };

  struct Request {
    std::string method;
    std::string target;  // the request line's target, exactly as sent
    std::string path;    // target without the query
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;
    bool isSigned = false;     // the path is one of the signed ones
    bool checksumOk = false;   // "X-CSUM" matched
    bool timestampOk = false;  // the suffix was there, with the expected version
    int64_t tstamp = 0;        // its time stamp
    std::string header(const std::string& lowerName) const;
  };

  TestGameServer(std::string secret, std::string bundleVersion);
  ~TestGameServer();
  TestGameServer(const TestGameServer&) = delete;
  TestGameServer& operator=(const TestGameServer&) = delete;

  // "http://127.0.0.1:<port>"
  std::string origin() const;

  // The reply for a path (without the query); a path with no reply gets 404.
  void setReply(const std::string& path, Reply reply);
  void setReply(const std::string& path, std::string body) { setReply(path, Reply{200, std::move(body), {}, 0}); }
  // Replies used once each, in order, before the path's standing reply.
  void queueReply(const std::string& path, Reply reply);

  std::vector<Request> requests() const;
  size_t requestCount() const;
  // The last request, or one with an empty method when none came.
  Request last() const;
  void clearRequests();

  // Whether a path is signed with "X-CSUM" (everything but the event requests and the server-time file).
  static bool isSignedPath(const std::string& path);

 private:
  void acceptLoop();
  void serve(int fd);
  Reply answer(Request& r);

  std::string secret_;
  std::string version_;
  int listenFd_ = -1;
  int port_ = 0;
  std::thread acceptor_;
  std::set<int> open_;          // connections being served
  std::condition_variable idle_;  // signalled when open_ empties

  mutable std::mutex mutex_;
  std::condition_variable released_;
  bool stopping_ = false;
  std::map<std::string, Reply> replies_;
  std::map<std::string, std::deque<Reply>> queued_;
  std::vector<Request> log_;
};

// Canned property-list texts.
std::string xmlPlist(const std::string& inner);  // the XML header and <plist> around inner

}  // namespace testsupport
