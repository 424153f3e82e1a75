#pragma once
// Text helpers with the platform's rules: number parsing at the head of a text, the
// printf-style formatter with %@, UTF-16 lengths, case, splitting, paths and hexadecimal.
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

// The platform's string formatter. Conversions: %@ (the argument's text; "(null)" for null),
// %d %i %u %x %X %o %c (32-bit unless l, ll, q, z, j or t widen them; h and hh narrow),
// %f %F %e %E %g %G %a %A, %s (the argument's text), %%, with flags "-+ #0", width and
// precision (also '*'), and positions ("%2$@"). A missing argument formats as null / 0.
std::string format(std::string_view fmt, std::span<const Value> args);
std::string format(std::string_view fmt, std::initializer_list<Value> args);

// Length in UTF-16 code units, as the platform counts text length.
size_t utf16Length(std::string_view text);
// The longest prefix of at most `units` UTF-16 code units (a character that would be cut in two
// is left out).
std::string utf16Prefix(std::string_view text, size_t units);

// ASCII case mapping; other characters are kept.
std::string upper(std::string_view text);
std::string lower(std::string_view text);
bool equalsIgnoreCase(std::string_view a, std::string_view b);

bool hasPrefix(std::string_view text, std::string_view prefix);
bool hasSuffix(std::string_view text, std::string_view suffix);
// Pieces between separators: "a::b" by ":" gives {"a", "", "b"}; an empty separator or text
// without one gives the whole text.
std::vector<std::string> split(std::string_view text, std::string_view separator);
std::string join(const std::vector<std::string>& parts, std::string_view separator);
// Every occurrence of `from` replaced by `to` (nothing when `from` is empty).
std::string replace(std::string_view text, std::string_view from, std::string_view to);
std::string trim(std::string_view text);
// ECMAScript regular-expression search; false for an invalid pattern.
bool regexSearch(std::string_view text, std::string_view pattern);

// Path pieces of '/'-separated text: "a/b/c.png" → "c.png", "a/b/c", "png".
std::string lastPathComponent(std::string_view path);
std::string deletingPathExtension(std::string_view path);
std::string pathExtension(std::string_view path);

// Lower- or upper-case hexadecimal of bytes, two digits each.
std::string hex(std::span<const uint8_t> bytes, bool upper = false);
// Bytes of hexadecimal text (either case, an even count of digits); false when malformed.
bool fromHex(std::string_view text, std::vector<uint8_t>& out);

// Checks that bytes are well-formed UTF-8.
bool isValidUtf8(std::string_view bytes);
// Appends the UTF-8 form of a code point (U+FFFD for surrogates and values out of range).
void appendUtf8(std::string& out, uint32_t cp);

}  // namespace str
}  // namespace fnd
