#include "tessaly/PlatformGlue.h"

#include <cmath>
#include <map>

#include "crypto/Random.h"
#include "crypto/Uuid.h"
#include "foundation/Clock.h"
#include "foundation/DateFormatter.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Plist.h"
#include "foundation/RunLoop.h"
#include "tessaly/Replies.h"

namespace tessaly::glue {

double nowUnix() { return fnd::Clock::shared().now().unix(); }

int64_t bootTimeUnix() { return fnd::Clock::shared().bootTimeUnix(); }

std::string newUUID() { return cry::newUuidString(); }

int32_t random31() { return cry::Random::shared().random(); }

std::string localTimeStamp(double unixSeconds) {
  fnd::DateFormatter f("yyyy-MM-dd'T'HH:mm:ssZ");
  return f.string(fnd::Date::fromUnix(std::floor(unixSeconds)));
}

std::string utcTimeStamp(double unixSeconds) {
  fnd::DateFormatter f("yyyy-MM-dd'T'HH:mm:ss", fnd::TimeZone::named("UTC").value_or(fnd::TimeZone::gmt()));
  return f.string(fnd::Date::fromUnix(std::floor(unixSeconds)));
}

std::optional<double> parseHttpDate(const std::string& text) {
  fnd::DateFormatter f("EEE',' dd MMM yyyy HH':'mm':'ss 'GMT'", fnd::TimeZone::gmt(), fnd::Locale::named("en_US"));
  auto date = f.parse(text);
  if (!date) return std::nullopt;
  return date->unix();
}

fnd::URLResult sendSync(fnd::URLSession* session, const fnd::URLRequest& request) {
  // The session's time-out bounds the whole exchange, so the caller waits at most that long
  // even when a server trickles its reply.
  return (session ? *session : fnd::URLSession::shared()).sendSynchronous(request);
}

void sendAsync(fnd::URLSession* session, const fnd::URLRequest& request, std::function<void(fnd::URLResult)> onMain) {
  (session ? *session : fnd::URLSession::shared()).sendAsync(request, std::move(onMain));
}

void postToMain(std::function<void()> fn) { fnd::dispatch::async_main(std::move(fn)); }

void postNotification(const char* name, const void* object) {
  fnd::NotificationCenter::defaultCenter().post(name, object);
}

fnd::Value starredFriendList(const fnd::Value& parsed, const fnd::Value& old) {
  fnd::Array list;
  const fnd::Array* records = parsed.array();
  if (!records) return fnd::Value(std::move(list));
  list.reserve(records->size());
  // Index by code: a later record with the same code takes the place of an earlier one.
  std::map<std::string, size_t> byCode;
  for (const fnd::Value& record : *records) {
    fnd::Value copy = record;
    if (fnd::Dict* d = copy.mutableDict()) {
      d->set("favorite", false);
      if (auto code = memberText(copy, "code")) byCode[*code] = list.size();
    }
    list.push_back(std::move(copy));
  }
  if (const fnd::Array* before = old.array()) {
    for (const fnd::Value& record : *before) {
      const fnd::Value* star = member(record, "favorite");
      auto code = memberText(record, "code");
      if (!star || !star->boolValue() || !code) continue;
      auto it = byCode.find(*code);
      if (it != byCode.end()) list[it->second].mutableDict()->set("favorite", true);
    }
  }
  return fnd::Value(std::move(list));
}

std::vector<uint8_t> xmlPropertyList(const fnd::Value& value) { return fnd::plist::writeXML(value); }

}  // namespace tessaly::glue
