#include "platform/posix_file_reader.h"

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>

#include "engine/read_kind.h"
#include "tests/support/byte_fixtures.h"
#include "tests/support/child_process.h"
#include "tests/support/device_node.h"
#include "tests/support/temp_dir.h"

namespace qorvinta {
namespace {

using testing::Placed;
using testing::TempDir;
using testing::TextBytes;

TEST(PosixFileReader, OnlyOrdinaryFilesExist) {
  TempDir dir;
  const std::string file = dir.Write("a file", TextBytes(3));
  std::filesystem::create_directory(dir.Name("folder"));
  ASSERT_EQ(::mkfifo(dir.Name("fifo").c_str(), 0600), 0);
  std::filesystem::create_symlink(file, dir.Name("link"));
  std::filesystem::create_symlink(dir.Name("gone"), dir.Name("dangling"));

  PosixFileReader files;
  EXPECT_TRUE(files.IsRegularFile(file));
  EXPECT_TRUE(files.IsRegularFile(dir.Name("link")));
  for (const char* name : {"folder", "fifo", "dangling", "gone", ""}) {
    EXPECT_FALSE(files.IsRegularFile(dir.Name(name))) << name;
  }
  EXPECT_FALSE(files.IsRegularFile(""));
  // Cut at the NUL on its way to the system, the name would denote the file before it.
  EXPECT_FALSE(files.IsRegularFile(file + std::string(1, '\0') + "b"));
  EXPECT_FALSE(files.IsRegularFile("/dev/null"));
  // A FIFO swapped in after the existence test is neither waited on nor read.
  EXPECT_EQ(ReadKind(files, dir.Name("fifo")), KindUnreadable);
}

TEST(PosixFileReader, ReadsAtOffsetsAndStopsAtTheEnd) {
  TempDir dir;
  const std::string file = dir.Write("f", TextBytes(10));
  PosixFileReader files;
  ASSERT_TRUE(files.Open(file));
  std::uint8_t buffer[16] = {};
  EXPECT_EQ(files.ReadAt(4, buffer, 16), 6);
  EXPECT_EQ(buffer[0], 'a' + 4);
  EXPECT_EQ(files.ReadAt(10, buffer, 16), 0);
  EXPECT_EQ(files.ReadAt(1000, buffer, 16), 0);
  EXPECT_TRUE(files.Close());
  EXPECT_EQ(files.ReadAt(0, buffer, 16), -1);
  EXPECT_TRUE(files.Close());
}

// Read-only files and the running program itself are read like any other file.
TEST(PosixFileReader, ReadOnlyAndRunningProgramsAreReadable) {
  TempDir dir;
  const std::string file = dir.Write("ro", Placed(TextBytes(100), 1, "MZ"));
  ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
  PosixFileReader files;
  EXPECT_EQ(ReadKind(files, file), KindText);
  EXPECT_NE(ReadKind(files, "/proc/self/exe"), KindUnreadable);
}

TEST(PosixFileReader, FailingReadIsUnreadable) {
  TempDir dir;
  const std::string file = dir.Write("f", TextBytes(10));
  PosixFileReader files;
  ASSERT_TRUE(files.Open(file));
  std::uint8_t buffer[16] = {};
  // An offset no file position can reach: the read itself fails.
  EXPECT_EQ(files.ReadAt(UINT64_MAX, buffer, sizeof buffer), -1);
  EXPECT_TRUE(files.Close());
}

// Pseudo-files show size 0 and may change when read (/proc/kmsg is consumed): a file empty at
// the existence test is kind 0 unread. Reading /proc/self/mem from address 0 would fail.
TEST(PosixFileReader, FileEmptyAtTheTestIsOtherWithoutARead) {
  PosixFileReader files;
  ASSERT_TRUE(files.IsRegularFile("/proc/self/mem"));
  EXPECT_EQ(ReadKindOfFile(files, "/proc/self/mem"), KindOther);
}

// Counts the opens of one path while it is watched.
class OpenWatch {
 public:
  explicit OpenWatch(const std::string& path) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (fd_ >= 0) ::inotify_add_watch(fd_, path.c_str(), IN_OPEN);
  }
  ~OpenWatch() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool Works() const { return fd_ >= 0; }
  int Opens() const {
    alignas(struct inotify_event) char buffer[4096];
    int opens = 0;
    ssize_t got = 0;
    while ((got = ::read(fd_, buffer, sizeof buffer)) > 0) {
      for (ssize_t at = 0; at < got;) {
        const auto* event = reinterpret_cast<const struct inotify_event*>(buffer + at);
        if ((event->mask & IN_OPEN) != 0) ++opens;
        at += static_cast<ssize_t>(sizeof(struct inotify_event) + event->len);
      }
    }
    return opens;
  }

 private:
  int fd_;
};

// Only an ordinary file with bytes in it is ever opened: an empty one is judged unopened, and
// a FIFO is refused at the reader's own look at the name, even when the caller skipped the
// existence test.
TEST(PosixFileReader, OpensOnlyOrdinaryFilesWithBytes) {
  TempDir dir;
  const std::string text = dir.Write("text", TextBytes(10));
  const std::string empty = dir.Write("empty", std::string());
  const std::string fifo = dir.Name("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::filesystem::create_symlink(fifo, dir.Name("link to fifo"));
  struct Case {
    std::string name;
    std::string watched;
    bool test_first;
    std::optional<KindCode> kind;
    int opens;
  };
  const Case cases[] = {
      {text, text, true, KindText, 1},
      {empty, empty, true, KindOther, 0},
      {fifo, fifo, false, std::nullopt, 0},
      {dir.Name("link to fifo"), fifo, false, std::nullopt, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const OpenWatch watch(c.watched);
    ASSERT_TRUE(watch.Works());
    PosixFileReader files;
    if (c.test_first) {
      ASSERT_TRUE(files.IsRegularFile(c.name));
    }
    EXPECT_EQ(ReadKindOfFile(files, c.name), c.kind);
    EXPECT_EQ(watch.Opens(), c.opens);
  }
}

// The name is swapped between the existence test and the open. Whatever now stands there is
// closed unread and the name names no file; a FIFO is not waited on.
TEST(PosixFileReader, NameSwappedAfterTheTestNamesNoFile) {
  TempDir dir;
  const std::string other = dir.Name("other");
  const std::string fifo = dir.Name("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string target = dir.Name("target");
  // A device of the test's own stands for /dev/zero.
  const std::string zero = dir.Name("zero");
  if (!testing::MakeZeroDevice(zero)) {
    std::cout << testing::NoDeviceNodeHere << "\n";
    ASSERT_EQ(::mkfifo(zero.c_str(), 0600), 0);
  }
  const std::pair<const char*, std::function<void()>> swaps[] = {
      {"link to a device", [&] { std::filesystem::create_symlink(zero, target); }},
      {"FIFO", [&] { std::filesystem::create_symlink(fifo, target); }},
      {"another file", [&] { std::filesystem::rename(other, target); }},
  };
  for (const auto& [what, swap] : swaps) {
    SCOPED_TRACE(what);
    EXPECT_EQ(testing::RunWithin(10,
                                 [&] {
                                   std::filesystem::remove(target);
                                   dir.Write("target", TextBytes(100));
                                   dir.Write("other", TextBytes(50));
                                   PosixFileReader files;
                                   if (!files.IsRegularFile(target)) return 2;
                                   // Kept under another name, the old file's inode
                                   // number cannot pass to its replacement.
                                   std::filesystem::rename(target, dir.Name("old"));
                                   swap();
                                   if (ReadKindOfFile(files, target).has_value()) return 1;
                                   // Tested afresh, an ordinary file there is read.
                                   if (files.IsRegularFile(target) &&
                                       ReadKind(files, target) != KindText) {
                                     return 3;
                                   }
                                   return 0;
                                 }),
              0);
  }
}

TEST(PosixFileReader, FileWithoutReadPermissionIsUnreadable) {
  TempDir dir;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  const std::string file = dir.Write("secret", TextBytes(10));
  ASSERT_EQ(::chmod(file.c_str(), 0), 0);
  // Root reads every file: check as an ordinary user in a child process.
  EXPECT_EQ(testing::RunUnprivileged([&] {
              PosixFileReader files;
              return files.IsRegularFile(file) && ReadKind(files, file) == KindUnreadable ? 0 : 1;
            }),
            0);
}

}  // namespace
}  // namespace qorvinta
