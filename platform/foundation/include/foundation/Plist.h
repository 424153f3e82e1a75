#pragma once
// Property lists: reading the binary, XML and older text (OpenStep) formats, writing binary and
// XML. Readers are safe on hostile input: nesting depth and expansion are bounded, references
// are range-checked and cycles rejected; a failure returns nullopt with a one-line reason.
//
// Mapping: integers keep 64 bits, reals keep their width, dates are Date, data is Data. Keyed-
// archive references (UIDs) read as a one-entry dictionary {"CF$UID": n}, the form the XML
// format uses, and such a dictionary is written back as a reference. Points have no plist form
// and are written as their text "{x, y}"; null and the program's own objects cannot be written.
// Number keys are written as their decimal text.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/Value.h"

namespace fnd::plist {

enum class Format { XML, Binary, OpenStep };

// Deepest nesting of arrays and dictionaries a reader accepts.
constexpr size_t kMaxDepth = 512;

// Reads any of the three formats, detecting which ("bplist00", an XML prolog or <plist>,
// otherwise text). `detected` receives the format tried; `error` the reason of a failure.
std::optional<Value> parse(std::span<const uint8_t> bytes, Format* detected = nullptr, std::string* error = nullptr);
std::optional<Value> parse(std::string_view bytes, Format* detected = nullptr, std::string* error = nullptr);
// Text only: XML or the older text format (replies that are "a property list in text form").
std::optional<Value> parseText(std::string_view text, std::string* error = nullptr);
// The older text format alone. Besides one value it accepts a brace-less list of "key = value;"
// entries (the strings-file form). UTF-8, or UTF-16 with a byte-order mark.
std::optional<Value> parseOpenStep(std::string_view text, std::string* error = nullptr);

// Empty on failure (a value with no plist form, or nesting too deep); the reason is logged.
std::vector<uint8_t> writeXML(const Value& value);
std::vector<uint8_t> writeBinary(const Value& value);

// The reference a {"CF$UID": n} dictionary stands for.
std::optional<uint64_t> uidOf(const Value& value);
Value makeUid(uint64_t uid);

}  // namespace fnd::plist
