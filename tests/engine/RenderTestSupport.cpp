#include <filesystem>
#include <vector>

#include "RenderTestSupport.h"
#include "engine/Renderer.h"

bool writeTestPNG(const std::filesystem::path& path, const std::vector<uint8_t>& rgba, int w, int h) {
  return eng::writePNG(path, rgba.data(), w, h);
}
