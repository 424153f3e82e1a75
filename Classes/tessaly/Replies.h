#pragma once
// Reading what the game server sends back. A reply counts only when the transport reports no
// error, the status is 200 and the body is not empty; text replies must be UTF-8, and property
// lists must be in text form (XML or the older text format). Every refusal comes with a reason
// for the log line; nothing here throws.

#include <optional>
#include <string>
#include <string_view>

#include "foundation/Url.h"
#include "foundation/Value.h"

namespace tessaly {

// The body of a received reply, or nothing with the reason.
std::optional<std::string> receivedBody(const fnd::URLResult& result, std::string* reason = nullptr);

// The body as UTF-8 text, or nothing with the reason.
std::optional<std::string> receivedText(const fnd::URLResult& result, std::string* reason = nullptr);

// A property list in text form; binary lists and anything unparsable are refused.
std::optional<fnd::Value> parseTextPropertyList(std::string_view text, std::string* reason = nullptr);

// Lookups that never fail on a value of the wrong kind.
const fnd::Value* member(const fnd::Value& dict, std::string_view key);
const fnd::Array* asArray(const fnd::Value& value);
bool isDict(const fnd::Value& value);
// A member's text (strings only), nothing otherwise.
std::optional<std::string> memberText(const fnd::Value& dict, std::string_view key);

}  // namespace tessaly
