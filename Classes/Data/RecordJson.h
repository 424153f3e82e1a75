#pragma once
// The player record as JSON, for maintainers (mirelctl save dump) and tests: every member in
// table order, each value as the foundation's JSON form gives it (dates as UTC ISO 8601 text,
// none as null, tile records as {"$class": "TileData"} with their archive keys).

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "Data/UserData.h"
#include "foundation/Value.h"

namespace recordjson {

using Json = nlohmann::ordered_json;

Json fromValue(const fnd::Value& value);
Json fromRecord(const UserData& record);

std::string dateText(fnd::Date date);
std::optional<fnd::Date> parseDateText(std::string_view text);

// A value for a member of the given kind from command-line text: JSON ("12", "true", "null",
// "[...]", "{...}"), a date text or Unix seconds for dates, any other text as a string.
std::optional<fnd::Value> valueFromText(const UserData::MemberInfo& member, std::string_view text);

}  // namespace recordjson
