#include "ServicesSupport.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "foundation/Files.h"
#include "foundation/Log.h"
#include "foundation/NotificationCenter.h"

namespace svc::detail {

std::optional<std::string> readSmallFile(const std::filesystem::path& path, size_t maxBytes) {
  std::error_code ec;
  auto size = std::filesystem::file_size(path, ec);
  if (ec) return std::nullopt;  // missing: not worth a line
  if (size > maxBytes) {
    fnd::logError("Services", path.string(), " is larger than ", maxBytes, " bytes; not read");
    return std::nullopt;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text(static_cast<size_t>(size), '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<size_t>(in.gcount()));
  return text;
}

bool writeFileAtomically(const std::filesystem::path& path, std::string_view bytes, fnd::files::Access access) {
  if (path.has_parent_path()) fnd::files::createDirectories(path.parent_path());
  return fnd::files::writeAtomically(path, bytes, access);
}

bool appendLine(const std::filesystem::path& path, std::string_view line) {
  if (path.has_parent_path()) fnd::files::createDirectories(path.parent_path());
  // The owner's only, as the save is: the lines carry the player's identifiers. A file made
  // readable to others by an earlier version is closed to them again.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ((st.st_mode & 077) != 0 && ::fchmod(fd, 0600) != 0)) {
    ::close(fd);
    return false;
  }
  std::string text(line);
  text += '\n';
  const char* p = text.data();
  size_t left = text.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ::close(fd);
      return false;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  return ::close(fd) == 0;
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

std::filesystem::path documentsFolder() { return fnd::files::documents(); }

std::filesystem::path cachesFolder() { return fnd::files::caches(); }

void postNotification(std::string_view name, const void* object, fnd::Value userInfo) {
  fnd::NotificationCenter::defaultCenter().post(name, object, std::move(userInfo));
}

}  // namespace svc::detail
