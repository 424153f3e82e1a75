#pragma once
// Random (version 4) UUIDs in the upper-case text form "XXXXXXXX-XXXX-4XXX-YXXX-XXXXXXXXXXXX".

#include <array>
#include <cstdint>
#include <string>

namespace cry {

// A new UUID from the operating system's entropy source, or from the shared random service while
// drawUuidsFromRandom is on (so that a run with a seeded service makes the same identifiers).
std::string newUuidString();
void drawUuidsFromRandom(bool on);

// The UUID text of 16 bytes, with the version (4) and variant (10xx) bits set; lets a test
// harness make reproducible identifiers from its own draws.
std::string uuidStringFromBytes(std::array<uint8_t, 16> bytes);

// Fills a buffer from the operating system's entropy source. False when none could be read.
bool systemEntropy(void* buffer, std::size_t length);

}  // namespace cry
