#include "foundation/MockTransport.h"

#include <algorithm>
#include <cstdlib>

namespace fnd {

MockReply MockReply::text(std::string_view body, int status, std::vector<std::pair<std::string, std::string>> headers) {
  MockReply r;
  r.status = status;
  r.headers = std::move(headers);
  r.body.assign(body.begin(), body.end());
  return r;
}

MockReply MockReply::failure(URLError::Code code, std::string message) {
  MockReply r;
  r.error = URLError{code, std::move(message)};
  return r;
}

void MockTransport::route(std::string regex, MockReply reply) {
  route(std::move(regex), Handler([reply](const URLRequest&) { return reply; }));
}

void MockTransport::route(std::string regex, Handler handler) {
  std::lock_guard<std::mutex> lock(mutex_);
  routes_.push_back({std::regex(regex), std::move(handler)});
}

void MockTransport::clearRoutes() {
  std::lock_guard<std::mutex> lock(mutex_);
  routes_.clear();
}

std::vector<URLRequest> MockTransport::log() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return log_;
}

void MockTransport::clearLog() {
  std::lock_guard<std::mutex> lock(mutex_);
  log_.clear();
}

size_t MockTransport::count(const std::string& regex) const {
  std::regex re(regex);
  std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<size_t>(std::count_if(log_.begin(), log_.end(),
                                           [&](const URLRequest& r) { return std::regex_search(r.url, re); }));
}

void MockTransport::perform(const URLRequest& request, const std::function<void(const URLResponse&)>& onResponse,
                            const std::function<bool(std::span<const uint8_t>)>& onData,
                            const std::function<void(std::optional<URLError>)>& onDone,
                            const std::atomic<bool>* cancel) {
  Handler handler;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    log_.push_back(request);
    for (auto it = routes_.rbegin(); it != routes_.rend(); ++it)
      if (std::regex_search(request.url, it->pattern)) {
        handler = it->handler;
        break;
      }
  }
  auto cancelled = [&] { return cancel && cancel->load(); };
  if (!handler) {
    onDone(URLError{URLError::Code::CannotConnect, "no route answers " + request.url});
    return;
  }
  MockReply reply = handler(request);  // outside the lock: a handler may look at the log
  if (reply.error) {
    onDone(reply.error);
    return;
  }
  if (cancelled()) {
    onDone(URLError{URLError::Code::Cancelled, "cancelled"});
    return;
  }
  URLResponse response;
  response.status = reply.status;
  response.url = request.url;
  response.headers = reply.headers;
  if (auto length = response.header("Content-Length")) {
    response.expectedLength = std::atoll(length->c_str());
  } else {
    response.expectedLength = static_cast<int64_t>(reply.body.size());
  }
  response.suggestedFilename = suggestedFileName(response.header("Content-Disposition").value_or(""), request.url);
  onResponse(response);
  if (request.method != "HEAD" && !reply.body.empty()) {
    size_t step = reply.chunkSize ? reply.chunkSize : reply.body.size();
    for (size_t at = 0; at < reply.body.size(); at += step) {
      if (cancelled()) {
        onDone(URLError{URLError::Code::Cancelled, "cancelled"});
        return;
      }
      size_t n = std::min(step, reply.body.size() - at);
      if (!onData(std::span<const uint8_t>(reply.body.data() + at, n))) {
        onDone(URLError{URLError::Code::Cancelled, "cancelled"});
        return;
      }
    }
  }
  onDone(std::nullopt);
}

}  // namespace fnd
