#include <curl/curl.h>

#include <strings.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>

#include "foundation/Log.h"
#include "foundation/SharedLibrary.h"
#include "foundation/Transport.h"

namespace fnd {
namespace {

using SteadyClock = std::chrono::steady_clock;

// libcurl's functions, from the library opened when the first transfer starts.
#define MIREL_CURL_FUNCTIONS(X) \
  X(global_init) X(easy_init) X(easy_cleanup) X(easy_getinfo) X(easy_setopt) X(easy_strerror) X(free) \
  X(multi_init) X(multi_cleanup) X(multi_add_handle) X(multi_remove_handle) X(multi_perform) X(multi_poll) \
  X(multi_info_read) X(multi_strerror) X(slist_append) X(slist_free_all) X(url) X(url_cleanup) X(url_get) X(url_set)

struct Curl {
#define MIREL_CURL_SLOT(name) decltype(&::curl_##name) name = nullptr;
  MIREL_CURL_FUNCTIONS(MIREL_CURL_SLOT)
#undef MIREL_CURL_SLOT
};

// The library, opened and set up once; null (logged once, with the loader's reason) when it
// cannot be had.
const Curl* openCurl() {
  static const Curl* const opened = []() -> const Curl* {
    static SharedLibrary library("libcurl.so.4");
    static Curl curl;
    bool ok = library.isOpen();
#define MIREL_CURL_RESOLVE(name) ok = ok && library.resolve(curl.name, "curl_" #name);
    MIREL_CURL_FUNCTIONS(MIREL_CURL_RESOLVE)
#undef MIREL_CURL_RESOLVE
    if (!ok) {
      logError("URL", "the network library cannot be opened: ", library.error());
      return nullptr;
    }
    curl.global_init(CURL_GLOBAL_DEFAULT);
    return &curl;
  }();
  return opened;
}

// The opened library, for code that runs only within a transfer (which opened it).
const Curl& lib() { return *openCurl(); }

// One transfer's state, shared with libcurl's callbacks.
struct Transfer {
  CURL* easy = nullptr;
  const URLRequest* request = nullptr;
  const std::function<void(const URLResponse&)>* onResponse = nullptr;
  const std::function<bool(std::span<const uint8_t>)>* onData = nullptr;
  std::vector<std::pair<std::string, std::string>> headers;
  bool responseSent = false;
  bool stoppedByReceiver = false;
  long status = 0;                // of the response whose header lines are coming in
  std::string refusedRedirect;    // the origin of a redirect that was not followed
  SteadyClock::time_point lastActivity = SteadyClock::now();
  curl_off_t lastUp = 0, lastDown = 0;

  void sendResponse() {
    if (responseSent) return;
    responseSent = true;
    URLResponse r;
    long status = 0;
    lib().easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    r.status = static_cast<int>(status);
    char* effective = nullptr;
    lib().easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &effective);
    r.url = effective ? effective : request->url;
    r.headers = headers;
    auto length = r.header("Content-Length");
    if (length) {
      char* end = nullptr;
      long long v = std::strtoll(length->c_str(), &end, 10);
      if (end && *end == '\0' && v >= 0) r.expectedLength = v;
    }
    r.suggestedFilename = suggestedFileName(r.header("Content-Disposition").value_or(""), r.url);
    (*onResponse)(r);
  }
};

// "scheme://host:port" of `url`, resolved against `base` when it is relative; "" when unreadable.
std::string originOf(const std::string& url, const char* base = nullptr) {
  CURLU* u = lib().url();
  if (!u) return "";
  std::string origin;
  if ((!base || lib().url_set(u, CURLUPART_URL, base, 0) == CURLUE_OK) &&
      lib().url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
    char *scheme = nullptr, *host = nullptr, *port = nullptr;
    if (lib().url_get(u, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
        lib().url_get(u, CURLUPART_HOST, &host, 0) == CURLUE_OK &&
        lib().url_get(u, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK) {
      origin = std::string(scheme) + "://" + host + ":" + port;
      for (char& c : origin) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    lib().free(scheme);
    lib().free(host);
    lib().free(port);
  }
  lib().url_cleanup(u);
  return origin;
}

// A redirect is followed only within the host asked (its scheme, name and port): the request's
// headers, its signature among them, go along with it, and must not reach another host.
bool mayFollow(Transfer& t, const std::string& location) {
  char* current = nullptr;
  lib().easy_getinfo(t.easy, CURLINFO_EFFECTIVE_URL, &current);
  const std::string target = originOf(location, current ? current : t.request->url.c_str());
  if (!target.empty() && target == originOf(t.request->url)) return true;
  t.refusedRedirect = target.empty() ? "an unreadable address" : target;
  return false;
}

size_t onHeader(char* buffer, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  size_t n = size * count;
  t->lastActivity = SteadyClock::now();
  std::string line(buffer, n);
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
  if (line.rfind("HTTP/", 0) == 0) {
    t->headers.clear();  // a new response (after a redirect or an interim reply)
    const size_t blank = line.find(' ');
    t->status = blank == std::string::npos ? 0 : std::strtol(line.c_str() + blank + 1, nullptr, 10);
  } else if (!line.empty() && (line[0] == ' ' || line[0] == '\t')) {
    if (!t->headers.empty()) {
      size_t b = line.find_first_not_of(" \t");
      t->headers.back().second += " " + line.substr(b == std::string::npos ? line.size() : b);
    }
  } else if (size_t colon = line.find(':'); colon != std::string::npos && colon > 0) {
    std::string value = line.substr(colon + 1);
    size_t b = value.find_first_not_of(" \t");
    value = b == std::string::npos ? "" : value.substr(b);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.pop_back();
    if (t->status >= 300 && t->status < 400 && strcasecmp(line.substr(0, colon).c_str(), "Location") == 0 &&
        !mayFollow(*t, value))
      return 0;  // stops the transfer before libcurl follows
    t->headers.emplace_back(line.substr(0, colon), value);
  }
  return n;
}

size_t onBody(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  size_t n = size * count;
  t->lastActivity = SteadyClock::now();
  t->sendResponse();
  if (n == 0) return 0;
  if (!(*t->onData)(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(data), n))) {
    t->stoppedByReceiver = true;
    return CURL_WRITEFUNC_ERROR;
  }
  // A receiver that made the transfer wait for it is no silence of the server.
  t->lastActivity = SteadyClock::now();
  return n;
}

int onProgress(void* user, curl_off_t, curl_off_t down, curl_off_t, curl_off_t up) {
  auto* t = static_cast<Transfer*>(user);
  if (down != t->lastDown || up != t->lastUp) {
    t->lastDown = down;
    t->lastUp = up;
    t->lastActivity = SteadyClock::now();
  }
  return 0;
}

URLError errorFor(CURLcode code, const char* detail) {
  std::string message = detail && *detail ? detail : lib().easy_strerror(code);
  switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
      return {URLError::Code::TimedOut, message};
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
      return {URLError::Code::CannotConnect, message};
    case CURLE_FILESIZE_EXCEEDED:
      return {URLError::Code::TooLarge, "the reply is larger than the program accepts"};
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
      return {URLError::Code::BadRequest, message};
    default:
      return {URLError::Code::Other, message};
  }
}

}  // namespace

CurlTransport::CurlTransport() = default;

void CurlTransport::perform(const URLRequest& request, const std::function<void(const URLResponse&)>& onResponse,
                            const std::function<bool(std::span<const uint8_t>)>& onData,
                            const std::function<void(std::optional<URLError>)>& onDone,
                            const std::atomic<bool>* cancel) {
  if (URLSession::transfersStopped()) {
    onDone(URLError{URLError::Code::Cancelled, "the program is ending"});
    return;
  }
  if (!openCurl()) {
    onDone(URLError{URLError::Code::Other, "the network library cannot be opened"});
    return;
  }
  CURL* easy = lib().easy_init();
  CURLM* multi = lib().multi_init();
  if (!easy || !multi) {
    if (easy) lib().easy_cleanup(easy);
    if (multi) lib().multi_cleanup(multi);
    onDone(URLError{URLError::Code::Other, "cannot start a transfer"});
    return;
  }
  Transfer t;
  t.easy = easy;
  t.request = &request;
  t.onResponse = &onResponse;
  t.onData = &onData;
  char errorText[CURL_ERROR_SIZE] = {0};

  lib().easy_setopt(easy, CURLOPT_URL, request.url.c_str());
  lib().easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  lib().easy_setopt(easy, CURLOPT_ERRORBUFFER, errorText);
  lib().easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  lib().easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  lib().easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  lib().easy_setopt(easy, CURLOPT_MAXREDIRS, 5L);
  lib().easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.replyCap()));
  lib().easy_setopt(easy, CURLOPT_USERAGENT, "mirel");
  lib().easy_setopt(easy, CURLOPT_HEADERFUNCTION, onHeader);
  lib().easy_setopt(easy, CURLOPT_HEADERDATA, &t);
  lib().easy_setopt(easy, CURLOPT_WRITEFUNCTION, onBody);
  lib().easy_setopt(easy, CURLOPT_WRITEDATA, &t);
  lib().easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, onProgress);
  lib().easy_setopt(easy, CURLOPT_XFERINFODATA, &t);
  lib().easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);

  double timeout = request.timeout > 0 ? request.timeout : 60;
  lib().easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeout * 1000));

  if (request.method == "HEAD") {
    lib().easy_setopt(easy, CURLOPT_NOBODY, 1L);
  } else if (request.method == "POST") {
    // Never a null body: libcurl would read one from standard input instead.
    static const char kEmpty[] = "";
    const void* body = request.body.empty() ? static_cast<const void*>(kEmpty) : request.body.data();
    lib().easy_setopt(easy, CURLOPT_POST, 1L);
    lib().easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    lib().easy_setopt(easy, CURLOPT_POSTFIELDS, body);
  } else if (request.method != "GET") {
    lib().easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    if (!request.body.empty()) {
      lib().easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
      lib().easy_setopt(easy, CURLOPT_POSTFIELDS, request.body.data());
    }
  }

  curl_slist* headers = nullptr;
  headers = lib().slist_append(headers, "Expect:");  // send bodies at once, no 100-continue wait
  for (const auto& [name, value] : request.headers) {
    std::string line = value.empty() ? name + ";" : name + ": " + value;
    headers = lib().slist_append(headers, line.c_str());
  }
  lib().easy_setopt(easy, CURLOPT_HTTPHEADER, headers);

  lib().multi_add_handle(multi, easy);
  const auto started = SteadyClock::now();
  std::optional<URLError> failure;
  int running = 1;
  while (running) {
    CURLMcode mc = lib().multi_perform(multi, &running);
    if (mc != CURLM_OK) {
      failure = URLError{URLError::Code::Other, lib().multi_strerror(mc)};
      break;
    }
    if (!running) break;
    if ((cancel && cancel->load()) || URLSession::transfersStopped()) {
      failure = URLError{URLError::Code::Cancelled, "cancelled"};
      break;
    }
    // The whole exchange, or (streamed) the time without progress: connecting, waiting or
    // between data alike.
    auto now = SteadyClock::now();
    auto since = request.timeoutWithoutProgress ? t.lastActivity : started;
    if (now - since > std::chrono::duration<double>(timeout)) {
      failure = URLError{URLError::Code::TimedOut, "timed out"};
      break;
    }
    lib().multi_poll(multi, nullptr, 0, 20, nullptr);
  }
  if (!failure) {
    int left = 0;
    while (CURLMsg* msg = lib().multi_info_read(multi, &left)) {
      if (msg->msg != CURLMSG_DONE) continue;
      CURLcode code = msg->data.result;
      if (code == CURLE_WRITE_ERROR && t.stoppedByReceiver) failure = URLError{URLError::Code::Cancelled, "cancelled"};
      else if (!t.refusedRedirect.empty())
        failure = URLError{URLError::Code::Other,
                           "the reply redirects to another host (" + t.refusedRedirect + "), which is not followed"};
      else if (code != CURLE_OK) failure = errorFor(code, errorText);
    }
  }
  if (!failure) t.sendResponse();  // a reply without a body
  lib().multi_remove_handle(multi, easy);
  lib().slist_free_all(headers);
  lib().easy_cleanup(easy);
  lib().multi_cleanup(multi);
  if (failure && failure->code != URLError::Code::Cancelled)
    // The query is left out: it may carry the player's identifiers.
    logInfo("URL", request.method, " ", request.url.substr(0, request.url.find('?')), " failed: ", failure->message);
  onDone(std::move(failure));
}

}  // namespace fnd
