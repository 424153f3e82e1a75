#include "tessaly/PlatformGlue.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <span>
#include <system_error>
#include <thread>
#include <map>

#include "crypto/Random.h"
#include "crypto/Uuid.h"
#include "foundation/Clock.h"
#include "foundation/DateFormatter.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Plist.h"
#include "foundation/RunLoop.h"
#include "foundation/Transport.h"
#include "tessaly/Replies.h"

namespace tessaly::glue {

double nowUnix() { return fnd::Clock::shared().now().unix(); }

int64_t bootTimeUnix() { return fnd::Clock::shared().bootTimeUnix(); }

std::string newUUID() { return cry::newUuidString(); }

int32_t random31() { return cry::Random::shared().random(); }

std::string localTimeStamp(double unixSeconds) {
  fnd::DateFormatter f("yyyy-MM-dd'T'HH:mm:ssZ");
  return f.string(fnd::Date::fromUnix(std::floor(unixSeconds)));
}

std::string utcTimeStamp(double unixSeconds) {
  fnd::DateFormatter f("yyyy-MM-dd'T'HH:mm:ss", fnd::TimeZone::named("UTC").value_or(fnd::TimeZone::gmt()));
  return f.string(fnd::Date::fromUnix(std::floor(unixSeconds)));
}

std::optional<double> parseHttpDate(const std::string& text) {
  fnd::DateFormatter f("EEE',' dd MMM yyyy HH':'mm':'ss 'GMT'", fnd::TimeZone::gmt(), fnd::Locale::named("en_US"));
  auto date = f.parse(text);
  if (!date) return std::nullopt;
  return date->unix();
}

namespace {

// One request in flight: the worker fills the result; the caller waits until the deadline.
struct Pending {
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;
  fnd::URLResult result;
  std::atomic<bool> cancel{false};
};

// Runs on the worker: the whole exchange, then the hand-over to the waiting caller.
void performRequest(std::shared_ptr<Pending> pending, std::shared_ptr<fnd::Transport> transport,
                    fnd::URLRequest request) {
  fnd::URLResult r;
  try {
    transport->perform(
        request, [&](const fnd::URLResponse& response) { r.response = response; },
        [&](std::span<const uint8_t> chunk) {
          if (int64_t(r.data.size() + chunk.size()) > fnd::kMaxResponseBytes) return false;
          r.data.insert(r.data.end(), chunk.begin(), chunk.end());
          return true;
        },
        [&](std::optional<fnd::URLError> error) { r.error = std::move(error); }, &pending->cancel);
  } catch (const std::exception& e) {
    r = fnd::URLResult{};
    r.error = fnd::URLError{fnd::URLError::Code::Other, e.what()};
  }
  std::lock_guard<std::mutex> lock(pending->mutex);
  pending->result = std::move(r);
  pending->done = true;
  pending->finished.notify_all();
}

}  // namespace

fnd::URLResult sendSync(fnd::URLSession* session, const fnd::URLRequest& request) {
  // The transport's time-out counts seconds without progress, so a server that trickles its
  // reply could hold the caller far longer. The request runs on a worker thread and the caller
  // waits at most the request's time-out in all; then the transfer is cancelled.
  std::shared_ptr<fnd::Transport> transport = (session ? *session : fnd::URLSession::shared()).transport();
  if (!transport) {
    fnd::URLResult none;
    none.error = fnd::URLError{fnd::URLError::Code::Other, "no transport"};
    return none;
  }
  auto pending = std::make_shared<Pending>();
  std::thread worker;
  try {
    worker = std::thread(performRequest, pending, transport, request);
  } catch (const std::system_error& e) {
    fnd::URLResult none;
    none.error = fnd::URLError{fnd::URLError::Code::Other, std::string("no thread for the request: ") + e.what()};
    return none;
  }
  worker.detach();
  std::unique_lock<std::mutex> lock(pending->mutex);
  double limit = request.timeout > 0 ? request.timeout : 60.0;
  if (!pending->finished.wait_for(lock, std::chrono::duration<double>(limit), [&] { return pending->done; })) {
    pending->cancel = true;
    fnd::URLResult late;
    late.error = fnd::URLError{fnd::URLError::Code::TimedOut, "no complete reply within the time-out"};
    return late;
  }
  return std::move(pending->result);
}

void sendAsync(fnd::URLSession* session, const fnd::URLRequest& request, std::function<void(fnd::URLResult)> onMain) {
  fnd::dispatch::detachThread([session, request, onMain = std::move(onMain)]() mutable {
    fnd::URLResult result = sendSync(session, request);
    fnd::dispatch::async_main([onMain = std::move(onMain), result = std::move(result)]() mutable {
      if (onMain) onMain(std::move(result));
    });
  });
}

void postToMain(std::function<void()> fn) { fnd::dispatch::async_main(std::move(fn)); }

void postNotification(const char* name, const void* object) {
  fnd::NotificationCenter::defaultCenter().post(name, object);
}

fnd::Value starredFriendList(const fnd::Value& parsed, const fnd::Value& old) {
  fnd::Array list;
  const fnd::Array* records = parsed.array();
  if (!records) return fnd::Value(std::move(list));
  list.reserve(records->size());
  // Index by code: a later record with the same code takes the place of an earlier one.
  std::map<std::string, size_t> byCode;
  for (const fnd::Value& record : *records) {
    fnd::Value copy = record;
    if (fnd::Dict* d = copy.mutableDict()) {
      d->set("favorite", false);
      if (auto code = memberText(copy, "code")) byCode[*code] = list.size();
    }
    list.push_back(std::move(copy));
  }
  if (const fnd::Array* before = old.array()) {
    for (const fnd::Value& record : *before) {
      const fnd::Value* star = member(record, "favorite");
      auto code = memberText(record, "code");
      if (!star || !star->boolValue() || !code) continue;
      auto it = byCode.find(*code);
      if (it != byCode.end()) list[it->second].mutableDict()->set("favorite", true);
    }
  }
  return fnd::Value(std::move(list));
}

std::vector<uint8_t> xmlPropertyList(const fnd::Value& value) { return fnd::plist::writeXML(value); }

}  // namespace tessaly::glue
