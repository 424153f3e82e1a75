// Save-file bytes (encrypted or plain) must decode to a record or a clear error, never a crash.
#include <cstddef>
#include <cstdint>
#include <span>

#include "Data/SaveFile.h"
#include "FuzzSupport.h"
#include "foundation/Log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = (fnd::setLogLevel(fnd::LogLevel::Error), true);
  (void)quiet;
  std::span<const uint8_t> bytes(data, size);
  auto result = SaveFile::decode(bytes, fuzzsupport::kCipherKey);
  if (result.record) {
    // A record that was read must write again.
    auto again = SaveFile::archive(*result.record);
    (void)again;
  }
  return 0;
}
