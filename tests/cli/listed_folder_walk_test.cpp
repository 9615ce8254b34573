#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cli/folder_walk.h"
#include "tests/support/byte_fixtures.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace qorvinta {
namespace {

using testing::TempDir;
using testing::TextBytes;

// The steps of a walk in their order: "file <path>" or "unreadable <path>". A file whose
// folder, as handed over, does not hold its name is marked.
struct Recorded {
  std::vector<std::string> steps;

  bool OnFile(const WalkedFile& file) {
    const std::string name = file.path.substr(file.path.rfind('/') + 1);
    struct stat st {};
    const bool there = file.folder && ::fstatat(file.folder->fd(), name.c_str(), &st, 0) == 0;
    steps.push_back((there ? "file " : "file (not in its folder) ") + file.path);
    return true;
  }
  void OnUnreadable(const std::string& path) { steps.push_back("unreadable " + path); }
};

std::vector<std::string> SerialSteps(const std::string& root) {
  Recorded recorded;
  WalkFolder(
      root, [&](const WalkedFile& file) { return recorded.OnFile(file); },
      [&](const std::string& path) { recorded.OnUnreadable(path); }, 4);
  return recorded.steps;
}

std::vector<std::string> ListedSteps(const std::string& root, const ListedAhead& how) {
  Recorded recorded;
  WalkFolderListedAhead(
      root, [&](const WalkedFile& file) { return recorded.OnFile(file); },
      [&](const std::string& path) { recorded.OnUnreadable(path); }, how);
  return recorded.steps;
}

// Trees whose folders the listers reach in another order than the walk: a deep chain first
// in the walk with wide levels after it, many small folders, folders and files whose names
// interleave, and folders deeper than the levels listed ahead.
void MakeTrees(TempDir& dir) {
  namespace fs = std::filesystem;
  std::string chain = "tree/a";
  for (int level = 0; level < 12; ++level) {
    fs::create_directories(dir.Name(chain));
    dir.Write(chain + "/f" + std::to_string(level), TextBytes(3));
    chain += "/n";
  }
  for (int i = 0; i < 60; ++i) {
    const std::string folder = "tree/b" + std::to_string(i);
    fs::create_directories(dir.Name(folder + "/sub/deeper"));
    dir.Write(folder + "/x", TextBytes(3));
    dir.Write(folder + "/sub/y", TextBytes(3));
    dir.Write(folder + "/sub/deeper/z", TextBytes(3));
    dir.Write("tree/b" + std::to_string(i) + ".txt", TextBytes(3));  // between the folders
  }
  fs::create_directories(dir.Name("tree/empty"));
  dir.Write("tree/.hidden", TextBytes(3));
  dir.Write("tree/zz", TextBytes(3));
}

// Whatever the listers' number, reach and the order they list in, the walk's steps are those
// of the serial walk, each file with its own folder.
TEST(ListedFolderWalkTest, StepsAreThoseOfTheSerialWalk) {
  TempDir dir;
  MakeTrees(dir);
  const std::string root = dir.Name("tree");
  const std::vector<std::string> serial = SerialSteps(root);
  ASSERT_EQ(serial.size(), 12u + 60 * 4 + 2);
  struct Case {
    unsigned listers;
    std::size_t most_ahead;
    std::size_t node_levels;
    std::size_t held_levels;
  };
  for (const Case& c : {Case{1, 1, 16, 4}, Case{3, 2, 16, 0}, Case{8, 1024, 16, 4},
                        Case{4, 8, 2, 0}, Case{4, 8, 3, 1}, Case{2, 1024, 1, 4}}) {
    const std::string which = std::to_string(c.listers) + " listers, " +
                              std::to_string(c.most_ahead) + " ahead, " +
                              std::to_string(c.node_levels) + " levels";
    EXPECT_EQ(ListedSteps(root, {.listers = c.listers,
                                 .most_ahead = c.most_ahead,
                                 .node_levels = c.node_levels,
                                 .held_levels = c.held_levels}),
              serial)
        << which;
  }
}

// A folder a lister is slow to list is waited for: the walk goes on past it only with its
// files, in their place.
TEST(ListedFolderWalkTest, AFolderListedLastIsWalkedInItsPlace) {
  TempDir dir;
  MakeTrees(dir);
  const std::string root = dir.Name("tree");
  std::atomic<bool> before_a_passed{false};
  const ListedAhead how{.listers = 4, .most_ahead = 1024, .node_levels = 16, .held_levels = 4};
  const auto before_listing = [&](std::string_view name) {
    if (name != "a") return;
    // Listed once the walk has come to it, and only some time after.
    while (!before_a_passed.load()) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  };
  Recorded recorded;
  WalkFolderListedAhead(
      root,
      [&](const WalkedFile& file) {
        if (file.path == root + "/.hidden") before_a_passed = true;
        return recorded.OnFile(file);
      },
      [&](const std::string& path) { recorded.OnUnreadable(path); }, how, before_listing);
  EXPECT_EQ(recorded.steps, SerialSteps(root));
}

int RunningThreads() {
  int count = 0;
  DIR* tasks = ::opendir("/proc/self/task");
  if (tasks == nullptr) return -1;
  while (const dirent* entry = ::readdir(tasks)) count += entry->d_name[0] != '.';
  ::closedir(tasks);
  return count;
}

// Waits, for some seconds at most, until as many threads run as before; false if they do not.
bool ThreadsBackTo(int before) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (RunningThreads() != before) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// A lister that stops in the middle of a small folder (preempted, or its processor taken by
// the host of a virtual machine) does not hold up the walk: the walk lists the folder itself
// and goes on, long before the lister does, with each step once. The lister's own listing,
// second, is dropped with the folders it found: none of those is listed again.
TEST(ListedFolderWalkTest, AListerStuckOnASmallFolderDoesNotHoldUpTheWalk) {
  const int before = RunningThreads();
  if (before < 0) GTEST_SKIP() << "no /proc/self/task to count threads";
  TempDir dir;
  MakeTrees(dir);
  const std::string root = dir.Name("tree");
  std::mutex mutex;
  std::condition_variable changed;
  bool lister_in_a = false;
  bool walk_in_a = false;
  bool lister_gave_up = false;
  bool listers_ended = false;
  std::vector<std::string> listed;
  const ListedAhead how{.listers = 2, .most_ahead = 1024, .node_levels = 16, .held_levels = 4};
  const auto before_listing = [&](std::string_view name) {
    std::unique_lock lock(mutex);
    listed.emplace_back(name);
    if (name != "a") return;
    lister_in_a = true;
    changed.notify_all();
    lister_gave_up = !changed.wait_for(lock, std::chrono::seconds(10), [&] { return walk_in_a; });
  };
  Recorded recorded;
  WalkFolderListedAhead(
      root,
      [&](const WalkedFile& file) {
        std::unique_lock lock(mutex);
        if (file.path == root + "/.hidden") {
          // The file before the folder: the walk comes to it once a lister has begun it.
          changed.wait_for(lock, std::chrono::seconds(10), [&] { return lister_in_a; });
        } else if (file.path == root + "/a/f0") {
          walk_in_a = true;
          changed.notify_all();
          // Here, before any folder below "a", until the listers have listed every folder
          // they know, the second listing of "a" among them, and ended.
          lock.unlock();
          listers_ended = ThreadsBackTo(before);
        }
        return recorded.OnFile(file);
      },
      [&](const std::string& path) { recorded.OnUnreadable(path); }, how, before_listing);
  EXPECT_TRUE(lister_in_a);
  EXPECT_FALSE(lister_gave_up) << "the walk waited for the stuck lister";
  EXPECT_EQ(recorded.steps, SerialSteps(root));
  EXPECT_TRUE(listers_ended);
  // The chain below "a" holds 11 folders "n", each listed by a lister once.
  EXPECT_EQ(std::count(listed.begin(), listed.end(), "n"), 11);
}

// The listers end once every folder is listed, while the walk goes on through what they
// listed: here it waits at the root's last file for them to be gone. Also where the root
// holds no folders and gives them nothing to list.
TEST(ListedFolderWalkTest, ListersEndOnceEveryFolderIsListed) {
  const int before = RunningThreads();
  if (before < 0) GTEST_SKIP() << "no /proc/self/task to count threads";
  TempDir dir;
  MakeTrees(dir);
  std::filesystem::create_directories(dir.Name("flat"));
  for (const char* name : {"a", "b", "c"}) dir.Write(std::string("flat/") + name, TextBytes(3));
  for (const auto& [folder, last] : {std::pair{"tree", "zz"}, std::pair{"flat", "c"}}) {
    const std::string root = dir.Name(folder);
    bool ended = false;
    Recorded recorded;
    WalkFolderListedAhead(
        root,
        [&](const WalkedFile& file) {
          if (file.path == root + "/" + last) ended = ThreadsBackTo(before);
          return recorded.OnFile(file);
        },
        [&](const std::string& path) { recorded.OnUnreadable(path); },
        {.listers = 3, .most_ahead = 1024, .node_levels = 16, .held_levels = 4});
    EXPECT_TRUE(ended) << folder << ": listers still running at the walk's last file";
    EXPECT_EQ(recorded.steps, SerialSteps(root)) << folder;
  }
}

// Makes "tree" with its first file "0first" and count subfolders dN, N from first, each
// holding a folder <inner>N with a file.
void MakeRootOfPairs(const TempDir& dir, int first, int count, const std::string& inner) {
  std::filesystem::create_directory(dir.Name("tree"));
  dir.Write("tree/0first", TextBytes(3));
  for (int i = first; i < first + count; ++i) {
    const std::string folder = "tree/d" + std::to_string(i) + "/" + inner + std::to_string(i);
    std::filesystem::create_directories(dir.Name(folder));
    dir.Write(folder + "/f", TextBytes(3));
  }
}

// Makes a folder of enough entries that every file system tells it large by its size (tmpfs
// counts 20 bytes an entry, ext4 a block of 4 KiB for some hundred names).
void MakeLargeFolder(const TempDir& dir, const std::string& folder) {
  std::filesystem::create_directories(dir.Name(folder));
  for (int i = 0; i < 2500; ++i) {
    const int fd = ::open(dir.Name(folder + "/entry" + std::to_string(100000 + i)).c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ::close(fd);
  }
}

// The folders the listers list, in the order they come to them, while the walk waits at the
// root's first file, "0first", until listed_enough holds for them. The walk's steps are
// those of the serial walk all the same.
std::vector<std::string> ListedWhileTheWalkWaits(
    const std::string& root, const ListedAhead& how,
    const std::function<bool(const std::vector<std::string>&)>& listed_enough) {
  std::mutex mutex;
  std::condition_variable listed;
  std::vector<std::string> order;
  const auto before_listing = [&](std::string_view name) {
    std::lock_guard lock(mutex);
    order.emplace_back(name);
    listed.notify_all();
  };
  Recorded recorded;
  WalkFolderListedAhead(
      root,
      [&](const WalkedFile& file) {
        if (file.path == root + "/0first") {
          std::unique_lock lock(mutex);
          listed.wait_for(lock, std::chrono::seconds(20), [&] { return listed_enough(order); });
        }
        return recorded.OnFile(file);
      },
      [&](const std::string& path) { recorded.OnUnreadable(path); }, how, before_listing);
  EXPECT_EQ(recorded.steps, SerialSteps(root));
  return order;
}

// The folders a lister finds are listed by listers too, not left to the walk: here the walk
// waits at the first file of the root until every folder below the first level is listed,
// and only a lister can list those meanwhile. Many folders, so that walked ones are retired
// while others are still listed.
TEST(ListedFolderWalkTest, FoldersFoundByListersAreListedByListers) {
  TempDir dir;
  std::filesystem::create_directory(dir.Name("tree"));
  dir.Write("tree/0first", TextBytes(3));
  constexpr int Folders = 150;
  for (int i = 0; i < Folders; ++i) {
    const std::string folder = "tree/d" + std::to_string(100 + i);
    std::filesystem::create_directories(dir.Name(folder + "/inner"));
    dir.Write(folder + "/inner/f", TextBytes(3));
  }
  const auto inner_listed = [](const std::vector<std::string>& listed) {
    return std::count(listed.begin(), listed.end(), "inner");
  };
  // Generous: only a lister that never queued what it found makes this wait run out.
  const std::vector<std::string> order = ListedWhileTheWalkWaits(
      dir.Name("tree"),
      {.listers = 3, .most_ahead = 2 * Folders, .node_levels = 16, .held_levels = 4},
      [&](const std::vector<std::string>& listed) { return inner_listed(listed) == Folders; });
  EXPECT_EQ(inner_listed(order), Folders) << "listed by listers";
}

// The first lister lists the root's subfolders first, and then a large folder among the
// next level before the others of that level, wherever it comes in the walk: reading it takes
// the longest. Here the one lister reaches it before the other folders of its level only in
// that order.
TEST(ListedFolderWalkTest, LargeFoldersNearTheRootAreListedFirst) {
  TempDir dir;
  MakeRootOfPairs(dir, 0, 6, "small");
  MakeLargeFolder(dir, "tree/z/large");
  struct stat st {};
  ASSERT_EQ(::stat(dir.Name("tree/z/large").c_str(), &st), 0);
  if (st.st_size < 32 * 1024) GTEST_SKIP() << "this file system gives folders no size";
  const std::vector<std::string> order = ListedWhileTheWalkWaits(
      dir.Name("tree"), {.listers = 1, .most_ahead = 64, .node_levels = 16, .held_levels = 4},
      [](const std::vector<std::string>& listed) {
        return std::find(listed.begin(), listed.end(), "large") != listed.end();
      });
  const std::vector<std::string> first_eight(
      order.begin(), order.begin() + std::min<std::size_t>(order.size(), 8));
  EXPECT_EQ(first_eight,
            (std::vector<std::string>{"d0", "d1", "d2", "d3", "d4", "d5", "z", "large"}));
}

// With few folders allowed ahead of the walk, folders out of its order are listed only while
// half of that room is left: the rest goes to the folders the walk comes to next, which the
// walk would otherwise list itself. Here the one lister fills the room while the walk waits:
// after four of the root's subfolders, it lists the first folders of the walk's order, not
// the next subfolders of the root nor a large folder.
TEST(ListedFolderWalkTest, FoldersOutOfTheWalksOrderLeaveRoomForItsNext) {
  TempDir dir;
  MakeRootOfPairs(dir, 10, 40, "sub");
  MakeLargeFolder(dir, "tree/d10/zlarge");
  constexpr std::size_t MostAhead = 8;
  const std::vector<std::string> order = ListedWhileTheWalkWaits(
      dir.Name("tree"),
      {.listers = 1, .most_ahead = MostAhead, .node_levels = 16, .held_levels = 4},
      [](const std::vector<std::string>& listed) { return listed.size() >= MostAhead; });
  ASSERT_GE(order.size(), 5u);
  EXPECT_EQ(std::vector<std::string>(order.begin(), order.begin() + 5),
            (std::vector<std::string>{"d10", "d11", "d12", "d13", "sub10"}));
}

int OpenDescriptors() {
  int count = 0;
  DIR* fds = ::opendir("/proc/self/fd");
  if (fds == nullptr) return -1;
  while (::readdir(fds) != nullptr) ++count;
  ::closedir(fds);
  return count;
}

// The folders listed ahead stay within their bound, however wide the tree: each is held open
// until the walk comes to it.
TEST(ListedFolderWalkTest, FoldersListedAheadAreBounded) {
  if (OpenDescriptors() < 0) GTEST_SKIP() << "no /proc/self/fd to count descriptors";
  TempDir dir;
  for (int i = 0; i < 300; ++i) {
    const std::string folder = "tree/" + std::to_string(1000 + i);
    std::filesystem::create_directories(dir.Name(folder));
    dir.Write(folder + "/f", TextBytes(3));
  }
  const std::string root = dir.Name("tree");
  const int before = OpenDescriptors();
  int most = 0;
  std::size_t files = 0;
  const ListedAhead how{.listers = 4, .most_ahead = 8, .node_levels = 16, .held_levels = 4};
  WalkFolderListedAhead(
      root,
      [&](const WalkedFile&) {
        ++files;
        most = std::max(most, OpenDescriptors() - before);
        return true;
      },
      [](const std::string&) {}, how);
  EXPECT_EQ(files, 300u);
  // Those ahead, one in the hands of each lister, the levels the walk is in.
  EXPECT_LE(most, 8 + 4 + 2 + 1);
}

// A walk ended by its caller stops, its listers with it.
TEST(ListedFolderWalkTest, EndedByTheCallerItStops) {
  TempDir dir;
  MakeTrees(dir);
  const std::string root = dir.Name("tree");
  const std::vector<std::string> serial = SerialSteps(root);
  Recorded recorded;
  WalkFolderListedAhead(
      root,
      [&](const WalkedFile& file) {
        recorded.OnFile(file);
        return recorded.steps.size() < 50;
      },
      [&](const std::string& path) { recorded.OnUnreadable(path); },
      {.listers = 4, .most_ahead = 16, .node_levels = 16, .held_levels = 4});
  EXPECT_EQ(recorded.steps, std::vector<std::string>(serial.begin(), serial.begin() + 50));
}

// Folders that cannot be read are reported in their place among those listed, and their
// files are not walked.
TEST(ListedFolderWalkTest, UnreadableFoldersAreReportedInTheirPlace) {
  namespace fs = std::filesystem;
  TempDir dir;
  fs::permissions(dir.path(), fs::perms(0755));
  for (int i = 0; i < 40; ++i) {
    const std::string folder = "tree/d" + std::to_string(10 + i);
    fs::create_directories(dir.Name(folder + "/inner"));
    dir.Write(folder + "/inner/f", TextBytes(3));
    if (i % 7 == 3) fs::permissions(dir.Name(folder + "/inner"), fs::perms::none);
  }
  fs::create_directories(dir.Name("tree/locked"));
  dir.Write("tree/locked/secret", TextBytes(3));
  fs::permissions(dir.Name("tree/locked"), fs::perms::none);
  fs::permissions(dir.Name("tree"), fs::perms(0755));
  const std::string root = dir.Name("tree");
  // As an ordinary user, for whom the locked folders are locked; each walk's steps one a line.
  const auto walk_as_nobody = [&](bool listed) {
    return testing::RunChild(
        [&] {
          Recorded recorded;
          const auto on_file = [&](const WalkedFile& file) { return recorded.OnFile(file); };
          const auto on_unreadable = [&](const std::string& path) { recorded.OnUnreadable(path); };
          if (listed) {
            WalkFolderListedAhead(
                root, on_file, on_unreadable,
                {.listers = 3, .most_ahead = 4, .node_levels = 16, .held_levels = 4});
          } else {
            WalkFolder(root, on_file, on_unreadable, 4);
          }
          for (const std::string& step : recorded.steps) std::printf("%s\n", step.c_str());
          return 0;
        },
        {.as_nobody = true});
  };
  const testing::ProcessResult serial = walk_as_nobody(false);
  ASSERT_EQ(serial.status, 0) << serial.err;
  EXPECT_NE(serial.out.find("unreadable " + root + "/d13/inner\n"), std::string::npos);
  EXPECT_NE(serial.out.find("unreadable " + root + "/locked\n"), std::string::npos);
  const testing::ProcessResult listed = walk_as_nobody(true);
  ASSERT_EQ(listed.status, 0) << listed.err;
  EXPECT_EQ(listed.out, serial.out);
}

}  // namespace
}  // namespace qorvinta
