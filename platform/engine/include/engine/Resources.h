#pragma once
// Where the engine finds its files. Names are looked up in the search paths in order (an absolute
// path is taken as it is). The device profile's suffix ("@2x" on retina screens, "" otherwise) is
// tried first, inserted before the extension ("a.pvr.ccz" -> "a@2x.pvr.ccz"); without a match the
// plain name is used. No other fallback suffixes are tried. A file found with the suffix, or whose
// name already ends in it, holds art at the suffix's scale (pixels per point).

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

// Set by the director from the device profile: ("@2x", 2) on retina screens, ("", 1) otherwise.
void setResourceSuffix(std::string suffix, float scale);
std::string resourceSuffix();

// The name with the suffix before its extension; ".pvr.ccz" counts as one extension.
std::string nameWithSuffix(std::string_view name, std::string_view suffix);

std::optional<ResolvedResource> resolveResource(std::string_view name);
std::optional<std::vector<uint8_t>> readResourceFile(const std::filesystem::path& path);

}  // namespace eng
