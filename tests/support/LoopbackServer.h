#pragma once
// Runs a cpp-httplib server on a loopback address (127.0.0.1 unless told; every 127.x.y.z is one),
// at a free port, on a thread of its own until stop() (or the destructor). The test gives the
// server its routes before start().
#include <httplib.h>

#include <chrono>
#include <string>
#include <thread>

namespace testsupport {

class LoopbackServer {
 public:
  explicit LoopbackServer(httplib::Server& server, std::string address = "127.0.0.1")
      : server_(server), address_(std::move(address)) {}
  ~LoopbackServer() { stop(); }
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  // True once the server listens (within a second).
  bool start() {
    port_ = server_.bind_to_any_port(address_);
    if (port_ <= 0) return false;
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    for (int i = 0; i < 500 && !server_.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return server_.is_running();
  }
  void stop() {
    server_.stop();
    if (thread_.joinable()) thread_.join();
  }
  int port() const { return port_; }
  std::string origin() const { return "http://" + address_ + ":" + std::to_string(port_); }

 private:
  httplib::Server& server_;
  std::string address_;
  std::thread thread_;
  int port_ = 0;
};

}  // namespace testsupport
