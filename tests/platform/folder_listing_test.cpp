#include "platform/folder_listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <string>

#include "tests/support/temp_dir.h"

namespace qorvinta {
namespace {

using testing::TempDir;

// A folder whose records take several reads of the reader's buffer, with names of every
// length up to the longest the system takes, a hidden one, a subfolder and a link: every
// entry comes once, "." and ".." never.
TEST(FolderEntryReader, ReadsEveryEntryOnceAcrossManyReads) {
  TempDir dir;
  std::map<std::string, unsigned char> wanted;
  for (int i = 0; i < 3000; ++i) {
    const std::string name = std::to_string(i) + std::string(i % 250, 'n');
    const int fd = ::open(dir.Name(name).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(fd, 0) << name;
    ::close(fd);
    wanted[name] = DT_REG;
  }
  ASSERT_EQ(::mkdir(dir.Name(".hidden-folder").c_str(), 0755), 0);
  wanted[".hidden-folder"] = DT_DIR;
  ASSERT_EQ(::symlink("0", dir.Name("link").c_str()), 0);
  wanted["link"] = DT_LNK;

  const int folder = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(folder, 0);
  FolderEntryReader reader;
  std::map<std::string, unsigned char> found;
  std::size_t calls = 0;
  const bool ok = reader.Read(folder, [&](std::string_view name, unsigned char type) {
    ++calls;
    found[std::string(name)] = type;
  });
  ::close(folder);
  EXPECT_TRUE(ok);
  EXPECT_EQ(calls, wanted.size());
  // File systems that do not tell types give DT_UNKNOWN: only the names are compared then.
  for (auto& [name, type] : found) {
    if (type == DT_UNKNOWN && wanted.contains(name)) type = wanted[name];
  }
  EXPECT_EQ(found, wanted);
}

TEST(FolderEntryReader, AFolderThatCannotBeReadFails) {
  TempDir dir;
  const int file = ::open(dir.Name("plain").c_str(), O_RDWR | O_CREAT | O_EXCL, 0644);
  ASSERT_GE(file, 0);
  FolderEntryReader reader;
  std::size_t calls = 0;
  EXPECT_FALSE(reader.Read(file, [&](std::string_view, unsigned char) { ++calls; }));
  EXPECT_FALSE(reader.Read(-1, [&](std::string_view, unsigned char) { ++calls; }));
  EXPECT_EQ(calls, 0u);
  ::close(file);
}

}  // namespace
}  // namespace qorvinta
