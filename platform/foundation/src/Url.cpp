/*
 * Loads http and https requests through a replaceable Transport and picks file names for
 * downloads. A request is checked before it reaches the transport; the reply is then either
 * collected whole, on the calling thread or a background job, or streamed from a thread of its own
 * to a delegate on a run loop. Streaming holds the transfer back while too many bytes await
 * delivery. Both ways enforce the request's reply cap and count themselves in one global counter,
 * which stopAllTransfers watches.
 */
#include "foundation/Url.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <thread>

#include "foundation/Log.h"
#include "foundation/PercentEscape.h"
#include "foundation/RunLoop.h"
#include "foundation/Transport.h"

namespace fnd {
namespace {

// Compares without regard to case, as header names and URL schemes require. The casts matter
// because tolower is undefined for negative char values.
bool sameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// Joins repeated headers in their order, as HTTP allows for list values: "a" and "b" give "a, b".
// No match gives nullopt, which differs from a header present with an empty value.
std::optional<std::string> joinedHeader(const std::vector<std::pair<std::string, std::string>>& headers,
                                        std::string_view name) {
  std::optional<std::string> out;
  for (const auto& [k, v] : headers) {
    if (!sameName(k, name)) continue;
    if (out) *out += ", " + v;
    else out = v;
  }
  return out;
}

// NUL counts as well, since it would end the text early in code that works with C strings.
bool hasLineBreak(std::string_view s) {
  for (char c : s)
    if (c == '\r' || c == '\n' || c == '\0') return true;
  return false;
}

// Why a request may not be sent, or nothing.
std::optional<URLError> checkRequest(const URLRequest& r) {
  std::string_view u = r.url;
  auto startsWith = [&](std::string_view p) {
    return u.size() >= p.size() && sameName(u.substr(0, p.size()), p);
  };
  if (!startsWith("http://") && !startsWith("https://"))
    return URLError{URLError::Code::BadRequest, "only http and https URLs are loaded"};
  // Compared as unsigned, so bytes from 0x80 up pass instead of looking like negative control
  // codes.
  for (char c : u)
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f)
      return URLError{URLError::Code::BadRequest, "the URL holds a blank or a control character"};
  if (r.method.empty() || hasLineBreak(r.method))
    return URLError{URLError::Code::BadRequest, "bad method"};
  // A line break in a name or value would begin a new header line in the request, and a colon in
  // the name would move the point where the value starts.
  for (const auto& [k, v] : r.headers)
    if (k.empty() || hasLineBreak(k) || hasLineBreak(v) || k.find(':') != std::string::npos)
      return URLError{URLError::Code::BadRequest, "a header holds a line break"};
  return std::nullopt;
}

// The undelivered bytes of one streamed reply.
class StreamWindow {
 public:
  // Called before the chunk is posted, so that the matching remove() cannot run first and push the
  // count below zero.
  void add(int64_t n) {
    std::lock_guard<std::mutex> lock(mutex_);
    pending_ += n;
  }
  void remove(int64_t n) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      pending_ -= n;
    }
    drained_.notify_all();
  }
  // Waits until the window has room. False when the connection was cancelled, transfers were
  // stopped, or the loop took nothing for `patience` seconds.
  bool waitForRoom(const URLConnection& conn, double patience) {
    // A steady clock keeps the limit right when the system time is changed.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::duration<double>(patience);
    std::unique_lock<std::mutex> lock(mutex_);
    // The test is made before the next chunk is added, so the window can be exceeded by one chunk,
    // and a chunk larger than the whole window still gets through.
    while (pending_ >= kStreamWindowBytes) {
      if (conn.isCancelled() || URLSession::transfersStopped() || std::chrono::steady_clock::now() > giveUp)
        return false;
      // Cancelling and stopping do not signal this condition, so the wait wakes every 20 ms to
      // look for them.
      drained_.wait_for(lock, std::chrono::milliseconds(20));
    }
    return !conn.isCancelled();
  }

 private:
  std::mutex mutex_;
  std::condition_variable drained_;
  int64_t pending_ = 0;
};

// Counts transfers of both kinds; changed only through InFlight, so that every way out of a
// transfer lowers it again.
std::atomic<size_t> gTransfersInFlight{0};

// Counts a transfer in flight while it lives.
struct InFlight {
  InFlight() { gTransfersInFlight.fetch_add(1); }
  ~InFlight() { gTransfersInFlight.fetch_sub(1); }
  // A copy would be counted down without ever having been counted up.
  InFlight(const InFlight&) = delete;
  InFlight& operator=(const InFlight&) = delete;
};

// Runs the request on the calling thread and returns the whole reply or an error. A refused
// request never reaches the transport and is not counted as in flight.
URLResult performCollecting(const std::shared_ptr<Transport>& transport, const URLRequest& request) {
  URLResult result;
  if (auto bad = checkRequest(request)) {
    result.error = bad;
    return result;
  }
  InFlight counted;
  bool tooLarge = false;
  const int64_t cap = request.replyCap();
  transport->perform(
      request, [&](const URLResponse& response) { result.response = response; },
      [&](std::span<const uint8_t> chunk) {
        // Tested before the append, so the buffer never grows past the cap; a reply of exactly the
        // cap is accepted. Returning false tells the transport to stop.
        if (static_cast<int64_t>(result.data.size() + chunk.size()) > cap) {
          tooLarge = true;
          return false;
        }
        result.data.insert(result.data.end(), chunk.begin(), chunk.end());
        return true;
      },
      [&](std::optional<URLError> error) { result.error = std::move(error); }, nullptr);
  // Set after perform has returned, so that TooLarge replaces whatever the transport reported
  // about the broken-off transfer. The partial body is released rather than handed out as if
  // complete.
  if (tooLarge) {
    result.data.clear();
    result.data.shrink_to_fit();
    result.error = URLError{URLError::Code::TooLarge, "the reply is larger than the program accepts"};
  }
  // Also covers a TooLarge that the transport itself reported. The query is cut off so that its
  // parameters stay out of the log.
  if (result.error && result.error->code == URLError::Code::TooLarge)
    logWarning("URL", "reply from ", request.url.substr(0, request.url.find('?')), " too large; dropped");
  return result;
}

}  // namespace

// Replaces the value of the first header with this name in any case, keeping its position and
// spelling; otherwise appends a new one.
void URLRequest::setHeader(std::string_view name, std::string_view value) {
  for (auto& [k, v] : headers)
    if (sameName(k, name)) {
      v = std::string(value);
      return;
    }
  headers.emplace_back(std::string(name), std::string(value));
}

std::optional<std::string> URLRequest::header(std::string_view name) const { return joinedHeader(headers, name); }

// The caller's limit can lower the global maximum but not raise it, and a negative one becomes 0,
// which refuses a reply with any body.
int64_t URLRequest::replyCap() const { return std::clamp<int64_t>(maxResponseBytes, 0, kMaxResponseBytes); }

std::optional<std::string> URLResponse::header(std::string_view name) const { return joinedHeader(headers, name); }

// Turns a name of outside origin into a single path piece without control characters, or "Unknown"
// if nothing usable is left. Trailing dots and blanks go as well, so "../a.dat. " becomes "a.dat"
// and ".." becomes "Unknown".
std::string safeFileName(std::string_view name) {
  // Only the last path piece, on either kind of separator.
  size_t cut = name.find_last_of("/\\");
  if (cut != std::string_view::npos) name = name.substr(cut + 1);
  std::string out;
  for (char c : name)
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) out += c;
  while (!out.empty() && (out.back() == ' ' || out.back() == '.')) out.pop_back();
  while (!out.empty() && out.front() == ' ') out.erase(out.begin());
  // The limit is in bytes, and the cut falls at the end, so an over-long name loses its extension.
  if (out.size() > 255) out.resize(255);
  if (out.empty() || out == "." || out == ".." || out.find_first_not_of('.') == std::string::npos) return "Unknown";
  return out;
}

// Prefers the "filename*" parameter, then "filename", then the last piece of the URL's path.
// Whichever is used goes through safeFileName, after percent-decoding, so that an encoded slash is
// treated as a separator too.
std::string suggestedFileName(std::string_view disposition, std::string_view url) {
  // Content-Disposition: attachment; filename="a.dat"; filename*=UTF-8''a%20b.dat
  std::optional<std::string> plain, extended;
  size_t i = 0;
  while (i < disposition.size()) {
    size_t semi = disposition.find(';', i);
    // A quoted value may hold ';'.
    size_t eq = disposition.find('=', i);
    // An '=' counts only if it comes before the next ';'. In "attachment; filename=a" the first
    // piece has none and is skipped.
    if (eq != std::string_view::npos && (semi == std::string_view::npos || eq < semi)) {
      std::string key;
      for (char c : disposition.substr(i, eq - i))
        if (!std::isspace(static_cast<unsigned char>(c))) key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      size_t v = eq + 1;
      while (v < disposition.size() && disposition[v] == ' ') ++v;
      std::string value;
      // Inside quotes a backslash makes the next character literal, so \" does not end the value.
      // Without a closing quote, the value runs to the end of the text.
      if (v < disposition.size() && disposition[v] == '"') {
        ++v;
        while (v < disposition.size() && disposition[v] != '"') {
          if (disposition[v] == '\\' && v + 1 < disposition.size()) ++v;
          value += disposition[v++];
        }
        // The ';' found earlier may lie inside the quotes, so the search is repeated from the end
        // of the value.
        semi = disposition.find(';', v);
      } else {
        size_t end = semi == std::string_view::npos ? disposition.size() : semi;
        value = std::string(disposition.substr(v, end - v));
        while (!value.empty() && value.back() == ' ') value.pop_back();
      }
      if (key == "filename") plain = value;
      if (key == "filename*") {
        // The extended form is charset, language, then the encoded name. Only an empty language is
        // recognised: "UTF-8''a%20b.dat" gives "a b.dat". The charset is not looked at.
        size_t quote = value.find("''");
        if (quote != std::string::npos) extended = str::percentUnescape(value.substr(quote + 2));
      }
    }
    if (semi == std::string_view::npos) break;
    i = semi + 1;
  }
  if (extended && !extended->empty()) return safeFileName(*extended);
  if (plain && !plain->empty()) return safeFileName(*plain);
  // The URL's last path component, without query or fragment.
  std::string_view u = url;
  size_t scheme = u.find("://");
  // Dropping the scheme first keeps its slashes from being taken for the path; a URL with a host
  // but no path then gives "Unknown".
  if (scheme != std::string_view::npos) u = u.substr(scheme + 3);
  u = u.substr(0, u.find_first_of("?#"));
  size_t slash = u.find('/');
  if (slash == std::string_view::npos) return "Unknown";
  std::string_view path = u.substr(slash);
  while (!path.empty() && path.back() == '/') path.remove_suffix(1);
  size_t last = path.find_last_of('/');
  std::string_view piece = last == std::string_view::npos ? path : path.substr(last + 1);
  return safeFileName(str::percentUnescape(piece));
}

// ---- URLSession ----

namespace {
// Once set it is not cleared here. Streams waiting for room in their window give up when they see
// it.
std::atomic<bool> gTransfersStopped{false};
}

// Gives running work up to graceSeconds to end by itself, and only then raises the flag. Returning
// does not mean that everything has ended, as the time may have run out first.
void URLSession::stopAllTransfers(double graceSeconds) {
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::duration<double>(graceSeconds);
  // Background jobs are watched as well, because a job from sendAsync is not counted as a transfer
  // until performCollecting has begun.
  while ((dispatch::backgroundJobsInFlight() > 0 || gTransfersInFlight.load() > 0) &&
         std::chrono::steady_clock::now() < giveUp)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  gTransfersStopped.store(true);
}
bool URLSession::transfersStopped() { return gTransfersStopped.load(); }
size_t URLSession::transfersInFlight() { return gTransfersInFlight.load(); }

// Never destroyed, so detached transfer threads cannot outlive it at exit.
URLSession& URLSession::shared() {
  static URLSession* s = new URLSession();
  return *s;
}

URLSession::URLSession() : transport_(std::make_shared<CurlTransport>()) {}
URLSession::URLSession(std::shared_ptr<Transport> transport) : transport_(std::move(transport)) {}

// Null restores the default transport. Transfers already started hold their own shared pointer and
// finish on the old one.
void URLSession::setTransport(std::shared_ptr<Transport> transport) {
  std::lock_guard<std::mutex> lock(mutex_);
  transport_ = transport ? std::move(transport) : std::make_shared<CurlTransport>();
}

std::shared_ptr<Transport> URLSession::transport() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return transport_;
}

// Blocks the calling thread until the transfer ends.
URLResult URLSession::sendSynchronous(const URLRequest& request) { return performCollecting(transport(), request); }

// The transport is fetched now, so a later setTransport does not affect this request. The result
// travels in a shared pointer, which spares copying the body, and is moved into the completion on
// the main loop.
void URLSession::sendAsync(const URLRequest& request, std::function<void(URLResult)> completionOnMain) {
  auto t = transport();
  dispatch::async_global([t, request, completion = std::move(completionOnMain)]() mutable {
    auto result = std::make_shared<URLResult>(performCollecting(t, request));
    dispatch::async_main([result, completion = std::move(completion)] {
      if (completion) completion(std::move(*result));
    });
  });
}

// Streams the reply to the delegate on deliverOn, else on the caller's loop, else on the main
// loop. The delegate is a bare pointer that nothing here keeps alive, while the connection is held
// by each posted job. Cancelling suppresses the callbacks that have not begun, including the final
// one.
std::shared_ptr<URLConnection> URLSession::start(const URLRequest& request, URLConnectionDelegate* delegate,
                                                 RunLoop* deliverOn) {
  auto conn = std::make_shared<URLConnection>();
  RunLoop* loop = deliverOn ? deliverOn : RunLoop::current();
  if (!loop) loop = &RunLoop::main();
  auto t = transport();
  auto finish = [conn, delegate, loop](std::optional<URLError> error) {
    loop->post([conn, delegate, error = std::move(error)] {
      // Tested on the delivering loop, when the job runs, so a cancellation made after posting
      // still counts. The exchange lets the final callback through once at most.
      if (conn->isCancelled() || conn->done_.exchange(true)) return;
      if (!delegate) return;
      if (error) delegate->didFail(*error);
      else delegate->didFinish();
    });
  };
  if (auto bad = checkRequest(request)) {
    // A refused request is reported through the loop like any other failure, so the caller handles
    // one path only.
    finish(bad);
    return conn;
  }
  // The flag is set on a copy, leaving the caller's request as it was.
  URLRequest streamed = request;
  streamed.timeoutWithoutProgress = true;
  dispatch::detachThread([conn, delegate, loop, t, request = std::move(streamed), finish] {
    int64_t total = 0;
    bool tooLarge = false, stalled = false;
    std::optional<URLError> outcome;
    const int64_t cap = request.replyCap();
    // The bytes posted to the delivering loop and not yet handed to the delegate. A loop that is
    // busy (or blocked) does not make the reply pile up in memory: the transfer waits for it.
    auto window = std::make_shared<StreamWindow>();
    // remove() runs on the delivering loop, so waiting on that loop's own thread would block the
    // very work that makes room.
    const bool mayWait = RunLoop::current() != loop;
    InFlight counted;
    t->perform(
        request,
        [&](const URLResponse& response) {
          loop->post([conn, delegate, response] {
            if (!conn->isCancelled() && delegate) delegate->didReceiveResponse(response);
          });
        },
        [&](std::span<const uint8_t> chunk) {
          if (conn->isCancelled()) return false;
          total += static_cast<int64_t>(chunk.size());
          // The chunk that crosses the cap is not delivered, but earlier ones already have been;
          // the delegate then gets didFail after partial data.
          if (total > cap) {
            tooLarge = true;
            return false;
          }
          if (mayWait && !window->waitForRoom(*conn, request.timeout > 0 ? request.timeout : 60)) {
            // Separates a receiver that is too slow from a cancelled connection or a general stop,
            // which also end the wait with false.
            stalled = !conn->isCancelled() && !URLSession::transfersStopped();
            return false;
          }
          window->add(static_cast<int64_t>(chunk.size()));
          // Copied because the job runs later, when the transport's buffer may no longer hold this
          // chunk.
          auto bytes = std::make_shared<std::vector<uint8_t>>(chunk.begin(), chunk.end());
          loop->post([conn, delegate, bytes, window] {
            // Room is given back even when the connection is cancelled, and before the delegate
            // runs, so the transfer can go on while the delegate works on this chunk.
            window->remove(static_cast<int64_t>(bytes->size()));
            if (!conn->isCancelled() && delegate) delegate->didReceiveData(*bytes);
          });
          return true;
        },
        [&](std::optional<URLError> error) { outcome = std::move(error); }, &conn->cancelled_);
    // These replace the outcome from the transport, which saw only that a callback asked it to
    // stop.
    if (stalled) outcome = URLError{URLError::Code::TimedOut, "the receiver took nothing for too long"};
    if (tooLarge) {
      logWarning("URL", "stream from ", request.url.substr(0, request.url.find('?')), " too large; stopped");
      outcome = URLError{URLError::Code::TooLarge, "the reply is larger than the program accepts"};
    }
    // Posted after all the data jobs, so on a loop that keeps its order the delegate hears of the
    // end last.
    finish(std::move(outcome));
  });
  return conn;
}

}  // namespace fnd
