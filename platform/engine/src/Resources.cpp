#include "engine/Resources.h"

#include <fstream>
#include <mutex>

#include "engine/Director.h"

namespace eng {
namespace {

struct ResourceState {
  std::mutex mutex;
  std::vector<std::filesystem::path> paths;
};

ResourceState& state() {
  static ResourceState s;
  return s;
}

bool isFile(const std::filesystem::path& p) {
  std::error_code ec;
  return std::filesystem::is_regular_file(p, ec);
}

}  // namespace

void setResourceSearchPaths(std::vector<std::filesystem::path> paths) {
  std::lock_guard lock(state().mutex);
  state().paths = std::move(paths);
}

void addResourceSearchPath(std::filesystem::path path) {
  std::lock_guard lock(state().mutex);
  state().paths.push_back(std::move(path));
}

std::vector<std::filesystem::path> resourceSearchPaths() {
  std::lock_guard lock(state().mutex);
  return state().paths;
}

std::optional<ResolvedResource> resolveResource(std::string_view name) {
  if (name.empty()) return std::nullopt;
  std::vector<std::filesystem::path> paths = resourceSearchPaths();
  const Director& director = Director::shared();
  std::string suffix = director.resourceSuffix();
  float scale = director.contentScaleFactor();
  for (const auto& candidate : director.resourceCandidates(name)) {
    bool suffixed = !suffix.empty() && applyResourceSuffix(candidate, suffix) == candidate;
    float s = suffixed ? scale : 1.0f;
    std::filesystem::path p(candidate);
    if (p.is_absolute()) {
      if (isFile(p)) return ResolvedResource{p, s};
      continue;
    }
    for (const auto& dir : paths) {
      if (isFile(dir / p)) return ResolvedResource{dir / p, s};
    }
    if (paths.empty() && isFile(p)) return ResolvedResource{p, s};
  }
  return std::nullopt;
}

std::optional<std::vector<uint8_t>> readResourceFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  in.seekg(0, std::ios::end);
  std::streamoff size = in.tellg();
  if (size < 0) return std::nullopt;
  in.seekg(0, std::ios::beg);
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  if (size > 0 && !in.read(reinterpret_cast<char*>(bytes.data()), size)) return std::nullopt;
  return bytes;
}

}  // namespace eng
