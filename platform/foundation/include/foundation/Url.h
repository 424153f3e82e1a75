#pragma once
// URL loading: requests, responses, and the session that sends them synchronously (blocking
// the caller), asynchronously (completion on the main-thread queue) or as a stream of delegate
// callbacks (delivered on a chosen run loop, the main one by default).
//
// The bytes travel through a Transport: CurlTransport for the real network, MockTransport for
// tests, which answers in-process by route. Every reply is bounded by its request's
// maxResponseBytes (at most kMaxResponseBytes): the transfer stops as soon as the bytes received
// pass it, so a hostile server cannot exhaust memory; a streamed reply keeps at most
// kStreamWindowBytes posted and not yet delivered. Only http and https URLs are loaded.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fnd {

class RunLoop;
class Transport;

// Largest body the program accepts in one reply, in memory or streamed.
inline constexpr int64_t kMaxResponseBytes = 64ll * 1024 * 1024;
// Bytes of a streamed reply that may wait for the delivering run loop; the transfer pauses
// beyond that until the loop catches up.
inline constexpr int64_t kStreamWindowBytes = 1ll * 1024 * 1024;

enum class CachePolicy { Default, IgnoreLocalCache };

struct URLRequest {
  std::string url;
  std::string method = "GET";
  std::vector<std::pair<std::string, std::string>> headers;
  std::vector<uint8_t> body;
  // Seconds the whole exchange may take before it fails as timed out, so a blocking call waits
  // "up to" this long even when a server trickles its reply. Streamed connections (start) count
  // them without progress instead, so a long download that keeps moving is not cut off.
  double timeout = 60;
  bool timeoutWithoutProgress = false;  // set by URLSession::start
  // The largest body this request accepts; a reply that grows past it stops at once and fails
  // as TooLarge. Never more than kMaxResponseBytes.
  int64_t maxResponseBytes = kMaxResponseBytes;
  CachePolicy cache = CachePolicy::Default;

  URLRequest() = default;
  explicit URLRequest(std::string u, double timeoutSeconds = 60) : url(std::move(u)), timeout(timeoutSeconds) {}
  // Sets a header, replacing one of the same name (names compare without case).
  void setHeader(std::string_view name, std::string_view value);
  std::optional<std::string> header(std::string_view name) const;
  void setBody(std::string_view text) { body.assign(text.begin(), text.end()); }
  // maxResponseBytes within 0 and kMaxResponseBytes.
  int64_t replyCap() const;
};

struct URLResponse {
  int status = 0;
  std::string url;  // the URL answered (after redirects)
  std::vector<std::pair<std::string, std::string>> headers;
  int64_t expectedLength = -1;  // Content-Length when given, else -1
  // A plain file name for the body: from Content-Disposition, else the URL's last path
  // component, else "Unknown". Never holds a path separator, "." or "..": it comes from the
  // server and is only fit to be joined to a folder of our choosing.
  std::string suggestedFilename;

  // The header's value (names compare without case); repeated headers are joined by ", ".
  std::optional<std::string> header(std::string_view name) const;
};

struct URLError {
  enum class Code { TimedOut, CannotConnect, Cancelled, TooLarge, BadRequest, Other };
  Code code = Code::Other;
  std::string message;
};

struct URLResult {
  std::optional<URLResponse> response;
  std::vector<uint8_t> data;
  std::optional<URLError> error;

  int status() const { return response ? response->status : 0; }
  std::string text() const { return std::string(data.begin(), data.end()); }
  // No transport error, status 200 and a body that is not empty: what the game server's
  // callers count as a reply received.
  bool received() const { return !error && status() == 200 && !data.empty(); }
};

// Receives a streamed connection's events, in this order: one didReceiveResponse, any number of
// didReceiveData, then didFinish or didFail. Nothing arrives after cancel().
class URLConnectionDelegate {
 public:
  virtual ~URLConnectionDelegate() = default;
  virtual void didReceiveResponse(const URLResponse&) {}
  virtual void didReceiveData(std::span<const uint8_t>) {}
  virtual void didFinish() {}
  virtual void didFail(const URLError&) {}
};

class URLConnection {
 public:
  // Stops the connection. Called on the delivering run loop's thread, it guarantees that no
  // callback reaches the delegate afterwards.
  void cancel() { cancelled_.store(true); }
  bool isCancelled() const { return cancelled_.load(); }
  // True once the delegate has had its last callback (finish or fail).
  bool isDone() const { return done_.load(); }

 private:
  friend class URLSession;
  std::atomic<bool> cancelled_{false};
  std::atomic<bool> done_{false};
};

class URLSession {
 public:
  // The program's session, on CurlTransport unless setTransport gave it another.
  static URLSession& shared();

  URLSession();
  explicit URLSession(std::shared_ptr<Transport> transport);

  void setTransport(std::shared_ptr<Transport> transport);
  std::shared_ptr<Transport> transport() const;

  // Sends and waits, on the calling thread (the main thread included).
  URLResult sendSynchronous(const URLRequest& request);
  // Sends on a background thread; the completion runs on the main-thread queue.
  void sendAsync(const URLRequest& request, std::function<void(URLResult)> completionOnMain);
  // Streams the reply to `delegate`, whose callbacks are posted to `deliverOn` (when null, the
  // calling thread's run loop, or the main one for a thread without a run loop). The delegate
  // must stay alive until its last callback or until cancel().
  std::shared_ptr<URLConnection> start(const URLRequest& request, URLConnectionDelegate* delegate,
                                       RunLoop* deliverOn = nullptr);

  // For the program's exit: after up to `graceSeconds` for the background work and the transfers
  // still running to end by themselves, every transfer in flight, in any session, stops soon after
  // (Cancelled) and every later one fails at once, so no thread waits out a silent server.
  static void stopAllTransfers(double graceSeconds = 0);
  static bool transfersStopped();
  // Transfers of every session now running, on any thread.
  static size_t transfersInFlight();

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<Transport> transport_;
};

// Sanitises a file name that came from a server (see URLResponse::suggestedFilename).
std::string safeFileName(std::string_view name);
// The file name a response suggests, from its Content-Disposition header and its URL.
std::string suggestedFileName(std::string_view contentDisposition, std::string_view url);

}  // namespace fnd
