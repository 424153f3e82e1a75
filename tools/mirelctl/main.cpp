// mirelctl: the maintainers' tool for saves, tables, archives and signed requests.
#include <cstdio>
#include <cstring>

#include "Command.h"

namespace mirelctl {

std::vector<Command>& mutableCommands() {
  static std::vector<Command> list;
  return list;
}

bool registerCommand(const Command& command) {
  mutableCommands().push_back(command);
  return true;
}

const std::vector<Command>& commands() { return mutableCommands(); }

int fail(const std::string& message) {
  std::fprintf(stderr, "mirelctl: %s\n", message.c_str());
  return 1;
}

}  // namespace mirelctl

// The command list: on standard output when asked for, on standard error after a mistake.
static void usage(FILE* to) {
  std::fprintf(to, "usage: mirelctl <command> [arguments]\n");
  for (const auto& c : mirelctl::commands()) std::fprintf(to, "  mirelctl %s %s\n", c.name, c.usage);
}

int main(int argc, char** argv) {
  if (argc < 2) {
    usage(stderr);
    return 2;
  }
  if (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h") || !std::strcmp(argv[1], "help")) {
    usage(stdout);
    return 0;
  }
  for (const auto& c : mirelctl::commands()) {
    if (std::strcmp(c.name, argv[1]) == 0) {
      mirelctl::Args args(argv + 2, argv + argc);
      return c.run(args);
    }
  }
  mirelctl::fail(std::string("unknown command '") + argv[1] + "'");
  usage(stderr);
  return 2;
}
