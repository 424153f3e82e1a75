// The farm's news: the activity list polled every 30 s with the count of new entries on the mail
// button (HUD button 68), the activity board it opens, and the web notice.
//
// A background thread notes the entries the player has seen (under the activity data's lock) and
// starts the friend and activity downloads, which may first have to register the player; the farm
// counts the entries the player has not seen once the activity download is done, on the main
// thread, and hands the count to its event queue. No worker thread touches the scene.
#include <algorithm>
#include <atomic>
#include <memory>
#include <regex>
#include <set>
#include <string>

#include "Data/UserData.h"
#include "Farm/FarmDoors.h"
#include "Farm/FarmWindows.h"
#include "Farm/VLTileBaseClass.h"
#include "UILayers/VLUIConfirmLayer.h"
#include "User.h"
#include "Util/VLUtil.h"
#include "VLEvent.h"
#include "VLEventManager.h"
#include "engine/AudioEngine.h"
#include "engine/Menu.h"
#include "engine/Sprite.h"
#include "engine/TextLabel.h"
#include "foundation/Locale.h"
#include "foundation/Log.h"
#include "foundation/RunLoop.h"
#include "foundation/Settings.h"
#include "tessaly/NetworkClass.h"

namespace {

constexpr const char* kLogTag = "farm";
constexpr const char* kActivityPollKey = "autoActivityUpdate";
constexpr const char* kActivityWatchKey = "activityDownload";
constexpr int kMailButtonTag = 68;
// A new player (started less than 30 minutes ago) gets the list again after 3 minutes, others
// after an hour.
constexpr double kNewPlayerAge = 1800, kNewPlayerWait = 180, kPlayerWait = 3600;
// The longest wait after unanswered refreshes: the hour a player's sound list waits.
constexpr double kLongestRetryWait = kPlayerWait;
// Set while an activity refresh's thread runs.
std::atomic<bool> gActivityRefreshRunning{false};

// The text that stands for an entry's "create" value, whatever its kind.
std::string createKey(const fnd::Value& entry) {
  const fnd::Value& v = entry.get("create");
  if (v.isString()) return "s" + v.stringValue();
  if (const fnd::Date* d = v.date()) return "d" + std::to_string(d->unix());
  return "n" + std::to_string(v.doubleValue());
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The activity poll

void VLTileBaseClass::beginScheduleActivityUpdate() {
  autoActivityUpdate();
  schedule(kActivityPollKey, lifetime_.guard([this](float) { autoActivityUpdate(); }), activityFrequency());
}

void VLTileBaseClass::autoActivityUpdate() {
  if (getChildByTag(kActivityBoardTag) || !ctx_.user_ || !ctx_.user_->status()) return;
  const UserData& d = *ctx_.user_->status();
  const fnd::Date now = fnd::Date::now();
  const double age = now - d.StartTime().value_or(now);
  const double listAge = now - d.activityPlistUpdateDate().value_or(fnd::Date::distantPast());
  if (listAge < (age < kNewPlayerAge ? kNewPlayerWait : kPlayerWait)) return;
  // After refreshes the server did not answer (offline, or a failing server), the next waits.
  if (now < activityRetryAt_ || isScheduled(kActivityWatchKey)) return;
  autoActivityUpdateInBackGround();
}

void VLTileBaseClass::autoActivityUpdateInBackGround() {
  if (!ctx_.network_ || !ctx_.user_ || !ctx_.user_->status()) return;
  // One refresh at a time: a poll while the last one still waits on the server adds none.
  if (gActivityRefreshRunning.exchange(true)) return;
  fnd::RefPtr<NetworkClass> network(ctx_.network_);
  fnd::RefPtr<UserData> record(ctx_.user_->status());
  // The count is taken on the main thread once the activity download is over; a failed one
  // counts nothing, and the next try waits longer each time until the server answers.
  auto watch = lifetime_.guard([this](std::shared_ptr<std::set<std::string>> known) {
    unschedule(kActivityWatchKey);
    schedule(kActivityWatchKey, lifetime_.guard([this, known](float) {
               const DownloadFlag flag = ctx_.network_ ? ctx_.network_->downloadFlagActivityList() : DownloadFlag::Failed;
               if (flag == DownloadFlag::Running) return;
               unschedule(kActivityWatchKey);
               activityRefreshEnded(flag != DownloadFlag::Failed);
               if (flag != DownloadFlag::Done || !ctx_.user_ || !ctx_.user_->status()) return;
               UserData& record = *ctx_.user_->status();
               int fresh = 0;
               {
                 std::lock_guard<std::recursive_mutex> lock(record.activityDataLock());
                 for (const fnd::Value& entry : record.activityData())
                   if (!known->count(createKey(entry))) ++fresh;
               }
               VLEventManager::farmEventManager().pushEvent(
                   VLEvent::eventWithValue(fresh, EventPriority::Normal, "updateNewActivityCount"));
             }),
             kActivityDownloadPoll);
  });
  // The downloads may first register the player (up to 30 s without an answer): off the main
  // thread, so a silent server never holds the farm.
  fnd::dispatch::detachThread([network, record, watch] {
    auto known = std::make_shared<std::set<std::string>>();
    {
      std::lock_guard<std::recursive_mutex> lock(record->activityDataLock());
      for (const fnd::Value& entry : record->activityData()) known->insert(createKey(entry));
    }
    network->beginDownloadFriendList();
    network->beginDownloadActivityList();
    // Cleared on the main thread just before the watch starts, so no poll falls between the two.
    fnd::dispatch::async_main([watch, known] {
      gActivityRefreshRunning.store(false);
      watch(known);
    });
  });
}

void VLTileBaseClass::activityRefreshEnded(bool answered) {
  if (answered) {
    if (activityRetryWait_ > 0) fnd::logInfo(kLogTag, "the activity list is answered again; it is polled as usual");
    activityRetryWait_ = 0;
    activityRetryAt_ = fnd::Date::distantPast();
    return;
  }
  const bool first = activityRetryWait_ == 0;
  activityRetryWait_ = std::min(first ? double(activityFrequency()) : activityRetryWait_ * 2, kLongestRetryWait);
  activityRetryAt_ = fnd::Date::now() + activityRetryWait_;
  if (first)
    fnd::logWarning(kLogTag, "the activity list got no answer; the next tries wait longer each time, up to ",
                    int(kLongestRetryWait), " s");
}

void VLTileBaseClass::updateNewActivityCount() {
  eng::Menu* hud = hudMenu();
  eng::Node* mail = hud ? hud->getChildByTag(kMailButtonTag) : nullptr;
  if (!mail) return;
  if (_newActivityCount == 0) {
    mail->removeChildByTag(kActivityBadgeTag);
    return;
  }
  eng::Node* badge = mail->getChildByTag(kActivityBadgeTag);
  if (!badge) {
    fnd::RefPtr<eng::Sprite> puff = VLUtil::ccSpriteWithFile("smoke_puff.png");
    if (!puff) puff = eng::Sprite::create();
    puff->setPosition(35, 16);
    mail->addChild(puff.get(), 1, kActivityBadgeTag);
    badge = puff.get();
  }
  const std::string text = std::to_string(_newActivityCount);
  if (auto* label = dynamic_cast<eng::TextLabel*>(badge->getChildByTag(kActivityBadgeLabelTag))) {
    label->setString(text);
  } else if (auto made = eng::TextLabel::create(text, VLUtil::defaultFontName(), 12)) {
    made->setColor({0, 0, 0});
    const eng::Size s = badge->contentSize();
    made->setPosition({s.width / 2, s.height / 2});
    badge->addChild(made.get(), 2, kActivityBadgeLabelTag);
  }
}

void VLTileBaseClass::mailCallback() {
  if (!isInputEnabled()) return;
  eng::AudioEngine& audio = eng::AudioEngine::shared();
  NetworkClass* network = ctx_.network_ ? ctx_.network_ : VLUtil::sharedNetWork();
  if (!network || network->currentReachabilityStatus() == tessaly::NetworkStatus::None) {
    audio.playEffect("knock.caf");
    if (auto dialog = VLUtil::connectionErrorLayer(this)) {
      dialog->setOKCallback(VLSelector());
      addChild(dialog.get(), kActivityBoardZ, kConnectionErrorTag);
    }
    return;
  }
  allWindowDelete();
  audio.playEffect("button_tap1.caf");
  usageLog("activity");
  presentFarmWindow(openFarmWindow(FarmWindow::ActivityBoard, this), kActivityBoardZ, kActivityBoardTag,
                    &VLTileBaseClass::windowMake);
  _newActivityCount = 0;
  updateNewActivityCount();
}

// ---------------------------------------------------------------------------------------------
// The web notice

// A Japanese or Korean language keeps its full name ("ja-JP" reads the "ja-JP" notice); both
// Chinese scripts share one notice.
std::string VLTileBaseClass::webNoticeLanguage(const std::string& preferred) {
  if (std::regex_search(preferred, std::regex("ja|ko"))) return preferred;
  if (preferred.find("zh-Han") != std::string::npos) return "zh-Han";
  return "en";
}

std::string VLTileBaseClass::webNoticeURL(const std::string& preferred, bool debugMode) {
  const std::string language = webNoticeLanguage(preferred);
  const std::string host = fnd::Settings::shared().host("static_host");
  const std::string folder = host + (debugMode ? "/notice/mirel/debug" : "/notice/mirel/release");
  return folder + "/web_" + language + "/index.html";
}

void VLTileBaseClass::webNotificationEvent() {
  allWindowDeleteWithoutStatus();
  const auto languages = fnd::Locale::preferredLanguages();
  const std::string url =
      webNoticeURL(languages.empty() ? std::string() : languages.front(), ctx_.user_ && ctx_.user_->status() && ctx_.user_->status()->DebugMode());
  if (getChildByTag(kWebNoticeTag)) return;
  const auto& make = farmDoors().webNotice;
  if (!make) fnd::logInfo(kLogTag, "the web notice view is not built yet; the notice ", url, " is not shown");
  presentFarmWindow(make ? make(this, url) : nullptr, kWebNoticeZ, kWebNoticeTag, &VLTileBaseClass::windowMake);
}
