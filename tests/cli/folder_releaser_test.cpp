#include "cli/folder_releaser.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <future>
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

// Folders the releaser is closing are still open: they count toward its bound as much as those
// waiting. Here the first folder it takes blocks its thread in the close until the end.
TEST(FolderReleaserTest, FoldersBeingClosedCountTowardTheBound) {
  TempDir dir;
  std::promise<void> closing;
  std::promise<void> may_close;
  std::shared_future<void> allowed = may_close.get_future().share();
  FolderReleaser releaser(2);
  {
    const int fd = ::open(dir.Name("").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    std::vector<SharedFolder> first;
    first.emplace_back(new OpenFolder(fd), [&closing, allowed](const OpenFolder* folder) {
      closing.set_value();
      allowed.wait();
      delete folder;
    });
    Opened plain = OpenFolders(dir, 1);
    first.push_back(plain.folders.front());
    plain.folders.clear();
    releaser.Release(first);
  }
  closing.get_future().wait();  // the releaser holds both folders of the first hand-over
  Opened second = OpenFolders(dir, 2);
  releaser.Release(second.folders);
  for (const int fd : second.fds) EXPECT_FALSE(IsOpen(fd)) << fd;
  may_close.set_value();
}

}  // namespace
}  // namespace qorvinta
