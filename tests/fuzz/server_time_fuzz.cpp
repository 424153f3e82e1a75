// The server's clock: the "Date" header of the static host's reply, as the clock check reads it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "tessaly/NetworkClass.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzsupport::quiet();
  (void)HttpHead::dateFromHttpHeader(std::string(fuzzsupport::text(data, size)));
  return 0;
}
