#pragma once
// The few platform services the game-server client uses, in one place: the clock, the main
// queue, URL loading, notifications, dates, random numbers and property-list values.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Url.h"
#include "foundation/Value.h"

namespace tessaly::glue {

double nowUnix();
int64_t bootTimeUnix();
std::string newUUID();
int32_t random31();

// "yyyy-MM-dd'T'HH:mm:ssZ" in the device's zone; "yyyy-MM-dd'T'HH:mm:ss" in UTC.
std::string localTimeStamp(double unixSeconds);
std::string utcTimeStamp(double unixSeconds);
// "EEE',' dd MMM yyyy HH':'mm':'ss 'GMT'" in en_US and GMT.
std::optional<double> parseHttpDate(const std::string& text);

fnd::URLResult sendSync(fnd::URLSession* session, const fnd::URLRequest& request);
void sendAsync(fnd::URLSession* session, const fnd::URLRequest& request, std::function<void(fnd::URLResult)> onMain);
void postToMain(std::function<void()> fn);
void postNotification(const char* name, const void* object);

// The new friend list: a mutable copy of every record with "favorite" NO, then YES for the codes
// that were starred in the old list.
fnd::Value starredFriendList(const fnd::Value& parsed, const fnd::Value& old);
std::vector<uint8_t> xmlPropertyList(const fnd::Value& value);

}  // namespace tessaly::glue
