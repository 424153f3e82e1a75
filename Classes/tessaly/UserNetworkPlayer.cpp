#include "tessaly/UserNetworkPlayer.h"

#include "Data/UserData.h"
#include "foundation/Log.h"
#include "tessaly/RunningPlayer.h"

UserNetworkPlayer::UserNetworkPlayer(std::function<tessaly::RunningPlayer*()> user, std::function<std::string()> defaultFarmName)
    : user_(std::move(user)), defaultFarmName_(std::move(defaultFarmName)) {}

UserData* UserNetworkPlayer::record() const {
  tessaly::RunningPlayer* u = user_ ? user_() : nullptr;
  return u ? u->playerRecord() : nullptr;
}

bool UserNetworkPlayer::debugMode() const { return record() && record()->DebugMode(); }
bool UserNetworkPlayer::timeCheatOff() const { return record() && record()->timeCheatOff(); }
int32_t UserNetworkPlayer::lastRebootMilSec() const { return record() ? record()->lastRebootMilSec() : 0; }
void UserNetworkPlayer::setLastRebootMilSec(int32_t seconds) {
  if (UserData* r = record()) r->setLastRebootMilSec(seconds);
}

std::optional<std::string> UserNetworkPlayer::userCode() const {
  if (UserData* r = record()) return r->userCode();
  return std::nullopt;
}
void UserNetworkPlayer::setUserCode(const std::string& code) {
  if (UserData* r = record()) r->setUserCode(code);
}
std::optional<std::string> UserNetworkPlayer::uuid() const { return record() ? record()->UUID() : std::nullopt; }

int32_t UserNetworkPlayer::lv() const { return record() ? record()->Lv() : 0; }
int32_t UserNetworkPlayer::currentIcon() const { return record() ? record()->currentIcon() : 0; }
std::optional<std::string> UserNetworkPlayer::fbName() const {
  if (UserData* r = record()) return r->fb_name();
  return std::nullopt;
}
std::optional<std::string> UserNetworkPlayer::farmName() const {
  if (UserData* r = record()) return r->farmName();
  return std::nullopt;
}
std::optional<std::string> UserNetworkPlayer::farmComment() const {
  if (UserData* r = record()) return r->farm_comment();
  return std::nullopt;
}
std::optional<double> UserNetworkPlayer::lastPurchaseTime() const {
  UserData* r = record();
  if (!r || !r->LastPurchaseTime()) return std::nullopt;
  return r->LastPurchaseTime()->unix();
}
std::string UserNetworkPlayer::defaultFarmName() const {
  return defaultFarmName_ ? defaultFarmName_() : std::string("fa1_text2");
}

namespace {

// A list from the game server is stored only when the record can keep it: one longer than its
// member's bound would be refused as damaged when the save is next read.
bool fitsTheRecord(const char* member, const fnd::Array& list) {
  const UserData::MemberInfo* m = UserData::member(member);
  if (!m || m->limit.size == 0 || list.size() <= m->limit.size) return true;
  fnd::logError("tessaly", "the server's ", member, " of ", list.size(), " entries is above the ", m->limit.size,
                " the player's record keeps; the list in use stays");
  return false;
}

}  // namespace

fnd::Value UserNetworkPlayer::friendData() const { return record() ? fnd::Value(record()->friendData()) : fnd::Value(); }
void UserNetworkPlayer::setFriendData(fnd::Value list) {
  UserData* r = record();
  if (r && list.array() && fitsTheRecord("friendData", *list.array())) r->setFriendData(*list.array());
}
void UserNetworkPlayer::setFriendPlistUpdateDate(double unixSeconds) {
  if (UserData* r = record()) r->setFriendPlistUpdateDate(fnd::Date::fromUnix(unixSeconds));
}
void UserNetworkPlayer::setActivityData(fnd::Value list) {
  UserData* r = record();
  if (r && list.array() && fitsTheRecord("activityData", *list.array())) r->setActivityData(*list.array());
}
void UserNetworkPlayer::setActivityPlistUpdateDate(double unixSeconds) {
  if (UserData* r = record()) r->setActivityPlistUpdateDate(fnd::Date::fromUnix(unixSeconds));
}
void UserNetworkPlayer::setupFriendDictionary() {
  if (tessaly::RunningPlayer* u = user_ ? user_() : nullptr) u->setupFriendDictionary();
}

int32_t UserNetworkPlayer::miniGameEventCurrentId() const { return record() ? record()->miniGameEventCurrentId() : 0; }
int32_t UserNetworkPlayer::miniGameEventPlayDestroyed() const {
  return record() ? record()->miniGameEventPlayDestroyed() : 0;
}
fnd::Value UserNetworkPlayer::limitedEventInfo() const {
  return record() ? fnd::Value(record()->limitedEventInfo()) : fnd::Value();
}
