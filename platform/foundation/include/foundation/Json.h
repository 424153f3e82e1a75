#pragma once
// Values to and from JSON, for tools, dumps and the few JSON replies the program reads.
//
// To JSON: null, booleans, numbers and texts as themselves; data as base64 text; dates as
// ISO 8601 text in UTC ("2024-01-31T12:00:00Z", with a fraction when there is one); points as
// "{x, y}"; dictionaries as objects (number keys as their text), in order; the program's own
// objects as an object with "$class" and their archived keys.
// From JSON: objects become dictionaries in the text's order, integers 64-bit, other numbers
// double; nesting deeper than 512 is refused.

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "foundation/Value.h"

namespace fnd::json {

nlohmann::ordered_json toJson(const Value& value);
// Invalid UTF-8 in texts is replaced, never thrown about.
std::string dump(const Value& value, int indent = 2);

std::optional<Value> fromJson(const nlohmann::ordered_json& json, std::string* error = nullptr);
std::optional<Value> parse(std::string_view text, std::string* error = nullptr);

std::string base64(std::span<const uint8_t> bytes);
std::string isoDate(const Date& date);

}  // namespace fnd::json
