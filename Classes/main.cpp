// The game's entry point.
#include <cstdio>
#include <string>
#include <vector>

#include "App/GameMain.h"
#include "App/GameOptions.h"

int main(int argc, char** argv) {
  GameOptions options;
  std::string error;
  if (!GameOptions::parse(std::vector<std::string>(argv + 1, argv + argc), options, &error)) {
    std::fprintf(stderr, "mirel: %s\n%s", error.c_str(), GameOptions::usage().c_str());
    return 2;
  }
  if (options.help) {
    std::printf("%s", GameOptions::usage().c_str());
    return 0;
  }
  if (options.version) {
    std::printf("mirel %s\n", MIREL_VERSION);
    return 0;
  }
  return runGame(options);
}
