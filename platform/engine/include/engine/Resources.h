#pragma once
// Where the engine finds its files. Names are looked up in the search paths in order (an absolute
// path is taken as it is). The director's file-name suffix for the device (Director::resourceSuffix,
// "@2x" on retina screens as the game sets it) is tried first, then the plain name; no other
// fallback suffixes. A file found with the suffix, or whose name already ends in it, holds art at
// the director's content scale (pixels per point); other files at scale 1.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

struct ResolvedResource {
  std::filesystem::path path;
  float scale = 1;  // pixels per point of the art in the file
};

void setResourceSearchPaths(std::vector<std::filesystem::path> paths);
void addResourceSearchPath(std::filesystem::path path);
std::vector<std::filesystem::path> resourceSearchPaths();

std::optional<ResolvedResource> resolveResource(std::string_view name);
std::optional<std::vector<uint8_t>> readResourceFile(const std::filesystem::path& path);

}  // namespace eng
