#include "services/ShareSheet.h"

#include <mutex>

#include "ServicesSupport.h"

#include "foundation/Log.h"
#include "foundation/RunLoop.h"

namespace svc {
namespace {
std::mutex gMutex;
std::shared_ptr<ShareSheets> gShared;
}  // namespace

ShareSheets& ShareSheets::shared() {
  std::lock_guard<std::mutex> lock(gMutex);
  if (!gShared) gShared = std::make_shared<OfflineShareSheets>();
  return *gShared;
}

void ShareSheets::setShared(std::shared_ptr<ShareSheets> sheets) {
  std::lock_guard<std::mutex> lock(gMutex);
  detail::replaceShared(gShared, std::move(sheets));
}

void OfflineShareSheets::present(ShareService, const std::string&, Completion completion) {
  fnd::logInfo("ShareSheets", "no share service is available offline; the sheet ends as cancelled");
  if (completion) fnd::dispatch::async_main([completion] { completion(ShareResult::Cancelled); });
}

void RecordingShareSheets::present(ShareService service, const std::string& initialText, Completion completion) {
  shown.push_back({service, initialText});
  presented_ = true;
  completion_ = std::move(completion);
}

void RecordingShareSheets::dismiss() {
  ++dismissals;
  presented_ = false;
}

void RecordingShareSheets::finish(ShareResult result) {
  auto completion = std::move(completion_);
  completion_ = nullptr;
  if (completion) fnd::dispatch::async_main([completion, result] { completion(result); });
}

}  // namespace svc
