#pragma once
// What the help screen sends and reads: the help page for a language, the support form's address,
// and the apology gift, a claim to the contact API host answered with coins and jewels.
//
// The claim sends a fresh 6-character salt; the reply is taken only when it is a JSON object
// whose "salt" is the one sent and whose "hash" is the SHA-256 (lower-case hexadecimal) of the salt
// followed by the constant shared with the contact server ("contact_constant", never sent). An
// accepted reply with coins or jewels is credited once on the main thread, saved at once (the
// server counts the gift as given) and acknowledged by a receipt with the new balances.
#include <cstdint>
#include <optional>
#include <string>

#include "foundation/Date.h"
#include "foundation/Url.h"

class UserData;
namespace cry {
class Random;
}

namespace help {

inline constexpr const char* kAppId = "2";         // the gift claim
inline constexpr const char* kSupportAppId = "4";  // the support form
inline constexpr int kSaltLength = 6;
inline constexpr double kClaimTimeout = 30;

// "/archives/307" (ja), "/archives/312" (zh), "/archives/315" (ko), else "/archives/436".
std::string helpPagePath(const std::string& languagePrefix);

// The device and player facts the form and the claim carry.
struct Facts {
  std::string uuid, userCode, bundleVersion, plistVersion, model, os, language;
  bool debugMode = false;
  fnd::Date now;
  int64_t coin = 0, jewel = 0;
  // The running player, device and clock.
  static Facts current(const UserData& data);
};

// "yyyy-MM-dd'T'HH:mm:ssZ" (en_US, the device's time zone) with each "+" sent as "%2B".
std::string dateText(fnd::Date date);
// The support form's path and query on the contact host.
std::string supportFormQuery(const Facts& facts);
// Six characters drawn uniformly from a-z, A-Z and 0-9.
std::string makeSalt(cry::Random& random);
// The claim's path and query on the contact API host.
std::string claimQuery(const Facts& facts, const std::string& salt);
// The receipt's path and query, with the balances after the credit.
std::string receiptQuery(const std::string& uuid, int64_t coin, int64_t jewel);

// An accepted reply's grant.
struct Grant {
  int64_t coin = 0, vc = 0;
};
// The grant of a reply, or nothing when the reply is not taken (transport error, status other than
// 200, empty body, not a JSON object, another salt, a wrong hash, a "coin" or "vc" that is no whole
// number within the grant bounds of TablePayoutBounds.h).
std::optional<Grant> acceptReply(const fnd::URLResult& reply, const std::string& salt, const std::string& constant);

// The result dialog's title and text keys filled in: "n65title"/"n65content" when refused,
// "n92title"/"n92content" when nothing is due, else "n91title" with one line per granted kind.
struct Outcome {
  std::string title, text;
  bool credit = false;
};
Outcome outcomeOf(const std::optional<Grant>& grant);
// Adds the grant to the record (balances and lifetime totals).
void credit(UserData& data, const Grant& grant);
// The result "title:text" cut at its first ":" only.
std::pair<std::string, std::string> splitResult(const std::string& joined);

}  // namespace help
