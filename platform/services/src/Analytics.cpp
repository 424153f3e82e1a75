#include "services/Analytics.h"

#include <nlohmann/json.hpp>

#include "ServicesSupport.h"
#include "foundation/Clock.h"
#include "foundation/Log.h"

namespace svc {
namespace {
constexpr const char* kTag = "Analytics";
std::mutex gMutex;
std::shared_ptr<Analytics> gShared;

}  // namespace

Analytics& Analytics::shared() {
  std::lock_guard<std::mutex> lock(gMutex);
  if (!gShared) gShared = std::make_shared<FileAnalytics>(detail::documentsFolder() / "Analytics.log");
  return *gShared;
}

void Analytics::setShared(std::shared_ptr<Analytics> analytics) {
  std::lock_guard<std::mutex> lock(gMutex);
  detail::replaceShared(gShared, std::move(analytics));
}

FileAnalytics::FileAnalytics(std::filesystem::path logFile) : file_(std::move(logFile)) {}

void FileAnalytics::append(const std::string& line) {
  std::error_code ec;
  auto size = std::filesystem::file_size(file_, ec);
  if (!ec && size + line.size() + 1 > kMaxLogBytes) {
    std::filesystem::rename(file_, file_.string() + ".1", ec);
    if (ec) fnd::logError(kTag, "cannot rotate ", file_.string(), ": ", ec.message());
  }
  if (!detail::appendLine(file_, line)) fnd::logError(kTag, "cannot append to ", file_.string());
}

void FileAnalytics::startSession(const std::string& apiKey) {
  std::lock_guard<std::mutex> lock(mutex_);
  started_ = true;
  // The key itself is not written: the log is for reading what the game reported.
  nlohmann::json j{{"time", fnd::Date::now().unix()}, {"type", "session"}, {"key_length", apiKey.size()}};
  append(j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

void FileAnalytics::logEvent(const std::string& name, const Parameters& parameters) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!started_ && !warnedUnstarted_) {
    warnedUnstarted_ = true;
    fnd::logWarning(kTag, "events are logged before the session was started");
  }
  nlohmann::json params = nlohmann::json::object();
  for (const auto& [k, v] : parameters) params[k] = v;
  nlohmann::json j{{"time", fnd::Date::now().unix()}, {"type", "event"}, {"name", name}, {"parameters", params}};
  append(j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

void FileAnalytics::logError(const std::string& identifier, const std::string& message, const std::string& exceptionInfo) {
  std::lock_guard<std::mutex> lock(mutex_);
  nlohmann::json j{{"time", fnd::Date::now().unix()},
                   {"type", "error"},
                   {"identifier", identifier},
                   {"message", message},
                   {"exception", exceptionInfo}};
  append(j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

void RecordingAnalytics::startSession(const std::string& apiKey) {
  std::lock_guard<std::mutex> lock(mutex_);
  sessions_.push_back(apiKey);
}

void RecordingAnalytics::logEvent(const std::string& name, const Parameters& parameters) {
  std::lock_guard<std::mutex> lock(mutex_);
  events_.push_back({name, parameters});
}

void RecordingAnalytics::logError(const std::string& identifier, const std::string& message,
                                  const std::string& exceptionInfo) {
  std::lock_guard<std::mutex> lock(mutex_);
  errors_.push_back({identifier, message, exceptionInfo});
}

std::vector<std::string> RecordingAnalytics::sessions() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return sessions_;
}
std::vector<RecordingAnalytics::Event> RecordingAnalytics::events() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return events_;
}
std::vector<RecordingAnalytics::Error> RecordingAnalytics::errors() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return errors_;
}

}  // namespace svc
