#include "TestGameServer.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <stdexcept>

#include "crypto/Digest.h"

namespace testsupport {

std::string TestGameServer::Request::header(const std::string& lowerName) const {
  auto it = headers.find(lowerName);
  return it == headers.end() ? std::string() : it->second;
}

TestGameServer::TestGameServer(std::string secret, std::string bundleVersion)
    : secret_(std::move(secret)), version_(std::move(bundleVersion)) {
  auto handler = [this](const httplib::Request& req, httplib::Response& res) { handle(req, res); };
  server_.Get(".*", handler);
  server_.Post(".*", handler);
  server_.set_keep_alive_max_count(1);
  port_ = server_.bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("test game server: cannot bind 127.0.0.1");
  thread_ = std::thread([this] { server_.listen_after_bind(); });
}

TestGameServer::~TestGameServer() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  released_.notify_all();
  server_.stop();
  if (thread_.joinable()) thread_.join();
}

std::string TestGameServer::origin() const { return "http://127.0.0.1:" + std::to_string(port_); }

void TestGameServer::setReply(const std::string& path, Reply reply) {
  std::lock_guard<std::mutex> lock(mutex_);
  replies_[path] = std::move(reply);
}

void TestGameServer::queueReply(const std::string& path, Reply reply) {
  std::lock_guard<std::mutex> lock(mutex_);
  queued_[path].push_back(std::move(reply));
}

std::vector<TestGameServer::Request> TestGameServer::requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return log_;
}

size_t TestGameServer::requestCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return log_.size();
}

TestGameServer::Request TestGameServer::last() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return log_.empty() ? Request{} : log_.back();
}

void TestGameServer::clearRequests() {
  std::lock_guard<std::mutex> lock(mutex_);
  log_.clear();
}

bool TestGameServer::isSignedPath(const std::string& path) {
  static const char* kUnsigned[] = {"/event2/",          "/team/result",      "/team/rank_all_team",
                                    "/team/rank_my_team", "/team/getProperty", "/tm.dat"};
  for (const char* prefix : kUnsigned)
    if (path.rfind(prefix, 0) == 0) return false;
  return true;
}

namespace {

// Splits "...&tstamp=<digits>&platform=ios&app_ver=<version>" off the end of a target.
bool timestampSuffix(const std::string& target, const std::string& version, int64_t* tstamp) {
  std::string tail = "&platform=ios&app_ver=" + version;
  if (target.size() < tail.size() || target.compare(target.size() - tail.size(), tail.size(), tail) != 0)
    return false;
  std::string head = target.substr(0, target.size() - tail.size());
  auto pos = head.rfind("&tstamp=");
  if (pos == std::string::npos) return false;
  std::string digits = head.substr(pos + 8);
  if (digits.empty() || digits.size() > 18 ||
      !std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isdigit(c); }))
    return false;
  *tstamp = std::stoll(digits);
  return true;
}

}  // namespace

void TestGameServer::handle(const httplib::Request& req, httplib::Response& res) {
  Request r;
  r.method = req.method;
  r.target = req.target;
  r.path = req.target.substr(0, req.target.find('?'));
  for (const auto& [name, value] : req.headers) {
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    r.headers[lower] = value;
  }
  r.body = req.body;
  r.isSigned = isSignedPath(r.path);
  if (r.isSigned) {
    std::string csum = r.header("x-csum");
    if (r.method == "POST") {
      // The upload signs its bare path; its time stamp travels in the body.
      r.checksumOk = csum == cry::sha256HexOfText(r.path + secret_);
      r.timestampOk = r.target == r.path;
    } else {
      r.checksumOk = csum == cry::sha256HexOfText(r.target + secret_);
      r.timestampOk = timestampSuffix(r.target, version_, &r.tstamp);
    }
  }

  Reply reply;
  bool found = false;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    log_.push_back(r);
    if (auto q = queued_.find(r.path); q != queued_.end() && !q->second.empty()) {
      reply = q->second.front();
      q->second.pop_front();
      found = true;
    } else if (auto it = replies_.find(r.path); it != replies_.end()) {
      reply = it->second;
      found = true;
    }
    if (found && reply.delaySeconds > 0) {
      released_.wait_for(lock, std::chrono::duration<double>(reply.delaySeconds), [this] { return stopping_; });
    }
  }
  if (r.isSigned && (!r.checksumOk || !r.timestampOk)) {
    res.status = 403;
    res.set_content("error:checksum", "text/plain");
    return;
  }
  if (!found) {
    res.status = 404;
    res.set_content("not found", "text/plain");
    return;
  }
  res.status = reply.status;
  for (const auto& [name, value] : reply.headers) res.set_header(name, value);
  res.set_content(reply.body, "text/plain");
}

std::string xmlPlist(const std::string& inner) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
         "<plist version=\"1.0\">\n" +
         inner + "\n</plist>\n";
}

}  // namespace testsupport
