// The streamed downloader against a real local server: names, collisions, hostile names,
// failures and the status it reports.
#include <gtest/gtest.h>

#include "CoreTestSupport.h"
#include "NKOurlDownload.h"
#include "TestSupport.h"

namespace {

struct Recorder : NKOUrlDownloadDelegate {
  bool finished = false, failed = false, cancelled = false;
  std::string reason;
  unsigned bytes = 0;
  int responses = 0;
  void nkoDownloadDidFinish(NKOurlDownload*) override { finished = true; }
  void nkoDownload(NKOurlDownload*, const NKOException& e) override { cancelled = true, reason = e.reason; }
  void nkoDownload(NKOurlDownload*, const fnd::URLError&) override { failed = true; }
  void nkoDownload(NKOurlDownload*, unsigned length) override { bytes += length; }
  void nkoDownload(NKOurlDownload*, const fnd::URLResponse&) override { ++responses; }
  bool done() const { return finished || failed || cancelled; }
};

class NKOurlDownloadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    coretest::write(served_ / "Sales.dat", std::vector<uint8_t>(300, 'a'));
    server_.server().Get("/hostile", [](const httplib::Request&, httplib::Response& res) {
      res.set_header("Content-Disposition", "attachment; filename=\"../../escaped.dat\"");
      res.set_content(std::string(150, 'h'), "application/octet-stream");
    });
    server_.server().Get("/empty", [](const httplib::Request&, httplib::Response& res) { res.status = 200; });
    server_.server().Get("/gone", [](const httplib::Request&, httplib::Response& res) {
      res.status = 404;
      res.set_content(std::string(200, '4'), "text/html");
    });
    server_.start();
  }
  void TearDown() override { fnd::RunLoop::main().clear(); }

  fnd::RefPtr<NKOurlDownload> run(const std::string& path, const std::filesystem::path& into, Recorder& r) {
    auto d = NKOurlDownload::initWithRequest(fnd::URLRequest(server_.origin() + path, 10), into, &r, 7, &session_);
    EXPECT_TRUE(fnd::RunLoop::main().runUntil([&] { return r.done(); }, 15));
    return d;
  }

  testsupport::ScratchDir dir_;
  std::filesystem::path served_ = dir_ / "served";
  std::filesystem::path target_ = dir_ / "deep" / "tmp";
  coretest::StaticServer server_{served_};
  fnd::URLSession session_{std::make_shared<fnd::CurlTransport>()};
};

TEST_F(NKOurlDownloadTest, SecondDownloadOfOneNameGetsACounterAfterTheExtension) {
  Recorder a, b, c;
  auto first = run("/Sales.dat", target_, a);
  auto second = run("/Sales.dat", target_, b);
  auto third = run("/Sales.dat", target_, c);
  ASSERT_TRUE(a.finished && b.finished && c.finished);
  EXPECT_EQ(first->filePath(), (target_ / "Sales.dat").string());
  EXPECT_EQ(second->filePath(), (target_ / "Sales.dat1").string());
  EXPECT_EQ(third->filePath(), (target_ / "Sales.dat2").string());
  EXPECT_EQ(*fnd::files::fileSize(second->filePath()), 300u);
  EXPECT_EQ(b.bytes, 300u);
  EXPECT_EQ(b.responses, 1);
  EXPECT_EQ(second->tag(), 7);
  EXPECT_EQ(second->statusCode(), 200);
}

TEST_F(NKOurlDownloadTest, HostileSuggestedNameStaysInsideTheFolder) {
  Recorder r;
  auto d = run("/hostile", target_, r);
  ASSERT_TRUE(r.finished);
  EXPECT_EQ(std::filesystem::path(d->filePath()).parent_path(), target_);
  EXPECT_EQ(std::filesystem::path(d->filePath()).filename(), "escaped.dat");
  EXPECT_FALSE(std::filesystem::exists(dir_ / "escaped.dat"));
  EXPECT_FALSE(std::filesystem::exists(target_.parent_path().parent_path() / "escaped.dat"));
}

TEST_F(NKOurlDownloadTest, EmptyBodyCreatesNoFile) {
  Recorder r;
  auto d = run("/empty", target_, r);
  ASSERT_TRUE(r.finished);
  EXPECT_FALSE(d->hasFile());
  EXPECT_EQ(d->filePath(), "empty");
  EXPECT_FALSE(std::filesystem::exists(target_ / "empty"));
}

TEST_F(NKOurlDownloadTest, FolderThatIsAFileCancelsWithTheReason) {
  coretest::write(dir_ / "plainfile", {1, 2, 3});
  Recorder r;
  auto d = run("/Sales.dat", dir_ / "plainfile", r);
  ASSERT_TRUE(r.cancelled);
  EXPECT_FALSE(r.finished || r.failed);
  EXPECT_EQ(r.reason, "Failed to create directory at " + (dir_ / "plainfile").string() +
                          ", because there is a file already.");
  // Nothing more arrives after the cancel.
  fnd::RunLoop::main().drain();
  EXPECT_FALSE(r.finished);
}

TEST_F(NKOurlDownloadTest, ErrorPageIsStoredWithItsStatus) {
  Recorder r;
  auto d = run("/gone", target_, r);
  ASSERT_TRUE(r.finished);
  EXPECT_EQ(d->statusCode(), 404);
  EXPECT_TRUE(d->hasFile());
}

TEST_F(NKOurlDownloadTest, UnreachableServerFails) {
  Recorder r;
  server_.stop();
  auto d = run("/Sales.dat", target_, r);
  EXPECT_TRUE(r.failed);
  EXPECT_FALSE(d->hasFile());
}

}  // namespace
