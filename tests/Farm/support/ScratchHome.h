#pragma once
// A home folder of this test process alone (under the program's scratch home), for tests that read
// back the saved record: ctest runs the tests of one program side by side, and they would
// otherwise share one save file. The previous home is restored and the folder removed at the end.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

class ScratchHome {
 public:
  ScratchHome() {
    const char* h = std::getenv("MIREL_HOME");
    previous_ = h ? h : "";
    path_ = std::filesystem::path(previous_.empty() ? std::filesystem::temp_directory_path().string() : previous_) /
            ("process-" + std::to_string(::getpid()));
    std::filesystem::create_directories(path_);
    setenv("MIREL_HOME", path_.c_str(), 1);
  }
  ~ScratchHome() {
    if (previous_.empty()) unsetenv("MIREL_HOME");
    else setenv("MIREL_HOME", previous_.c_str(), 1);
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchHome(const ScratchHome&) = delete;
  ScratchHome& operator=(const ScratchHome&) = delete;

 private:
  std::string previous_;
  std::filesystem::path path_;
};
