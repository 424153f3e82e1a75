#include "TableReadAhead.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "Data/DataAdditions.h"
#include "foundation/Files.h"

namespace {

// What tells one version of a file from another.
struct Identity {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{}, changed{};
  bool operator==(const Identity& o) const {
    return device == o.device && inode == o.inode && size == o.size && modified.tv_sec == o.modified.tv_sec &&
           modified.tv_nsec == o.modified.tv_nsec && changed.tv_sec == o.changed.tv_sec &&
           changed.tv_nsec == o.changed.tv_nsec;
  }
};

Identity identityOf(const struct stat& st) { return {st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim}; }

// The bytes of a regular file that stayed the same while it was read, with its identity; nothing
// for anything else (the caller's own read says why).
std::optional<std::vector<uint8_t>> readQuietly(const std::filesystem::path& path, Identity* identity) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return std::nullopt;
  std::optional<std::vector<uint8_t>> bytes;
  struct stat before {}, after {};
  if (::fstat(fd, &before) == 0 && S_ISREG(before.st_mode) && uint64_t(before.st_size) <= fnd::files::kMostReadBytes) {
    std::vector<uint8_t> data(size_t(before.st_size));
    size_t got = 0;
    while (got < data.size()) {
      const ssize_t n = ::read(fd, data.data() + got, data.size() - got);
      if (n <= 0) break;
      got += size_t(n);
    }
    // A file that grew, shrank or was rewritten meanwhile is left to the caller.
    char extra;
    if (got == data.size() && ::read(fd, &extra, 1) == 0 && ::fstat(fd, &after) == 0 &&
        identityOf(after) == identityOf(before)) {
      *identity = identityOf(before);
      bytes = std::move(data);
    }
  }
  ::close(fd);
  return bytes;
}

}  // namespace

struct TableReadAhead::State {
  struct Entry {
    std::filesystem::path path;
    std::string key;
    bool done = false;
    bool usable = false;  // read whole and unchanged while read
    Identity identity;
    std::optional<fnd::Array> rows;
  };
  std::mutex mutex;
  std::condition_variable ready;
  // Kept in the order they are read; the background thread fills them one by one.
  std::vector<std::shared_ptr<Entry>> entries;
  uint64_t generation = 0;  // moves on at each finish: a thread of an earlier start stops
  // The reading threads, joined at the finish (by then done, or done with the file they were
  // at): none outlives the start, nor deciphers while the program ends.
  std::vector<std::thread> threads;
};

TableReadAhead& TableReadAhead::shared() {
  static TableReadAhead readAhead;
  return readAhead;
}

TableReadAhead::TableReadAhead() : state_(std::make_shared<State>()) {}

TableReadAhead::~TableReadAhead() { finish(); }

void TableReadAhead::start(const std::vector<std::filesystem::path>& files, std::string key) {
  std::vector<std::shared_ptr<State::Entry>> work;
  uint64_t generation = 0;
  {
    std::lock_guard lock(state_->mutex);
    generation = state_->generation;
    for (const auto& path : files) {
      bool known = false;
      for (const auto& e : state_->entries) known = known || (e->path == path && e->key == key);
      for (const auto& e : work) known = known || e->path == path;
      if (known) continue;
      auto entry = std::make_shared<State::Entry>();
      entry->path = path;
      entry->key = key;
      work.push_back(entry);
      state_->entries.push_back(entry);
    }
  }
  if (work.empty()) return;
  // It stops at the next file once the start is over.
  std::thread reader([state = state_, work = std::move(work), generation] {
    for (const auto& entry : work) {
      {
        std::lock_guard lock(state->mutex);
        if (state->generation != generation) return;
      }
      Identity identity;
      std::optional<fnd::Array> rows;
      const auto bytes = readQuietly(entry->path, &identity);
      if (bytes && !bytes->empty()) rows = convertEncryptedNSDataToNSArray(*bytes, entry->key);
      {
        std::lock_guard lock(state->mutex);
        entry->usable = bytes.has_value();
        entry->identity = identity;
        entry->rows = std::move(rows);
        entry->done = true;
      }
      state->ready.notify_all();
    }
  });
  std::lock_guard lock(state_->mutex);
  state_->threads.push_back(std::move(reader));
}

bool TableReadAhead::take(const std::filesystem::path& file, std::string_view key, std::optional<fnd::Array>* rows) {
  std::unique_lock lock(state_->mutex);
  std::shared_ptr<State::Entry> entry;
  for (const auto& e : state_->entries)
    if (e->path == file && e->key == key) entry = e;
  if (!entry) return false;
  state_->ready.wait(lock, [&] { return entry->done; });
  if (!entry->usable) return false;
  struct stat now {};
  if (::stat(file.c_str(), &now) != 0 || !S_ISREG(now.st_mode) || !(identityOf(now) == entry->identity)) return false;
  *rows = entry->rows;
  return true;
}

void TableReadAhead::finish() {
  std::vector<std::thread> threads;
  {
    std::lock_guard lock(state_->mutex);
    ++state_->generation;
    state_->entries.clear();
    threads.swap(state_->threads);
  }
  for (std::thread& t : threads) t.join();
}
