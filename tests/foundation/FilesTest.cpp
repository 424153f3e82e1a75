#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdlib>

#include "TestSupport.h"
#include "foundation/Files.h"

namespace files = fnd::files;
namespace fs = std::filesystem;

namespace {

// Sets an environment variable for the scope of the object.
class EnvScope {
 public:
  EnvScope(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) setenv(name, value, 1);
    else unsetenv(name);
  }
  ~EnvScope() {
    if (old_) setenv(name_, old_->c_str(), 1);
    else unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(Files, HomeFolders) {
  {
    EnvScope home("MIREL_HOME", "/srv/mirel-home");
    EXPECT_EQ(files::home(), fs::path("/srv/mirel-home"));
  }
  {
    EnvScope home("MIREL_HOME", nullptr);
    EnvScope xdg("XDG_DATA_HOME", "/data/xdg");
    EXPECT_EQ(files::home(), fs::path("/data/xdg/mirel"));
  }
  {
    EnvScope home("MIREL_HOME", "");
    EnvScope xdg("XDG_DATA_HOME", nullptr);
    EnvScope user("HOME", "/home/player");
    EXPECT_EQ(files::home(), fs::path("/home/player/.local/share/mirel"));
  }
  testsupport::ScratchDir dir;
  EnvScope home("MIREL_HOME", dir.path().c_str());
  EXPECT_EQ(files::documents(), dir.path() / "Documents");
  bool isDir = false;
  EXPECT_TRUE(files::exists(dir.path() / "Documents", &isDir));
  EXPECT_TRUE(isDir);
  EXPECT_EQ(files::caches(), dir.path() / "Library" / "Caches");
  EXPECT_TRUE(files::exists(files::temporary()));
}

TEST(Files, UniqueNameStaysInsideTheFolder) {
  testsupport::ScratchDir dir;
  struct Case {
    std::string suggested;
    std::string expected;
  };
  const Case cases[] = {
      {"Sales.dat", "Sales.dat"},
      {"../../etc/passwd", "passwd"},
      {"..", "download"},
      {"...", "download"},
      {"", "download"},
      {"/abs/path/x.png", "x.png"},
      {"a\\..\\..\\win.ini", "win.ini"},
      {".hidden", "hidden"},
      {std::string("ev\0il.dat", 9), "evil.dat"},
      {"line\nbreak", "linebreak"},
      {"dir/", "download"},
      {std::string(300, 'x'), std::string(200, 'x')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.suggested);
    fs::path p = files::uniqueName(dir.path(), c.suggested);
    EXPECT_EQ(p.parent_path(), dir.path());
    EXPECT_EQ(p.filename().string(), c.expected);
  }
  // The counter follows the extension.
  testsupport::writeFile(dir / "Sales.dat", "x");
  EXPECT_EQ(files::uniqueName(dir.path(), "Sales.dat").filename(), "Sales.dat1");
  testsupport::writeFile(dir / "Sales.dat1", "x");
  EXPECT_EQ(files::uniqueName(dir.path(), "Sales.dat").filename(), "Sales.dat2");
  EXPECT_EQ(files::uniqueName(dir.path(), "../Sales.dat").filename(), "Sales.dat2");
}

TEST(Files, ReadWriteMoveRemove) {
  testsupport::ScratchDir dir;
  fs::path f = dir / "a.bin";
  EXPECT_FALSE(files::readAll(f));
  ASSERT_TRUE(files::writeAtomically(f, std::string_view("hello")));
  auto bytes = files::readAll(f);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "hello");
  EXPECT_EQ(files::fileSize(f), 5u);
  EXPECT_FALSE(files::readAll(f, 4));  // above the limit
  ASSERT_TRUE(files::writeAtomically(f, std::string_view("replaced")));
  EXPECT_EQ(testsupport::readFile(f), "replaced");
  // No temporary files are left behind.
  size_t count = 0;
  for (auto& e : fs::directory_iterator(dir.path())) (void)e, ++count;
  EXPECT_EQ(count, 1u);
  // Writing into a folder that does not exist fails.
  EXPECT_FALSE(files::writeAtomically(dir / "missing" / "x", std::string_view("x")));

  EXPECT_TRUE(files::createDirectories(dir / "p" / "q"));
  testsupport::writeFile(dir / "file", "f");
  EXPECT_FALSE(files::createDirectories(dir / "file"));  // a file is in the way
  EXPECT_TRUE(files::move(f, dir / "p" / "b.bin"));
  EXPECT_FALSE(files::exists(f));
  EXPECT_FALSE(files::move(dir / "file", dir / "p" / "b.bin"));  // destination exists
  EXPECT_TRUE(files::remove(dir / "p"));
  EXPECT_FALSE(files::remove(dir / "p"));
  EXPECT_TRUE(files::freeSpace(dir.path()).value_or(0) > 0);
}

TEST(Files, AtomicWriteFailureKeepsTheOldFile) {
  testsupport::ScratchDir dir;
  fs::path f = dir / "settings.dat";
  ASSERT_TRUE(files::writeAtomically(f, std::string_view("old save")));
  // Limit the size a file may grow to, so the write of the new content fails half-way.
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  rlimit small = old;
  small.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  std::vector<uint8_t> big(100000, 'n');
  bool ok = files::writeAtomically(f, big);
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_FALSE(ok);
  EXPECT_EQ(testsupport::readFile(f), "old save");
  size_t count = 0;
  for (auto& e : fs::directory_iterator(dir.path())) (void)e, ++count;
  EXPECT_EQ(count, 1u);
}

// A shared file takes the umask's mode; a private one is the owner's alone whatever the umask.
TEST(Files, AtomicWritesKeepPrivateFilesToTheOwner) {
  testsupport::ScratchDir dir;
  struct Case {
    files::Access access;
    mode_t umask;
    mode_t expected;
  };
  const Case cases[] = {
      {files::Access::Shared, 022, 0644}, {files::Access::Shared, 077, 0600}, {files::Access::Shared, 002, 0664},
      {files::Access::Private, 000, 0600}, {files::Access::Private, 022, 0600},
  };
  const mode_t old = ::umask(022);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "umask " << std::oct << c.umask);
    ::umask(c.umask);
    const fs::path f = dir / "file";
    ASSERT_TRUE(files::writeAtomically(f, std::string_view("first"), c.access));
    ASSERT_TRUE(files::writeAtomically(f, std::string_view("second"), c.access));  // replacing keeps the rule
    struct stat st {};
    ASSERT_EQ(::stat(f.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.expected);
    EXPECT_EQ(testsupport::readFile(f), "second");
    fs::remove(f);
  }
  ::umask(old);
}

TEST(Files, FileHandleStreams) {
  testsupport::ScratchDir dir;
  EXPECT_EQ(fnd::FileHandle::forWriting(dir / "none"), nullptr);
  auto h = fnd::FileHandle::create(dir / "d.dat");
  ASSERT_NE(h, nullptr);
  std::string a = "chunk1-", b = "chunk2";
  EXPECT_TRUE(h->write(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(a.data()), a.size())));
  EXPECT_TRUE(h->write(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(b.data()), b.size())));
  EXPECT_TRUE(h->synchronize());
  EXPECT_TRUE(h->close());
  EXPECT_FALSE(h->write(std::span<const uint8_t>()));
  EXPECT_EQ(testsupport::readFile(dir / "d.dat"), "chunk1-chunk2");
  auto again = fnd::FileHandle::forWriting(dir / "d.dat");
  ASSERT_NE(again, nullptr);
  EXPECT_TRUE(again->seekToEnd());
  EXPECT_TRUE(again->write(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>("!"), 1)));
  again.reset();
  EXPECT_EQ(testsupport::readFile(dir / "d.dat"), "chunk1-chunk2!");
}

}  // namespace
