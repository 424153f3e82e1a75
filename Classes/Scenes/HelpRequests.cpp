/*
 * Builds the request paths for the help page, support form, gift claim and receipt as plain
 * strings, checks the claim's reply and adds its grant to the player's record. Nothing here sends
 * anything: callers put a host in front of each path and pass the reply back in. The salt from
 * makeSalt must go unchanged to both claimQuery and acceptReply, or the reply is refused. The
 * optional grant then goes to outcomeOf, whose credit flag says whether credit has something to
 * add; receiptQuery should be given the balances read after that.
 */
#include "Scenes/HelpRequests.h"

#include <cstdio>

#include "Data/BalanceSum.h"
#include "Data/UserData.h"
#include "TablePayoutBounds.h"
#include "Util/VLUtil.h"
#include "crypto/Random.h"
#include "foundation/Str.h"
#include "foundation/Bundle.h"
#include "foundation/DateFormatter.h"
#include "foundation/Json.h"
#include "foundation/Locale.h"
#include "foundation/Log.h"
#include "foundation/PercentEscape.h"
#include "foundation/Settings.h"
#include "services/Device.h"

namespace help {

namespace {

std::string q(const std::string& value) { return fnd::str::percentEscape(value, fnd::str::Escape::Unreserved); }

// The search resumes after the inserted text, so a replacement that itself contains the searched
// text is not replaced again. The searched text must not be empty, since an empty one matches at
// each position and the loop would not end.
std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// "%@: %d": the localized line format filled with a kind and a count.
std::string grantLine(const std::string& kind, int64_t count) {
  std::string format = fnd::localized("n91content");
  const size_t s = format.find("%@");
  if (s != std::string::npos) format.replace(s, 2, kind);
  // The kind has already taken the first "%@", so a "%@" found here is a second one standing for
  // the count. With "%@: %d", "Coin" and 50 the line becomes "Coin: 50".
  for (const char* number : {"%lld", "%d", "%i", "%@"}) {
    const size_t n = format.find(number);
    if (n != std::string::npos) {
      format.replace(n, std::char_traits<char>::length(number), std::to_string(count));
      return format;
    }
  }
  // A translation without a number placeholder still shows the amount, added at its end.
  return format + std::to_string(count);
}

}  // namespace

std::string helpPagePath(const std::string& prefix) {
  if (prefix == "ja") return "/archives/307";
  if (prefix == "zh") return "/archives/312";
  if (prefix == "ko") return "/archives/315";
  return "/archives/436";
}

// Copies the values out of the record, so the result can be handed to another thread without
// reading the player's data there. A missing UUID becomes an empty string rather than stopping the
// request.
Facts Facts::current(const UserData& data) {
  Facts f;
  f.uuid = data.UUID().value_or("");
  f.userCode = data.userCode();
  const std::string version = fnd::Settings::shared().string("bundle_version");
  // A non-empty "bundle_version" setting takes precedence over the version built into the program.
  f.bundleVersion = version.empty() ? std::string(MIREL_VERSION) : version;
  char tables[48];
  std::snprintf(tables, sizeof tables, "%d.%d.%d", data.major(), data.minor(), data.build());
  f.plistVersion = tables;
  svc::Device& device = svc::Device::current();
  f.model = device.machine();
  f.os = device.systemVersion();
  const auto languages = fnd::Locale::preferredLanguages();
  f.language = languages.empty() ? std::string() : languages.front();
  f.debugMode = data.DebugMode();
  f.now = fnd::Date::now();
  f.coin = data.Gold();
  f.jewel = data.Jewel();
  return f;
}

std::string dateText(fnd::Date date) {
  fnd::DateFormatter formatter("yyyy-MM-dd'T'HH:mm:ssZ", std::nullopt, fnd::Locale::named("en_US"));
  // A bare "+" in a query is commonly read as a space, so a zone of "+0900" is sent as "%2B0900".
  // The result is therefore already escaped: passing it through q would turn "%2B" into "%252B".
  return replaceAll(formatter.string(date), "+", "%2B");
}

std::string supportFormQuery(const Facts& f) {
  return "/form/default/?&app_id=" + std::string(kSupportAppId) + "&debug_mode=" + (f.debugMode ? "1" : "0") +
         "&app_ver=" + q(f.bundleVersion) + "&plist_ver=" + q(f.plistVersion) + "&isu=" + q(f.uuid) +
         "&model=" + q(f.model) + "&os=" + q(f.os) + "&lang=" + q(f.language) + "&utc=" + dateText(f.now) +
         "&code=" + q(f.userCode);
}

std::string makeSalt(cry::Random& random) {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string salt;
  // The bound is 26 + 26 + 10 = 62 letters, which leaves out the array's terminating zero.
  for (int i = 0; i < kSaltLength; ++i) salt += kLetters[random.uniform(62)];
  return salt;
}

// The claim names each balance as a 32-bit decimal integer, the width the contact API reads for
// these fields: its low 32 bits, read as signed (a balance past 2^31 - 1 wraps). The receipt after
// a credit carries the full 64-bit balances.
namespace {
// A balance of 2147483648 is sent as -2147483648, and 4294967301 as 5.
int32_t int32bits(int64_t balance) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(balance))); }
}  // namespace

std::string claimQuery(const Facts& f, const std::string& salt) {
  return "/api/csrequestWithSalt?isu=" + q(f.uuid) + "&app_ver=" + q(f.bundleVersion) + "&app_id=" + kAppId +
         "&salt=" + q(salt) + "&os=" + q(f.os) + "&lang=" + q(f.language) + "&debug_mode=" + (f.debugMode ? "1" : "0") +
         "&model=" + q(f.model) + "&plist_ver=" + q(f.plistVersion) + "&utc=" + dateText(f.now) +
         "&coin=" + std::to_string(int32bits(f.coin)) + "&jewel=" + std::to_string(int32bits(f.jewel));
}

std::string receiptQuery(const std::string& uuid, int64_t coin, int64_t jewel) {
  return "/api/csreceive?isu=" + q(uuid) + "&coin=" + std::to_string(coin) + "&jewel=" + std::to_string(jewel);
}

// Each failed check returns nothing, so a Grant exists only once the salt, the hash and the bounds
// have all passed.
std::optional<Grant> acceptReply(const fnd::URLResult& reply, const std::string& salt, const std::string& constant) {
  if (!reply.received()) return std::nullopt;
  const std::optional<fnd::Value> body = fnd::json::parse(reply.text());
  if (!body || !body->isDict()) return std::nullopt;
  const fnd::Value& sentSalt = body->get("salt");
  const fnd::Value& hash = body->get("hash");
  // The types are tested before the strings are read. A reply made for an earlier claim carries
  // that claim's salt and stops here.
  if (!sentSalt.isString() || !hash.isString() || sentSalt.stringValue() != salt) return std::nullopt;
  const std::optional<std::string> expected = VLUtil::SHA256(salt + constant);
  if (!expected || hash.stringValue() != *expected) return std::nullopt;
  // The hash covers the salt alone: the grant is bounded before it is taken.
  if (auto beyond = tables::grantBeyondBounds("gift", *body)) {
    fnd::logError("help", "the gift reply is refused: ", *beyond, "; nothing is paid");
    return std::nullopt;
  }
  Grant g;
  g.coin = body->get("coin").longLongValue();
  g.vc = body->get("vc").longLongValue();
  return g;
}

// A refused reply and an accepted reply of zero coins and zero jewels get different texts, but
// both leave the credit flag false.
Outcome outcomeOf(const std::optional<Grant>& grant) {
  Outcome o;
  if (!grant) {
    o.title = fnd::localized("n65title");
    o.text = fnd::localized("n65content");
  } else if (grant->coin == 0 && grant->vc == 0) {
    o.title = fnd::localized("n92title");
    o.text = fnd::localized("n92content");
  } else {
    o.title = fnd::localized("n91title");
    if (grant->coin != 0) o.text += grantLine("Coin", grant->coin) + "\n";
    // The "vc" of a gift is jewels, and the line says so in the word the shop uses.
    if (grant->vc != 0) o.text += grantLine(VLUtil::jewelsName(), grant->vc);
    o.credit = true;
  }
  return o;
}

// Each call adds the grant again, so it must run once per accepted reply. Balance and lifetime
// total grow by the same amount, the total being kept apart from what is later spent.
void credit(UserData& data, const Grant& grant) {
  data.setGold(balance::sum(data.Gold(), grant.coin, "the coin balance"));
  data.setTotal_coin_gained(balance::sum(data.total_coin_gained(), grant.coin, "the coins gained"));
  data.setJewel(balance::sum(data.Jewel(), grant.vc, "the jewel balance"));
  data.setTotal_jewel_gained(balance::sum(data.total_jewel_gained(), grant.vc, "the jewels gained"));
}

// The title must hold no colon of its own, while the text may: "Gift:Coin: 50" gives "Gift" and
// "Coin: 50". Without a colon the whole string is the title and the text is empty.
std::pair<std::string, std::string> splitResult(const std::string& joined) {
  const size_t colon = joined.find(':');
  if (colon == std::string::npos) return {joined, std::string()};
  return {joined.substr(0, colon), joined.substr(colon + 1)};
}

}  // namespace help
