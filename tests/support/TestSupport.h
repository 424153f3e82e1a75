#pragma once
// Helpers shared by the test programs.

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/Log.h"

namespace testsupport {

// A fresh empty folder under the system's temporary folder, removed with the object.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// A file of the repository's test data (tests/data/...).
std::filesystem::path testData(const std::string& relative);

// Whole-file helpers for fixtures.
std::string readFile(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, const std::string& bytes);

// Keeps every log line (all levels) while it lives; standard error sees none of them.
class LogCapture {
 public:
  struct Line {
    fnd::LogLevel level;
    std::string tag, message;
  };
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;
  std::vector<Line> lines() const;
  // A line at that level whose tag or message holds the text.
  bool contains(fnd::LogLevel level, const std::string& text) const;

 private:
  mutable std::mutex mutex_;
  std::vector<Line> lines_;
  fnd::LogSink old_;
  fnd::LogLevel oldLevel_;
};

}  // namespace testsupport
