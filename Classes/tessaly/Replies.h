#pragma once
// Reading what the game server sends back. A reply counts only when the transport reports no
// error, the status is 200 and the body is not empty; text replies must be UTF-8, and property
// lists must be in text form (XML or the older text format). Every refusal comes with a reason
// for the log line; nothing here throws.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "foundation/Url.h"
#include "foundation/Value.h"

namespace tessaly {

// The body of a received reply, or nothing with the reason.
std::optional<std::string> receivedBody(const fnd::URLResult& result, std::string* reason = nullptr);

// The body as UTF-8 text, or nothing with the reason.
std::optional<std::string> receivedText(const fnd::URLResult& result, std::string* reason = nullptr);

// The most letters (UTF-8 characters) a text of a game-server reply keeps: farm names and
// comments, codes, hashes and addresses all fit many times over. A longer text is cut there when
// the reply is read, so that no screen lays out more.
inline constexpr size_t kMostReplyTextLetters = 256;

// A property list in text form; binary lists and anything unparsable are refused. Every text in
// it (values and keys at any depth) longer than kMostReplyTextLetters is cut to that many letters,
// with one logged warning for the reply.
std::optional<fnd::Value> parseTextPropertyList(std::string_view text, std::string* reason = nullptr);

// A list reply's rows as its format says they are: dictionaries whose named fields each are a text
// or a number, and whose `wholeNumbers` fields read whole as an integer. Every other row is left
// out, with one logged warning for the reply naming `what`, their count and the first one's reason.
struct RowFormat {
  std::span<const char* const> fields;        // when present: a text or a number
  std::span<const char* const> wholeNumbers;  // when present: also an integer (a text such as "12")
};
fnd::Array rowsOfFormat(const fnd::Array& rows, const RowFormat& format, std::string_view what);

// Lookups that never fail on a value of the wrong kind.
const fnd::Value* member(const fnd::Value& dict, std::string_view key);
const fnd::Array* asArray(const fnd::Value& value);
bool isDict(const fnd::Value& value);
// A member's text (strings only), nothing otherwise.
std::optional<std::string> memberText(const fnd::Value& dict, std::string_view key);

}  // namespace tessaly
