#pragma once
// An in-process network for tests: requests are answered by the first route whose regular
// expression matches somewhere in the URL (routes added later are tried first, so a test can
// override a general route), and every request is logged. A request no route matches fails as
// if the host could not be reached.

#include <functional>
#include <mutex>
#include <regex>
#include <string>
#include <vector>

#include "foundation/Transport.h"

namespace fnd {

struct MockReply {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::vector<uint8_t> body;
  std::optional<URLError> error;  // a transport failure instead of a reply
  size_t chunkSize = 0;           // deliver the body in chunks of this size (0: one chunk)

  static MockReply text(std::string_view body, int status = 200,
                        std::vector<std::pair<std::string, std::string>> headers = {});
  static MockReply failure(URLError::Code code, std::string message);
};

class MockTransport : public Transport {
 public:
  using Handler = std::function<MockReply(const URLRequest&)>;

  void route(std::string regex, MockReply reply);
  void route(std::string regex, Handler handler);
  void clearRoutes();

  std::vector<URLRequest> log() const;
  void clearLog();
  // Requests logged whose URL matches the regular expression.
  size_t count(const std::string& regex) const;

  void perform(const URLRequest& request, const std::function<void(const URLResponse&)>& onResponse,
               const std::function<bool(std::span<const uint8_t>)>& onData,
               const std::function<void(std::optional<URLError>)>& onDone,
               const std::atomic<bool>* cancel) override;

 private:
  struct Route {
    std::regex pattern;
    Handler handler;
  };
  mutable std::mutex mutex_;
  std::vector<Route> routes_;
  std::vector<URLRequest> log_;
};

}  // namespace fnd
