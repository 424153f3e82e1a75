#pragma once
// Shared by the fuzzers: logging silenced (the readers log every refusal), a scratch folder of
// this process for the readers that take files, and the cipher keys of the game's settings.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

#include "foundation/Log.h"

namespace fuzzsupport {

// The cipher key the enciphered readers are fuzzed with (24 characters, as the game's keys).
inline constexpr const char* kCipherKey = "0123456789abcdefghijklmn";

inline void quiet() {
  static bool done = [] {
    fnd::setLogLevel(fnd::LogLevel::Error);
    fnd::setLogSink([](fnd::LogLevel, std::string_view, std::string_view) {});
    return true;
  }();
  (void)done;
}

// An empty folder of this process, emptied again at each call; the program's home points into
// it, so preferences and documents written by the readers stay there.
inline const std::filesystem::path& scratch() {
  static const std::filesystem::path dir = [] {
    auto d = std::filesystem::temp_directory_path() / ("mirel-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(d);
    setenv("MIREL_HOME", (d / "home").c_str(), 1);
    return d;
  }();
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
    if (e.path().filename() != "home") std::filesystem::remove_all(e.path(), ec);
  }
  return dir;
}

// A plain write (no flush to the disk: the fuzzers write thousands of files a second).
inline void write(const std::filesystem::path& path, std::span<const uint8_t> bytes) {
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::string_view text(const uint8_t* data, size_t size) {
  return std::string_view(reinterpret_cast<const char*>(data), size);
}

}  // namespace fuzzsupport
