#include "VLPlistClass.h"

#include <climits>
#include <cstdio>
#include <map>
#include <utility>

#include "Data/DataAdditions.h"
#include "Data/UserData.h"
#include "TablePayoutBounds.h"
#include "TableReadAhead.h"
#include "TableSoundness.h"
#include "User.h"
#include "engine/Animation.h"
#include "engine/Resources.h"
#include "engine/SpriteFrame.h"
#include "foundation/Files.h"
#include "foundation/Log.h"
#include "foundation/Plist.h"

namespace {

constexpr double kDownloadTimeout = 30;
// The refreshed tables are a few rows each (the largest table the game ships is under 50 KB); a
// download that grows past this is cut off as it arrives.
constexpr int64_t kMaxTableDownload = 1 << 20;

bool isRefreshed(std::string_view name) {
  return name == "Sales" || name == "Invitation" || name == "DecoRoulette" || name == "event" ||
         name == "PlistVersion";
}

std::optional<fnd::Array> plainArray(const std::vector<uint8_t>& bytes) {
  auto value = fnd::plist::parse(bytes);
  if (!value || !value->isArray()) return std::nullopt;
  return *value->array();
}

}  // namespace

VLPlistClass::Options VLPlistClass::Options::fromSettings() {
  const fnd::Settings& s = fnd::Settings::shared();
  Options o;
  o.documentsDir = fnd::files::documents();
  o.temporaryDir = fnd::files::temporary();
  o.staticHost = s.host("static_host");
  o.bundleVersion = s.string("bundle_version");
  o.cipherKey = User::cipherKey();
  return o;
}

VLPlistClass::VLPlistClass() : VLPlistClass(Options::fromSettings()) {}

VLPlistClass::VLPlistClass(Options options) : options_(std::move(options)) {}

VLPlistClass::~VLPlistClass() {
  for (auto& entry : downloads_) entry.second.first->cancel();
}

bool VLPlistClass::recoveryMode() const {
  UserData* r = options_.record ? options_.record() : nullptr;
  return r && r->LocalPlistDebug();
}
bool VLPlistClass::tutorialFinished() const {
  UserData* r = options_.record ? options_.record() : nullptr;
  return r && r->tutorialFinished();
}
bool VLPlistClass::debugMode() const {
  UserData* r = options_.record ? options_.record() : nullptr;
  return r && r->DebugMode();
}

std::filesystem::path VLPlistClass::storedPath(std::string_view name) const {
  return options_.documentsDir / "plist" / (std::string(name) + ".dat");
}
std::filesystem::path VLPlistClass::temporaryPath(std::string_view name) const {
  return options_.temporaryDir / (std::string(name) + ".dat");
}

std::optional<std::filesystem::path> VLPlistClass::packagePath(const std::string& file) const {
  if (!options_.packageDir.empty()) {
    std::filesystem::path p = options_.packageDir / file;
    bool isDirectory = false;
    if (fnd::files::exists(p, &isDirectory) && !isDirectory) return p;
    return std::nullopt;
  }
  if (auto r = eng::resolveResource(file)) return r->path;
  return std::nullopt;
}

std::optional<fnd::Array> VLPlistClass::readTableFile(const std::filesystem::path& path) const {
  // A table is a file that deciphers (or reads plain) to an array, whatever its size: a small
  // table of one or two rows is as good as a large one, and an empty, cut or error reply never
  // decodes.
  std::optional<fnd::Array> rows;
  if (TableReadAhead::shared().take(path, options_.cipherKey.reveal(), &rows)) return rows;
  auto bytes = fnd::files::readAll(path);
  if (!bytes || bytes->empty()) return std::nullopt;
  return convertEncryptedNSDataToNSArray(*bytes, options_.cipherKey.reveal());
}

void VLPlistClass::readAhead(const std::vector<std::string>& names) const {
  // The files the loader reads first: a refreshed table's stored copy (when there is one), then
  // the package's enciphered table.
  std::vector<std::filesystem::path> files;
  for (const std::string& name : names) {
    if (isRefreshed(name) && fnd::files::exists(storedPath(name))) files.push_back(storedPath(name));
    if (auto dat = packagePath(name + ".dat")) files.push_back(*dat);
  }
  TableReadAhead::shared().start(files, options_.cipherKey.reveal());
}

void VLPlistClass::readAheadForLaunch(const std::vector<std::string>& names) {
  Options options;
  options.documentsDir = fnd::files::documents();
  options.cipherKey = User::cipherKey();
  VLPlistClass(std::move(options)).readAhead(names);
}

std::optional<std::string> VLPlistClass::whyRefused(const std::string& name, const fnd::Array& rows) {
  if (auto beyond = tables::payoutBeyondBounds(name, rows)) return "pays beyond its bounds (" + *beyond + ")";
  // The tables an id may name are the package's own (none of them is refreshed); the item master
  // and the foods through their id caches, the others read once for the check.
  std::map<std::string, fnd::Array, std::less<>> read;
  auto names = [this, &read](std::string_view table, std::string_view idColumn, int64_t id) {
    if (id < INT32_MIN || id > INT32_MAX) return false;
    if (table == "MarketSdMirel" && idColumn == "id") return !getMarketkeyvalueByID(int(id), "id").isNull();
    if (table == "FoodMirel" && idColumn == "id") return !getFoodMirelkeyvalueByID(int(id), "id").isNull();
    auto it = read.find(table);
    if (it == read.end()) it = read.emplace(std::string(table), getPlistArray(table)).first;
    const fnd::Value column{std::string(idColumn)};
    for (const fnd::Value& row : it->second)
      if (const fnd::Value& v = row.get(column); !v.isNull() && v.longLongValue() == id) return true;
    return false;
  };
  if (auto unsound = tables::unsoundRows(name, rows, names)) return "is unsound (" + *unsound + ")";
  return std::nullopt;
}

std::optional<fnd::Array> VLPlistClass::loadPlistArray(std::string_view nameView) {
  if (nameView.empty()) return std::nullopt;
  const std::string name(nameView);
  // The stored copy keeps the plain name; recovery mode swaps only the package's.
  const std::string package = recoveryMode() ? name + "_old" : name;
  if (isRefreshed(name) && tutorialFinished()) {
    std::filesystem::path stored = storedPath(name);
    if (fnd::files::exists(stored)) {
      auto rows = readTableFile(stored);
      const auto refused = rows ? whyRefused(name, *rows) : std::nullopt;
      if (rows && !refused) return rows;
      fnd::logError("VLPlistClass", "table " + name + ": the stored copy " +
                                        (rows ? *refused : std::string("is damaged (not a table)")) + ", the package's is used");
    }
  }
  if (auto dat = packagePath(package + ".dat")) {
    if (auto rows = readTableFile(*dat)) return rows;
    fnd::logError("VLPlistClass", "table " + package + ".dat is damaged (not a table), trying " + package + ".plist");
  }
  if (auto plistFile = packagePath(package + ".plist")) {
    if (auto bytes = fnd::files::readAll(*plistFile)) {
      if (auto rows = plainArray(*bytes)) return rows;
    }
    fnd::logError("VLPlistClass", "table " + package + ".plist is not an array of rows");
    return std::nullopt;
  }
  fnd::logWarning("VLPlistClass", "table " + name + " exists nowhere");
  return std::nullopt;
}

fnd::Array VLPlistClass::getPlistArray(std::string_view name) { return loadPlistArray(name).value_or(fnd::Array{}); }

std::optional<fnd::Array> VLPlistClass::bookPlistArray(std::string_view languagePrefix) {
  if (auto rows = loadPlistArray("mirel_book_" + std::string(languagePrefix))) return rows;
  return loadPlistArray("mirel_book_en");
}

// Id caches ---------------------------------------------------------------------------------

fnd::Dict VLPlistClass::buildIdCache(std::string_view table) {
  fnd::Dict cache;
  fnd::Array rows = getPlistArray(table);
  cache.reserve(rows.size());
  for (const fnd::Value& row : rows) {
    const fnd::Value& id = row.get("id");
    if (id.isNull()) continue;  // a row without an id cannot be looked up
    // A later row with the same id replaces the earlier one.
    cache.set(fnd::Value(id.intValue()), row);
  }
  return cache;
}

const fnd::Dict& VLPlistClass::idCache(std::optional<fnd::Dict>& cache, std::string_view table) {
  if (!cache) cache = buildIdCache(table);
  return *cache;
}

fnd::Value VLPlistClass::getMarketkeyDictionaryByID(int id) {
  return idCache(marketPlistCashe_, "MarketSdMirel").get(fnd::Value(id));
}
fnd::Value VLPlistClass::getMarketkeyvalueByID(int id, std::string_view key) {
  return idCache(marketPlistCashe_, "MarketSdMirel").get(fnd::Value(id)).get(fnd::Value(key));
}
fnd::Value VLPlistClass::getFoodMirelkeyvalueByID(int id, std::string_view key) {
  return idCache(foodPlistCashe_, "FoodMirel").get(fnd::Value(id)).get(fnd::Value(key));
}
fnd::Value VLPlistClass::getXpDictionaryByID(int level) {
  return idCache(lvxpPlistCashe_, "XpLvMirel").get(fnd::Value(level));
}
fnd::Value VLPlistClass::getLvXpkeyvalueByID(int level, std::string_view key) {
  return getXpDictionaryByID(level).get(fnd::Value(key));
}
fnd::Value VLPlistClass::getJewelkeyvalueByID(int id, std::string_view key) {
  return getDictionaryInNSArrayById(id, getPlistArray("HeartsMirel")).get(fnd::Value(key));
}

fnd::Value VLPlistClass::getDictionaryInNSArrayById(int id, const fnd::Array& rows) {
  for (const fnd::Value& row : rows) {
    const fnd::Value& rowId = row.get("id");
    if (!rowId.isNull() && rowId.intValue() == id) return row;
  }
  return {};
}

const fnd::Array& VLPlistClass::charaPlistCache() {
  if (!charaPlistCache_) charaPlistCache_ = getPlistArray("Chara");
  return *charaPlistCache_;
}
const fnd::Array& VLPlistClass::invitationPlistCache() {
  if (!invitationPlistCache_) invitationPlistCache_ = getPlistArray("Invitation");
  return *invitationPlistCache_;
}

void VLPlistClass::resetPlistCashe() {
  marketPlistCashe_ = buildIdCache("MarketSdMirel");
  lvxpPlistCashe_ = buildIdCache("XpLvMirel");
  foodPlistCashe_ = buildIdCache("FoodMirel");
  charaPlistCache_ = getPlistArray("Chara");
  invitationPlistCache_ = getPlistArray("Invitation");
}

// Refreshing ----------------------------------------------------------------------------------

void VLPlistClass::deletePlistInTemp(std::string_view name, int) {
  std::filesystem::path p = temporaryPath(name);
  if (fnd::files::exists(p)) fnd::files::remove(p);
}

void VLPlistClass::temporaryClear() {
  deletePlistInTemp("PlistVersion", 0);
  int tag = 1;
  for (const char* name : kRefreshedTables) deletePlistInTemp(name, tag++);
}

void VLPlistClass::downloadPlists() {
  int tag = 1;
  for (const char* name : kRefreshedTables) downloadPlist(name, tag++);
}

std::string VLPlistClass::plistUrl(std::string_view name) const {
  return options_.staticHost + "/plist/mirel/" + options_.bundleVersion + (debugMode() ? "/debug/" : "/release/") +
         std::string(name) + ".dat";
}

void VLPlistClass::downloadPlist(std::string_view name, int tag) {
  if (name.empty()) return;
  if (options_.staticHost.empty()) {
    fnd::logInfo("VLPlistClass", "table " + std::string(name) + " not refreshed: no static-content host");
    return;
  }
  fnd::URLRequest request(plistUrl(name), kDownloadTimeout);
  request.cache = fnd::CachePolicy::IgnoreLocalCache;
  request.maxResponseBytes = kMaxTableDownload;
  auto d = NKOurlDownload::initWithRequest(request, options_.temporaryDir, this, tag, options_.session);
  downloads_[d.get()] = {d, std::string(name)};
}

void VLPlistClass::finished(NKOurlDownload* downloader) {
  // Released after the callback returns: the downloader keeps itself alive while it reports.
  downloads_.erase(downloader);
}

void VLPlistClass::nkoDownloadDidFinish(NKOurlDownload* d) {
  auto it = downloads_.find(d);
  if (it == downloads_.end()) return;
  const std::string name = it->second.second;
  if (d->statusCode() != 200) {
    // An error page is no table, whatever its body holds.
    fnd::logWarning("VLPlistClass", "table " + name + ": the server answered " + std::to_string(d->statusCode()) +
                    ", the reply is discarded");
    if (d->hasFile()) fnd::files::remove(d->filePath());
  } else if (!d->hasFile()) {
    fnd::logWarning("VLPlistClass", "table " + name + ": the download was empty");
  } else {
    promote(name, d->filePath());
  }
  finished(d);
}

void VLPlistClass::nkoDownload(NKOurlDownload* d, const fnd::URLError& error) {
  auto it = downloads_.find(d);
  if (it != downloads_.end()) fnd::logWarning("VLPlistClass", "table " + it->second.second + " not refreshed: " + error.message);
  // A reply cut off half way is no table: its partial file goes.
  if (d->hasFile()) fnd::files::remove(d->filePath());
  finished(d);
}

void VLPlistClass::nkoDownload(NKOurlDownload* d, const NKOException& exception) {
  // The player is never told; in debug mode the reason is logged as an error for the tester.
  if (debugMode()) {
    fnd::logError("VLPlistClass", "download didCancelBecauseOf: " + exception.reason);
  } else {
    fnd::logWarning("VLPlistClass", "table download cancelled: " + exception.reason);
  }
  if (d->hasFile()) fnd::files::remove(d->filePath());
  finished(d);
}

int64_t VLPlistClass::currentLastId(const std::string& name) const {
  // A stored copy counts as 0, whatever it holds: every valid download replaces it, so a
  // corrected table reaches the player even when its last id is not higher, and no stored last
  // id (however large) keeps the next table out. Before the first download the package's plain
  // table is the one to beat.
  if (fnd::files::exists(storedPath(name))) return 0;
  auto p = packagePath(name + ".plist");
  if (!p) return 0;
  auto bytes = fnd::files::readAll(*p);
  std::optional<fnd::Array> rows = bytes ? plainArray(*bytes) : std::nullopt;
  if (!rows || rows->empty()) return 0;
  return rows->back().get("id").longLongValue();
}

void VLPlistClass::copyPlist(std::string_view name, int) {
  std::filesystem::path t = temporaryPath(name);
  if (!fnd::files::exists(t)) return;
  promote(std::string(name), t);
}

void VLPlistClass::promote(const std::string& name, const std::filesystem::path& downloaded) {
  auto rows = readTableFile(downloaded);
  if (!rows) {
    fnd::logWarning("VLPlistClass", "table " + name + ": the download is not a valid table, discarded");
    fnd::files::remove(downloaded);
    return;
  }
  if (rows->empty()) return;
  if (auto refused = whyRefused(name, *rows)) {
    // Whoever made it, a table that pays more than the game ever does, or holds what no part of
    // the game can use, is not taken.
    fnd::logError("VLPlistClass", "table " + name + ": the download " + *refused + ", discarded; the table in use stays");
    fnd::files::remove(downloaded);
    return;
  }
  const int64_t newId = rows->back().get("id").longLongValue();
  const int64_t currentId = currentLastId(name);
  if (newId <= currentId) {
    fnd::logInfo("VLPlistClass", "table " + name + ": the download (last id " + std::to_string(newId) + ") is not newer than " +
                 std::to_string(currentId));
    return;
  }
  std::filesystem::path stored = storedPath(name);
  if (fnd::files::exists(stored)) {
    fnd::files::remove(stored);
  } else if (!fnd::files::createDirectories(stored.parent_path())) {
    fnd::logError("VLPlistClass", "table " + name + ": cannot create " + stored.parent_path().string());
    return;
  }
  if (!fnd::files::move(downloaded, stored)) {
    fnd::logError("VLPlistClass", "table " + name + ": cannot move the download to " + stored.string());
    return;
  }
  fnd::logInfo("VLPlistClass", "table " + name + " refreshed to last id " + std::to_string(newId));
}

// Animations ----------------------------------------------------------------------------------

namespace {
constexpr const char* kAnimationSheets[] = {"mirel_mirel", "animationDecoLow", "animationDecoLow2", "mirel_sparkles"};
}

void VLPlistClass::prefetchAnimationSheets() {
  std::vector<std::string> lists, textures;
  for (const char* sheet : kAnimationSheets) {
    lists.push_back(std::string(sheet) + ".plist");
    textures.push_back(std::string(sheet) + ".pvr.ccz");
  }
  eng::FrameCache::shared().prefetch(lists);
  eng::TextureCache::shared().prefetch(textures);
}

void VLPlistClass::animationCashMake() {
  eng::FrameCache& frames = eng::FrameCache::shared();
  for (const char* sheet : kAnimationSheets) {
    if (!frames.addSpriteFramesWithFile(std::string(sheet) + ".plist", std::string(sheet) + ".pvr.ccz"))
      fnd::logWarning("VLPlistClass", std::string("sprite sheet ") + sheet + " could not be loaded");
  }
  struct Spec {
    const char* name;
    const char* pattern;
    int first, last;
    float delay;
  };
  static const Spec specs[] = {
      {"mirel_walk", "anim_walk%02d.png", 1, 8, 0.1f},
      {"mirel_plant", "anim_plant%02d.png", 1, 12, 0.12f},
      {"mirel_idle", "idle%02d.png", 1, 14, 0.15f},
      {"mirel_idle_roop", "idle%02d.png", 5, 14, 0.15f},
      {"mirel_pluck", "mirel_pluck_%02d.png", 1, 15, 0.1f},
      {"plant_kirakira", "plant_kirakira%02d.png", 1, 5, 0.1f},
      {"lvup_effect", "lvup_effect%02d.png", 1, 7, 0.15f},
      {"harvest_effect", "harvest_effect%02d.png", 1, 5, 0.1f},
      {"sparkle", "sparkle%d.png", 1, 4, 0.1f},
      {"select_glow", "select_glow0%d.png", 1, 5, 0.15f},
      {"mushroom1", "mushroom1_%02d.png", 1, 7, 0.15f},
      {"mushroom2", "mushroom2_%02d.png", 1, 7, 0.15f},
      {"mushroom3", "mushroom3_%02d.png", 1, 7, 0.15f},
      {"spore_bottom", "spores_%02dbottom.png", 1, 7, 0.12f},
      {"spore_top", "spores_%02dtop.png", 1, 7, 0.12f},
      {"mushroom_dance1", "mushroom1_shake%02d.png", 1, 13, 0.15f},
      {"mushroom_dance2", "mushroom2_shake%02d.png", 1, 13, 0.15f},
      {"mushroom_dance3", "mushroom3_shake%02d.png", 1, 13, 0.15f},
  };
  eng::AnimationCache& cache = eng::AnimationCache::shared();
  for (const Spec& s : specs) {
    fnd::RefPtr<eng::Animation> animation = eng::Animation::create({}, s.delay);
    for (int i = s.first; i <= s.last; ++i) {
      char frame[64];
      std::snprintf(frame, sizeof frame, s.pattern, i);
      animation->addSpriteFrameWithName(frame);
    }
    cache.addAnimation(animation.get(), s.name);
  }
}
