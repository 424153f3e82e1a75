#include "FilesDownloader.h"

#include <utility>

#include "foundation/Log.h"

namespace {
constexpr const char* kLog = "FilesDownloader";
}

fnd::RefPtr<FilesDownloader> FilesDownloader::downloaderWithFiles(std::vector<std::string> files,
                                                                  std::string sourcePath, fnd::URLSession* session) {
  return initWithFiles(std::move(files), std::move(sourcePath), session);
}

fnd::RefPtr<FilesDownloader> FilesDownloader::initWithFiles(std::vector<std::string> files, std::string sourcePath,
                                                            fnd::URLSession* session) {
  for (const std::string& name : files) {
    if (!SingleFileDownloader::isPlainFilename(name)) {
      fnd::logError(kLog, "refused a file list with a name that would leave the caches folder");
      return nullptr;
    }
  }
  return fnd::RefPtr<FilesDownloader>(new FilesDownloader(std::move(files), std::move(sourcePath), session));
}

FilesDownloader::FilesDownloader(std::vector<std::string> files, std::string sourcePath, fnd::URLSession* session)
    : files_(std::move(files)), sourcePath_(std::move(sourcePath)), sizes_(files_.size(), 0), session_(session) {}

FilesDownloader::~FilesDownloader() {
  // Dropping the downloaders stops them and removes their ".tmp" files; none may call back.
  for (auto& d : sizeCheckers_) d->cancelDownload();
  for (auto& d : downloaders_) d->cancelDownload();
}

std::filesystem::path FilesDownloader::destinationPathForFileWithName(std::string_view name) {
  if (!SingleFileDownloader::isPlainFilename(name)) return {};
  return SingleFileDownloader::destinationDirectoryPath() / std::string(name);
}

void FilesDownloader::start() {
  if (status_ == kCheckingSizes || status_ == kDownloading) return;
  fnd::RefPtr<FilesDownloader> keep(this);
  sizes_.assign(files_.size(), 0);
  downloaders_.clear();
  if (!beginPass(kCheckingSizes, sizeCheckers_)) return;
  if (files_.empty()) {
    sizeCheckers_.clear();
    if (!beginPass(kDownloading, downloaders_)) return;
    complete();
  }
}

bool FilesDownloader::beginPass(Status status, std::vector<fnd::RefPtr<SingleFileDownloader>>& pass) {
  status_ = status;
  current_ = 0;
  pass.clear();
  for (const std::string& name : files_) {
    auto d = SingleFileDownloader::fileDownloaderWithSourcePath(sourcePath_ + name, name, this, session_);
    if (!d) {
      // Names are checked when the list is given, so this only happens if that check changes.
      cancel();
      if (delegate_) delegate_->downloadFailedWithError(this, "Can't create file");
      return false;
    }
    pass.push_back(std::move(d));
  }
  if (!pass.empty()) {
    fnd::RefPtr<SingleFileDownloader> first = pass.front();
    first->startDownload();
  }
  return true;
}

std::vector<fnd::RefPtr<SingleFileDownloader>>* FilesDownloader::currentPass() {
  if (status_ == kCheckingSizes) return &sizeCheckers_;
  if (status_ == kDownloading) return &downloaders_;
  return nullptr;
}

bool FilesDownloader::isCurrent(SingleFileDownloader* sender) {
  // A downloader of a pass that ended (or an earlier file of this pass) may still report from
  // inside its own call; only the current one moves the work on.
  auto* pass = currentPass();
  return pass && current_ < pass->size() && (*pass)[current_].get() == sender;
}

void FilesDownloader::startNext() {
  auto* pass = currentPass();
  if (!pass) return;
  ++current_;
  if (current_ < pass->size()) {
    fnd::RefPtr<SingleFileDownloader> next = (*pass)[current_];
    next->startDownload();
    return;
  }
  if (status_ == kCheckingSizes) {
    sizeCheckers_.clear();
    beginPass(kDownloading, downloaders_);
  } else {
    complete();
  }
}

void FilesDownloader::complete() {
  status_ = kComplete;
  fnd::logInfo(kLog, "downloaded " + std::to_string(files_.size()) + " files, " +
                         std::to_string(totalContentDownloaded()) + " bytes");
  if (delegate_) delegate_->downloadFinished(this);
}

void FilesDownloader::downloadSizeUpdated(SingleFileDownloader* sender) {
  if (!isCurrent(sender)) return;
  fnd::RefPtr<FilesDownloader> keep(this);
  fnd::RefPtr<SingleFileDownloader> current(sender);
  sizes_[current_] = static_cast<int64_t>(sender->contentLength());
  if (status_ == kCheckingSizes) {
    sender->cancelDownload();
    startNext();
  }
}

void FilesDownloader::downloadFinished(SingleFileDownloader* sender) {
  if (status_ != kDownloading || !isCurrent(sender)) return;
  fnd::RefPtr<FilesDownloader> keep(this);
  fnd::RefPtr<SingleFileDownloader> current(sender);
  startNext();
}

void FilesDownloader::downloadFailedWithError(SingleFileDownloader* sender, const std::string& error) {
  if (!isCurrent(sender)) return;
  fnd::RefPtr<FilesDownloader> keep(this);
  fnd::RefPtr<SingleFileDownloader> current(sender);
  fnd::logWarning(kLog, "stopped at " + sender->targetFilename() + ": " + error);
  cancel();
  if (delegate_) delegate_->downloadFailedWithError(this, error);
}

void FilesDownloader::cancel() {
  auto* pass = currentPass();
  if (!pass) return;  // nothing runs in status 0, 3 or 4
  fnd::RefPtr<FilesDownloader> keep(this);
  if (current_ < pass->size()) (*pass)[current_]->cancelDownload();
  std::vector<fnd::RefPtr<SingleFileDownloader>> dropped;
  dropped.swap(*pass);
  status_ = kCancelled;
  // The files not reached yet hold empty ".tmp" files; dropping them removes those too.
  for (auto& d : dropped) d->cancelDownload();
}

int64_t FilesDownloader::totalContentLength() const {
  if (status_ != kDownloading && status_ != kComplete) return 0;
  int64_t total = 0;
  for (int64_t size : sizes_) total += size;
  return total;
}

int64_t FilesDownloader::totalContentDownloaded() const {
  if (status_ != kDownloading && status_ != kComplete) return 0;
  int64_t total = 0;
  for (const auto& d : downloaders_) total += static_cast<int64_t>(d->contentDownloaded());
  return total;
}

float FilesDownloader::totalPercentsDone() const {
  int64_t length = totalContentLength();
  if (length <= 0) return 0;
  return static_cast<float>(static_cast<double>(totalContentDownloaded()) * 100.0 / static_cast<double>(length));
}
