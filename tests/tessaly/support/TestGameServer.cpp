#include "TestGameServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <sstream>
#include <stdexcept>

#include "crypto/Digest.h"

namespace testsupport {

std::string TestGameServer::Request::header(const std::string& lowerName) const {
  auto it = headers.find(lowerName);
  return it == headers.end() ? std::string() : it->second;
}

TestGameServer::TestGameServer(std::string secret, std::string bundleVersion)
    : secret_(std::move(secret)), version_(std::move(bundleVersion)) {
  listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listenFd_ < 0) throw std::runtime_error("test game server: no socket");
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  socklen_t len = sizeof addr;
  if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listenFd_, 64) != 0 ||
      ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    ::close(listenFd_);
    throw std::runtime_error("test game server: cannot listen on 127.0.0.1");
  }
  port_ = ntohs(addr.sin_port);
  acceptor_ = std::thread([this] { acceptLoop(); });
}

TestGameServer::~TestGameServer() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  released_.notify_all();
  if (acceptor_.joinable()) acceptor_.join();
  ::close(listenFd_);
  // Wait for the connections still being answered: held and trickled replies were released
  // above, and a silent client is dropped after a few seconds.
  std::unique_lock<std::mutex> lock(mutex_);
  idle_.wait(lock, [this] { return open_.empty(); });
}

void TestGameServer::acceptLoop() {
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (stopping_) return;
    }
    pollfd p{listenFd_, POLLIN, 0};
    if (::poll(&p, 1, 50) <= 0) continue;
    int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      open_.insert(fd);
    }
    std::thread([this, fd] {
      serve(fd);
      ::close(fd);
      std::lock_guard<std::mutex> lock(mutex_);
      open_.erase(fd);
      idle_.notify_all();
    }).detach();
  }
}

namespace {

constexpr size_t kMaxHeader = 64 * 1024;
constexpr size_t kMaxBody = 16 * 1024 * 1024;

// Reads what arrives within a few seconds; false on end of stream, error or silence.
bool readSome(int fd, std::string& into) {
  pollfd p{fd, POLLIN, 0};
  if (::poll(&p, 1, 5000) <= 0) return false;
  char buf[16384];
  ssize_t n = ::recv(fd, buf, sizeof buf, 0);
  if (n <= 0) return false;
  into.append(buf, size_t(n));
  return true;
}

void writeAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n <= 0) return;
    done += size_t(n);
  }
}

const char* reasonPhrase(int status) {
  switch (status) {
    case 200: return "OK";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
  }
}

}  // namespace

void TestGameServer::serve(int fd) {
  std::string in;
  size_t headerEnd;
  while ((headerEnd = in.find("\r\n\r\n")) == std::string::npos) {
    if (in.size() > kMaxHeader || !readSome(fd, in)) return;
  }
  Request r;
  std::istringstream head(in.substr(0, headerEnd));
  std::string line;
  std::getline(head, line);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  std::istringstream requestLine(line);
  std::string version;
  requestLine >> r.method >> r.target >> version;
  if (r.method.empty() || r.target.empty()) return;
  while (std::getline(head, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string name = line.substr(0, colon);
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    std::string value = line.substr(colon + 1);
    value.erase(0, value.find_first_not_of(' '));
    r.headers[name] = value;
  }
  size_t length = 0;
  if (auto it = r.headers.find("content-length"); it != r.headers.end()) length = std::stoull(it->second);
  if (length > kMaxBody) return;
  if (r.header("expect") == "100-continue") writeAll(fd, "HTTP/1.1 100 Continue\r\n\r\n");
  r.body = in.substr(headerEnd + 4);
  while (r.body.size() < length) {
    if (!readSome(fd, r.body)) return;
  }
  r.body.resize(length);

  Reply reply = answer(r);
  if (reply.dropped) return;
  std::string out = "HTTP/1.1 " + std::to_string(reply.status) + " " + reasonPhrase(reply.status) + "\r\n";
  bool hasType = false;
  for (const auto& [name, value] : reply.headers) {
    out += name + ": " + value + "\r\n";
    if (name == "Content-Type") hasType = true;
  }
  if (!hasType) out += "Content-Type: text/plain\r\n";
  out += "Content-Length: " + std::to_string(reply.body.size()) + "\r\nConnection: close\r\n\r\n";
  if (r.method == "HEAD") {
    writeAll(fd, out);
    return;
  }
  if (reply.trickleSeconds <= 0) {
    writeAll(fd, out + reply.body);
    return;
  }
  writeAll(fd, out);
  for (char c : reply.body) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      if (released_.wait_for(lock, std::chrono::duration<double>(reply.trickleSeconds), [this] { return stopping_; }))
        return;
    }
    if (::send(fd, &c, 1, MSG_NOSIGNAL) != 1) return;
  }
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

TestGameServer::Reply TestGameServer::answer(Request& r) {
  r.path = r.target.substr(0, r.target.find('?'));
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
  if (r.isSigned && (!r.checksumOk || !r.timestampOk)) return Reply{403, "error:checksum", {}, 0};
  if (!found) return Reply{404, "not found", {}, 0};
  return reply;
}

std::string xmlPlist(const std::string& inner) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
         "<plist version=\"1.0\">\n" +
         inner + "\n</plist>\n";
}

}  // namespace testsupport
