#include "NKOurlDownload.h"

#include <utility>

#include "foundation/Log.h"

fnd::RefPtr<NKOurlDownload> NKOurlDownload::initWithRequest(const fnd::URLRequest& request,
                                                            std::filesystem::path directory,
                                                            NKOUrlDownloadDelegate* delegate, int tag,
                                                            fnd::URLSession* session) {
  fnd::RefPtr<NKOurlDownload> d(new NKOurlDownload(request, std::move(directory), delegate, tag));
  fnd::URLSession& s = session ? *session : fnd::URLSession::shared();
  d->con_ = s.start(d->request_, d.get());
  return d;
}

NKOurlDownload::NKOurlDownload(fnd::URLRequest request, std::filesystem::path directory,
                               NKOUrlDownloadDelegate* delegate, int tag)
    : request_(std::move(request)), directory_(std::move(directory)), delegate_(delegate), tag_(tag) {}

NKOurlDownload::~NKOurlDownload() {
  if (con_ && !con_->isDone()) con_->cancel();
  if (file_) file_->close();
}

void NKOurlDownload::cancel() {
  ended_ = true;
  if (con_) con_->cancel();
}

void NKOurlDownload::didReceiveResponse(const fnd::URLResponse& response) {
  if (ended_) return;
  status_ = response.status;
  // The session already reduces the name to a plain one; reduce it again here, because this
  // name is joined to our folder and must never climb out of it.
  suggested_ = fnd::files::safeFileName(response.suggestedFilename);
  filePath_ = suggested_;
  if (delegate_) delegate_->nkoDownload(this, response);
}

bool NKOurlDownload::openFile(std::string& reason) {
  bool isDirectory = false;
  if (fnd::files::exists(directory_, &isDirectory)) {
    if (!isDirectory) {
      reason = "Failed to create directory at " + directory_.string() + ", because there is a file already.";
      return false;
    }
  } else if (!fnd::files::createDirectories(directory_)) {
    reason = "Failed to create directory at " + directory_.string();
    return false;
  }
  std::filesystem::path path = fnd::files::uniqueName(directory_, suggested_).lexically_normal();
  if (path.parent_path().lexically_normal() != directory_.lexically_normal()) {
    reason = "Refused the file name " + suggested_ + " outside " + directory_.string();
    return false;
  }
  file_ = fnd::FileHandle::create(path);
  if (!file_ || !file_->isOpen()) {
    file_.reset();
    reason = "Failed to create the file " + path.string();
    return false;
  }
  wroteFile_ = true;
  filePath_ = path.string();
  return true;
}

void NKOurlDownload::stopBecause(std::string reason) {
  ended_ = true;
  if (con_) con_->cancel();
  if (file_) {
    file_->close();
    file_.reset();
  }
  fnd::logWarning("NKOurlDownload", "download of " + request_.url + " stopped: " + reason);
  fnd::RefPtr<NKOurlDownload> keep(this);
  if (delegate_) delegate_->nkoDownload(this, NKOException{std::move(reason)});
}

void NKOurlDownload::didReceiveData(std::span<const uint8_t> chunk) {
  if (ended_) return;
  if (!file_) {
    std::string reason;
    if (!openFile(reason)) return stopBecause(std::move(reason));
  }
  if (!file_->write(chunk)) return stopBecause("Failed to write to " + filePath_);
  if (delegate_) delegate_->nkoDownload(this, static_cast<unsigned>(chunk.size()));
}

void NKOurlDownload::didFinish() {
  if (ended_) return;
  ended_ = true;
  if (file_) {
    file_->close();
    file_.reset();
  }
  fnd::RefPtr<NKOurlDownload> keep(this);
  if (delegate_) delegate_->nkoDownloadDidFinish(this);
}

void NKOurlDownload::didFail(const fnd::URLError& error) {
  if (ended_) return;
  ended_ = true;
  if (file_) {
    file_->close();
    file_.reset();
  }
  fnd::RefPtr<NKOurlDownload> keep(this);
  if (delegate_) delegate_->nkoDownload(this, error);
}
