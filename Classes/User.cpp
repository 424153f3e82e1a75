/*
 * Holds the setup of the player's state, the loading and saving of the record in the current save
 * slot, and table lookups cached on first use. The factories share setUp and differ only in the
 * variant they pass: a launch or a slot change reads the slot's file, a restart begins with a
 * blank record. Loading and saving are linked by protectedSavePath_: a load that could not
 * preserve a problem file marks its path there, and saveSettings() must get that file out of the
 * way before it may write.
 */
#include "User.h"

#include <system_error>

#include "Data/BalanceSum.h"
#include "Data/DataAdditions.h"
#include "Data/SaveFile.h"
#include "GameContext.h"
#include "foundation/Files.h"
#include "foundation/Log.h"
#include "foundation/Settings.h"
#include "foundation/UserDefaults.h"

namespace {

constexpr const char* kLogTag = "User";
constexpr size_t kLogBufferSize = 8;

int64_t slotPreference() { return fnd::UserDefaults::standard().integer("saveSlot"); }

}  // namespace

std::filesystem::path User::savePathForSlot(int64_t slot) { return fnd::files::documents() / SaveFile::fileNameForSlot(slot); }

fnd::Secret User::cipherKey() { return cipherKeySetting(); }

fnd::RefPtr<User> User::init() {
  fnd::RefPtr<User> u(new User());
  u->setUp(Variant::Launch);
  return u;
}

fnd::RefPtr<User> User::reinit() {
  fnd::RefPtr<User> u(new User());
  u->setUp(Variant::SlotChange);
  return u;
}

fnd::RefPtr<User> User::initForRestart() {
  fnd::RefPtr<User> u(new User());
  u->setUp(Variant::Restart);
  return u;
}

void User::setUp(Variant variant) {
  status_ = fnd::makeRef<UserData>();
  language_ = fnd::makeRef<UserLanguage>();
  tiles_ = nullptr;
  ownTiles_.clear();
  expandLevel_ = variant == Variant::Launch ? 1 : 0;
  saveSlot_ = slotPreference();

  // A restart keeps the blank record made above even when the slot has a file, which is left
  // untouched here.
  if (variant != Variant::Restart) {
    const auto path = savePathForSlot(saveSlot_);
    std::error_code ec;
    if (std::filesystem::exists(path, ec)) {
      // A null result leaves the blank record in place, so status_ is set whichever way the load
      // ends.
      if (auto record = loadSettingsFromFile(path)) status_ = record;
    }
  }

  memoryList_ = {};
  selectedList_ = 0;
  presentUserISU_.reset();
  // Has to come after the load, because it indexes the friend rows of whichever record status_ now
  // holds.
  if (variant != Variant::Restart) setupFriendDictionary();
  logBuffer_.clear();
  logBuffer_.reserve(kLogBufferSize);
  emptySpaces1x1_.clear();
  satchelCapacity_ = 10;
  setupDefaultFont();
  validForAutoCollectMushrooms_ = false;
  musoStartDate_.reset();
  musoEndDate_.reset();
  musoPlayCost_ = 0;
  tempDamageGivenInEventPlay_ = 0;
  tempCurrentHP_ = 0;
  tempLastWonInEventPlay_ = false;
  tempLastPlayedWithCost_ = false;
}

bool User::saveSettings() {
  if (!status_ || !status_->tutorialFinished()) return true;  // nothing is saved before the tutorial ends

  const auto path = savePathForSlot(saveSlot_);
  auto& defaults = fnd::UserDefaults::standard();
  // The slot number is stored before the record is written, so the next setup reads this slot even
  // when the write below is refused or fails.
  defaults.set("saveSlot", fnd::Value(saveSlot_));
  defaults.synchronize();

  if (protectedSavePath_ && *protectedSavePath_ == path) {
    // The unreadable file found at launch could not be kept aside then; try again before replacing it.
    // One that cannot be read (within the size a save may have) is moved aside whole instead.
    auto bytes = fnd::files::readAll(path, SaveFile::kMaxFileBytes);
    std::string error;
    if (!(bytes ? SaveFile::keepAside(path, *bytes, &error) : SaveFile::moveAside(path, &error))) {
      fnd::logError(kLogTag, "save refused: ", path.string(), " could not be read at launch and cannot be kept aside (",
                    error, ")");
      return false;
    }
    // Cleared only once the old file has been put aside. Until then every save to this path
    // repeats the attempt and returns false if it fails.
    protectedSavePath_.reset();
  }
  return saveSettings(*status_, path);
}

// Writes exactly the record and path given. The tutorial check and the protection of an unreadable
// file are in the overload without arguments, so a direct call passes by both.
bool User::saveSettings(const UserData& record, const std::filesystem::path& path) {
  std::string error;
  if (!SaveFile::write(path, record, cipherKey().reveal(), &error)) {
    fnd::logError(kLogTag, "the game was not saved: ", error);
    return false;
  }
  return true;
}

// Returns null both for a missing file and for one that gives no record; the caller then keeps its
// blank record. A partly usable file still returns its record, after an attempt to keep the
// original bytes aside.
fnd::RefPtr<UserData> User::loadSettingsFromFile(const std::filesystem::path& path) {
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return nullptr;
  if (!fnd::files::isRegularFile(path)) {
    // A FIFO, a device or a folder holds no saved game: nothing to read and nothing to keep.
    fnd::logError(kLogTag, "the save file ", path.string(), " is not a regular file; starting with a new record");
    return nullptr;
  }
  auto bytes = fnd::files::readAll(path, SaveFile::kMaxFileBytes);
  if (!bytes) {
    fnd::logError(kLogTag, "cannot read the save file ", path.string(), "; starting with a new record, and the file is kept");
    // Without the bytes no copy can be made now, so the path is marked and the next save has to
    // deal with the file first.
    protectedSavePath_ = path;
    return nullptr;
  }
  auto result = SaveFile::decode(*bytes, cipherKey().reveal());
  if (result.record) balance::warnBeyondReach(*result.record);
  if (result.record && result.unusable.empty()) return result.record;

  // Kept aside before anything can replace it: the whole file when no record could be read, and
  // also when a record was read around values it could not use (the next save would drop them).
  std::string problem;
  if (result.record) {
    for (const auto& what : result.unusable) {
      if (!problem.empty()) problem += "; ";
      problem += what;
    }
  }
  std::string asideError;
  auto aside = SaveFile::keepAside(path, *bytes, &asideError);
  // Marked even when a record was recovered, since saving that record would overwrite the values
  // it could not take in.
  if (!aside) protectedSavePath_ = path;
  const std::string kept = aside ? "the file is kept as " + aside->string()
                                 : "the file cannot be kept aside (" + asideError + "); saves to it are refused";
  if (result.record) {
    fnd::logError(kLogTag, "the save file ", path.string(), " holds values that cannot be used (", problem,
                  "); they read as absent and the rest is loaded; ", kept);
    return result.record;
  }
  fnd::logError(kLogTag, "the save file ", path.string(), " cannot be read (", result.error,
                "); starting with a new record; ", kept);
  return nullptr;
}

// Indexes the friend rows by their "code" and skips rows without one. The index is rebuilt whole,
// so rows added to the record later do not appear until this runs again.
void User::setupFriendDictionary() {
  fnd::Dict friends;
  if (status_) {
    for (const auto& row : status_->friendData()) {
      const fnd::Value& code = row.get("code");
      if (code.isNull()) continue;
      friends.set(code, row);
    }
  }
  friendDictionary_ = fnd::Value(std::move(friends));
}

void User::pushLogEvent(std::string_view event) {
  // Drops the oldest event once 8 are held: the ninth push finds size 8 > 7, erases the first and
  // appends, leaving 8 in order of arrival.
  if (logBuffer_.size() > kLogBufferSize - 1) logBuffer_.erase(logBuffer_.begin());
  logBuffer_.emplace_back(event);
}

// Builds the table's index on the first call that finds a data source and returns the cached one
// afterwards. Without a source it returns a shared empty dictionary and leaves the cache unset, so
// a later call tries again.
const fnd::Dict& User::lookup(std::optional<fnd::Dict>& cache, std::string_view table, std::string_view valueKey) {
  if (cache) return *cache;
  GameContext* context = GameContext::running();
  DataTableSource* source = context ? context->plist : nullptr;
  fnd::Dict built;
  if (!source) {
    fnd::logWarning(kLogTag, "table \"", table, "\" asked for before the data tables are loaded");
    static const fnd::Dict empty;
    return empty;
  }
  for (const auto& row : source->getPlistArray(table)) {
    if (!row.isDict()) continue;
    const fnd::Value& id = row.get("id");
    if (valueKey.empty()) {
      built.set(id, row);  // the whole row under the id as stored
    } else {
      // Keys here are converted to 32-bit integers, unlike the whole-row case, which keeps the
      // id's stored type; callers must look up with the matching kind of key.
      built.set(fnd::Value::int32(id.intValue()), row.get(valueKey));
    }
  }
  cache = std::move(built);
  return *cache;
}

const fnd::Dict& User::expansionCostByDiamond() { return lookup(expansionCostByDiamond_, "ExpansionPrice", "expansion_price"); }
const fnd::Dict& User::expansionCostByHeart() { return lookup(expansionCostByHeart_, "ExpansionHeart", "expansion_heart"); }
const fnd::Dict& User::mushroomPopFrequency() { return lookup(mushroomPopFrequency_, "Shrooms", ""); }
const fnd::Dict& User::mushroomSatchel() { return lookup(mushroomSatchel_, "Satchel", ""); }
