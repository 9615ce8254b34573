#include "cli/batch_classifier.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cli/folder_releaser.h"
#include "tests/support/byte_fixtures.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace qorvinta {
namespace {

using testing::BinaryBytes;
using testing::CompoundBytes;
using testing::Placed;
using testing::TempDir;
using testing::TextBytes;

using Results = std::vector<std::pair<std::string, std::int16_t>>;

Results ClassifyAll(unsigned jobs, const std::vector<std::string>& names) {
  Results results;
  BatchClassifier classifier(
      jobs, [&](const std::string& name, const OpenFolder*, const FileResult& result) {
        results.emplace_back(name, result.kind);
      });
  for (const std::string& name : names) classifier.Add(name);
  classifier.Finish();
  return results;
}

// Files of several kinds in two folders, and names that denote no file.
class BatchClassifierTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directory(dir.Name("sub"));
    expected[dir.Write("memo.txt", TextBytes(50))] = 1;
    expected[dir.Write("picture", Placed(BinaryBytes(60), 1, "GIF89a"))] = 108;
    expected[dir.Write("sub/book.bin", Placed(CompoundBytes(9000), 3000, "Microsoft Excel"))] = 113;
    expected[dir.Write("sub/prog", Placed(BinaryBytes(60), 1, "MZ"))] = 105;
    expected[dir.Write("sub/other", BinaryBytes(60))] = 0;
    expected[dir.Name("missing")] = NotAFile;
    expected[dir.Name("sub")] = NotAFile;
    expected[""] = NotAFile;
  }

  // count names cycling through the fixtures with a stride, so that names of one folder
  // follow each other sometimes and sometimes not.
  std::vector<std::string> Names(std::size_t count) const {
    std::vector<std::string> all;
    for (const auto& [name, kind] : expected) all.push_back(name);
    std::vector<std::string> names;
    for (std::size_t i = 0; i < count; ++i) names.push_back(all[(i * 3 + i / 7) % all.size()]);
    return names;
  }

  Results Expected(const std::vector<std::string>& names) const {
    Results results;
    for (const std::string& name : names) results.emplace_back(name, expected.at(name));
    return results;
  }

  TempDir dir;
  std::map<std::string, std::int16_t> expected;
};

// More names than several batches hold, so that batches are classified while earlier ones
// are handed over; every job count gives the same results in the same order.
TEST_F(BatchClassifierTest, ResultsInTheOrderOfTheNamesForAnyJobCount) {
  for (const std::size_t count :
       {std::size_t{0}, std::size_t{1}, std::size_t{33}, std::size_t{4096}, std::size_t{20000}}) {
    const std::vector<std::string> names = Names(count);
    const Results wanted = Expected(names);
    for (const unsigned jobs : {1u, 2u, 15u, 64u}) {
      ASSERT_EQ(ClassifyAll(jobs, names), wanted) << count << " names, " << jobs << " jobs";
    }
  }
}

TEST_F(BatchClassifierTest, FinishHandsOverEverythingAndMoreNamesMayFollow) {
  const std::vector<std::string> names = Names(9000);
  Results results;
  BatchClassifier classifier(
      4, [&](const std::string& name, const OpenFolder*, const FileResult& result) {
        results.emplace_back(name, result.kind);
      });
  for (std::size_t i = 0; i < 5000; ++i) classifier.Add(names[i]);
  classifier.Finish();
  EXPECT_EQ(results, Expected({names.begin(), names.begin() + 5000}));
  for (std::size_t i = 5000; i < names.size(); ++i) classifier.Add(names[i]);
  classifier.Finish();
  EXPECT_EQ(results, Expected(names));
}

// The workers' descriptor tables start as copies of the process's: a worker must not keep a
// pipe of the caller's open after the caller closes its end, and the caller's table is left
// as it was found once the classifier is gone.
TEST_F(BatchClassifierTest, WorkersHoldNoDescriptorOfTheCaller) {
  int pipe_ends[2];
  ASSERT_EQ(::pipe2(pipe_ends, O_CLOEXEC), 0);
  const auto open_descriptors = [] {
    return std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                         std::filesystem::directory_iterator());
  };
  const auto before = open_descriptors();
  Results results;
  {
    BatchClassifier classifier(
        8, [&](const std::string& name, const OpenFolder*, const FileResult& result) {
          results.emplace_back(name, result.kind);
        });
    for (const std::string& name : Names(20000)) classifier.Add(name);
    classifier.Finish();
    // The workers are still there: the write end is closed only when no copy is left.
    ::close(pipe_ends[1]);
    pollfd hang_up{pipe_ends[0], POLLIN, 0};
    ASSERT_EQ(::poll(&hang_up, 1, 10000), 1) << "a worker keeps the pipe open";
    EXPECT_TRUE(hang_up.revents & POLLHUP);
  }
  EXPECT_EQ(results.size(), 20000u);
  EXPECT_EQ(open_descriptors(), before - 1);
  EXPECT_NE(::fcntl(pipe_ends[0], F_GETFD), -1);
  ::close(pipe_ends[0]);
}

// A folder "a" holding a GIF named "pic", open.
SharedFolder FolderWithAGif(const TempDir& dir) {
  std::filesystem::create_directory(dir.Name("a"));
  dir.Write("a/pic", Placed(BinaryBytes(60), 1, "GIF89a"));
  return OpenFolderAt(dir.Name("a"));
}

// Makes pidfd_getfd fail for this process from now on, as a kernel without it or a seccomp
// policy does; false where that cannot be done.
bool WithoutDescriptorCopies() {
#if defined(__x86_64__) && defined(SYS_pidfd_getfd)
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_pidfd_getfd, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
  return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
#else
  return false;
#endif
}

// Names of an open folder are looked up in that folder, by every thread, whatever becomes of
// the path that led to it: here the folder is moved away and another takes its name.
TEST(BatchClassifierFolderTest, NamesOfAnOpenFolderAreLookedUpThereWhateverBecomesOfItsPath) {
  TempDir dir;
  const SharedFolder folder = FolderWithAGif(dir);
  ASSERT_TRUE(folder);
  std::filesystem::rename(dir.Name("a"), dir.Name("moved"));
  std::filesystem::create_directory(dir.Name("a"));
  dir.Write("a/pic", TextBytes(60));
  for (const unsigned jobs : {1u, 4u, 15u}) {
    std::vector<std::int16_t> kinds;
    BatchClassifier classifier(
        jobs,
        [&](const std::string&, const OpenFolder* in, const FileResult& result) {
          EXPECT_EQ(in, folder.get());
          kinds.push_back(result.kind);
        },
        {}, BatchClassifier::Folders::Open);
    for (int i = 0; i < 3000; ++i) classifier.Add(dir.Name("a/pic"), folder);
    classifier.Finish();
    EXPECT_EQ(kinds, std::vector<std::int16_t>(3000, 108)) << jobs << " jobs";
  }
}

// A worker that cannot reach a folder (here a descriptor that is no folder at all) leaves its
// names to the caller's thread, which looks them up where they were added; the slots they
// take held results of other names before. Workers copy a folder's descriptor where the
// system lets them, and that copy of a file reaches it: only without copies (reopened
// through /proc, which takes folders alone) are the names left to the caller's thread.
TEST(BatchClassifierFolderTest, NamesAWorkerCannotReachAreClassifiedByTheCallersThread) {
  for (const bool copies : {true, false}) {
    SCOPED_TRACE(copies ? "with descriptor copies" : "reopened through /proc");
    TempDir dir;
    const SharedFolder folder = FolderWithAGif(dir);
    ASSERT_TRUE(folder);
    const int file = ::open(dir.Name("a/pic").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(file, 0);
    const SharedFolder not_a_folder = std::make_shared<const OpenFolder>(file);
    const testing::ProcessResult r = testing::RunChild([&] {
      if (!copies && !WithoutDescriptorCopies()) return 125;
      std::vector<std::int16_t> kinds;
      BatchClassifier classifier(
          8,
          [&](const std::string&, const OpenFolder*, const FileResult& result) {
            kinds.push_back(result.kind);
          },
          {}, BatchClassifier::Folders::Open);
      for (int i = 0; i < 20000; ++i) classifier.Add(dir.Name("a/pic"), folder);
      for (int i = 0; i < 20000; ++i) classifier.Add(dir.Name("a/pic"), not_a_folder);
      classifier.Finish();
      std::vector<std::int16_t> wanted(20000, 108);
      wanted.resize(40000, NotAFile);
      return kinds == wanted ? 0 : 1;
    });
    if (r.status == 125) GTEST_SKIP() << "cannot take descriptor copies away here";
    EXPECT_EQ(r.status, 0) << r.failure;
  }
}

bool IsOpen(int fd) {
  return ::fcntl(fd, F_GETFD) != -1;
}

// A folder stays open until every one of its names is handed over, with or without a releaser
// to let go of it, though the caller let go of it as soon as its names were added: here every
// name of the first of two folders, a batch apart and within one.
TEST(BatchClassifierFolderTest, AFolderStaysOpenUntilItsLastNameIsHandedOver) {
  TempDir dir;
  for (const bool released : {false, true}) {
    SCOPED_TRACE(released ? "let go of by a releaser" : "let go of by the caller's thread");
    std::optional<FolderReleaser> releaser;
    if (released) releaser.emplace(4);
    std::vector<std::string> seen;
    BatchClassifier classifier(
        1,
        [&](const std::string& name, const OpenFolder* in, const FileResult& result) {
          ASSERT_NE(in, nullptr) << name;
          EXPECT_TRUE(IsOpen(in->fd())) << name;
          EXPECT_EQ(result.kind, 108) << name;
          seen.push_back(name);
        },
        {}, BatchClassifier::Folders::Open);
    if (releaser) classifier.ReleaseFoldersThrough(&*releaser);
    {
      SharedFolder first = FolderWithAGif(dir);
      ASSERT_TRUE(first);
      for (int i = 0; i < 600; ++i) classifier.Add(dir.Name("a/pic"), first);
    }
    const SharedFolder second = OpenFolderAt(dir.Name("a"));
    classifier.Add(dir.Name("a/pic"), second);
    classifier.Finish();
    EXPECT_EQ(seen.size(), 601u);
    std::filesystem::remove_all(dir.Name("a"));
  }
}

}  // namespace
}  // namespace qorvinta
