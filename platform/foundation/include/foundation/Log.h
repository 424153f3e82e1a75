#pragma once
// The one logger of the program: levelled lines to standard error (or a sink set by tests).
// Never pass a secret to it; the settings layer hands out secrets only to the code that uses them.

#include <functional>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>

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

// The longest text value a line shows whole. Text values in a line often come from outside (the
// environment, files, replies), so each is cut here, at one place for every line, with the cut
// marked: "...[cut: N bytes in all]". A whole line is cut likewise at kMostLoggedLineBytes.
inline constexpr size_t kMostLoggedValueBytes = 512;
inline constexpr size_t kMostLoggedLineBytes = 8192;

namespace detail {
// Appends `text`, or its first `most` bytes (never half a UTF-8 character) and the cut's mark.
void appendCut(std::ostringstream& out, std::string_view text, size_t most = kMostLoggedValueBytes);

template <typename T>
void appendPiece(std::ostringstream& out, const T& value) {
  if constexpr (std::is_convertible_v<const T&, std::string_view>) appendCut(out, std::string_view(value));
  else out << value;
}

template <typename... Args>
std::string concat(const Args&... args) {
  std::ostringstream out;
  (appendPiece(out, args), ...);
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
