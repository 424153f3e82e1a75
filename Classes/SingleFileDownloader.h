#pragma once
// SingleFileDownloader: loads one file of a server into the caches folder. The body goes to
// "<name>.tmp" beside the target while it arrives and is moved onto the target only when the
// whole reply came in, so the target is either absent or complete. A target that already exists
// is reported as finished without any network traffic.
//
// Target names come from the caller but must be plain file names: a name with a folder, "."
// or ".." is refused (logged), so nothing is ever written outside the caches folder. Redirects
// are refused, and so is a reply whose HTTP status is not a success: an error page is never
// stored as the file.
//
// Callbacks arrive on the run loop of the thread that started the download.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "foundation/Files.h"
#include "foundation/Ref.h"
#include "foundation/Url.h"

class SingleFileDownloader;

// The failure texts are one of: "Can't open connection", "Can't create file", "Not enough
// space", "Unhandled redirect", "Connection Error", or the reason a finished file could not be
// moved onto its target.
class SingleFileDownloaderDelegate {
 public:
  virtual ~SingleFileDownloaderDelegate() = default;
  virtual void downloadSizeUpdated(SingleFileDownloader* sender) = 0;
  virtual void downloadFailedWithError(SingleFileDownloader* sender, const std::string& error) = 0;
  virtual void downloadFinished(SingleFileDownloader* sender) = 0;
};

class SingleFileDownloader : public fnd::Ref, private fnd::URLConnectionDelegate {
 public:
  // Seconds a request may go without progress before it fails; 30 at start, clamped to 1 .. 60.
  static void setDefaultTimeout(double seconds);
  static double defaultTimeout();
  static const std::string& tmpSuffix();  // ".tmp"
  // The folder that receives every file: the program's caches folder.
  static std::filesystem::path destinationDirectoryPath();
  // "<caches>/<name>.tmp"; empty for a name that is not a plain file name.
  static std::filesystem::path tmpPathWithFilename(std::string_view filename);
  // Makes every missing folder above `path`; true when its parent folder exists afterwards.
  static bool checkTargetDirectory(const std::filesystem::path& path);
  // Creates the empty "<name>.tmp" file and opens it for writing; nullptr when that fails or
  // the name is refused.
  static std::unique_ptr<fnd::FileHandle> newFileWithName(std::string_view filename);
  // True for a name that stays inside the caches folder: not empty, no "/", no NUL, not "."
  // or "..". Logs the reason when it answers false.
  static bool isPlainFilename(std::string_view filename);

  // A downloader of `sourcePath` into "<caches>/<targetFilename>", with its ".tmp" file
  // created. nullptr (logged) when the target name is refused. The delegate is not owned and
  // must outlive the downloader or cancel it first. `session` defaults to the shared one.
  static fnd::RefPtr<SingleFileDownloader> fileDownloaderWithSourcePath(std::string sourcePath,
                                                                        std::string targetFilename,
                                                                        SingleFileDownloaderDelegate* delegate,
                                                                        fnd::URLSession* session = nullptr);
  ~SingleFileDownloader() override;

  void startDownload();
  // Stops the connection (no callback follows), closes and deletes the ".tmp" file.
  void cancelDownload();

  std::filesystem::path targetPath() const;
  uint64_t contentDownloaded() const { return received_; }
  // The length the server announced (0 when it gave none), or the size of an existing target.
  uint64_t contentLength() const { return expected_; }
  bool isDownloading() const { return downloading_; }
  const std::string& sourcePath() const { return sourcePath_; }
  const std::string& targetFilename() const { return targetFilename_; }

 private:
  SingleFileDownloader(std::string sourcePath, std::string targetFilename, SingleFileDownloaderDelegate* delegate,
                       fnd::URLSession* session);
  void didReceiveResponse(const fnd::URLResponse& response) override;
  void didReceiveData(std::span<const uint8_t> chunk) override;
  void didFinish() override;
  void didFail(const fnd::URLError& error) override;
  void failWith(const std::string& error);

  std::shared_ptr<fnd::URLConnection> connection_;
  std::string targetFilename_;
  std::string sourcePath_;
  uint64_t received_ = 0;
  uint64_t expected_ = 0;
  SingleFileDownloaderDelegate* delegate_;
  fnd::URLSession* session_;
  std::unique_ptr<fnd::FileHandle> file_;
  bool downloading_ = false;
};
