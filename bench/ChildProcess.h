// A program run to its end from a bench, its output thrown away, as a player's machine runs it.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

namespace benchsupport {

// What the run used: its processor time (user and system) and its peak resident memory.
struct ChildUsage {
  double cpuMs = 0;
  double peakMb = 0;
};

// Runs a program with arguments; its exit status (-1 when it did not run or did not end by
// itself), what it used in *usage.
inline int runChild(const std::vector<std::string>& args, ChildUsage* usage = nullptr) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&files);
  if (rc != 0) return -1;
  int status = 0;
  struct rusage used {};
  if (wait4(pid, &status, 0, &used) != pid) return -1;
  if (usage) {
    usage->cpuMs = (used.ru_utime.tv_sec + used.ru_stime.tv_sec) * 1e3 + (used.ru_utime.tv_usec + used.ru_stime.tv_usec) / 1e3;
    usage->peakMb = used.ru_maxrss / 1024.0;  // kilobytes on Linux
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace benchsupport
