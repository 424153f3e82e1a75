#pragma once
// Usage analytics: a session started with the service's key, named events with text parameters,
// and error reports. For play, FileAnalytics appends one JSON object per line to a log in the
// documents folder; tests read what RecordingAnalytics kept. Safe to call from any thread.

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace svc {

class Analytics {
 public:
  using Parameters = std::map<std::string, std::string>;
  virtual ~Analytics() = default;

  // The program's analytics: a FileAnalytics on "Analytics.log" in the documents folder.
  static Analytics& shared();
  static void setShared(std::shared_ptr<Analytics> analytics);

  virtual void startSession(const std::string& apiKey) = 0;
  virtual void logEvent(const std::string& name, const Parameters& parameters = {}) = 0;
  virtual void logError(const std::string& identifier, const std::string& message, const std::string& exceptionInfo) = 0;
};

class FileAnalytics : public Analytics {
 public:
  // The log is rotated to "<name>.1" when it grows past this size.
  static constexpr size_t kMaxLogBytes = 4 << 20;

  explicit FileAnalytics(std::filesystem::path logFile);
  const std::filesystem::path& logFile() const { return file_; }

  void startSession(const std::string& apiKey) override;
  void logEvent(const std::string& name, const Parameters& parameters = {}) override;
  void logError(const std::string& identifier, const std::string& message, const std::string& exceptionInfo) override;

 private:
  void append(const std::string& line);
  std::mutex mutex_;
  std::filesystem::path file_;
  bool started_ = false;
  bool warnedUnstarted_ = false;
};

class RecordingAnalytics : public Analytics {
 public:
  struct Event {
    std::string name;
    Parameters parameters;
  };
  struct Error {
    std::string identifier, message, exceptionInfo;
  };
  void startSession(const std::string& apiKey) override;
  void logEvent(const std::string& name, const Parameters& parameters = {}) override;
  void logError(const std::string& identifier, const std::string& message, const std::string& exceptionInfo) override;

  std::vector<std::string> sessions() const;
  std::vector<Event> events() const;
  std::vector<Error> errors() const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> sessions_;
  std::vector<Event> events_;
  std::vector<Error> errors_;
};

}  // namespace svc
