#pragma once
// PNG and JPEG files, read with libpng and libjpeg straight into the pixels of an Image (bytes R, G,
// B, A): palettes, grey, grey with alpha, 16-bit channels (their high bytes), a transparent colour
// and interlaced files all come out as straight RGBA. The callers check the size a file declares
// before handing it here.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "engine/Texture.h"

namespace eng {

// Nothing, logged with the reader's reason and `name`, for a file the reader refuses.
std::optional<Image> decodePNG(std::span<const uint8_t> bytes, std::string_view name);
std::optional<Image> decodeJPEG(std::span<const uint8_t> bytes, std::string_view name);

}  // namespace eng
