// Writes the full farm of FullFarm.h as a player's save under a home folder (HOME/Documents/
// settings.dat, read by `mirel --home HOME`), for runs of the real game on a full farm.
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "FullFarm.h"
#include "foundation/Files.h"
#include "foundation/Settings.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s HOME\n", argv[0]);
    return 2;
  }
  ::setenv("MIREL_HOME", argv[1], 1);
  fnd::Settings::shared().reload();
  bool saved = false;
  size_t tiles = 0;
  {
    fullfarm::FullFarm farm;
    if (!farm.farm) {
      std::fprintf(stderr, "the farm scene could not be built\n");
      return 1;
    }
    tiles = farm.user->Tiles().size();
    saved = farm.user->saveSettings();
  }
  if (!saved) {
    std::fprintf(stderr, "the farm could not be saved\n");
    return 1;
  }
  std::printf("%zu tile records saved in %s\n", tiles, User::savePathForSlot(0).c_str());
  return 0;
}
