#pragma once
// The one logger of the program: levelled lines to standard error (or a sink set by tests).
// Never pass a secret to it; the settings layer hands out secrets only to the code that uses them.

#include <functional>
#include <sstream>
#include <string>
#include <string_view>

namespace fnd {

enum class LogLevel { Debug = 0, Info = 1, Warning = 2, Error = 3 };

using LogSink = std::function<void(LogLevel, std::string_view tag, std::string_view message)>;

// Writes one line "[level] tag: message". Thread-safe.
void logLine(LogLevel level, std::string_view tag, std::string_view message);

// Replaces the destination of log lines (nullptr restores standard error). Returns the old sink.
LogSink setLogSink(LogSink sink);

// Lines below this level are dropped. Default Info, or MIREL_LOG_LEVEL (debug|info|warning|error).
void setLogLevel(LogLevel level);
LogLevel logLevel();

namespace detail {
template <typename... Args>
std::string concat(const Args&... args) {
  std::ostringstream out;
  (out << ... << args);
  return out.str();
}
}  // namespace detail

template <typename... Args> void logDebug(std::string_view tag, const Args&... args) {
  if (logLevel() <= LogLevel::Debug) logLine(LogLevel::Debug, tag, detail::concat(args...));
}
template <typename... Args> void logInfo(std::string_view tag, const Args&... args) {
  if (logLevel() <= LogLevel::Info) logLine(LogLevel::Info, tag, detail::concat(args...));
}
template <typename... Args> void logWarning(std::string_view tag, const Args&... args) {
  logLine(LogLevel::Warning, tag, detail::concat(args...));
}
template <typename... Args> void logError(std::string_view tag, const Args&... args) {
  logLine(LogLevel::Error, tag, detail::concat(args...));
}

}  // namespace fnd
