/*
 * Answers HTTP requests on its own thread from a table of replies that tests fill, and logs each
 * request with the verdict on its signature. A request is logged first, then refused if badly
 * signed, then delayed and answered. One mutex guards the table, the log and the stop flag,
 * because handlers run on the server's threads while the test reads and writes from its own.
 */
#include "SocialGameServer.h"

#include <chrono>

#include "crypto/Digest.h"

namespace socialtest {

namespace {
// The key of a reply: the path, with the selecting query value for the paths that serve several.
std::string keyOf(const std::string& path, const std::string& selector) { return selector.empty() ? path : path + "#" + selector; }
const std::map<std::string, std::string> kSelectors = {
    {"/list2/random", "type"}, {"/list2/get_apply", "type"}, {"/farm2/dl", "code"}};
}  // namespace

SocialGameServer::SocialGameServer(std::string secret, std::string bundleVersion)
    : secret_(std::move(secret)), version_(std::move(bundleVersion)) {
  server_.Get(".*", [this](const httplib::Request& req, httplib::Response& res) { handle(req, res); });
  // Binding before the thread starts makes the port known to origin() at once. The loop below then
  // waits about a second at most for the listener to run.
  port_ = server_.bind_to_any_port("127.0.0.1");
  thread_ = std::thread([this] { server_.listen_after_bind(); });
  for (int i = 0; i < 500 && !server_.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

SocialGameServer::~SocialGameServer() {
  // The listening thread returns only once the server is stopped, so the join must come second. An
  // earlier stop() by the test does no harm.
  stop();
  if (thread_.joinable()) thread_.join();
}

void SocialGameServer::stop() {
  {
    // The flag is set before the server stops, so a handler sleeping through a delay sees it and
    // finishes.
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  server_.stop();
}

void SocialGameServer::setReply(const std::string& path, Reply reply, const std::string& selector) {
  std::lock_guard<std::mutex> lock(mutex_);
  replies_[keyOf(path, selector)] = std::move(reply);
}

void SocialGameServer::handle(const httplib::Request& req, httplib::Response& res) {
  Request r;
  r.path = req.path;
  for (const auto& [k, v] : req.params) r.query[k] = v;
  // The signature covers the target exactly as sent.
  const std::string target = req.target.empty() ? req.path : req.target;
  const std::string suffix = "&platform=ios&app_ver=" + version_;
  // The size test must precede the subtraction, which would wrap around for a target shorter than
  // the suffix. "&tstamp=" needs its ampersand, so the stamp must follow another parameter.
  const bool stamped = target.find("&tstamp=") != std::string::npos && target.size() >= suffix.size() &&
                       target.compare(target.size() - suffix.size(), suffix.size(), suffix) == 0;
  r.signatureOk = stamped && req.get_header_value("X-CSUM") == cry::sha256HexOfText(target + secret_);
  Reply reply{404, "", 0};
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Logged before any refusal, so count() and allSigned() see badly signed requests too.
    log_.push_back(r);
    std::string selector;
    // With type=1, "/list2/random" is looked up as "/list2/random#1", then under the bare path,
    // and otherwise gets the 404. The reply is copied, so the delay runs without the lock.
    if (auto it = kSelectors.find(r.path); it != kSelectors.end()) selector = r.param(it->second);
    if (auto it = replies_.find(keyOf(r.path, selector)); it != replies_.end()) reply = it->second;
    else if (auto it2 = replies_.find(r.path); it2 != replies_.end()) reply = it2->second;
  }
  if (!r.signatureOk) {
    res.status = 403;
    res.set_content("error:checksum", "text/plain");
    return;
  }
  // Sleeps in 10 ms slices to notice a stop soon; the reply is still filled in after the break.
  for (double waited = 0; waited < reply.delaySeconds; waited += 0.01) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (stopping_) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  res.status = reply.status;
  res.set_content(reply.body, "application/octet-stream");
}

std::vector<SocialGameServer::Request> SocialGameServer::requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return log_;
}

size_t SocialGameServer::count(const std::string& path) const {
  std::lock_guard<std::mutex> lock(mutex_);
  size_t n = 0;
  for (const auto& r : log_) n += r.path == path;
  return n;
}

bool SocialGameServer::allSigned() const {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const auto& r : log_)
    if (!r.signatureOk) return false;
  // An empty log counts as false, so a test that sent nothing cannot pass by accident.
  return !log_.empty();
}

// The rows are pasted in unescaped, so callers supply valid XML. An empty string gives an empty
// array.
std::string xmlRows(const std::string& innerDicts) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
         "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist version=\"1.0\"><array>" +
         innerDicts + "</array></plist>";
}

}  // namespace socialtest
