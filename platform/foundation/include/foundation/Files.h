#pragma once
// The program's folders and file operations. Every call reports failure by its result (and a
// log line with the reason), never by an exception.
//
// Folders: home() is $MIREL_HOME, or the XDG data folder ($XDG_DATA_HOME, else
// ~/.local/share) + "/mirel"; documents() = home/Documents, caches() = home/Library/Caches,
// temporary() = home/tmp. The three are created when first asked for.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace fnd {

namespace files {

std::filesystem::path home();
std::filesystem::path documents();
std::filesystem::path caches();
std::filesystem::path temporary();

bool exists(const std::filesystem::path& path, bool* isDirectory = nullptr);
// Creates the folder and its missing parents, each 0700 (its owner's only); true when it exists
// afterwards.
bool createDirectories(const std::filesystem::path& path);
// Removes a file or a folder with its contents; false when nothing was there or it failed.
bool remove(const std::filesystem::path& path);
// Moves (renames) a file or folder; fails when the destination exists.
bool move(const std::filesystem::path& from, const std::filesystem::path& to);
std::optional<uint64_t> fileSize(const std::filesystem::path& path);
// True when the path names a regular file (after following links).
bool isRegularFile(const std::filesystem::path& path);
// The largest file readAll reads unless told otherwise.
constexpr uint64_t kMostReadBytes = 512ull << 20;
// The whole content of a regular file; nullopt when missing, unreadable, not a regular file (a
// FIFO, a device: never waited on) or above maxBytes.
std::optional<std::vector<uint8_t>> readAll(const std::filesystem::path& path, uint64_t maxBytes = kMostReadBytes);
// The same content as text (the bytes as they stand), for a reader of a text file.
std::optional<std::string> readText(const std::filesystem::path& path, uint64_t maxBytes);
// Who may read a file written here. Shared: everyone the umask lets (mode 0666 less the umask).
// Private: the owner alone (0600), for what holds a secret or the player's own data (the save with
// its access token, the preferences, identifiers).
enum class Access { Shared, Private };
// Writes through a temporary file in the same folder, flushed to disk, then renamed over the
// target, so the target holds either the old or the new content. False (and logged) on failure,
// with the old file left as it was.
bool writeAtomically(const std::filesystem::path& path, std::span<const uint8_t> bytes, Access access = Access::Shared);
bool writeAtomically(const std::filesystem::path& path, std::string_view bytes, Access access = Access::Shared);
// Removes the temporary files that writeAtomically(path, ...) left when it was interrupted (the
// program killed between making and renaming one). Call only while no write of that path runs.
// Returns how many were removed.
size_t removeStaleTemporaries(const std::filesystem::path& path);
// Bytes available to the program on the file system holding `path`.
std::optional<uint64_t> freeSpace(const std::filesystem::path& path);

// A file name taken from outside (a download's suggested name) made safe to join to a folder:
// the last path component only, without NUL or control characters, without leading dots,
// at most 200 bytes; "download" when nothing is left.
std::string safeFileName(std::string_view suggested);
// A path in `dir` for the suggested name that no file uses yet: the name itself, else the name
// followed by 1, 2, 3 ... ("Sales.dat", "Sales.dat1", ...). Always inside `dir`.
std::filesystem::path uniqueName(const std::filesystem::path& dir, std::string_view suggested);

}  // namespace files

// Streamed writing of one file.
class FileHandle {
 public:
  // An existing file opened for writing from its start (nullptr when it does not exist).
  static std::unique_ptr<FileHandle> forWriting(const std::filesystem::path& path);
  // A new empty file (an existing one is emptied).
  static std::unique_ptr<FileHandle> create(const std::filesystem::path& path);
  ~FileHandle();
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;

  bool write(std::span<const uint8_t> bytes);
  bool seekToEnd();
  // Flushes to disk.
  bool synchronize();
  bool close();
  bool isOpen() const { return fd_ >= 0; }
  const std::filesystem::path& path() const { return path_; }

 private:
  FileHandle(int fd, std::filesystem::path path) : fd_(fd), path_(std::move(path)) {}
  int fd_;
  std::filesystem::path path_;
};

// A folder held by one process: an exclusive advisory lock (flock) on a lock file in it, held while
// the object lives and given back by the system when the process ends, however it ends. A second
// process asking for the same folder is refused at once.
class FolderLock {
 public:
  // The lock of `folder` (made when missing), held through the file `fileName` in it; nullptr when
  // another process holds it or the file cannot be opened, with the reason in `error`.
  static std::unique_ptr<FolderLock> acquire(const std::filesystem::path& folder, std::string_view fileName,
                                             std::string* error = nullptr);
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

 private:
  explicit FolderLock(int fd) : fd_(fd) {}
  int fd_;
};

}  // namespace fnd
