#include "EventResultBooking.h"

#include <set>

#include "Data/UserData.h"
#include "User.h"
#include "foundation/Clock.h"
#include "foundation/Log.h"

namespace {
constexpr const char* kTag = "EventResult";

// The requests on their way now: a result is not sent twice at once.
std::set<std::string>& inFlight() {
  static std::set<std::string> requests;
  return requests;
}

fnd::Value recordOf(const EventResultBooking::Play& p) {
  return fnd::Value::dict({{"request", p.request},
                           {"event_id", p.eventId},
                           {"game_type", p.gameType},
                           {"damage", p.damage},
                           {"won", p.won},
                           {"hp", p.hpAfter},
                           {"jewel_cost", p.jewelCost},
                           {"restart_price", p.restartPrice}});
}

bool isPaperToss(int type) { return type >= 4 && type <= 6; }
bool isPaid(int type) { return type == 2 || type == 5; }

// Books an accepted result into the event record, once: the round is taken out of the kept list
// as it is booked.
void book(User& user, NetworkClass& net, const fnd::Value& r) {
  UserData* st = user.status();
  const int type = r.get("game_type").intValue();
  const int eventId = r.get("event_id").intValue();
  if (eventId != st->miniGameEventCurrentId()) {
    // The server booked it into its own event; the record now counts another one.
    fnd::logInfo(kTag, "a result of event ", eventId, " was accepted after event ", st->miniGameEventCurrentId(),
                 " began; the running event's record is left as it is");
    return;
  }
  // The free play's cool-down starts again when its result is accepted.
  if (type == 1 || type == 4) st->setLimitedEventPreviousDate(fnd::Clock::shared().now());
  const int64_t damage = int64_t(st->miniGameEventPlayDamageGiven()) + r.get("damage").intValue();
  st->setMiniGameEventPlayDamageGiven(int32_t(std::min<int64_t>(damage, INT32_MAX)));
  if (r.get("won").boolValue()) st->setMiniGameEventPlayDestroyed(st->miniGameEventPlayDestroyed() + 1);
  st->setMiniGameEventCurrentHP(r.get("hp").intValue());
  // The snack toss reports its paid plays; the paper toss's are not reported.
  if (!isPaperToss(type)) {
    if (type == 2) net.purchaseEvent("purchase_muso_jewel", 1913, "0", 0, r.get("jewel_cost").intValue(), 0);
    else net.purchaseEvent("purchase_event_restart", 1914, "0", 0, r.get("restart_price").intValue(), 0);
  }
  if (isPaid(type)) st->setJewel(st->Jewel() - r.get("jewel_cost").intValue());
  fnd::logInfo(kTag, "a result of ", r.get("damage").intValue(), " points is booked into event ", eventId);
}

// The kept record of a request, taken out of the list; null when it is not kept (answered already).
std::optional<fnd::Value> takeKept(UserData& st, const std::string& request) {
  fnd::Array kept = st.pendingEventResults();
  for (auto it = kept.begin(); it != kept.end(); ++it)
    if (it->get("request").stringValue() == request) {
      fnd::Value out = *it;
      kept.erase(it);
      st.setPendingEventResults(std::move(kept));
      return out;
    }
  return std::nullopt;
}
}  // namespace

void EventResultBooking::keep(User& user, const Play& play) {
  UserData* st = user.status();
  if (!st) return;
  fnd::Array kept = st->pendingEventResults();
  while (kept.size() >= kMostKept) {
    fnd::logError(kTag, "more than ", kMostKept, " results wait for the server; the oldest is dropped: ",
                  kept.front().get("request").stringValue());
    kept.erase(kept.begin());
  }
  kept.push_back(recordOf(play));
  st->setPendingEventResults(std::move(kept));
  if (!user.saveSettings()) fnd::logError(kTag, "the result to send could not be saved");
}

bool EventResultBooking::isKept(const User& user, const std::string& request) {
  const UserData* st = user.status();
  if (!st) return false;
  for (const fnd::Value& r : st->pendingEventResults())
    if (r.get("request").stringValue() == request) return true;
  return false;
}

void EventResultBooking::send(User& user, NetworkClass& net, const std::string& request, std::function<void(Answer)> done) {
  if (!isKept(user, request)) {
    // Answered by an earlier sending: it is booked already.
    if (done) done(Answer::Accepted);
    return;
  }
  inFlight().insert(request);
  fnd::RefPtr<User> keepUser(&user);
  fnd::RefPtr<NetworkClass> keepNet(&net);
  net.sendLimitedEventResult(request, [keepUser, keepNet, request, done = std::move(done)](Answer answer) {
    inFlight().erase(request);
    UserData* st = keepUser->status();
    if (answer != Answer::NoAnswer && st) {
      if (std::optional<fnd::Value> r = takeKept(*st, request)) {
        if (answer == Answer::Accepted) book(*keepUser, *keepNet, *r);
        else fnd::logWarning(kTag, "the server refused a result of ", r->get("damage").intValue(), " points; it is dropped");
        if (!keepUser->saveSettings()) fnd::logError(kTag, "the answered result could not be saved");
      }
    }
    if (done) done(answer);
  });
}

void EventResultBooking::sendKept(User& user, NetworkClass& net) {
  UserData* st = user.status();
  if (!st || st->pendingEventResults().empty()) return;
  std::vector<std::string> requests;
  fnd::Array kept;
  for (const fnd::Value& r : st->pendingEventResults()) {
    const std::string request = r.get("request").stringValue();
    if (request.rfind("/event2/result?", 0) != 0) {
      fnd::logError(kTag, "a kept result without its request is dropped");
      continue;
    }
    kept.push_back(r);
    if (!inFlight().count(request)) requests.push_back(request);
  }
  if (kept.size() != st->pendingEventResults().size()) st->setPendingEventResults(std::move(kept));
  fnd::logInfo(kTag, "sending ", requests.size(), " kept result(s) again");
  for (const std::string& request : requests) send(user, net, request, nullptr);
}
