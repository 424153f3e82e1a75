#pragma once
// Readers and writers behind foundation/Plist.h, one per format.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/Value.h"

namespace fnd::plist::detail {

std::optional<Value> readBinary(std::span<const uint8_t> bytes, std::string* error);
bool writeBinary(const Value& value, std::vector<uint8_t>& out, std::string& error);
std::optional<Value> readXml(std::string_view text, std::string* error);
std::optional<Value> readOpenStep(std::string_view text, std::string* error);

inline void setError(std::string* error, std::string reason) {
  if (error) *error = std::move(reason);
}

// Appends the UTF-8 form of a code point (U+FFFD for surrogates and values out of range).
void appendUtf8(std::string& out, uint32_t cp);
// UTF-16 code units (with surrogate pairs) to UTF-8; unpaired surrogates become U+FFFD.
std::string utf16ToUtf8(const uint16_t* units, size_t count);

}  // namespace fnd::plist::detail
