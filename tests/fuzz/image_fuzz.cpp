// Image decoding of the package's and downloaded art: PNG and JPEG through libpng and libjpeg,
// and whatever else the general decoder is handed.
#include <cstddef>
#include <cstdint>
#include <span>

#include "FuzzSupport.h"
#include "engine/Texture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzsupport::quiet();
  const std::span<const uint8_t> bytes(data, size);
  for (const char* name : {"fuzz.png", "fuzz.jpg", "fuzz.pvr"}) {
    if (auto image = eng::decodeImage(bytes, name)) {
      if (image->width > 0 && image->height > 0) (void)image->pixels.at(size_t(image->width) * image->height - 1);
    }
  }
  return 0;
}
