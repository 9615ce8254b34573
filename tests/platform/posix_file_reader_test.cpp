#include "platform/posix_file_reader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "engine/read_kind.h"
#include "tests/support/byte_fixtures.h"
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
  // Reading a process's memory at address 0 fails with an I/O error, even for root.
  PosixFileReader files;
  ASSERT_TRUE(files.IsRegularFile("/proc/self/mem"));
  EXPECT_EQ(ReadKind(files, "/proc/self/mem"), KindUnreadable);
}

TEST(PosixFileReader, FileWithoutReadPermissionIsUnreadable) {
  TempDir dir;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  const std::string file = dir.Write("secret", TextBytes(10));
  ASSERT_EQ(::chmod(file.c_str(), 0), 0);
  // Root reads every file: check as an ordinary user in a child process.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::geteuid() == 0 && ::setuid(65534) != 0) ::_exit(2);
    PosixFileReader files;
    ::_exit(files.IsRegularFile(file) && ReadKind(files, file) == KindUnreadable ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace qorvinta
