#include "foundation/Log.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace fnd {
namespace {

std::mutex& sinkMutex() {
  static std::mutex* m = new std::mutex;
  return *m;
}

// Never destroyed: a background thread may still log a line while the program ends, after the
// static objects are gone.
LogSink& currentSink() {
  static LogSink* sink = new LogSink;
  return *sink;
}

LogLevel levelFromEnvironment() {
  const char* v = std::getenv("MIREL_LOG_LEVEL");
  if (!v) return LogLevel::Info;
  if (!std::strcmp(v, "debug")) return LogLevel::Debug;
  if (!std::strcmp(v, "warning")) return LogLevel::Warning;
  if (!std::strcmp(v, "error")) return LogLevel::Error;
  return LogLevel::Info;
}

std::atomic<int>& levelValue() {
  static std::atomic<int> level{static_cast<int>(levelFromEnvironment())};
  return level;
}

const char* levelName(LogLevel level) {
  switch (level) {
    case LogLevel::Debug: return "debug";
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
  }
  return "?";
}

}  // namespace

namespace detail {

void appendCut(std::ostringstream& out, std::string_view text, size_t most) {
  if (text.size() <= most) {
    out << text;
    return;
  }
  size_t keep = most;
  while (keep > 0 && (static_cast<unsigned char>(text[keep]) & 0xC0) == 0x80) --keep;  // not inside a character
  out << text.substr(0, keep) << "...[cut: " << text.size() << " bytes in all]";
}

}  // namespace detail

void logLine(LogLevel level, std::string_view tag, std::string_view message) {
  if (static_cast<int>(level) < levelValue().load()) return;
  std::string cut;
  if (message.size() > kMostLoggedLineBytes) {
    std::ostringstream out;
    detail::appendCut(out, message, kMostLoggedLineBytes);
    cut = out.str();
    message = cut;
  }
  std::lock_guard<std::mutex> lock(sinkMutex());
  if (currentSink()) {
    currentSink()(level, tag, message);
    return;
  }
  std::fprintf(stderr, "[%s] %.*s: %.*s\n", levelName(level), static_cast<int>(tag.size()), tag.data(),
               static_cast<int>(message.size()), message.data());
}

LogSink setLogSink(LogSink sink) {
  std::lock_guard<std::mutex> lock(sinkMutex());
  LogSink old = std::move(currentSink());
  currentSink() = std::move(sink);
  return old;
}

void setLogLevel(LogLevel level) { levelValue().store(static_cast<int>(level)); }
LogLevel logLevel() { return static_cast<LogLevel>(levelValue().load()); }

}  // namespace fnd
