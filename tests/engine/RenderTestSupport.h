#pragma once
// Helpers shared by the engine's rendering tests.
#include <cstdint>
#include <filesystem>
#include <vector>

// Writes RGBA bytes (rows from the top) as a PNG file.
bool writeTestPNG(const std::filesystem::path& path, const std::vector<uint8_t>& rgba, int w, int h);
