// The list downloader and the one-file downloader against a real local server: the two passes
// and their totals, existing targets, refused redirects and names, failing servers, cancel.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <mutex>

#include "CoreTestSupport.h"
#include "FilesDownloader.h"
#include "SingleFileDownloader.h"
#include "TestSupport.h"

namespace {

namespace fs = std::filesystem;

struct FileRecorder : SingleFileDownloaderDelegate {
  std::vector<std::string> events;
  void downloadSizeUpdated(SingleFileDownloader*) override { events.push_back("size"); }
  void downloadFailedWithError(SingleFileDownloader*, const std::string& e) override { events.push_back("failed: " + e); }
  void downloadFinished(SingleFileDownloader*) override { events.push_back("finished"); }
  bool done() const {
    return !events.empty() && (events.back() == "finished" || events.back().rfind("failed", 0) == 0);
  }
};

struct ListRecorder : FilesDownloaderDelegate {
  bool finished = false;
  std::vector<std::string> failures;
  int statusAtFinish = -1;
  fnd::RefPtr<FilesDownloader> owned;  // let go of in the final callback, as an owner would
  void downloadFinished(FilesDownloader* d) override {
    finished = true, statusAtFinish = d->status();
    owned = nullptr;
  }
  void downloadFailedWithError(FilesDownloader*, const std::string& e) override {
    failures.push_back(e);
    owned = nullptr;
  }
  bool done() const { return finished || !failures.empty(); }
};

std::string bytes(size_t n, char c) { return std::string(n, c); }

// Every test gets its own program home, so its caches folder starts empty.
class DownloaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* h = std::getenv("MIREL_HOME")) oldHome_ = h;
    setenv("MIREL_HOME", (dir_ / "home").c_str(), 1);
    coretest::write(served_ / "small.dat", std::vector<uint8_t>(300, 's'));
    coretest::write(served_ / "medium.dat", std::vector<uint8_t>(1000, 'm'));
    coretest::write(served_ / "large.dat", std::vector<uint8_t>(5000, 'l'));
    auto& s = server_.server();
    // Logged on arrival, so a request is listed before its reply reaches the client.
    s.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response&) {
      std::lock_guard<std::mutex> lock(mutex_);
      requests_.push_back(req.path);
      return httplib::Server::HandlerResponse::Unhandled;
    });
    s.Get("/moved", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/small.dat"); });
    s.Get("/broken", [](const httplib::Request&, httplib::Response& res) {
      res.status = 500;
      res.set_content(bytes(120, 'e'), "text/html");
    });
    s.Get("/chunked", [](const httplib::Request&, httplib::Response& res) {
      res.set_chunked_content_provider("application/octet-stream", [](size_t offset, httplib::DataSink& sink) {
        if (offset >= 4000) {
          sink.done();
          return true;
        }
        std::string part = bytes(1000, 'c');
        return sink.write(part.data(), part.size());
      });
    });
    // Announces 2000 bytes, sends 700, then drops the connection.
    s.Get("/cut", [](const httplib::Request&, httplib::Response& res) {
      res.set_content_provider(2000, "application/octet-stream", [](size_t offset, size_t, httplib::DataSink& sink) {
        if (offset > 0) return false;
        std::string part = bytes(700, 'x');
        return sink.write(part.data(), part.size());
      });
    });
    // Sends 1000 of 3000 bytes, then holds the connection until the test opens the gate.
    s.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content_provider(3000, "application/octet-stream", [this](size_t offset, size_t, httplib::DataSink& sink) {
        if (offset == 0) {
          std::string part = bytes(1000, 'w');
          return sink.write(part.data(), part.size());
        }
        std::unique_lock<std::mutex> lock(mutex_);
        gateChanged_.wait_for(lock, std::chrono::seconds(5), [this] { return gateOpen_; });
        return false;
      });
    });
    server_.start();
  }
  void TearDown() override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      gateOpen_ = true;
    }
    gateChanged_.notify_all();
    server_.stop();
    fnd::RunLoop::main().clear();
    if (oldHome_.empty()) unsetenv("MIREL_HOME");
    else setenv("MIREL_HOME", oldHome_.c_str(), 1);
  }

  fs::path caches() const { return dir_ / "home" / "Library" / "Caches"; }
  std::string url(const std::string& path) const { return server_.origin() + path; }
  std::vector<std::string> requests() {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
  }
  // The names of the files left in the caches folder, sorted.
  std::vector<std::string> cachedFiles() const {
    std::vector<std::string> names;
    if (fs::exists(caches()))
      for (const auto& e : fs::directory_iterator(caches())) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  fnd::RefPtr<SingleFileDownloader> runOne(const std::string& path, const std::string& target, FileRecorder& r) {
    auto d = SingleFileDownloader::fileDownloaderWithSourcePath(url(path), target, &r, &session_);
    EXPECT_TRUE(d);
    if (!d) return d;
    d->startDownload();
    EXPECT_TRUE(fnd::RunLoop::main().runUntil([&] { return r.done(); }, 15));
    return d;
  }

  testsupport::ScratchDir dir_;
  std::string oldHome_;
  fs::path served_ = dir_ / "served";
  coretest::StaticServer server_{served_};
  fnd::URLSession session_{std::make_shared<fnd::CurlTransport>()};
  std::mutex mutex_;
  std::condition_variable gateChanged_;
  bool gateOpen_ = false;
  std::vector<std::string> requests_;
};

TEST_F(DownloaderTest, ListIsSizedThenDownloadedIntoTheCaches) {
  auto list = FilesDownloader::downloaderWithFiles({"small.dat", "medium.dat", "large.dat"}, url("/"), &session_);
  ASSERT_TRUE(list);
  ListRecorder r;
  list->setDelegate(&r);
  EXPECT_EQ(list->status(), FilesDownloader::kNew);
  EXPECT_EQ(list->sourcePath(), url("/"));
  list->start();
  EXPECT_EQ(list->status(), FilesDownloader::kCheckingSizes);
  EXPECT_EQ(list->totalContentLength(), 0);  // not counted while sizes are checked
  EXPECT_FLOAT_EQ(list->totalPercentsDone(), 0);
  bool sawDownloading = false;
  ASSERT_TRUE(fnd::RunLoop::main().runUntil(
      [&] {
        sawDownloading |= list->status() == FilesDownloader::kDownloading;
        return r.done();
      },
      15));
  EXPECT_TRUE(r.finished);
  EXPECT_TRUE(r.failures.empty());
  EXPECT_TRUE(sawDownloading);
  EXPECT_EQ(r.statusAtFinish, FilesDownloader::kComplete);
  EXPECT_EQ(list->totalContentLength(), 6300);
  EXPECT_EQ(list->totalContentDownloaded(), 6300);
  EXPECT_FLOAT_EQ(list->totalPercentsDone(), 100);
  EXPECT_EQ(cachedFiles(), (std::vector<std::string>{"large.dat", "medium.dat", "small.dat"}));
  EXPECT_EQ(testsupport::readFile(caches() / "medium.dat"), bytes(1000, 'm'));
  EXPECT_EQ(FilesDownloader::destinationPathForFileWithName("large.dat"), caches() / "large.dat");
  // One size check and one download per file, in list order.
  EXPECT_EQ(requests(), (std::vector<std::string>{"/small.dat", "/medium.dat", "/large.dat", "/small.dat",
                                                  "/medium.dat", "/large.dat"}));
}

TEST_F(DownloaderTest, ExistingTargetIsReportedFinishedWithoutLoading) {
  fs::create_directories(caches());
  testsupport::writeFile(caches() / "small.dat", "already here");
  FileRecorder r;
  auto d = SingleFileDownloader::fileDownloaderWithSourcePath(url("/small.dat"), "small.dat", &r, &session_);
  ASSERT_TRUE(d);
  d->startDownload();
  // Reported from inside the call, before any run loop turn.
  EXPECT_EQ(r.events, (std::vector<std::string>{"size", "finished"}));
  EXPECT_EQ(d->contentLength(), 12u);
  EXPECT_EQ(d->contentDownloaded(), 12u);
  EXPECT_EQ(testsupport::readFile(d->targetPath()), "already here");
  EXPECT_EQ(cachedFiles(), (std::vector<std::string>{"small.dat"}));  // the ".tmp" file is gone

  // In a list, the existing file counts with its own size and only the other one is loaded.
  ListRecorder lr;
  auto list = FilesDownloader::downloaderWithFiles({"small.dat", "medium.dat"}, url("/"), &session_);
  list->setDelegate(&lr);
  list->start();
  ASSERT_TRUE(fnd::RunLoop::main().runUntil([&] { return lr.done(); }, 15));
  EXPECT_TRUE(lr.finished);
  EXPECT_EQ(list->totalContentLength(), 1012);
  EXPECT_EQ(list->totalContentDownloaded(), 1012);
  EXPECT_EQ(requests(), (std::vector<std::string>{"/medium.dat", "/medium.dat"}));
  EXPECT_EQ(testsupport::readFile(caches() / "small.dat"), "already here");
}

TEST_F(DownloaderTest, ReplyWithoutLengthIsStoredWhole) {
  FileRecorder r;
  auto d = runOne("/chunked", "chunked.bin", r);
  EXPECT_EQ(r.events, (std::vector<std::string>{"size", "finished"}));
  EXPECT_EQ(d->contentLength(), 0u);
  EXPECT_EQ(d->contentDownloaded(), 4000u);
  EXPECT_EQ(fnd::files::fileSize(caches() / "chunked.bin"), 4000u);
  EXPECT_EQ(cachedFiles(), (std::vector<std::string>{"chunked.bin"}));
}

TEST_F(DownloaderTest, RedirectIsRefused) {
  FileRecorder r;
  runOne("/moved", "moved.dat", r);
  EXPECT_EQ(r.events, (std::vector<std::string>{"failed: Unhandled redirect"}));
  EXPECT_TRUE(cachedFiles().empty());

  // The owner lets go of the list in its failure callback.
  ListRecorder lr;
  lr.owned = FilesDownloader::downloaderWithFiles({"small.dat", "moved", "large.dat"}, url("/"), &session_);
  lr.owned->setDelegate(&lr);
  lr.owned->start();
  ASSERT_TRUE(fnd::RunLoop::main().runUntil([&] { return lr.done(); }, 15));
  EXPECT_EQ(lr.failures, (std::vector<std::string>{"Unhandled redirect"}));
  EXPECT_FALSE(lr.finished);
  EXPECT_FALSE(lr.owned);
  EXPECT_TRUE(cachedFiles().empty());
  // The transport follows the redirect, but its reply is never stored, and the list stops there.
  EXPECT_EQ(requests(),
            (std::vector<std::string>{"/moved", "/small.dat", "/small.dat", "/moved", "/small.dat"}));

  ListRecorder kept;
  auto list = FilesDownloader::downloaderWithFiles({"moved"}, url("/"), &session_);
  list->setDelegate(&kept);
  list->start();
  ASSERT_TRUE(fnd::RunLoop::main().runUntil([&] { return kept.done(); }, 15));
  EXPECT_EQ(list->status(), FilesDownloader::kCancelled);
}

TEST_F(DownloaderTest, FailingServerLeavesNoFile) {
  struct Case {
    std::string url, error;
  };
  coretest::StaticServer gone{dir_ / "gone"};
  gone.start();
  gone.stop();
  const Case cases[] = {
      {url("/broken"), "Connection Error"},            // an error page is not the file
      {url("/cut"), "Connection Error"},               // the reply stops short
      {gone.origin() + "/small.dat", "Connection Error"},  // nothing listens there
      {"ftp://127.0.0.1/small.dat", "Can't open connection"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    FileRecorder r;
    auto d = SingleFileDownloader::fileDownloaderWithSourcePath(c.url, "target.dat", &r, &session_);
    ASSERT_TRUE(d);
    d->startDownload();
    ASSERT_TRUE(fnd::RunLoop::main().runUntil([&] { return r.done(); }, 15));
    ASSERT_FALSE(r.events.empty());
    EXPECT_EQ(r.events.back(), "failed: " + c.error);
    EXPECT_FALSE(d->isDownloading());
    EXPECT_TRUE(cachedFiles().empty());
  }
}

TEST_F(DownloaderTest, CancelRemovesTheTmpFile) {
  FileRecorder r;
  auto d = SingleFileDownloader::fileDownloaderWithSourcePath(url("/slow"), "slow.dat", &r, &session_);
  ASSERT_TRUE(d);
  fs::path tmp = SingleFileDownloader::tmpPathWithFilename("slow.dat");
  EXPECT_EQ(tmp, caches() / "slow.dat.tmp");
  EXPECT_TRUE(fs::exists(tmp));  // made when the downloader is
  d->startDownload();
  EXPECT_TRUE(d->isDownloading());
  ASSERT_TRUE(fnd::RunLoop::main().runUntil([&] { return d->contentDownloaded() >= 1000; }, 15));
  EXPECT_EQ(d->contentLength(), 3000u);
  EXPECT_EQ(fnd::files::fileSize(tmp), 1000u);
  d->cancelDownload();
  EXPECT_FALSE(d->isDownloading());
  EXPECT_FALSE(fs::exists(tmp));
  EXPECT_FALSE(fs::exists(d->targetPath()));
  fnd::RunLoop::main().runUntil([] { return false; }, 0.2);
  EXPECT_EQ(r.events, (std::vector<std::string>{"size"}));  // nothing after cancel
}

TEST_F(DownloaderTest, CancelledListLeavesNoTmpFiles) {
  auto list = FilesDownloader::downloaderWithFiles({"small.dat", "slow", "large.dat"}, url("/"), &session_);
  ListRecorder r;
  list->setDelegate(&r);
  list->cancel();  // nothing to stop yet
  EXPECT_EQ(list->status(), FilesDownloader::kNew);
  list->start();
  ASSERT_TRUE(fnd::RunLoop::main().runUntil(
      [&] { return list->status() == FilesDownloader::kDownloading && list->totalContentDownloaded() >= 1300; }, 15));
  EXPECT_EQ(list->totalContentLength(), 8300);
  EXPECT_NEAR(list->totalPercentsDone(), 1300 * 100.0f / 8300, 0.01);
  list->cancel();
  EXPECT_EQ(list->status(), FilesDownloader::kCancelled);
  EXPECT_EQ(list->totalContentLength(), 0);
  EXPECT_EQ(cachedFiles(), (std::vector<std::string>{"small.dat"}));  // the finished file stays
  fnd::RunLoop::main().runUntil([] { return false; }, 0.2);
  EXPECT_FALSE(r.done());
}

TEST_F(DownloaderTest, NamesThatLeaveTheCachesAreRefused) {
  for (std::string name : {"../escape.dat", "sub/file.dat", "..", ".", "", "/etc/passwd"}) {
    SCOPED_TRACE(name);
    FileRecorder r;
    EXPECT_FALSE(SingleFileDownloader::fileDownloaderWithSourcePath(url("/small.dat"), name, &r, &session_));
    EXPECT_FALSE(SingleFileDownloader::newFileWithName(name));
    EXPECT_TRUE(SingleFileDownloader::tmpPathWithFilename(name).empty());
    EXPECT_TRUE(FilesDownloader::destinationPathForFileWithName(name).empty());
    EXPECT_FALSE(FilesDownloader::downloaderWithFiles({"small.dat", name}, url("/"), &session_));
  }
  EXPECT_FALSE(fs::exists(dir_ / "home" / "Library" / "escape.dat"));
  EXPECT_FALSE(fs::exists(caches() / "sub"));
  EXPECT_TRUE(requests().empty());
}

TEST_F(DownloaderTest, DefaultTimeoutIsClamped) {
  EXPECT_EQ(SingleFileDownloader::defaultTimeout(), 30);
  EXPECT_EQ(SingleFileDownloader::tmpSuffix(), ".tmp");
  const std::pair<double, double> cases[] = {{0.5, 1}, {120, 60}, {10, 10}, {-3, 1}, {1, 1}, {60, 60}};
  for (auto [given, kept] : cases) {
    SingleFileDownloader::setDefaultTimeout(given);
    EXPECT_EQ(SingleFileDownloader::defaultTimeout(), kept) << given;
  }
  SingleFileDownloader::setDefaultTimeout(30);
}

TEST_F(DownloaderTest, EmptyListCompletesAtOnce) {
  auto list = FilesDownloader::downloaderWithFiles({}, url("/"), &session_);
  ListRecorder r;
  list->setDelegate(&r);
  list->start();
  EXPECT_TRUE(r.finished);
  EXPECT_EQ(list->status(), FilesDownloader::kComplete);
  EXPECT_FLOAT_EQ(list->totalPercentsDone(), 0);
}

}  // namespace
