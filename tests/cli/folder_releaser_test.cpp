#include "cli/folder_releaser.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <vector>

#include "tests/support/temp_dir.h"

namespace qorvinta {
namespace {

using testing::TempDir;

bool IsOpen(int fd) {
  return ::fcntl(fd, F_GETFD) != -1;
}

struct Opened {
  std::vector<SharedFolder> folders;
  std::vector<int> fds;
};

Opened OpenFolders(const TempDir& dir, int count) {
  Opened opened;
  for (int i = 0; i < count; ++i) {
    const int fd = ::open(dir.Name("").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    EXPECT_GE(fd, 0);
    opened.folders.push_back(std::make_shared<const OpenFolder>(fd));
    opened.fds.push_back(fd);
  }
  return opened;
}

// Folders handed over are closed in the caller's own descriptor table, by the time the
// releaser is gone at the latest; one still held elsewhere stays open.
TEST(FolderReleaserTest, FoldersHandedOverAreClosedInTheCallersTable) {
  TempDir dir;
  Opened opened = OpenFolders(dir, 8);
  const SharedFolder kept = opened.folders.back();
  {
    FolderReleaser releaser(64);
    releaser.Release(opened.folders);
    EXPECT_TRUE(opened.folders.empty());
  }
  for (std::size_t i = 0; i + 1 < opened.fds.size(); ++i) EXPECT_FALSE(IsOpen(opened.fds[i])) << i;
  EXPECT_TRUE(IsOpen(kept->fd()));
}

// Beyond the folders that may wait, the caller lets go of them at once, so that the
// descriptors held stay bounded.
TEST(FolderReleaserTest, BeyondItsBoundTheCallerLetsGoAtOnce) {
  TempDir dir;
  FolderReleaser releaser(2);
  Opened opened = OpenFolders(dir, 3);
  releaser.Release(opened.folders);
  EXPECT_TRUE(opened.folders.empty());
  for (const int fd : opened.fds) EXPECT_FALSE(IsOpen(fd)) << fd;
}

}  // namespace
}  // namespace qorvinta
