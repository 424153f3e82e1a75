#include "engine/Resources.h"

#include <fstream>
#include <mutex>

namespace eng {
namespace {

struct ResourceState {
  std::mutex mutex;
  std::vector<std::filesystem::path> paths;
  std::string suffix;
  float scale = 1;
};

ResourceState& state() {
  static ResourceState s;
  return s;
}

bool isFile(const std::filesystem::path& p) {
  std::error_code ec;
  return std::filesystem::is_regular_file(p, ec);
}

size_t extensionStart(std::string_view name) {
  size_t slash = name.find_last_of('/');
  size_t base = slash == std::string_view::npos ? 0 : slash + 1;
  for (std::string_view ext : {".pvr.ccz", ".pvr.gz"}) {
    if (name.size() >= base + ext.size() && name.substr(name.size() - ext.size()) == ext) return name.size() - ext.size();
  }
  size_t dot = name.find_last_of('.');
  if (dot == std::string_view::npos || dot < base) return name.size();
  return dot;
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

void setResourceSuffix(std::string suffix, float scale) {
  std::lock_guard lock(state().mutex);
  state().suffix = std::move(suffix);
  state().scale = scale > 0 ? scale : 1;
}

std::string resourceSuffix() {
  std::lock_guard lock(state().mutex);
  return state().suffix;
}

std::string nameWithSuffix(std::string_view name, std::string_view suffix) {
  size_t e = extensionStart(name);
  std::string out(name.substr(0, e));
  out += suffix;
  out += name.substr(e);
  return out;
}

std::optional<ResolvedResource> resolveResource(std::string_view name) {
  if (name.empty()) return std::nullopt;
  std::vector<std::filesystem::path> paths;
  std::string suffix;
  float scale;
  {
    std::lock_guard lock(state().mutex);
    paths = state().paths;
    suffix = state().suffix;
    scale = state().scale;
  }
  std::string stem(name.substr(0, extensionStart(name)));
  bool alreadySuffixed = !suffix.empty() && stem.size() >= suffix.size() &&
                         stem.compare(stem.size() - suffix.size(), suffix.size(), suffix) == 0;
  std::vector<std::pair<std::string, float>> candidates;
  if (!suffix.empty() && !alreadySuffixed) candidates.emplace_back(nameWithSuffix(name, suffix), scale);
  candidates.emplace_back(std::string(name), alreadySuffixed ? scale : 1.0f);

  for (const auto& [candidate, s] : candidates) {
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
