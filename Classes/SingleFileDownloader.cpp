#include "SingleFileDownloader.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "foundation/Log.h"

namespace {

constexpr const char* kLog = "SingleFileDownloader";
double gTimeout = 30;

bool startsWith(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && text.substr(0, prefix.size()) == prefix;
}

}  // namespace

void SingleFileDownloader::setDefaultTimeout(double seconds) {
  if (!(seconds >= 1)) seconds = 1;  // also catches NaN
  gTimeout = std::min(seconds, 60.0);
}

double SingleFileDownloader::defaultTimeout() { return gTimeout; }

const std::string& SingleFileDownloader::tmpSuffix() {
  static const std::string suffix = ".tmp";
  return suffix;
}

std::filesystem::path SingleFileDownloader::destinationDirectoryPath() { return fnd::files::caches(); }

bool SingleFileDownloader::isPlainFilename(std::string_view filename) {
  const char* why = nullptr;
  if (filename.empty()) why = "it is empty";
  else if (filename == "." || filename == "..") why = "it names a folder";
  else if (filename.find('/') != std::string_view::npos) why = "it holds a folder";
  else if (filename.find('\0') != std::string_view::npos) why = "it holds a NUL character";
  if (!why) return true;
  fnd::logWarning(kLog, "refused the file name \"" + std::string(filename.substr(0, 200)) + "\": " + why);
  return false;
}

std::filesystem::path SingleFileDownloader::tmpPathWithFilename(std::string_view filename) {
  if (!isPlainFilename(filename)) return {};
  return destinationDirectoryPath() / (std::string(filename) + tmpSuffix());
}

bool SingleFileDownloader::checkTargetDirectory(const std::filesystem::path& path) {
  std::filesystem::path parent = path.parent_path();
  if (parent.empty()) return false;
  return fnd::files::createDirectories(parent);
}

std::unique_ptr<fnd::FileHandle> SingleFileDownloader::newFileWithName(std::string_view filename) {
  std::filesystem::path tmp = tmpPathWithFilename(filename);
  if (tmp.empty() || !checkTargetDirectory(tmp)) return nullptr;
  auto file = fnd::FileHandle::create(tmp);
  if (!file || !file->isOpen()) {
    fnd::logWarning(kLog, "cannot create " + tmp.string());
    return nullptr;
  }
  return file;
}

fnd::RefPtr<SingleFileDownloader> SingleFileDownloader::fileDownloaderWithSourcePath(
    std::string sourcePath, std::string targetFilename, SingleFileDownloaderDelegate* delegate,
    fnd::URLSession* session) {
  if (!isPlainFilename(targetFilename)) return nullptr;
  return fnd::RefPtr<SingleFileDownloader>(
      new SingleFileDownloader(std::move(sourcePath), std::move(targetFilename), delegate, session));
}

SingleFileDownloader::SingleFileDownloader(std::string sourcePath, std::string targetFilename,
                                           SingleFileDownloaderDelegate* delegate, fnd::URLSession* session)
    : targetFilename_(std::move(targetFilename)),
      sourcePath_(std::move(sourcePath)),
      delegate_(delegate),
      session_(session) {
  file_ = newFileWithName(targetFilename_);
}

SingleFileDownloader::~SingleFileDownloader() {
  // A downloader dropped before it finished leaves no ".tmp" file behind.
  if (file_ || connection_) cancelDownload();
}

std::filesystem::path SingleFileDownloader::targetPath() const {
  return destinationDirectoryPath() / targetFilename_;
}

void SingleFileDownloader::startDownload() {
  if (downloading_) return;
  fnd::RefPtr<SingleFileDownloader> keep(this);
  bool isDirectory = false;
  std::filesystem::path target = targetPath();
  if (fnd::files::exists(target, &isDirectory) && !isDirectory) {
    cancelDownload();
    uint64_t size = fnd::files::fileSize(target).value_or(0);
    received_ = expected_ = size;
    if (delegate_) delegate_->downloadSizeUpdated(this);
    if (delegate_) delegate_->downloadFinished(this);
    return;
  }
  // Only web addresses can be opened; anything else has no connection to report on.
  if (!startsWith(sourcePath_, "http://") && !startsWith(sourcePath_, "https://")) {
    fnd::logWarning(kLog, "cannot open a connection to " + sourcePath_);
    cancelDownload();  // a download that cannot start leaves no ".tmp" file
    if (delegate_) delegate_->downloadFailedWithError(this, "Can't open connection");
    return;
  }
  if (!file_) file_ = newFileWithName(targetFilename_);
  if (!file_) {
    if (delegate_) delegate_->downloadFailedWithError(this, "Can't create file");
    return;
  }
  fnd::URLRequest request(sourcePath_, gTimeout);
  request.cache = fnd::CachePolicy::Default;
  fnd::URLSession& session = session_ ? *session_ : fnd::URLSession::shared();
  received_ = 0;
  downloading_ = true;
  connection_ = session.start(request, this);
  if (!connection_) {
    cancelDownload();
    if (delegate_) delegate_->downloadFailedWithError(this, "Can't open connection");
  }
}

void SingleFileDownloader::cancelDownload() {
  downloading_ = false;
  if (connection_) {
    connection_->cancel();
    connection_.reset();
  }
  if (file_) {
    file_->close();
    file_.reset();
  }
  std::filesystem::path tmp = tmpPathWithFilename(targetFilename_);
  if (!tmp.empty() && fnd::files::exists(tmp)) fnd::files::remove(tmp);
}

void SingleFileDownloader::failWith(const std::string& error) {
  fnd::RefPtr<SingleFileDownloader> keep(this);
  cancelDownload();
  fnd::logWarning(kLog, "download of " + sourcePath_ + " failed: " + error);
  if (delegate_) delegate_->downloadFailedWithError(this, error);
}

void SingleFileDownloader::didReceiveResponse(const fnd::URLResponse& response) {
  if (!downloading_) return;
  // The transport follows redirects on its own; a reply from another address (or a redirect
  // it did not follow) means the file was not where we asked for it.
  if ((!response.url.empty() && response.url != sourcePath_) || (response.status >= 300 && response.status < 400))
    return failWith("Unhandled redirect");
  if (response.status < 200 || response.status >= 300) {
    fnd::logWarning(kLog, sourcePath_ + " answered with HTTP status " + std::to_string(response.status));
    return failWith("Connection Error");
  }
  received_ = 0;
  expected_ = response.expectedLength > 0 ? static_cast<uint64_t>(response.expectedLength) : 0;
  if (auto space = fnd::files::freeSpace(destinationDirectoryPath()); space && expected_ > 0 && *space <= expected_)
    return failWith("Not enough space");
  fnd::RefPtr<SingleFileDownloader> keep(this);
  if (delegate_) delegate_->downloadSizeUpdated(this);
}

void SingleFileDownloader::didReceiveData(std::span<const uint8_t> chunk) {
  if (!downloading_ || !file_) return;
  received_ += chunk.size();
  if (!file_->write(chunk)) return failWith("Can't create file");
}

void SingleFileDownloader::didFinish() {
  if (!downloading_) return;
  fnd::RefPtr<SingleFileDownloader> keep(this);
  std::filesystem::path tmp = tmpPathWithFilename(targetFilename_);
  std::filesystem::path target = targetPath();
  std::string moveError;
  if (file_ && !file_->close()) moveError = "Could not write " + tmp.filename().string();
  file_.reset();
  if (moveError.empty()) {
    std::error_code ec;
    if (std::filesystem::exists(target, ec)) {
      moveError = "Could not move " + tmp.filename().string() + " because " + target.filename().string() +
                  " already exists";
    } else {
      std::filesystem::rename(tmp, target, ec);
      if (ec) moveError = "Could not move " + tmp.filename().string() + ": " + ec.message();
    }
  }
  connection_.reset();
  cancelDownload();
  if (!moveError.empty()) {
    fnd::logWarning(kLog, moveError);
    if (delegate_) delegate_->downloadFailedWithError(this, moveError);
    return;
  }
  if (delegate_) delegate_->downloadFinished(this);
}

void SingleFileDownloader::didFail(const fnd::URLError& error) {
  if (!downloading_) return;
  fnd::logWarning(kLog, "connection to " + sourcePath_ + " failed: " + error.message);
  failWith("Connection Error");
}
