#pragma once
// VLUIInviteLayer: the invitation campaign screen. It shows the player's own code with a copy
// button, the ways to share it (mail, the platform's share sheets, the messenger), the running
// campaign's end and rewards and the invitations counted so far, and pays, once each, the tiered
// jewels (and the decoration of the fifth) for invitations not yet paid. Its class operation
// isValidInvitationCampaign answers whether a campaign runs (the farm asks it too) and schedules
// the campaign's reminder one day before its end.
#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "Social/SocialUi.h"
#include "UILayers/VLUILayer.h"
#include "engine/TextLabel.h"
#include "foundation/Date.h"
#include "foundation/Value.h"

class VLUIInviteLayer : public VLUILayer {
 public:
  static constexpr int kCopyPopupTag = 37;
  static constexpr float kPollSeconds = 0.25f;

  // The first row of the "Invitation" table, or null when the table is empty.
  static const fnd::Value* campaignRow();
  // Whether the campaign runs (start < local now < end); writes its end and start (real time)
  // when asked, and schedules its reminder once per campaign start.
  static bool isValidInvitationCampaign(fnd::Date* outEnd, fnd::Date* outStartDateUTC);

  // What invitations w+1 .. v of a campaign pay.
  struct Payment {
    int64_t jewels = 0;
    bool decoration = false;  // the fifth invitation is among them
  };
  static Payment invitationPayment(const fnd::Value& campaign, int paid, int counted);

  static fnd::RefPtr<VLUIInviteLayer> layerWithLayer(VLUILayer* opener);
  bool initWithLayer(VLUILayer* opener) override;
  ~VLUIInviteLayer() override;
  const char* kindName() const override { return "VLUIInviteLayer"; }

  bool prepareMyCode();
  void checkDownloading();
  void updateTotalLabel();
  void pay();
  void pushCopy();
  void finishCopy();
  void pushMail();
  void pushShare(int service);
  void pushline();
  void beginHelpDescription();
  void quitLayer();
  void startconnectionError();
  // The messenger address of the share message ("https://<host>/R/msg/text/?<message>").
  static std::string messengerURL(const std::string& message);
  std::string shareMessage(bool chinese) const;

  void onExit() override;

  const std::string& myCode() const { return myCode_.code; }
  bool isBuilt() const { return built_; }
  bool campaignRunning() const { return inviteInfo_.has_value(); }
  eng::TextLabel* totalLabel() const { return labelTotalInvitation_.get(); }
  bool isLoading() const { return loading_.showing(); }

 private:
  struct Count {
    std::atomic<int32_t> total{-1};
    std::atomic<bool> done{false};
  };
  std::string decorationName() const;
  social::OwnCode myCode_;
  bool built_ = false;
  std::optional<fnd::Value> inviteInfo_;
  fnd::Date end_;
  fnd::RefPtr<eng::Node> bg_;
  fnd::RefPtr<eng::TextLabel> labelTotalInvitation_;
  std::shared_ptr<Count> count_ = std::make_shared<Count>();
  social::LoadingOverlay loading_;
};
