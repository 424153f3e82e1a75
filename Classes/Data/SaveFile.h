#pragma once
// The save file of a player: the keyed archive of the UserData record under the key "settings",
// encrypted with AES-256 (CBC, PKCS#7, zero IV, the key string zero-filled to 32 bytes). A file
// holding the plain archive is read as well. The game (User), mirelctl and the tests all read and
// write saves through these functions.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Data/UserData.h"
#include "foundation/Ref.h"

namespace SaveFile {

using Bytes = std::vector<uint8_t>;

// "settings.dat" for slot 0, "settings1.dat" to "settings4.dat" for slots 1 to 4. A slot outside
// 0-4 is treated as 0.
std::string fileNameForSlot(int64_t slot);

// The archive key of the record.
inline constexpr const char* kRecordKey = "settings";
// The largest save file read, and the most bytes of texts and data its record may expand to: far
// above what a player's record holds, and low enough that a hostile file cannot exhaust the
// memory (the file and its decrypted archive are held together while it is read).
inline constexpr uint64_t kMaxFileBytes = 64ull << 20;
inline constexpr uint64_t kMaxExpandedBytes = 16ull << 20;

// The plain keyed archive of a record.
Bytes archive(const UserData& record);
// Archive and encrypt; nothing on a cipher error.
std::optional<Bytes> encode(const UserData& record, std::string_view keyString);

struct ReadResult {
  fnd::RefPtr<UserData> record;  // null when the bytes hold no readable record
  bool encrypted = false;        // the record came from decrypted bytes (not a plain archive)
  std::string error;             // why there is no record
  // Values of the record that were of the wrong kind and read as absent (which member, what it
  // held). The record is usable, but saving it would lose them: the file is to be kept aside.
  std::vector<std::string> unusable;
};
// Decodes the bytes of a save file: decrypted when they decrypt and hold an archive, else read as
// a plain archive.
ReadResult decode(std::span<const uint8_t> bytes, std::string_view keyString);

// Writes a record encrypted to a path: a temporary file in the same folder, flushed to the disk,
// then renamed over the old file. False (with the reason) when anything failed; the old file is
// then left as it was. Temporary files that an interrupted earlier write left are removed.
bool write(const std::filesystem::path& path, const UserData& record, std::string_view keyString,
           std::string* error = nullptr);

// Copies a save that cannot be read to "<name>.unreadable-<UTC time>" beside it, so that a later
// save cannot destroy what may still be a player's game. Nothing is copied when an identical copy
// is already there. Returns the copy's path (or the existing one's), nothing when it failed.
std::optional<std::filesystem::path> keepAside(const std::filesystem::path& path, std::span<const uint8_t> bytes,
                                               std::string* error = nullptr);
// The same for a save that cannot be read into memory (too large, or unreadable): the file itself
// is moved to that name, so nothing of it is held in memory. Returns the new path.
std::optional<std::filesystem::path> moveAside(const std::filesystem::path& path, std::string* error = nullptr);

}  // namespace SaveFile
