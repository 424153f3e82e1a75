/*
 * Builds the address of the web notice page from the configured static host, the debug flag and
 * the device's first preferred language, and makes the farm's notice door open that page in the
 * web view popup.
 */
#include "UILayers/WebNotice.h"

#include "Farm/FarmDoors.h"
#include "Farm/VLTileBaseClass.h"
#include "UILayers/VLWebViewLayer.h"
#include "foundation/Locale.h"
#include "foundation/Settings.h"

namespace webnotice {

std::string noticeFolder(bool debugMode) {
  const std::string host = fnd::Settings::shared().host("static_host");
  // Stops here because appending to an empty host would give a bare path; boardAddress relies on
  // this empty result to return an empty address itself.
  if (host.empty()) return {};
  return host + (debugMode ? "/notice/mirel/debug" : "/notice/mirel/release");
}

std::string noticeLanguage(const std::string& preferred) { return VLTileBaseClass::webNoticeLanguage(preferred); }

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

void installWebNotice() {
  // The farm's "webNotificationEvent" asks for the board through its door; the board is the web
  // view popup on the page given.
  FarmDoors doors = farmDoors();
  // The other doors keep their current values, since only this one is replaced in the copied set.
  doors.webNotice = [](VLUILayer* opener, const std::string& url) -> fnd::RefPtr<VLUILayer> {
    return VLWebViewLayer::layerWithLayer(opener, url);
  };
  setFarmDoors(std::move(doors));
}
