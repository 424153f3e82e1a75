#pragma once
// NKOurlDownload: streams one HTTP request into a new file of a chosen folder and reports the
// response, each chunk, and the end to its delegate on the run loop of the thread that started
// it (the main thread for the game's downloads).
//
// The file is named after the server's suggested name, reduced to a plain file name first, so
// whatever the server says the file stays inside the folder; when that name is taken, a counter
// follows it ("Sales.dat", "Sales.dat1", "Sales.dat2" ...). The HTTP status is reported, not
// judged: an error page is stored like any body and the delegate looks at statusCode().

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "foundation/Files.h"
#include "foundation/Ref.h"
#include "foundation/Url.h"

class NKOurlDownload;

// Why a download stopped itself: it could not make its folder or write its file.
struct NKOException {
  std::string reason;
};

class NKOUrlDownloadDelegate {
 public:
  virtual ~NKOUrlDownloadDelegate() = default;
  virtual void nkoDownloadDidFinish(NKOurlDownload* downloader) = 0;
  virtual void nkoDownload(NKOurlDownload* downloader, const NKOException& didCancelBecauseOf) = 0;
  virtual void nkoDownload(NKOurlDownload* downloader, const fnd::URLError& didFailWithError) = 0;
  virtual void nkoDownload(NKOurlDownload* /*downloader*/, unsigned /*didReceiveDataOfLength*/) {}
  virtual void nkoDownload(NKOurlDownload* /*downloader*/, const fnd::URLResponse& /*didReceiveResponse*/) {}
};

class NKOurlDownload : public fnd::Ref, private fnd::URLConnectionDelegate {
 public:
  // Starts loading at once. The delegate must outlive the download or cancel() it first.
  static fnd::RefPtr<NKOurlDownload> initWithRequest(const fnd::URLRequest& request, std::filesystem::path directory,
                                                     NKOUrlDownloadDelegate* delegate, int tag = 0,
                                                     fnd::URLSession* session = nullptr);
  ~NKOurlDownload() override;

  // Stops the connection; no callback follows.
  void cancel();

  // The suggested name until the first data arrives, then the full path of the file written.
  const std::string& filePath() const { return filePath_; }
  // True once a file was created for the body (a reply without a body creates none).
  bool hasFile() const { return file_ != nullptr || wroteFile_; }
  int tag() const { return tag_; }
  // The HTTP status of the reply (0 before a response arrived).
  int statusCode() const { return status_; }
  const fnd::URLRequest& request() const { return request_; }
  const std::filesystem::path& directoryPath() const { return directory_; }

 private:
  NKOurlDownload(fnd::URLRequest request, std::filesystem::path directory, NKOUrlDownloadDelegate* delegate, int tag);
  void didReceiveResponse(const fnd::URLResponse& response) override;
  void didReceiveData(std::span<const uint8_t> chunk) override;
  void didFinish() override;
  void didFail(const fnd::URLError& error) override;
  bool openFile(std::string& reason);
  void stopBecause(std::string reason);

  fnd::URLRequest request_;
  std::filesystem::path directory_;
  NKOUrlDownloadDelegate* delegate_;
  int tag_;
  int status_ = 0;
  std::string suggested_ = "Unknown";
  std::string filePath_;
  std::unique_ptr<fnd::FileHandle> file_;
  bool wroteFile_ = false;
  bool ended_ = false;
  std::shared_ptr<fnd::URLConnection> con_;
};
