#include "Data/SaveFile.h"

#include <algorithm>
#include <ctime>
#include <system_error>

#include "Data/TileData.h"
#include "crypto/Cipher.h"
#include "foundation/Files.h"
#include "foundation/KeyedArchive.h"

namespace SaveFile {

namespace {

void registerClasses() {
  UserData::registerClass();
  TileData::registerClass();
}

// The record under "settings" of an archive, or the reason there is none. `bytes` is a span (read
// in a copy) or a vector handed over (read in place, so a large save is not held twice).
template <typename Archive>
fnd::RefPtr<UserData> recordFrom(Archive&& bytes, std::string& error, std::vector<std::string>& unusable) {
  fnd::KeyedUnarchiver::Options options;
  options.allowedClasses = std::vector<std::string>{"UserData", "TileData"};
  // Far above what a player's record holds, far below what would exhaust the memory.
  options.maxExpandedBytes = kMaxExpandedBytes;
  std::string openError;
  auto reader = fnd::KeyedUnarchiver::open(std::forward<Archive>(bytes), options, &openError);
  if (!reader) {
    error = "not a keyed archive (" + openError + ")";
    return nullptr;
  }
  if (!reader->containsValue(kRecordKey)) {
    error = "the archive holds no \"settings\" entry";
    return nullptr;
  }
  const fnd::Value v = reader->decodeObject(kRecordKey);
  if (reader->failed()) {
    error = "the archive is damaged (" + reader->error() + ")";
    return nullptr;
  }
  if (auto* record = v.objectAs<UserData>()) {
    unusable = reader->unusable();
    return fnd::RefPtr<UserData>(record);
  }
  error = "the \"settings\" entry is a " + v.typeName() + ", not a player record";
  return nullptr;
}

// Archives a record that the caller owns (perhaps not reference-counted) under its own class.
class RecordProxy : public fnd::Codable {
 public:
  explicit RecordProxy(const UserData& record) : record_(record) {}
  std::string className() const override { return record_.className(); }
  std::vector<std::string> classChain() const override { return record_.classChain(); }
  void encodeWithCoder(fnd::KeyedArchiver& coder) const override { record_.encodeWithCoder(coder); }

 private:
  const UserData& record_;
};

std::string utcStamp() {
  const std::time_t t = static_cast<std::time_t>(fnd::Date::now().unix());
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &tm);
  return buf;
}

// "<name>.unreadable-<UTC time>" beside the save, one no file uses yet.
std::filesystem::path asideName(const std::filesystem::path& path) {
  namespace fs = std::filesystem;
  const fs::path folder = path.parent_path().empty() ? fs::path(".") : path.parent_path();
  const std::string base = path.filename().string() + ".unreadable-" + utcStamp();
  fs::path target = folder / base;
  std::error_code ec;
  for (int n = 2; fs::exists(target, ec) && n < 1000; ++n) target = folder / (base + "-" + std::to_string(n));
  return target;
}

}  // namespace

std::string fileNameForSlot(int64_t slot) {
  if (slot >= 1 && slot <= 4) return "settings" + std::to_string(slot) + ".dat";
  return "settings.dat";
}

Bytes archive(const UserData& record) {
  registerClasses();
  fnd::KeyedArchiver archiver;
  archiver.encodeObject(kRecordKey, fnd::Value(fnd::makeRef<RecordProxy>(record)));
  return archiver.finish();  // empty when the record could not be archived
}

std::optional<Bytes> encode(const UserData& record, std::string_view keyString) {
  const Bytes plain = archive(record);
  if (plain.empty()) return std::nullopt;
  return cry::AES256EncryptWithKey(plain, keyString);
}

ReadResult decode(std::span<const uint8_t> bytes, std::string_view keyString) {
  registerClasses();
  ReadResult result;
  if (bytes.empty()) {
    result.error = "the file is empty";
    return result;
  }
  std::string decryptedError;
  if (auto decrypted = cry::AES256DecryptWithKey(bytes, keyString)) {
    if ((result.record = recordFrom(std::move(*decrypted), decryptedError, result.unusable))) {
      result.encrypted = true;
      return result;
    }
  } else {
    decryptedError = "does not decrypt with the cipher key";
  }
  std::string plainError;
  if ((result.record = recordFrom(std::span<const uint8_t>(bytes), plainError, result.unusable))) return result;
  result.error = "decrypted: " + decryptedError + "; as a plain archive: " + plainError;
  return result;
}

bool write(const std::filesystem::path& path, const UserData& record, std::string_view keyString, std::string* error) {
  auto encrypted = encode(record, keyString);
  if (!encrypted) {
    if (error) *error = "the record could not be archived and encrypted";
    return false;
  }
  // Left by a write that was cut short (the program killed in mid-save); never read again.
  fnd::files::removeStaleTemporaries(path);
  // The save holds the social network's access token: the player's alone.
  if (!fnd::files::writeAtomically(path, *encrypted, fnd::files::Access::Private)) {
    if (error) *error = "writing " + path.string() + " failed";
    return false;
  }
  return true;
}

std::optional<std::filesystem::path> keepAside(const std::filesystem::path& path, std::span<const uint8_t> bytes,
                                               std::string* error) {
  namespace fs = std::filesystem;
  const fs::path folder = path.parent_path().empty() ? fs::path(".") : path.parent_path();
  const std::string prefix = path.filename().string() + ".unreadable-";
  std::error_code ec;
  // An identical copy kept earlier (the game was started again without a new save) is enough.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.rfind(prefix, 0) != 0) continue;
    std::error_code sizeError;
    if (fs::file_size(it->path(), sizeError) != bytes.size() || sizeError) continue;
    auto existing = fnd::files::readAll(it->path());
    if (existing && existing->size() == bytes.size() && std::equal(existing->begin(), existing->end(), bytes.begin()))
      return it->path();
  }
  const fs::path target = asideName(path);
  if (!fnd::files::writeAtomically(target, bytes, fnd::files::Access::Private)) {
    if (error) *error = "cannot write " + target.string();
    return std::nullopt;
  }
  return target;
}

std::optional<std::filesystem::path> moveAside(const std::filesystem::path& path, std::string* error) {
  const std::filesystem::path target = asideName(path);
  if (!fnd::files::move(path, target)) {
    if (error) *error = "cannot move it to " + target.string();
    return std::nullopt;
  }
  return target;
}

}  // namespace SaveFile
