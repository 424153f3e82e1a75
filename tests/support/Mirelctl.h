#pragma once
// Runs the built mirelctl program the way a maintainer would, for the tests of its commands.
// Header-only: MIREL_BINARY_DIR is set per test program.
#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace testsupport {

struct ToolRun {
  int status = -1;  // the exit status, -1 when the program could not start or did not exit
  std::string out;  // everything written to standard output (and standard error when merged)
};

// Runs "mirelctl <args>" through the shell. `args` are shell words, quoted by the caller where needed;
// `environment` (e.g. "MIREL_SETTINGS='/x/settings.json'") is put before the command. Standard error
// is dropped unless `withErrors`, which merges it into `out`.
inline ToolRun runMirelctl(const std::string& args, bool withErrors = false, const std::string& environment = "") {
  ToolRun r;
  std::string command = environment.empty() ? std::string() : environment + " ";
  command += "'" + std::string(MIREL_BINARY_DIR) + "/mirelctl' " + args + (withErrors ? " 2>&1" : " 2>/dev/null");
  FILE* p = popen(command.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  int raw = pclose(p);
  r.status = raw != -1 && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return r;
}

}  // namespace testsupport
