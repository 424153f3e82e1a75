#include "UILayers/WebNotice.h"

#include <regex>

#include "Data/UserData.h"
#include "Farm/VLTileBaseClass.h"
#include "UILayers/VLWebViewLayer.h"
#include "Util/VLUtil.h"
#include "foundation/Locale.h"
#include "foundation/Log.h"
#include "foundation/Settings.h"

namespace webnotice {

std::string noticeFolder(bool debugMode) {
  const std::string host = fnd::Settings::shared().host("static_host");
  if (host.empty()) return {};
  return host + (debugMode ? "/notice/mirel/debug" : "/notice/mirel/release");
}

std::string noticeLanguage(const std::string& preferred) {
  if (std::regex_search(preferred, std::regex("ja|ko"))) return preferred;
  if (std::regex_search(preferred, std::regex("zh-Han"))) return "zh-Han";
  return "en";
}

std::string firstPreferredLanguage() {
  const auto languages = fnd::Locale::preferredLanguages();
  return languages.empty() ? std::string() : languages.front();
}

std::string boardAddress(bool debugMode) {
  const std::string folder = noticeFolder(debugMode);
  if (folder.empty()) return {};
  return folder + "/web_" + noticeLanguage(firstPreferredLanguage()) + "/index.html";
}

}  // namespace webnotice

namespace {

// A changed notice waits for the farm: the board opens over it once, unless one is open.
void webNotificationEvent(VLTileBaseClass& farm) {
  farm.allWindowDeleteWithoutStatus();
  const UserData* data = VLUtil::sharedUserData();
  const std::string address = webnotice::boardAddress(data && data->DebugMode());
  if (address.empty()) {
    fnd::logWarning("webnotice", "no static host is set: the notice board is not shown");
    return;
  }
  if (farm.getChildByTag(webnotice::kBoardTag)) return;
  fnd::RefPtr<VLWebViewLayer> board = VLWebViewLayer::layerWithLayer(&farm, address);
  if (!board) return;
  VLTileBaseClass* opener = &farm;
  board->setCallback(farm.lifetime().guard([opener] { opener->windowMake(); }));
  farm.addChild(board.get(), webnotice::kFarmBoardZ, webnotice::kBoardTag);
}

}  // namespace

void registerWebNotice() { VLTileBaseClass::registerEventCallback("webNotificationEvent", webNotificationEvent); }
