#pragma once
// Text helpers with the platform's rules: number parsing at the head of a text, the
// printf-style formatter with %@, UTF-16 lengths, case and splitting, hexadecimal.
// Texts are UTF-8 throughout.

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace fnd {
class Value;

namespace str {

// The integer at the head of the text: leading blanks (spaces, tabs, newlines) and one sign
// allowed, 0 when there is none; values out of range clamp to the type's limits.
int32_t intValue(std::string_view text);
int64_t longLongValue(std::string_view text);
// The decimal number at the head of the text (blanks, sign, digits, point, exponent); 0 when none.
double doubleValue(std::string_view text);
// True when, after blanks, a sign and leading zeros, the text starts with Y, y, T, t or 1-9.
bool boolValue(std::string_view text);

// Lower- or upper-case hexadecimal of bytes, two digits each.
std::string hex(std::span<const uint8_t> bytes, bool upper = false);

}  // namespace str
}  // namespace fnd
