#include "foundation/Files.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <random>

#include "foundation/Log.h"

namespace fnd {

namespace fs = std::filesystem;

namespace {

constexpr const char* kTag = "files";

std::string reason() { return std::strerror(errno); }

// Makes the folder and its missing parents, each readable by its owner only (0700, as the XDG
// base-directory convention asks for a user's data): the save, the logs and the preferences in
// them are the player's, whatever the umask. Folders already there are left as they are.
// Empty when the folder is there afterwards, else why not.
std::string makeFolders(const fs::path& path) {
  fs::path sofar;
  for (const fs::path& part : path.lexically_normal()) {
    sofar /= part;
    if (part.empty() || part == "/") continue;
    if (::mkdir(sofar.c_str(), 0700) == 0 || errno == EEXIST) continue;
    const std::string why = reason();
    if (struct stat st; ::stat(sofar.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;  // a parent not ours to write
    return why;
  }
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return reason();
  return S_ISDIR(st.st_mode) ? "" : "a file is in the way";
}

fs::path ensured(const fs::path& p) {
  if (const std::string why = makeFolders(p); !why.empty()) logWarning(kTag, "cannot create ", p.string(), ": ", why);
  return p;
}

bool writeAll(int fd, const uint8_t* data, size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// A new file "<prefix>XXXXXX" (six random letters and digits) opened for writing, made with
// `mode` less the umask; its name in `name`. -1 (errno set) when none could be made.
int makeTemporary(const fs::path& prefix, mode_t mode, std::string& name) {
  static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device entropy;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string candidate = prefix.string();
    for (int i = 0; i < 6; ++i) candidate += kLetters[entropy() % (sizeof kLetters - 1)];
    int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
    if (fd >= 0) {
      name = std::move(candidate);
      return fd;
    }
    if (errno != EEXIST) return -1;
  }
  return -1;
}

}  // namespace

namespace files {

fs::path home() {
  if (const char* h = std::getenv("MIREL_HOME"); h && *h) return fs::path(h);
  if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x == '/') return fs::path(x) / "mirel";
  const char* userHome = std::getenv("HOME");
  std::string fallback;
  if (!userHome || !*userHome) {
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) fallback = pw->pw_dir;
    else fallback = "/tmp/mirel-" + std::to_string(getuid());
    userHome = fallback.c_str();
  }
  return fs::path(userHome) / ".local" / "share" / "mirel";
}

fs::path documents() { return ensured(home() / "Documents"); }
fs::path caches() { return ensured(home() / "Library" / "Caches"); }
fs::path temporary() { return ensured(home() / "tmp"); }

bool exists(const fs::path& path, bool* isDirectory) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    if (isDirectory) *isDirectory = false;
    return false;
  }
  if (isDirectory) *isDirectory = S_ISDIR(st.st_mode);
  return true;
}

bool createDirectories(const fs::path& path) {
  const std::string why = makeFolders(path);
  if (why.empty()) return true;
  logWarning(kTag, "cannot create folder ", path.string(), ": ", why);
  return false;
}

bool remove(const fs::path& path) {
  std::error_code ec;
  auto removed = fs::remove_all(path, ec);
  if (ec) {
    logWarning(kTag, "cannot remove ", path.string(), ": ", ec.message());
    return false;
  }
  return removed != static_cast<std::uintmax_t>(0) && removed != static_cast<std::uintmax_t>(-1);
}

bool move(const fs::path& from, const fs::path& to) {
  struct stat st;
  if (::lstat(to.c_str(), &st) == 0) {
    logWarning(kTag, "cannot move ", from.string(), ": ", to.string(), " exists");
    return false;
  }
  if (::rename(from.c_str(), to.c_str()) == 0) return true;
  if (errno != EXDEV) {
    logWarning(kTag, "cannot move ", from.string(), " to ", to.string(), ": ", reason());
    return false;
  }
  std::error_code ec;
  fs::copy(from, to, fs::copy_options::recursive, ec);
  if (ec) {
    logWarning(kTag, "cannot move ", from.string(), " to ", to.string(), ": ", ec.message());
    fs::remove_all(to, ec);
    return false;
  }
  fs::remove_all(from, ec);
  return true;
}

std::optional<uint64_t> fileSize(const fs::path& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return static_cast<uint64_t>(st.st_size);
}

std::optional<std::vector<uint8_t>> readAll(const fs::path& path, uint64_t maxBytes) {
  // Opened without blocking: opening a FIFO (or a device) for reading would otherwise wait for a
  // writer for ever. Only a regular file is read, and then in the ordinary blocking way.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return std::nullopt;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    logWarning(kTag, "not reading ", path.string(), ": not a regular file");
    ::close(fd);
    return std::nullopt;
  }
  if (int flags = ::fcntl(fd, F_GETFL); flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    logWarning(kTag, "cannot read ", path.string(), ": ", reason());
    ::close(fd);
    return std::nullopt;
  }
  if (static_cast<uint64_t>(st.st_size) > maxBytes) {
    logWarning(kTag, "not reading ", path.string(), ": ", st.st_size, " bytes is above the limit");
    ::close(fd);
    return std::nullopt;
  }
  std::vector<uint8_t> out;
  out.reserve(static_cast<size_t>(st.st_size));
  uint8_t buf[65536];
  while (true) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      logWarning(kTag, "cannot read ", path.string(), ": ", reason());
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    if (out.size() + static_cast<size_t>(n) > maxBytes) {
      logWarning(kTag, "not reading ", path.string(), ": above the size limit");
      ::close(fd);
      return std::nullopt;
    }
    out.insert(out.end(), buf, buf + n);
  }
  ::close(fd);
  return out;
}

std::optional<std::string> readText(const fs::path& path, uint64_t maxBytes) {
  auto bytes = readAll(path, maxBytes);
  if (!bytes) return std::nullopt;
  return std::string(bytes->begin(), bytes->end());
}

bool writeAtomically(const fs::path& path, std::span<const uint8_t> bytes, Access access) {
  fs::path dir = path.parent_path().empty() ? fs::path(".") : path.parent_path();
  std::string name;
  int fd = makeTemporary(dir / ("." + path.filename().string() + ".tmp-"), access == Access::Private ? 0600 : 0666, name);
  if (fd < 0) {
    logError(kTag, "cannot write ", path.string(), ": ", reason());
    return false;
  }
  auto abandon = [&](const std::string& why) {
    ::close(fd);
    ::unlink(name.c_str());
    logError(kTag, "cannot write ", path.string(), ": ", why);
    return false;
  };
  if (!writeAll(fd, bytes.data(), bytes.size())) return abandon(reason());
  if (::fsync(fd) != 0) return abandon(reason());
  if (::close(fd) != 0) {
    ::unlink(name.c_str());
    logError(kTag, "cannot write ", path.string(), ": ", reason());
    return false;
  }
  if (::rename(name.c_str(), path.c_str()) != 0) {
    std::string why = reason();
    ::unlink(name.c_str());
    logError(kTag, "cannot write ", path.string(), ": ", why);
    return false;
  }
  // Make the rename itself durable.
  int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return true;
}

size_t removeStaleTemporaries(const fs::path& path) {
  const fs::path dir = path.parent_path().empty() ? fs::path(".") : path.parent_path();
  const std::string prefix = "." + path.filename().string() + ".tmp-";
  size_t removed = 0;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // The names writeAtomically makes: the prefix and six letters or digits.
    if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0) continue;
    struct stat st;
    if (::lstat(it->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (::unlink(it->path().c_str()) == 0) {
      ++removed;
      logInfo(kTag, "removed ", it->path().string(), ", left by a write that did not finish");
    }
  }
  return removed;
}

bool isRegularFile(const fs::path& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool writeAtomically(const fs::path& path, std::string_view bytes, Access access) {
  return writeAtomically(path, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()),
                         access);
}

std::optional<uint64_t> freeSpace(const fs::path& path) {
  struct statvfs st;
  if (::statvfs(path.c_str(), &st) != 0) return std::nullopt;
  return static_cast<uint64_t>(st.f_bavail) * static_cast<uint64_t>(st.f_frsize);
}

std::string safeFileName(std::string_view suggested) {
  size_t cut = suggested.find_last_of("/\\");
  std::string_view last = cut == std::string_view::npos ? suggested : suggested.substr(cut + 1);
  std::string name;
  for (char c : last)
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) name += c;
  size_t dots = name.find_first_not_of('.');
  name = dots == std::string::npos ? std::string() : name.substr(dots);
  if (name.size() > 200) {
    size_t end = 200;
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;  // not inside a character
    name.resize(end);
  }
  return name.empty() ? "download" : name;
}

fs::path uniqueName(const fs::path& dir, std::string_view suggested) {
  std::string name = safeFileName(suggested);
  fs::path candidate = dir / name;
  struct stat st;
  for (unsigned counter = 1; ::lstat(candidate.c_str(), &st) == 0; ++counter) candidate = dir / (name + std::to_string(counter));
  return candidate;
}

}  // namespace files

// ---------------------------------------------------------------------------------------------
// FileHandle

std::unique_ptr<FileHandle> FileHandle::forWriting(const fs::path& path) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  return std::unique_ptr<FileHandle>(new FileHandle(fd, path));
}

std::unique_ptr<FileHandle> FileHandle::create(const fs::path& path) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    logWarning(kTag, "cannot create ", path.string(), ": ", reason());
    return nullptr;
  }
  return std::unique_ptr<FileHandle>(new FileHandle(fd, path));
}

FileHandle::~FileHandle() { close(); }

bool FileHandle::write(std::span<const uint8_t> bytes) {
  if (fd_ < 0) return false;
  if (writeAll(fd_, bytes.data(), bytes.size())) return true;
  logWarning(kTag, "cannot write ", path_.string(), ": ", reason());
  return false;
}

bool FileHandle::seekToEnd() { return fd_ >= 0 && ::lseek(fd_, 0, SEEK_END) >= 0; }
bool FileHandle::synchronize() { return fd_ >= 0 && ::fsync(fd_) == 0; }

bool FileHandle::close() {
  if (fd_ < 0) return false;
  int rc = ::close(fd_);
  fd_ = -1;
  return rc == 0;
}

std::unique_ptr<FolderLock> FolderLock::acquire(const fs::path& folder, std::string_view fileName, std::string* error) {
  auto fail = [&](std::string why) -> std::unique_ptr<FolderLock> {
    if (error) *error = std::move(why);
    return nullptr;
  };
  // The folder is made as every folder of the game is, for its owner alone.
  if (const std::string why = makeFolders(folder); !why.empty()) return fail("cannot create " + folder.string() + " (" + why + ")");
  const fs::path path = folder / std::string(fileName);
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return fail("cannot open " + path.string() + " (" + std::strerror(errno) + ")");
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int e = errno;
    ::close(fd);
    if (e == EWOULDBLOCK) return fail("another process holds " + path.string());
    return fail("cannot lock " + path.string() + " (" + std::strerror(e) + ")");
  }
  return std::unique_ptr<FolderLock>(new FolderLock(fd));
}

FolderLock::~FolderLock() {
  if (fd_ >= 0) ::close(fd_);  // closing the last descriptor gives the lock back
}

}  // namespace fnd
