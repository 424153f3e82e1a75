// The headless game's script format (a maintainer's file, but read as outside text).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "engine/ScriptDriver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzsupport::quiet();
  std::vector<eng::ScriptCommand> commands;
  std::string error;
  (void)eng::ScriptDriver::parse(fuzzsupport::text(data, size), commands, &error);
  return 0;
}
