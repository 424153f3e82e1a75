#pragma once
// Command groups of mirelctl. Each group lives in its own source file and registers itself
// with MIRELCTL_COMMAND; main() dispatches on the first argument.

#include <string>
#include <vector>

namespace mirelctl {

using Args = std::vector<std::string>;
// Returns the process exit code. Errors print one line to standard error.
using CommandFn = int (*)(const Args& args);

struct Command {
  const char* name;
  const char* usage;
  CommandFn run;
};

bool registerCommand(const Command& command);
const std::vector<Command>& commands();

// Prints "mirelctl: <message>" to standard error and returns 1.
int fail(const std::string& message);

}  // namespace mirelctl

#define MIRELCTL_CAT2(a, b) a##b
#define MIRELCTL_CAT(a, b) MIRELCTL_CAT2(a, b)
#define MIRELCTL_COMMAND(name, usage, fn) \
  static const bool MIRELCTL_CAT(mirelctl_registered_, __LINE__) = ::mirelctl::registerCommand({name, usage, fn})
