#pragma once
// The checks of limited-event replies and the signature of an event result. The server hashes a
// few fields of a reply together with a constant both sides know; the client recomputes the
// hash and takes the reply only when the two agree. Results carry a random salt and a client hash
// made the same way.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/Value.h"

namespace tessaly {

// H(x): 64 lower-case hexadecimal digits of SHA-256 over an ASCII text; nothing for other text.
std::optional<std::string> eventHash(std::string_view text);

// A field of a reply record as hashed: a text as it is, a number as its decimal text, a missing
// field (or a record that is not a dictionary) as "(null)".
std::string fieldText(const fnd::Value& record, std::string_view key);

// Why a reply was refused, for the log line; empty when it was taken.
struct EventCheck {
  std::optional<fnd::Value> value;
  std::string refusal;
};

// Check A (points, own rank): the first entry of the reply list whose "code" is the player's
// must carry hash = H(code + random + constant); the whole list is delivered.
EventCheck checkOwnEntry(const fnd::Value& reply, std::string_view userCode, std::string_view constant);

// Check B (current event): the first record, hash = H(current_event_id + last_event_id +
// next_event_id + random + constant); the record is delivered.
EventCheck checkCurrentEvent(const fnd::Value& reply, std::string_view constant);

// Check C (event property): the first record, hash = H(event_id + random + constant).
EventCheck checkEventProperty(const fnd::Value& reply, std::string_view constant);

// The first record of a reply list (the event record query); refused for anything else.
EventCheck firstRecord(const fnd::Value& reply);

// Six characters from 0-9 a-z A-Z; each index = floor(r / 2^31 * 62) mod 62 for one draw r of a
// 31-bit generator.
std::string randomSalt(const std::function<int32_t()>& random31);

// H(code + eventId + point + salt + constant), the numbers in decimal.
std::string clientHash(std::string_view code, int32_t eventId, int32_t point, std::string_view salt,
                       std::string_view constant);

// A result reply: "SUCCESS" when it is not the refusal "not match" and the first record of the
// parsed list has "result" "SUCCESS".
EventCheck resultReply(std::string_view text);

// Whether a result reply is the game server's own answer, accepted or not: the refusal "not match"
// or a list whose first record says a "result". Anything else (a page of some proxy, a cut-off
// text) is no answer, and the result is sent again later.
bool isResultAnswer(std::string_view text);

}  // namespace tessaly
