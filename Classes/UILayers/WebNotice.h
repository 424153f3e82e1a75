#pragma once
// The notices of the static-content host: its notice folder ("/notice/mirel/release", or
// "/notice/mirel/debug" in debug mode), the language a notice is fetched in, the web notice
// board's address, and the view the farm's "webNotificationEvent" shows a changed notice in (over
// the farm at z 1010, tag 94).
#include <string>

namespace webnotice {

inline constexpr int kBoardTag = 94;
inline constexpr int kFarmBoardZ = 1010;

// The notice folder on the static host of the settings; "" when no static host is set.
std::string noticeFolder(bool debugMode);
// The language of the notices for a preferred language: "ja" or "ko" when it holds one of them
// ("ja-JP" reads "ja"), "zh-Han" when it holds "zh-Han", else "en".
std::string noticeLanguage(const std::string& preferredLanguage);
// The device's first preferred language ("" when none).
std::string firstPreferredLanguage();
// "<folder>/web_<language>/index.html" for the device's language; "" without a static host.
std::string boardAddress(bool debugMode);

}  // namespace webnotice

// Opens the farm's web notice door: the board is the web view popup.
void installWebNotice();
