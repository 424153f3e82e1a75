#pragma once
// The crash reporter: when the program is about to end on an uncaught exception (or any other
// call of std::terminate), it takes the exception's name and reason and the call stack, hands
// them to the game's uncaught-exception hook (which reports them and answers with the text it
// wants kept), writes a report file in the caches folder and lets the program end.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace svc {

struct UncaughtException {
  std::string name;    // the exception's type, demangled ("std::runtime_error"); "" for none
  std::string reason;  // what(), when it is a std::exception
  std::vector<std::string> callStackSymbols;  // one line per frame, innermost first
};

class CrashReporter {
 public:
  // Returns the game's text about the state of play, kept in the report.
  using Hook = std::function<std::string(const UncaughtException&)>;

  // Installs the terminate handler. Reports go to `folder` (the caches folder when omitted).
  static void install(Hook hook, std::optional<std::filesystem::path> folder = std::nullopt);
  static void uninstall();
  static bool isInstalled();

  // The call stack of the caller, innermost first (the reporter's own frames left out).
  static std::vector<std::string> callStack(int skipFrames = 0);

  // Runs the hook and writes the report, as the terminate handler does; returns the report's
  // path (nothing when it could not be written). For tests and for the game's own fatal errors.
  static std::optional<std::filesystem::path> report(const UncaughtException& exception);
};

}  // namespace svc
