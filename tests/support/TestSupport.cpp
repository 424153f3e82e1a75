#include "TestSupport.h"

#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace testsupport {

ScratchDir::ScratchDir() {
  std::random_device rd;
  auto base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    auto candidate = base / ("mirel-test-" + std::to_string(rd()));
    if (std::filesystem::create_directory(candidate)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("cannot create a scratch folder");
}

ScratchDir::~ScratchDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::filesystem::path testData(const std::string& relative) {
  return std::filesystem::path(MIREL_TEST_DATA) / relative;
}

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void writeFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

LogCapture::LogCapture() : oldLevel_(fnd::logLevel()) {
  fnd::setLogLevel(fnd::LogLevel::Debug);
  old_ = fnd::setLogSink([this](fnd::LogLevel level, std::string_view tag, std::string_view message) {
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.push_back({level, std::string(tag), std::string(message)});
  });
}

LogCapture::~LogCapture() {
  fnd::setLogSink(old_);
  fnd::setLogLevel(oldLevel_);
}

std::vector<LogCapture::Line> LogCapture::lines() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return lines_;
}

bool LogCapture::contains(fnd::LogLevel level, const std::string& text) const {
  for (const Line& l : lines())
    if (l.level == level && (l.tag.find(text) != std::string::npos || l.message.find(text) != std::string::npos))
      return true;
  return false;
}

}  // namespace testsupport
