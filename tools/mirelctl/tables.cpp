// mirelctl tables: the game's data tables as the store reads them, printed as JSON.
//   tables list                 every table of the package with its row count
//   tables get NAME             the rows of one table
//   tables lookup KIND ID       one row by id: market, food, xp (level) or jewel
// The package is the built resources folder beside the program, or the folder given by --dir.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "Command.h"
#include "User.h"
#include "VLPlistClass.h"
#include "foundation/Json.h"

namespace mirelctl {
namespace {

std::filesystem::path defaultPackage() {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path("resources") : exe.parent_path() / "resources";
}

VLPlistClass::Options packageOptions(const std::filesystem::path& dir) {
  VLPlistClass::Options o;
  o.packageDir = dir;
  // No player record: the package's own tables, never a stored download.
  o.documentsDir = dir / ".no-documents";
  o.temporaryDir = dir / ".no-temporary";
  o.cipherKey = User::cipherKey();
  return o;
}

int tablesCommand(const Args& argsIn) {
  const char* usage = "usage: mirelctl tables list | get NAME | lookup market|food|xp|jewel ID  [--dir DIR]";
  Args args;
  std::filesystem::path dir = defaultPackage();
  for (size_t i = 0; i < argsIn.size(); ++i) {
    if (argsIn[i] == "--dir") {
      if (++i >= argsIn.size()) return fail(usage);
      dir = argsIn[i];
    } else {
      args.push_back(argsIn[i]);
    }
  }
  if (args.empty()) return fail(usage);
  if (!std::filesystem::is_directory(dir)) return fail(dir.string() + ": no such folder");
  VLPlistClass store(packageOptions(dir));

  if (args[0] == "list" && args.size() == 1) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      const std::filesystem::path& p = entry.path();
      if (entry.is_regular_file() && (p.extension() == ".dat" || p.extension() == ".plist"))
        names.insert(p.stem().string());
    }
    fnd::Dict out;
    for (const std::string& name : names) {
      std::optional<fnd::Array> rows = store.readTableFile(dir / (name + ".dat"));
      if (!rows) rows = store.readTableFile(dir / (name + ".plist"));
      // Frame lists and archives share the extension; only arrays of rows are tables.
      if (rows) out.set(fnd::Value(name), fnd::Value(int64_t(rows->size())));
    }
    std::printf("%s\n", fnd::json::dump(fnd::Value(out)).c_str());
    return 0;
  }
  if (args[0] == "get" && args.size() == 2) {
    auto rows = store.loadPlistArray(args[1]);
    if (!rows) return fail("table " + args[1] + " not found in " + dir.string());
    std::printf("%s\n", fnd::json::dump(fnd::Value(*rows)).c_str());
    return 0;
  }
  if (args[0] == "lookup" && args.size() == 3) {
    char* end = nullptr;
    long id = std::strtol(args[2].c_str(), &end, 10);
    if (args[2].empty() || *end != '\0') return fail("ID must be a whole number: " + args[2]);
    fnd::Value row;
    const std::string& kind = args[1];
    if (kind == "market") {
      row = store.getMarketkeyDictionaryByID(int(id));
    } else if (kind == "food") {
      // The row the store's food cache answers for: the last one with the id.
      if (!store.getFoodMirelkeyvalueByID(int(id), "id").isNull()) {
        for (const fnd::Value& r : store.getPlistArray("FoodMirel"))
          if (!r.get("id").isNull() && r.get("id").intValue() == int(id)) row = r;
      }
    } else if (kind == "xp") {
      row = store.getXpDictionaryByID(int(id));
    } else if (kind == "jewel") {
      row = VLPlistClass::getDictionaryInNSArrayById(int(id), store.getPlistArray("HeartsMirel"));
    } else {
      return fail(usage);
    }
    if (row.isNull()) return fail("no " + kind + " row with id " + args[2]);
    std::printf("%s\n", fnd::json::dump(row).c_str());
    return 0;
  }
  return fail(usage);
}

}  // namespace

MIRELCTL_COMMAND("tables", "list | get NAME | lookup KIND ID [--dir DIR]  print the data tables as JSON", tablesCommand);

}  // namespace mirelctl
