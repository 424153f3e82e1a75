#pragma once
// FilesDownloader: loads a list of files of one server folder into the caches folder, in two
// passes. First it asks for each file in turn only until the server announces its length (so
// the total is known before any body is kept), then it downloads the files one after another.
// An existing target counts with its size and is not loaded again.
//
// Status: 0 new, 1 checking sizes, 2 downloading, 3 cancelled (by cancel() or a failure),
// 4 complete. Callbacks arrive on the run loop of the thread that called start().

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "SingleFileDownloader.h"
#include "foundation/Ref.h"

class FilesDownloader;

class FilesDownloaderDelegate {
 public:
  virtual ~FilesDownloaderDelegate() = default;
  virtual void downloadFinished(FilesDownloader* sender) = 0;
  // The failure text of the file that failed (see SingleFileDownloaderDelegate).
  virtual void downloadFailedWithError(FilesDownloader* sender, const std::string& error) = 0;
};

class FilesDownloader : public fnd::Ref, public SingleFileDownloaderDelegate {
 public:
  enum Status { kNew = 0, kCheckingSizes = 1, kDownloading = 2, kCancelled = 3, kComplete = 4 };

  // Each file is loaded from sourcePath + name into "<caches>/<name>". nullptr (logged) when a
  // name is not a plain file name. `session` defaults to the shared one.
  static fnd::RefPtr<FilesDownloader> downloaderWithFiles(std::vector<std::string> files, std::string sourcePath,
                                                          fnd::URLSession* session = nullptr);
  static fnd::RefPtr<FilesDownloader> initWithFiles(std::vector<std::string> files, std::string sourcePath,
                                                    fnd::URLSession* session = nullptr);
  ~FilesDownloader() override;

  // Starts the size check (ignored while a pass runs). An empty list completes at once.
  void start();
  void cancel();

  // Sum of the announced sizes and of the bytes received, in status 2 or 4 only (0 otherwise).
  int64_t totalContentLength() const;
  int64_t totalContentDownloaded() const;
  // downloaded x 100 / length; 0 when the length is not above 0.
  float totalPercentsDone() const;
  // "<caches>/<name>"; empty (logged) for a name that is not a plain file name.
  static std::filesystem::path destinationPathForFileWithName(std::string_view name);

  const std::string& sourcePath() const { return sourcePath_; }
  FilesDownloaderDelegate* delegate() const { return delegate_; }
  // The delegate is not owned; it must outlive the downloader or cancel it first.
  void setDelegate(FilesDownloaderDelegate* delegate) { delegate_ = delegate; }
  int status() const { return status_; }
  const std::vector<std::string>& files() const { return files_; }

  void downloadSizeUpdated(SingleFileDownloader* sender) override;
  void downloadFailedWithError(SingleFileDownloader* sender, const std::string& error) override;
  void downloadFinished(SingleFileDownloader* sender) override;

 private:
  FilesDownloader(std::vector<std::string> files, std::string sourcePath, fnd::URLSession* session);
  // Makes one downloader per file for the pass and starts the first; false after a failure.
  bool beginPass(Status status, std::vector<fnd::RefPtr<SingleFileDownloader>>& pass);
  std::vector<fnd::RefPtr<SingleFileDownloader>>* currentPass();
  bool isCurrent(SingleFileDownloader* sender);
  void startNext();
  void complete();

  std::vector<std::string> files_;
  std::string sourcePath_;
  std::vector<int64_t> sizes_;
  std::vector<fnd::RefPtr<SingleFileDownloader>> sizeCheckers_;
  std::vector<fnd::RefPtr<SingleFileDownloader>> downloaders_;
  int status_ = kNew;
  size_t current_ = 0;
  FilesDownloaderDelegate* delegate_ = nullptr;
  fnd::URLSession* session_;
};
