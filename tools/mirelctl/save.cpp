// mirelctl save / snapshot: make, inspect and check player save files and farm snapshots with the
// game's own reader and writer and the cipher key of the game's settings.
#include <cstdio>
#include <filesystem>
#include <string>

#include "App/GameMain.h"
#include "Command.h"
#include "Data/FarmSnapshot.h"
#include "Data/RecordJson.h"
#include "Data/SaveFile.h"
#include "Data/TileData.h"
#include "Data/UserData.h"
#include "Farm/VLTileBaseClass.h"
#include "User.h"
#include "foundation/Files.h"

namespace mirelctl {
namespace {

std::optional<std::vector<uint8_t>> readBytes(const std::string& path, std::string& error) {
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) {
    error = path + ": no such file";
    return std::nullopt;
  }
  // Never opened unless regular: a FIFO would wait for a writer for ever.
  if (!fnd::files::isRegularFile(path)) {
    error = path + ": not a regular file";
    return std::nullopt;
  }
  auto bytes = fnd::files::readAll(path);
  if (!bytes) error = path + ": cannot read the file";
  return bytes;
}

int saveNew(const Args& args) {
  if (args.size() < 2) return fail("usage: mirelctl save new FILE [--force] [--set MEMBER=VALUE ...]");
  const std::string path = args[1];
  // A new record takes its defaults in the player's language, as the game's does (the farm name),
  // and the table-set version of the package.
  setUpGameResources(gameResourcesFolder());
  auto record = fnd::makeRef<UserData>();
  // A player who starts on this version is owed no version-up bonus: the game notes that when the
  // farm first opens during the tutorial, which a made record may already have finished.
  record->versionUpBonusFlags().set(fnd::Value::int32(VLTileBaseClass::versionBonusKey()), fnd::Value(false));
  bool force = false;
  for (size_t i = 2; i < args.size(); ++i) {
    std::string assignment = args[i];
    if (assignment == "--force") {
      force = true;
      continue;
    }
    if (assignment == "--set") {
      if (++i >= args.size()) return fail("--set needs MEMBER=VALUE");
      assignment = args[i];
    } else if (assignment.rfind("--set=", 0) == 0) {
      assignment = assignment.substr(6);
    } else {
      return fail("unknown argument '" + assignment + "'");
    }
    const auto eq = assignment.find('=');
    if (eq == std::string::npos) return fail("--set needs MEMBER=VALUE, got '" + assignment + "'");
    const std::string name = assignment.substr(0, eq);
    const UserData::MemberInfo* member = UserData::member(name);
    if (!member) return fail("the player record has no member '" + name + "'");
    auto value = recordjson::valueFromText(*member, assignment.substr(eq + 1));
    if (!value || !member->set(*record, *value))
      return fail("'" + assignment.substr(eq + 1) + "' is not a value for " + name + " (" + member->kind + ")");
  }
  std::error_code ec;
  if (!force && std::filesystem::exists(path, ec))
    return fail(path + " exists; give --force to replace it");
  // The game's documents folder may not exist before its first run.
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  if (!folder.empty() && !std::filesystem::create_directories(folder, ec) && ec)
    return fail("cannot make the folder " + folder.string() + ": " + ec.message());
  std::string error;
  if (!SaveFile::write(path, *record, User::cipherKey().reveal(), &error)) return fail(error);
  return 0;
}

int saveDumpOrCheck(const Args& args, bool dump) {
  if (args.size() != 2) return fail(std::string("usage: mirelctl save ") + (dump ? "dump" : "check") + " FILE");
  std::string error;
  auto bytes = readBytes(args[1], error);
  if (!bytes) return fail(error);
  auto result = SaveFile::decode(*bytes, User::cipherKey().reveal());
  if (!result.record) return fail(args[1] + ": not a readable save file: " + result.error);
  std::string unusable;
  for (const auto& what : result.unusable) unusable += "\n  " + what;
  if (!dump && !unusable.empty()) {
    // The game loads the rest of such a record and keeps the file aside; the file is not sound.
    return fail(args[1] + ": a damaged save file: values that cannot be used (they read as absent):" + unusable);
  }
  if (!unusable.empty()) std::fprintf(stderr, "%s: values that cannot be used (shown as absent):%s\n", args[1].c_str(), unusable.c_str());
  if (dump) {
    std::printf("%s\n", recordjson::fromRecord(*result.record).dump(2, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
  } else {
    std::printf("%s: a player record (%s), level %d, %zu tile records\n", args[1].c_str(),
                result.encrypted ? "encrypted" : "plain archive", result.record->Lv(), result.record->Tiles().size());
  }
  return 0;
}

int save(const Args& args) {
  if (args.empty()) return fail("usage: mirelctl save new|dump|check FILE");
  if (args[0] == "new") return saveNew(args);
  if (args[0] == "dump") return saveDumpOrCheck(args, true);
  if (args[0] == "check") return saveDumpOrCheck(args, false);
  return fail("unknown save command '" + args[0] + "'");
}

int snapshot(const Args& args) {
  if (args.size() != 2 || args[0] != "dump") return fail("usage: mirelctl snapshot dump FILE");
  std::string error;
  auto bytes = readBytes(args[1], error);
  if (!bytes) return fail(error);
  auto s = FarmSnapshot::read(*bytes, &error);
  if (!s) return fail(args[1] + ": not a farm snapshot: " + error);
  std::printf("%s\n", recordjson::fromValue(s->toValue()).dump(2, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
  return 0;
}

}  // namespace

MIRELCTL_COMMAND("save", "new FILE [--force] [--set MEMBER=VALUE ...] | dump FILE | check FILE", save);
MIRELCTL_COMMAND("snapshot", "dump FILE", snapshot);

}  // namespace mirelctl
