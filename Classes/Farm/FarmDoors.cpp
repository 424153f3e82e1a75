/*
 * Holds the single set of doors, replaced whole by each install.
 */
#include "Farm/FarmDoors.h"

namespace {
FarmDoors& installed() {
  static FarmDoors doors;
  return doors;
}
}  // namespace

void setFarmDoors(FarmDoors doors) { installed() = std::move(doors); }
const FarmDoors& farmDoors() { return installed(); }
