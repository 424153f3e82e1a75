// mirelctl plist / archive: print a property list or a keyed archive as JSON.
#include <cstdio>
#include <string>

#include "Command.h"
#include "foundation/Files.h"
#include "foundation/Json.h"
#include "foundation/KeyedArchive.h"
#include "foundation/Plist.h"

namespace mirelctl {
namespace {

std::optional<std::vector<uint8_t>> readInput(const std::string& path, std::string& error) {
  bool isDir = false;
  if (!fnd::files::exists(path, &isDir) || isDir) {
    error = path + ": no such file";
    return std::nullopt;
  }
  auto bytes = fnd::files::readAll(path);
  if (!bytes) error = path + ": cannot read the file";
  return bytes;
}

int plistCommand(const Args& args) {
  if (args.size() != 2 || args[0] != "dump") return fail("usage: mirelctl plist dump FILE");
  std::string error;
  auto bytes = readInput(args[1], error);
  if (!bytes) return fail(error);
  auto value = fnd::plist::parse(*bytes, nullptr, &error);
  if (!value) return fail(args[1] + ": " + error);
  std::printf("%s\n", fnd::json::dump(*value).c_str());
  return 0;
}

int archiveCommand(const Args& args) {
  if (args.size() != 2 || args[0] != "dump") return fail("usage: mirelctl archive dump FILE");
  std::string error;
  auto bytes = readInput(args[1], error);
  if (!bytes) return fail(error);
  auto value = fnd::KeyedUnarchiver::dump(*bytes, &error);
  if (!value) return fail(args[1] + ": " + error);
  std::printf("%s\n", fnd::json::dump(*value).c_str());
  return 0;
}

}  // namespace

MIRELCTL_COMMAND("plist", "dump FILE    print a property list (binary, XML or text) as JSON", plistCommand);
MIRELCTL_COMMAND("archive", "dump FILE  print a keyed archive as JSON, objects resolved", archiveCommand);

}  // namespace mirelctl
