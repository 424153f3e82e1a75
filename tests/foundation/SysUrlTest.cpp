/*
 * Tests the URL layer of the foundation library in two ways: through a real libcurl transport
 * against servers on the loopback interface, and through a mock transport that needs no network.
 * The fixture runs an HTTP server on its own thread with slow, endless, oversized and redirecting
 * routes, while a small socket server sends a request back so that its exact bytes can be
 * compared. Asynchronous and streamed results reach a test when a RunLoop is drained or run, so
 * the tests pump a loop before they check anything. Inline dispatch mode is set outside any
 * session, so tests that depend on it choose it themselves.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "foundation/DateFormatter.h"
#include "foundation/MockTransport.h"
#include "foundation/Multipart.h"
#include "foundation/RunLoop.h"
#include "foundation/Transport.h"
#include "foundation/Url.h"

using namespace fnd;

namespace {

constexpr size_t kTableSize = 200000;  // larger than one read of the client

std::string payload(size_t n) {
  // The letters repeat every 26 bytes, so a lost or swapped chunk shows in a comparison: dropping
  // 4096 bytes shifts the pattern by 14 letters, since 4096 % 26 is 14.
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + i % 26);
  return s;
}

// Records a streamed connection's callbacks, checking each arrives on the main thread.
class Recorder : public URLConnectionDelegate {
 public:
  std::vector<std::string> events;
  std::optional<URLResponse> response;
  std::string body;
  std::optional<URLError> error;
  // Assigned from the return value of start(), so it stays null until that call is back.
  // didReceiveData checks for that before it cancels.
  std::shared_ptr<URLConnection> connection;
  bool cancelOnFirstData = false;
  bool offMain = false;

  void didReceiveResponse(const URLResponse& r) override {
    note("response");
    response = r;
  }
  void didReceiveData(std::span<const uint8_t> d) override {
    note("data");
    // The span is only a view, so the bytes are copied to outlive the callback.
    body.append(reinterpret_cast<const char*>(d.data()), d.size());
    // Cancels from inside the delegate's own callback, the hardest moment for the connection to
    // honour it.
    if (cancelOnFirstData && connection) connection->cancel();
  }
  void didFinish() override { note("finish"); }
  void didFail(const URLError& e) override {
    note("fail");
    error = e;
  }
  // Looks at the last event alone. A cancelled connection gets neither "finish" nor "fail", so a
  // test that cancels has to wait on some other condition or its wait runs to the limit.
  bool ended() const { return !events.empty() && (events.back() == "finish" || events.back() == "fail"); }

 private:
  void note(const char* what) {
    // The flag latches: one callback on a wrong thread is enough to leave it set.
    if (!isMainThread()) offMain = true;
    events.emplace_back(what);
  }
};

// Collapses runs of "data" so event lists compare simply.
std::vector<std::string> shape(const std::vector<std::string>& events) {
  // Turns response, data, data, finish into response, data, finish. Other repeated events are
  // kept, so a second "finish" would still show up.
  std::vector<std::string> out;
  for (const auto& e : events)
    if (out.empty() || e != "data" || out.back() != "data") out.push_back(e);
  return out;
}

// Answers one HTTP request with the raw bytes of that request (headers and body as received),
// so a test can check what went over the wire. Waits at most 5 s for the client.
class RawEchoServer {
 public:
  RawEchoServer() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    // Zeroed, so the port is 0 and the kernel picks a free one, which getsockname reads back
    // below.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    // The socket is listening before the constructor returns, so a client may connect before the
    // thread reaches accept. If a step fails, port_ stays 0 and no thread starts, which a test can
    // check through port().
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd_, 1) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
      return;
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { serveOne(); });
  }
  ~RawEchoServer() {
    // Join before closing, because the thread still polls and accepts on fd_. With no client this
    // waits until the poll in serveOne times out.
    if (thread_.joinable()) thread_.join();
    if (fd_ >= 0) ::close(fd_);
  }
  int port() const { return port_; }

 private:
  void serveOne() {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, 5000) != 1) return;
    int c = ::accept(fd_, nullptr, nullptr);
    if (c < 0) return;
    std::string in;
    // npos means the end of the headers has not been seen yet. As no size reaches it, the length
    // test at the bottom of the loop cannot pass early.
    size_t want = std::string::npos;
    char buf[4096];
    // Stops reading at about 1 MiB. The size is checked before a read, so the last one may go over
    // by less than one buffer.
    while (in.size() < 1 << 20) {
      pollfd q{c, POLLIN, 0};
      if (::poll(&q, 1, 5000) != 1) break;
      ssize_t n = ::recv(c, buf, sizeof buf, 0);
      // Zero means the client closed its side and a negative value is an error; both end the
      // reading, and what has arrived is still echoed.
      if (n <= 0) break;
      in.append(buf, size_t(n));
      // Searches all that has been received, not just the new piece, because the blank line may be
      // split between two reads.
      size_t end = in.find("\r\n\r\n");
      if (end != std::string::npos && want == std::string::npos) {
        size_t cl = in.find("Content-Length: ");
        // The total is the header block, its 4-byte blank line and the announced body: headers
        // ending at 100 with a length of 20 give 124. Requiring cl < end ignores the same text
        // inside a body, 16 is the length of "Content-Length: ", and without that header the body
        // counts as empty.
        want = end + 4 + (cl != std::string::npos && cl < end ? std::stoul(in.substr(cl + 16)) : 0);
      }
      if (in.size() >= want) break;
    }
    // The length is that of the request as received, so the client's reply body is the request
    // itself. Closing the connection matches the single request this server handles.
    std::string out = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(in.size()) +
                      "\r\nConnection: close\r\n\r\n" + in;
    ::send(c, out.data(), out.size(), MSG_NOSIGNAL);
    ::close(c);
  }

  int fd_ = -1;
  int port_ = 0;
  std::thread thread_;
};

// Gives each test a fresh server on a free port and a session over the real transport. Handlers
// run on the server's threads, so what they report to the test goes through the atomic members.
class SysUrlServer : public ::testing::Test {
 protected:
  void SetUp() override {
    // Transfers must run in the background here, since tests check that callbacks wait for the
    // main queue. Clearing the loop drops anything queued before the test, which would upset the
    // exact counts of drained work.
    dispatch::setInlineMode(false);
    RunLoop::main().clear();
    server_.Get("/hello", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("hello", "text/plain");
    });
    server_.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
      res.status = 404;
      res.set_content("not here", "text/plain");
    });
    server_.Get("/empty", [](const httplib::Request&, httplib::Response& res) { res.status = 200; });
    server_.Get("/tm.dat", [](const httplib::Request&, httplib::Response& res) {
      res.set_header("Date", "Sun, 06 Nov 1994 08:49:37 GMT");
      res.set_content("x", "application/octet-stream");
    });
    server_.Get("/slow", [](const httplib::Request&, httplib::Response& res) {
      // Longer than both the 0.3 s time-out of the test and its 1.0 s bound on elapsed time, so
      // passing shows that the client gave up and did not just receive the reply.
      std::this_thread::sleep_for(std::chrono::milliseconds(1200));
      res.set_content("late", "text/plain");
    });
    server_.Get("/table", [](const httplib::Request&, httplib::Response& res) {
      // The name carries a relative path on purpose; the client is expected to keep just its last
      // part.
      res.set_header("Content-Disposition", "attachment; filename=\"../../Documents/settings.dat\"");
      res.set_content_provider(kTableSize, "application/octet-stream",
                               [](size_t offset, size_t, httplib::DataSink& sink) {
                                 // The provider is called again for each piece, so the full text
                                 // is built once and kept.
                                 static const std::string all = payload(kTableSize);
                                 // 200000 bytes go out as 48 writes of 4096 and a last one of
                                 // 3392.
                                 size_t n = std::min<size_t>(4096, kTableSize - offset);
                                 return sink.write(all.data() + offset, n);
                               });
    });
    server_.Get("/endless", [this](const httplib::Request&, httplib::Response& res) {
      res.set_chunked_content_provider("application/octet-stream", [this](size_t offset, httplib::DataSink& sink) {
        // Bounded: stops after 20 MB or once the client has gone.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        std::string chunk(1000, 'z');
        // A failed write is how the handler learns that the client has gone. The size bound takes
        // over 20000 chunks at 2 ms or more, at least 40 s, so within the 10 s wait of the cancel
        // test the flag can only come from a failed write.
        if (offset > 20'000'000 || !sink.write(chunk.data(), chunk.size())) {
          endlessStopped_ = true;
          return false;
        }
        return true;
      });
    });
    server_.Get("/trickle", [](const httplib::Request&, httplib::Response& res) {
      // One byte every 50 ms, 20 bytes in all.
      res.set_content_provider(20, "text/plain", [](size_t, size_t, httplib::DataSink& sink) {
        // The whole reply takes at least 1 s but no planned gap exceeds 50 ms, so a 0.4 s limit on
        // the total fails while a 0.4 s limit on silence does not.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return sink.write("t", 1);
      });
    });
    server_.Get("/huge", [](const httplib::Request&, httplib::Response& res) {
      res.set_chunked_content_provider("application/octet-stream", [](size_t offset, httplib::DataSink& sink) {
        static const std::string chunk(1 << 20, 'h');
        // Ends the reply 4 MiB past the client's limit, so a client that fails to cut it off still
        // finishes and the test fails instead of hanging.
        if (offset > size_t(kMaxResponseBytes) + (4 << 20)) {
          sink.done();
          return true;
        }
        return sink.write(chunk.data(), chunk.size());
      });
    });
    server_.Get("/counted", [this](const httplib::Request&, httplib::Response& res) {
      // As fast as the client reads, counting what it sent; bounded at 80 MB.
      res.set_chunked_content_provider("application/octet-stream", [this](size_t offset, httplib::DataSink& sink) {
        static const std::string chunk(64 << 10, 'c');
        if (offset > (80u << 20) || !sink.write(chunk.data(), chunk.size())) return false;
        // Updated after a successful write, so it counts bytes handed to the socket, which may be
        // ahead of what the client has read.
        countedSent_ = offset + chunk.size();
        return true;
      });
    });
    server_.Get("/to-file", [](const httplib::Request&, httplib::Response& res) {
      res.set_redirect("file:///etc/passwd");
    });
    server_.Get("/to-hello", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/hello"); });
    // Binding comes before the thread starts, so the port is known to url() without waiting. The
    // loop below then gives the server about 1 s, 500 waits of 2 ms, to report that it is running.
    port_ = server_.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port_, 0);
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    for (int i = 0; i < 500 && !server_.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_TRUE(server_.is_running());
  }
  void TearDown() override {
    // Stopping makes the listening call return, without which the join would block. The loop is
    // cleared after the wait for background work, because a transfer still running could queue
    // more callbacks.
    server_.stop();
    if (thread_.joinable()) thread_.join();
    dispatch::waitForBackgroundWork(10);
    RunLoop::main().clear();
  }
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  std::atomic<bool> endlessStopped_{false};
  std::atomic<size_t> countedSent_{0};
  URLSession session_{std::make_shared<CurlTransport>()};
};

}  // namespace

TEST_F(SysUrlServer, SynchronousGetReportsStatusHeadersAndBody) {
  struct Case {
    const char* path;
    int status;
    const char* body;
    bool received;
  } cases[] = {
      {"/hello", 200, "hello", true},
      {"/missing", 404, "not here", false},
      {"/empty", 200, "", false},
      {"/to-hello", 200, "hello", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    URLResult r = session_.sendSynchronous(URLRequest(url(c.path), 5));
    // The message is evaluated only when the expectation fails, which is exactly when error holds
    // a value.
    EXPECT_FALSE(r.error) << r.error->message;
    ASSERT_TRUE(r.response);
    EXPECT_EQ(r.status(), c.status);
    EXPECT_EQ(r.text(), c.body);
    // received() asks for more than a completed transfer: the 404 has a body and the empty 200 has
    // a good status, yet both count as not received, and neither is an error.
    EXPECT_EQ(r.received(), c.received);
    // For the redirect this is the length of the final reply, 5 for "hello", not that of the 302.
    EXPECT_EQ(r.response->expectedLength, int64_t(std::string(c.body).size()));
  }
  URLResult hello = session_.sendSynchronous(URLRequest(url("/hello"), 5));
  EXPECT_EQ(hello.response->header("content-TYPE"), "text/plain");
  // The reply names no file, so the name comes from the last part of the URL's path.
  EXPECT_EQ(hello.response->suggestedFilename, "hello");
  EXPECT_FALSE(hello.response->header("X-Nothing"));
}

// A program that sends nothing does not load the network library: it is opened by the first
// transfer, not by the program's start or by making a session.
namespace {
// RTLD_NOLOAD returns a handle only if the library is already in the process, so asking does not
// load it.
bool networkLibraryLoaded() { return dlopen("libcurl.so.4", RTLD_LAZY | RTLD_NOLOAD) != nullptr; }
// Seen as the program starts, before any test has sent anything.
const bool networkLibraryLoadedAtStart = networkLibraryLoaded();
}  // namespace

TEST_F(SysUrlServer, TheNetworkLibraryIsOpenedByTheFirstTransfer) {
  // Uses the value taken at program start, because an earlier test in the same process may already
  // have made a transfer.
  EXPECT_FALSE(networkLibraryLoadedAtStart);
  URLSession session(std::make_shared<CurlTransport>());
  URLResult r = session.sendSynchronous(URLRequest(url("/hello"), 5));
  EXPECT_EQ(r.text(), "hello");
  EXPECT_TRUE(networkLibraryLoaded());
}

TEST_F(SysUrlServer, HeadReadsTheServerDate) {
  URLRequest head(url("/tm.dat"), 10);
  head.method = "HEAD";
  head.cache = CachePolicy::IgnoreLocalCache;
  URLResult r = session_.sendSynchronous(head);
  ASSERT_FALSE(r.error);
  EXPECT_EQ(r.status(), 200);
  EXPECT_TRUE(r.data.empty());
  auto date = r.response->header("date");
  ASSERT_TRUE(date);
  // Quoted parts are matched literally, and the fixed locale keeps the day and month names English
  // on every machine.
  DateFormatter http("EEE',' dd MMM yyyy HH':'mm':'ss 'GMT'", TimeZone::gmt(), Locale::named("en_US"));
  auto parsed = http.parse(*date);
  ASSERT_TRUE(parsed);
  // 9075 whole days of 86400 s, plus 31777 s for 08:49:37.
  EXPECT_DOUBLE_EQ(parsed->unix(), 784111777);
}

TEST_F(SysUrlServer, TimeOutAndUnreachableHostFail) {
  auto start = std::chrono::steady_clock::now();
  URLResult slow = session_.sendSynchronous(URLRequest(url("/slow"), 0.3));
  double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ASSERT_TRUE(slow.error);
  EXPECT_EQ(slow.error->code, URLError::Code::TimedOut);
  // The handler sleeps before it fills in the reply, so not even the headers arrive in time.
  EXPECT_FALSE(slow.response);
  EXPECT_LT(took, 1.0);

  URLResult refused = session_.sendSynchronous(URLRequest("http://127.0.0.1:1/x", 5));
  ASSERT_TRUE(refused.error);
  EXPECT_EQ(refused.error->code, URLError::Code::CannotConnect);
}

TEST_F(SysUrlServer, BlockingCallsEndAtTheirTimeOutInAllWhileStreamsMayKeepMoving) {
  auto start = std::chrono::steady_clock::now();
  URLResult r = session_.sendSynchronous(URLRequest(url("/trickle"), 0.4));
  double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ASSERT_TRUE(r.error);
  EXPECT_EQ(r.error->code, URLError::Code::TimedOut);
  // Below the 1 s the full reply needs, so the call was cut short although bytes kept coming.
  EXPECT_LT(took, 0.9);
  Recorder rec;
  // Same route and time-out as above, but the stream completes with all 20 bytes, because its
  // limit does not apply to the total time.
  rec.connection = session_.start(URLRequest(url("/trickle"), 0.4), &rec);
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return rec.ended(); }, 10));
  EXPECT_EQ(rec.events.back(), "finish");
  EXPECT_EQ(rec.body, std::string(20, 't'));
}

TEST_F(SysUrlServer, AsynchronousCompletionRunsOnTheMainQueue) {
  bool done = false, onMain = false;
  URLResult got;
  session_.sendAsync(URLRequest(url("/hello"), 5), [&](URLResult r) {
    onMain = isMainThread();
    got = std::move(r);
    done = true;
  });
  EXPECT_FALSE(done);  // never before the main queue runs
  // The transfer is over at this point and its completion is queued but not run. The drain below
  // runs exactly that one item.
  ASSERT_TRUE(dispatch::waitForBackgroundWork(10));
  EXPECT_FALSE(done);
  EXPECT_EQ(RunLoop::main().drain(), 1u);
  EXPECT_TRUE(done);
  EXPECT_TRUE(onMain);
  EXPECT_TRUE(got.received());
  EXPECT_EQ(got.text(), "hello");
}

TEST_F(SysUrlServer, StreamedDownloadArrivesInChunksOnTheMainQueue) {
  Recorder rec;
  rec.connection = session_.start(URLRequest(url("/table"), 5), &rec);
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return rec.ended(); }, 10));
  EXPECT_FALSE(rec.offMain);
  EXPECT_EQ(shape(rec.events), (std::vector<std::string>{"response", "data", "finish"}));
  // shape() hides the number of pieces, so this checks separately that the body did not come as a
  // single block.
  EXPECT_GT(std::count(rec.events.begin(), rec.events.end(), "data"), 1);
  EXPECT_EQ(rec.body, payload(kTableSize));
  ASSERT_TRUE(rec.response);
  EXPECT_EQ(rec.response->status, 200);
  EXPECT_EQ(rec.response->expectedLength, int64_t(kTableSize));
  // The server's name is reduced to a plain file name.
  EXPECT_EQ(rec.response->suggestedFilename, "settings.dat");
  EXPECT_TRUE(rec.connection->isDone());
}

TEST_F(SysUrlServer, CancelStopsTheTransferAndEveryLaterCallback) {
  Recorder rec;
  rec.cancelOnFirstData = true;
  rec.connection = session_.start(URLRequest(url("/endless"), 5), &rec);
  // Waits for the first bytes, since ended() stays false once the delegate cancels.
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return !rec.body.empty(); }, 10));
  // The server sees the connection close; nothing more reaches the delegate.
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return endlessStopped_.load(); }, 10));
  // Lets the transfer wind down and then runs whatever it queued, so a late callback would show in
  // the list below. That list is compared unfolded, so a second "data" fails as well.
  ASSERT_TRUE(dispatch::waitForBackgroundWork(10));
  RunLoop::main().drain();
  EXPECT_EQ(rec.events, (std::vector<std::string>{"response", "data"}));
  EXPECT_TRUE(rec.connection->isCancelled());
}

TEST_F(SysUrlServer, AReplyStopsAsItGrowsPastItsRequestsCap) {
  // Sent whole, and streamed: either way the transfer ends soon after the cap, not at the
  // program's largest reply.
  URLRequest capped(url("/counted"), 10);
  // 262144 bytes, far below the 80 MiB the route is ready to send.
  capped.maxResponseBytes = 256 << 10;
  URLResult whole = session_.sendSynchronous(capped);
  ASSERT_TRUE(whole.error);
  EXPECT_EQ(whole.error->code, URLError::Code::TooLarge);
  EXPECT_TRUE(whole.data.empty());
  // The server can run ahead of the client by whatever the socket buffers hold, so the bound is
  // well above the cap but still far from the full reply.
  EXPECT_LT(countedSent_.load(), size_t(16) << 20);

  // The counter is shared by both halves of the test.
  countedSent_ = 0;
  Recorder rec;
  rec.connection = session_.start(capped, &rec);
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return rec.ended(); }, 10));
  ASSERT_TRUE(rec.error);
  EXPECT_EQ(rec.error->code, URLError::Code::TooLarge);
  // Chunks delivered before the failure remain with the delegate, but together they do not exceed
  // the cap.
  EXPECT_LE(rec.body.size(), size_t(256) << 10);
  EXPECT_LT(countedSent_.load(), size_t(16) << 20);
}

TEST_F(SysUrlServer, AStreamWaitsForAReceiverThatTakesNothing) {
  // The delivering loop is not drained: the reply does not pile up on it.
  RunLoop idle;
  Recorder rec;
  // The third argument chooses the loop that gets the callbacks, here one that nobody drains for
  // now.
  rec.connection = session_.start(URLRequest(url("/counted"), 10), &rec, &idle);
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  const size_t whileIdle = countedSent_.load();
  // Shows that the transfer did start; otherwise the upper bound would pass for a transfer that
  // sent nothing.
  EXPECT_GT(whileIdle, 0u);
  EXPECT_LT(whileIdle, size_t(16) << 20);
  // Once the loop takes its bytes, the transfer moves on.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (countedSent_.load() < whileIdle + (4u << 20) && std::chrono::steady_clock::now() < until) idle.drain();
  EXPECT_GE(countedSent_.load(), whileIdle + (4u << 20));
  // The connection was given plain pointers to rec and idle, so the transfer is cancelled and
  // waited for before either goes out of scope.
  rec.connection->cancel();
  ASSERT_TRUE(dispatch::waitForBackgroundWork(10));
  idle.clear();
}

TEST(SysUrl, MultipartPostArrivesByteForByte) {
  RawEchoServer echo;
  ASSERT_GT(echo.port(), 0);
  MultipartBuilder mp("FoD45m");
  mp.rawBoundaryLine().part({"Content-Disposition: form-data; name=\"code\";"}, "ABCDEF");
  // The second part holds a zero byte, so its string is built with an explicit length of 3;
  // otherwise it would end at the first byte.
  mp.rawBoundaryLine().part({"Content-Disposition: form-data; name=\"plist\"; filename=\"farmdata.plist\";",
                             "Content-Type: application/octet-stream;"},
                            std::string("\x00\x01\xff", 3));
  // Ends with an ordinary boundary line, not the closing form with two trailing dashes, and the
  // bytes must arrive just so.
  mp.rawBoundaryLine();
  URLRequest post("http://127.0.0.1:" + std::to_string(echo.port()) + "/farm2/up", 5);
  post.method = "POST";
  post.setHeader("Content-type", mp.contentType(", "));
  post.setHeader("X-CSUM", "abc123");
  post.body = mp.take();
  std::string body(post.body.begin(), post.body.end());
  URLSession session(std::make_shared<CurlTransport>());
  URLResult r = session.sendSynchronous(post);
  ASSERT_TRUE(r.received()) << r.status();
  // The server saw exactly our request line, headers and body.
  std::string seen = r.text();
  // rfind from position 0 can only match at the start, so this tests for a prefix.
  EXPECT_EQ(seen.rfind("POST /farm2/up HTTP/1.1\r\n", 0), 0u) << seen;
  EXPECT_NE(seen.find("\r\nContent-type: multipart/form-data, boundary=FoD45m\r\n"), std::string::npos) << seen;
  EXPECT_NE(seen.find("\r\nX-CSUM: abc123\r\n"), std::string::npos);
  EXPECT_NE(seen.find("\r\nContent-Length: " + std::to_string(body.size()) + "\r\n"), std::string::npos);
  // Guards the subtraction below, which is unsigned and would wrap for a short reply.
  ASSERT_GE(seen.size(), body.size() + 4);
  // Comparing the tail with the blank line included shows that the body starts right after the
  // headers and that nothing follows it.
  EXPECT_EQ(seen.substr(seen.size() - body.size() - 4), "\r\n\r\n" + body);

  // A POST without a body sends an empty one (and reads nothing from standard input).
  RawEchoServer echo2;
  // Needs a second server, because the first one answers a single request.
  URLRequest empty("http://127.0.0.1:" + std::to_string(echo2.port()) + "/farm2/up", 5);
  empty.method = "POST";
  URLResult e = session.sendSynchronous(empty);
  ASSERT_TRUE(e.received());
  EXPECT_NE(e.text().find("\r\nContent-Length: 0\r\n"), std::string::npos) << e.text();
}

TEST_F(SysUrlServer, HostileRepliesAreBounded) {
  // A body without a length that never seems to end: cut at the bound, nothing kept.
  URLResult huge = session_.sendSynchronous(URLRequest(url("/huge"), 10));
  ASSERT_TRUE(huge.error);
  EXPECT_EQ(huge.error->code, URLError::Code::TooLarge);
  EXPECT_TRUE(huge.data.empty());
  // A redirect to a local file is not followed.
  URLResult local = session_.sendSynchronous(URLRequest(url("/to-file"), 5));
  // Either outcome is accepted: an error, or the 302 handed back unfollowed. The next check makes
  // sure no file content came through.
  EXPECT_TRUE(local.error || local.status() == 302);
  EXPECT_EQ(local.text().find("root:"), std::string::npos);
}

TEST(SysUrl, RequestsThatMayNotBeSentFailWithoutTraffic) {
  auto mock = std::make_shared<MockTransport>();
  URLSession session(mock);
  URLRequest injected("http://example.test/a");
  // The line break in the value would otherwise begin a second header on the wire.
  injected.setHeader("X-CSUM", "x\r\nHost: elsewhere");
  for (URLRequest bad : {URLRequest("file:///etc/passwd"), URLRequest("ftp://example.test/"),
                         URLRequest("http://example.test/a b"), injected}) {
    URLResult r = session.sendSynchronous(bad);
    ASSERT_TRUE(r.error) << bad.url;
    EXPECT_EQ(r.error->code, URLError::Code::BadRequest);
  }
  // An empty log shows that the session refused these requests before they reached the transport.
  EXPECT_TRUE(mock->log().empty());
}

TEST(SysUrl, MockTransportAnswersByRouteAndLogs) {
  dispatch::setInlineMode(true);
  RunLoop::main().clear();
  auto mock = std::make_shared<MockTransport>();
  mock->route("/list2/", MockReply::text("general"));
  // A friendlist request matches this route and the shorter one above; the expectations below need
  // this one to answer, while activitylist falls back to "general".
  mock->route("/list2/friendlist", MockReply::text("friends", 200, {{"Date", "Sun, 06 Nov 1994 08:49:37 GMT"}}));
  mock->route("/down", MockReply::failure(URLError::Code::TimedOut, "timed out"));
  mock->route("/echo", [](const URLRequest& r) { return MockReply::text(r.header("X-CSUM").value_or("none")); });
  URLSession session(mock);

  EXPECT_EQ(session.sendSynchronous(URLRequest("https://game.test/list2/friendlist?code=A")).text(), "friends");
  EXPECT_EQ(session.sendSynchronous(URLRequest("https://game.test/list2/activitylist?code=A")).text(), "general");
  EXPECT_EQ(session.sendSynchronous(URLRequest("https://game.test/down")).error->code, URLError::Code::TimedOut);
  // No route matches, which the mock reports as a failed connection.
  EXPECT_EQ(session.sendSynchronous(URLRequest("https://other.test/")).error->code, URLError::Code::CannotConnect);
  URLRequest signed_("https://game.test/echo");
  signed_.setHeader("x-csum", "first");
  signed_.setHeader("X-CSUM", "second");  // replaces, whatever the case
  EXPECT_EQ(session.sendSynchronous(signed_).text(), "second");
  // Counts every request so far, including the failure and the one without a route. The next count
  // goes by path, so it includes friendlist although another route answered it.
  EXPECT_EQ(mock->log().size(), 5u);
  EXPECT_EQ(mock->count("/list2/"), 2u);

  // Inline mode: the async completion waits for the main queue all the same.
  std::string got;
  session.sendAsync(URLRequest("https://game.test/list2/x"), [&](URLResult r) { got = r.text(); });
  EXPECT_EQ(got, "");
  RunLoop::main().drain();
  EXPECT_EQ(got, "general");

  // A stream in chunks, deterministic.
  MockReply chunked = MockReply::text(payload(95), 200, {{"Content-Disposition", "inline; filename*=UTF-8''a%20b.dat"}});
  // 95 bytes make nine chunks of 10 and one of 5.
  chunked.chunkSize = 10;
  mock->route("/stream", chunked);
  Recorder rec;
  rec.connection = session.start(URLRequest("https://static.test/stream"), &rec);
  EXPECT_TRUE(rec.events.empty());
  RunLoop::main().drain();
  EXPECT_EQ(rec.events.size(), 12u);  // response, 10 chunks, finish
  EXPECT_EQ(rec.body, payload(95));
  // The extended form is percent-decoded, so %20 becomes a space.
  EXPECT_EQ(rec.response->suggestedFilename, "a b.dat");

  // Cancelled before the queue runs: the delegate hears nothing.
  Recorder quiet;
  quiet.connection = session.start(URLRequest("https://static.test/stream"), &quiet);
  quiet.connection->cancel();
  RunLoop::main().drain();
  EXPECT_TRUE(quiet.events.empty());

  // A failure is reported once, without a response.
  Recorder failing;
  failing.connection = session.start(URLRequest("https://game.test/down"), &failing);
  RunLoop::main().drain();
  EXPECT_EQ(failing.events, (std::vector<std::string>{"fail"}));
  EXPECT_EQ(failing.error->code, URLError::Code::TimedOut);
  dispatch::setInlineMode(false);
}

TEST(SysUrl, SuggestedFileNames) {
  struct Case {
    // The extended filename* wins over filename, and a semicolon inside quotes does not end the
    // name. Slashes and backslashes both count as separators, with the last part kept, and control
    // characters are dropped.
    const char* disposition;
    // Used when the header gives no name. Query and fragment are cut and a trailing slash is
    // ignored. Decoding comes before splitting, so a%2F..%2F..%2Fetc gives "etc".
    const char* url;
    // "Unknown" is the result when no usable name is left, as for ".." together with a URL that
    // has no path part.
    const char* name;
  } cases[] = {
      {"attachment; filename=\"Featured.plist\"", "https://s.test/x?y=1", "Featured.plist"},
      {"attachment; filename=plain.dat", "https://s.test/x", "plain.dat"},
      {"attachment; filename=\"a;b.dat\"; size=3", "https://s.test/x", "a;b.dat"},
      {"attachment; filename=\"fallback.dat\"; filename*=UTF-8''%E3%81%86.dat", "https://s.test/x", "\xe3\x81\x86.dat"},
      {"", "https://s.test/plist/mirel/1.5/release/FoodMirel.dat?v=2#top", "FoodMirel.dat"},
      {"", "https://s.test/dir/", "dir"},
      {"", "https://s.test", "Unknown"},
      {"", "https://s.test/a%2F..%2F..%2Fetc", "etc"},
      {"attachment; filename=\"..\"", "https://s.test/", "Unknown"},
      {"attachment; filename=\"..\\\\..\\\\boot.ini\"", "https://s.test/", "boot.ini"},
      {"attachment; filename=\"/etc/passwd\"", "https://s.test/", "passwd"},
      {"attachment; filename=\"bad\x01name\n.dat\"", "https://s.test/", "badname.dat"},
  };
  for (const auto& c : cases) EXPECT_EQ(suggestedFileName(c.disposition, c.url), c.name) << c.disposition << " " << c.url;
}

TEST(SysUrl, MultipartWritesExactlyWhatItIsGiven) {
  MultipartBuilder mp("FoD45m");
  mp.rawBoundaryLine().part({"Content-Disposition: form-data; name=\"tstamp\";"}, "1370077500");
  mp.rawBoundaryLine();
  auto bytes = mp.take();
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()),
            "\r\n--FoD45m\r\nContent-Disposition: form-data; name=\"tstamp\";\r\n\r\n1370077500\r\n--FoD45m\r\n");
  // take() hands over the bytes and leaves the builder empty but usable: it keeps its boundary, as
  // the closing delimiter and content type below show.
  EXPECT_EQ(mp.size(), 0u);
  mp.raw("x").closingDelimiter();
  bytes = mp.take();
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "x\r\n--FoD45m--\r\n");
  EXPECT_EQ(mp.contentType(), "multipart/form-data; boundary=FoD45m");
}

TEST(SysUrl, StreamCallbacksReachTheStartingThreadsRunLoop) {
  dispatch::setInlineMode(false);
  auto mock = std::make_shared<MockTransport>();
  MockReply reply = MockReply::text(payload(50));
  // 50 bytes arrive as seven pieces of 7 and one of 1.
  reply.chunkSize = 7;
  mock->route("/notice", reply);
  URLSession session(mock);
  std::thread::id starter;
  bool allOnStarter = true;
  std::string body;
  bool finished = false;
  struct Delegate : URLConnectionDelegate {
    std::function<void(std::string_view)> onEvent;
    void didReceiveData(std::span<const uint8_t> d) override {
      onEvent(std::string_view(reinterpret_cast<const char*>(d.data()), d.size()));
    }
    void didFinish() override { onEvent("<end>"); }
  } delegate;
  std::thread worker([&] {
    RunLoop own;
    // Bound before start(), which gets no loop argument here and so has to find the loop of the
    // calling thread.
    own.bindToCurrentThread();
    starter = std::this_thread::get_id();
    delegate.onEvent = [&](std::string_view piece) {
      if (std::this_thread::get_id() != starter) allOnStarter = false;
      // The marker cannot be mistaken for data, since the payload holds only lowercase letters.
      if (piece == "<end>") finished = true;
      else body += piece;
    };
    auto conn = session.start(URLRequest("https://static.test/notice"), &delegate);
    own.runUntil([&] { return finished; }, 10);
    // own and conn end with this thread, so background work gets up to 10 s to finish first.
    dispatch::waitForBackgroundWork(10);
  });
  // After the join, the plain variables written by the worker can be read here without locks or
  // atomics.
  worker.join();
  EXPECT_TRUE(finished);
  EXPECT_TRUE(allOnStarter);
  EXPECT_EQ(body, payload(50));
  // Nothing was queued on the main loop, so the callbacks did not go there by default.
  EXPECT_EQ(RunLoop::main().pending(), 0u);
}
