#pragma once
// Work on named files done ahead, on one background thread, while the program does other work;
// the main thread takes each result once, waiting for it when it is still under way. A result is
// taken only for the file it was made from: a name that now resolves elsewhere (or was never
// asked for ahead, or whose work failed) gets nothing and is read as usual.

#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/Resources.h"

namespace eng {

template <class T>
class Prefetch {
 public:
  using Make = std::function<std::optional<T>(const std::filesystem::path&)>;

  // Names are resolved here, on the caller's thread; the files are read on the background one.
  void start(const std::vector<std::string>& names, Make make) {
    std::vector<std::pair<std::filesystem::path, std::promise<std::optional<T>>>> work;
    for (const std::string& name : names) {
      auto resolved = resolveResource(name);
      if (!resolved || entries_.count(name)) continue;
      std::promise<std::optional<T>> promise;
      entries_.emplace(name, Entry{resolved->path, promise.get_future()});
      work.emplace_back(resolved->path, std::move(promise));
    }
    if (work.empty()) return;
    // Not waited for: what it holds is its own, and a result no one takes is dropped with it.
    std::thread([work = std::move(work), make = std::move(make)]() mutable {
      for (auto& [path, promise] : work) promise.set_value(make(path));
    }).detach();
  }

  std::optional<T> take(std::string_view name, const std::filesystem::path& path) {
    auto it = entries_.find(name);
    if (it == entries_.end()) return std::nullopt;
    Entry entry = std::move(it->second);
    entries_.erase(it);
    if (entry.path != path) return std::nullopt;
    return entry.result.get();
  }

 private:
  struct Entry {
    std::filesystem::path path;
    std::future<std::optional<T>> result;
  };
  std::map<std::string, Entry, std::less<>> entries_;
};

}  // namespace eng
