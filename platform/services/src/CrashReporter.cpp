#include "services/CrashReporter.h"

#include <cxxabi.h>
#include <execinfo.h>

#include <cstdlib>
#include <exception>
#include <mutex>
#include <sstream>
#include <typeinfo>

#include "ServicesSupport.h"
#include "foundation/Clock.h"
#include "foundation/Log.h"

namespace svc {
namespace {

constexpr const char* kTag = "CrashReporter";
constexpr int kMaxFrames = 128;

std::mutex gMutex;
CrashReporter::Hook gHook;
std::optional<std::filesystem::path> gFolder;
std::terminate_handler gPrevious = nullptr;
bool gInstalled = false;
bool gReporting = false;

std::string demangle(const char* name) {
  if (!name) return "";
  int status = 0;
  char* out = abi::__cxa_demangle(name, nullptr, nullptr, &status);
  std::string s = status == 0 && out ? out : name;
  std::free(out);
  return s;
}

[[noreturn]] void onTerminate() {
  UncaughtException e;
  if (std::exception_ptr current = std::current_exception()) {
    e.name = demangle(abi::__cxa_current_exception_type() ? abi::__cxa_current_exception_type()->name() : nullptr);
    try {
      std::rethrow_exception(current);
    } catch (const std::exception& ex) {
      e.reason = ex.what();
    } catch (...) {
    }
  }
  e.callStackSymbols = CrashReporter::callStack(1);
  CrashReporter::report(e);
  std::abort();
}

}  // namespace

void CrashReporter::install(Hook hook, std::optional<std::filesystem::path> folder) {
  std::lock_guard<std::mutex> lock(gMutex);
  gHook = std::move(hook);
  gFolder = std::move(folder);
  if (!gInstalled) {
    gPrevious = std::set_terminate(onTerminate);
    gInstalled = true;
  }
}

void CrashReporter::uninstall() {
  std::lock_guard<std::mutex> lock(gMutex);
  if (!gInstalled) return;
  std::set_terminate(gPrevious);
  gInstalled = false;
  gHook = nullptr;
  gFolder.reset();
}

bool CrashReporter::isInstalled() {
  std::lock_guard<std::mutex> lock(gMutex);
  return gInstalled;
}

std::vector<std::string> CrashReporter::callStack(int skipFrames) {
  void* frames[kMaxFrames];
  int n = ::backtrace(frames, kMaxFrames);
  std::vector<std::string> out;
  char** symbols = ::backtrace_symbols(frames, n);
  for (int i = 1 + skipFrames; i < n; ++i) out.emplace_back(symbols ? symbols[i] : "?");
  std::free(symbols);
  return out;
}

std::optional<std::filesystem::path> CrashReporter::report(const UncaughtException& exception) {
  Hook hook;
  std::filesystem::path folder;
  {
    std::lock_guard<std::mutex> lock(gMutex);
    if (gReporting) return std::nullopt;  // a crash inside the report itself
    gReporting = true;
    hook = gHook;
    folder = gFolder ? *gFolder : detail::cachesFolder();
  }
  std::string gameText;
  if (hook) {
    try {
      gameText = hook(exception);
    } catch (...) {
      gameText = "(the uncaught-exception hook failed)";
    }
  }
  double now = fnd::Date::now().unix();
  std::ostringstream body;
  body << "time: " << static_cast<long long>(now) << "\n"
       << "exception: " << (exception.name.empty() ? "(none)" : exception.name) << "\n"
       << "reason: " << exception.reason << "\n"
       << "game: " << gameText << "\n"
       << "call stack:\n";
  for (const auto& line : exception.callStackSymbols) body << "  " << line << "\n";
  auto path = folder / ("crash-" + std::to_string(static_cast<long long>(now)) + ".txt");
  // The game's part names the player's code: the owner's only, as the save is.
  bool ok = detail::writeFileAtomically(path, body.str(), fnd::files::Access::Private);
  {
    std::lock_guard<std::mutex> lock(gMutex);
    gReporting = false;
  }
  if (!ok) {
    fnd::logError(kTag, "cannot write the crash report ", path.string());
    return std::nullopt;
  }
  fnd::logError(kTag, "crash report written to ", path.string());
  return path;
}

}  // namespace svc
