#include "ServicesSupport.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>

#include "foundation/Log.h"

namespace svc::detail {

std::optional<std::string> readSmallFile(const std::filesystem::path& path, size_t maxBytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text(maxBytes + 1, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  auto got = static_cast<size_t>(in.gcount());
  if (got > maxBytes) {
    fnd::logError("Services", path.string(), " is larger than ", maxBytes, " bytes; not read");
    return std::nullopt;
  }
  text.resize(got);
  return text;
}

bool writeFileAtomically(const std::filesystem::path& path, std::string_view bytes) {
  std::error_code ec;
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
  std::string tmp = path.string() + ".tmp" + std::to_string(::getpid());
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) {
      ::close(fd);
      ::unlink(tmp.c_str());
      return false;
    }
    done += static_cast<size_t>(n);
  }
  ::fsync(fd);
  ::close(fd);
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    ::unlink(tmp.c_str());
    return false;
  }
  return true;
}

bool appendLine(const std::filesystem::path& path, std::string_view line) {
  std::error_code ec;
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
  std::ofstream out(path, std::ios::binary | std::ios::app);
  if (!out) return false;
  out << line << '\n';
  return static_cast<bool>(out);
}

void setAside(const std::filesystem::path& path) {
  std::error_code ec;
  std::filesystem::rename(path, path.string() + ".damaged", ec);
  if (ec) fnd::logError("Services", "cannot move the damaged file ", path.string(), " aside: ", ec.message());
}

bool isHeadless() {
  const char* v = std::getenv("MIREL_HEADLESS");
  return v && *v && std::strcmp(v, "0") != 0;
}

namespace {
std::filesystem::path envPath(const char* name) {
  const char* v = std::getenv(name);
  return v && *v ? std::filesystem::path(v) : std::filesystem::path();
}
}  // namespace

std::filesystem::path documentsFolder() {
  if (auto home = envPath("MIREL_HOME"); !home.empty()) return home / "Documents";
  if (auto data = envPath("XDG_DATA_HOME"); !data.empty()) return data / "mirel" / "Documents";
  if (auto home = envPath("HOME"); !home.empty()) return home / ".local/share/mirel/Documents";
  return "Documents";
}

std::filesystem::path cachesFolder() {
  if (auto home = envPath("MIREL_HOME"); !home.empty()) return home / "Library" / "Caches";
  if (auto cache = envPath("XDG_CACHE_HOME"); !cache.empty()) return cache / "mirel";
  if (auto home = envPath("HOME"); !home.empty()) return home / ".cache/mirel";
  return "Caches";
}

void postNotification(std::string_view name, const void* object, fnd::Value userInfo) {
  (void)name;
  (void)object;
  (void)userInfo;
}

}  // namespace svc::detail
