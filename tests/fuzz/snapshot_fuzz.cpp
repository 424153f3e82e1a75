// A downloaded farm snapshot must read as a snapshot or be refused, never crash.
#include <cstddef>
#include <cstdint>
#include <span>

#include "Data/FarmSnapshot.h"
#include "foundation/Log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = (fnd::setLogLevel(fnd::LogLevel::Error), true);
  (void)quiet;
  std::string error;
  auto s = FarmSnapshot::read(std::span<const uint8_t>(data, size), &error);
  if (s) (void)s->archive();
  return 0;
}
