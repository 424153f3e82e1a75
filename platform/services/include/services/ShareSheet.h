#pragma once
// Share sheets: the platform's composers for posting a text to a social service. Offline there
// are no accounts, so no service is available and a sheet shown anyway ends as cancelled. Tests
// use RecordingShareSheets, which records each sheet and lets the test finish it.

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace svc {

enum class ShareService { SocialNetwork, Microblog, ChineseMicroblog, MicroblogLegacy };
enum class ShareResult { Cancelled, Done };

class ShareSheets {
 public:
  using Completion = std::function<void(ShareResult)>;
  virtual ~ShareSheets() = default;

  static ShareSheets& shared();
  static void setShared(std::shared_ptr<ShareSheets> sheets);

  virtual bool isAvailable(ShareService service) const = 0;
  // Shows a sheet with the initial text; the completion runs once, on the main run loop.
  virtual void present(ShareService service, const std::string& initialText, Completion completion) = 0;
  virtual void dismiss() = 0;
  virtual bool isPresented() const = 0;
};

class OfflineShareSheets : public ShareSheets {
 public:
  bool isAvailable(ShareService) const override { return false; }
  void present(ShareService service, const std::string& initialText, Completion completion) override;
  void dismiss() override {}
  bool isPresented() const override { return false; }
};

class RecordingShareSheets : public ShareSheets {
 public:
  struct Sheet {
    ShareService service;
    std::string text;
  };
  bool isAvailable(ShareService service) const override { return available.count(service) > 0; }
  void present(ShareService service, const std::string& initialText, Completion completion) override;
  void dismiss() override;
  bool isPresented() const override { return presented_; }
  // Ends the sheet on screen as the player would (the completion is queued on the main loop).
  void finish(ShareResult result);

  std::set<ShareService> available;
  std::vector<Sheet> shown;
  int dismissals = 0;

 private:
  bool presented_ = false;
  Completion completion_;
};

}  // namespace svc
