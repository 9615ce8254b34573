#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <filesystem>

#include "cli/folder_walk.h"
#include "tests/cli/cli_runner.h"
#include "tests/cli/deep_tree.h"
#include "tests/support/byte_fixtures.h"
#include "tests/support/temp_dir.h"

namespace qorvinta {
namespace {

using testing::BinaryBytes;
using testing::ChildSetup;
using testing::Locale;
using testing::Placed;
using testing::ProcessResult;
using testing::RunCli;
using testing::RunProgram;
using testing::Stdout;
using testing::TempDir;
using testing::TextBytes;

class CliFolderWalkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    namespace fs = std::filesystem;
    fs::permissions(dir.path(), fs::perms(0755));
    root = dir.Name("tree");
    fs::create_directory(root);
    dir.Write("tree/.hidden", TextBytes(10));
    dir.Write("tree/B.txt", TextBytes(10));
    fs::create_directories(root + "/a/deep");
    dir.Write("tree/a/deep/file", Placed(BinaryBytes(20), 1, "MZ"));
    dir.Write("tree/a/z.txt", TextBytes(10));
    dir.Write("tree/b.gif", Placed(BinaryBytes(20), 1, "GIF89a"));
    fs::create_symlink("nowhere", root + "/dangling");
    fs::create_symlink("b.gif", root + "/link-to-file");
    fs::create_directory(root + "/locked");
    dir.Write("tree/locked/secret", TextBytes(10));
    fs::permissions(root + "/locked", fs::perms::none);  // root's alone
    fs::create_symlink(".", root + "/loop");             // a link to a folder is not walked
    fs::create_symlink("..", root + "/a/up");
    ASSERT_EQ(::mkfifo((root + "/pipe").c_str(), 0644), 0);  // never opened
    dir.Write("tree/\xc3\xa9.txt", TextBytes(10));           // after every ASCII name
    // Alike in their first eight bytes, where most names differ: the rest orders them.
    for (const char* name : {"tree/samename-b", "tree/samename", "tree/samename-a"}) {
      dir.Write(name, TextBytes(10));
    }
  }

  // The walk as an ordinary user sees it, one stream for records and messages.
  std::string Expected() const {
    return "1\t" + root + "/.hidden\n1\t" + root + "/B.txt\n105\t" + root + "/a/deep/file\n1\t" +
           root + "/a/z.txt\n108\t" + root + "/b.gif\n108\t" + root +
           "/link-to-file\nqorvinta-identify: " + root + "/locked: cannot read the folder\n1\t" +
           root + "/samename\n1\t" + root + "/samename-a\n1\t" + root + "/samename-b\n1\t" + root +
           "/\xc3\xa9.txt\n";
  }

  Locale english{"C.UTF-8"};
  TempDir dir;
  std::string root;
};

TEST_F(CliFolderWalkTest, WalksEveryOrdinaryFileInByteOrderTheSameForAnyJobCount) {
  for (const char* jobs : {"-j1", "-j8"}) {
    const ProcessResult r = RunProgram({"--kind", "-r", jobs, root},
                                       ChildSetup{.out = Stdout::SameAsStderr, .as_nobody = true});
    EXPECT_EQ(r.status, 1) << jobs;
    EXPECT_EQ(r.err, Expected()) << jobs;
  }
}

// Where no thread can be started (an ordinary user at the limit of processes), the walk and
// the classification run on the program's own thread, with the same records.
TEST_F(CliFolderWalkTest, WithoutThreadsTheWalkRunsOnTheProgramsThread) {
  for (const char* jobs : {"-j1", "-j8"}) {
    const ProcessResult r = testing::RunChild(
        [&] {
          const rlimit none{0, 0};
          if (::setrlimit(RLIMIT_NPROC, &none) != 0) return 100;
          std::vector<std::string> args{"qorvinta-identify", "--kind", "-r", jobs, root};
          std::vector<char*> argv;
          for (std::string& a : args) argv.push_back(a.data());
          argv.push_back(nullptr);
          // One stream for records and messages, in their order.
          return RunIdentifyCli(static_cast<int>(args.size()), argv.data(), stdout, stdout);
        },
        {.as_nobody = true});
    EXPECT_EQ(r.status, 1) << jobs << r.failure;
    EXPECT_EQ(r.out, Expected()) << jobs;
  }
}

TEST_F(CliFolderWalkTest, FoldersFromAListAndTheCommandLineAreWalkedInTheirPlace) {
  const std::string list = dir.Write("list", root + "/a/\n" + root + "/b.gif\n");
  const ProcessResult r = RunCli({"--kind", "--recursive", "-f", list, root + "/a/deep"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "105\t" + root + "/a/deep/file\n1\t" + root + "/a/z.txt\n108\t" + root +
                       "/b.gif\n105\t" + root + "/a/deep/file\n");
  EXPECT_EQ(r.err, "");
}

TEST_F(CliFolderWalkTest, WithoutRecursiveAFolderIsReported) {
  const ProcessResult r = RunCli({"--kind", root + "/a", root + "/b.gif"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "108\t" + root + "/b.gif\n");
  EXPECT_EQ(r.err, "qorvinta-identify: " + root + "/a: is a folder\n");
}

TEST_F(CliFolderWalkTest, AFolderThatCannotBeReadAtTheTopIsReported) {
  const ProcessResult r = RunProgram({"--kind", "-r", root + "/locked", root + "/b.gif"},
                                     ChildSetup{.as_nobody = true});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "108\t" + root + "/b.gif\n");
  EXPECT_EQ(r.err, "qorvinta-identify: " + root + "/locked: cannot read the folder\n");
}

// Folders moved while the walk is inside them. The walk climbs back to where it came from,
// not to a folder's new parent, whether it climbs by ".." or holds the levels open. A folder
// that can be reached neither by ".." nor by its path any more is passed over, and the walk
// goes on above it: the folders held open are kept, not given up with it. A folder that is
// held itself is climbed back to as it is, wherever it went.
TEST(FolderWalkTest, FoldersMovedDuringTheWalk) {
  using Moves = std::vector<std::pair<std::string, std::string>>;
  struct Case {
    Moves moves;  // done once the walk has found a/b/c/f
    std::size_t held_levels;
    bool b_passed_over;
  };
  const Moves c_away{{"a/b/c", "elsewhere/c"}};
  const Moves c_away_b_renamed{{"a/b/c", "elsewhere/c"}, {"a/b", "a/b2"}};
  for (const auto& [moves, held_levels, b_passed_over] :
       {Case{c_away, 0, false}, Case{c_away, 4, false}, Case{c_away_b_renamed, 0, true},
        Case{c_away_b_renamed, 1, true}, Case{c_away_b_renamed, 4, false}}) {
    TempDir dir;
    const std::string root = dir.Name("root");
    std::filesystem::create_directories(root + "/a/b/c");
    std::filesystem::create_directories(root + "/a/z");
    std::filesystem::create_directories(root + "/elsewhere");
    dir.Write("root/a/b/c/f", TextBytes(3));
    dir.Write("root/a/z/g", TextBytes(3));
    std::vector<std::string> files;
    std::vector<std::string> unreadable;
    WalkFolder(
        root + "/a",
        [&](const WalkedFile& file) {
          files.push_back(file.path);
          if (!file.path.ends_with("/f")) return true;
          for (const auto& [from, to] : moves) {
            std::filesystem::rename(root + "/" + from, root + "/" + to);
          }
          return true;
        },
        [&](const std::string& folder) { unreadable.push_back(folder); }, held_levels);
    const std::string which =
        std::to_string(moves.size()) + " moves, held " + std::to_string(held_levels);
    EXPECT_EQ(files, (std::vector<std::string>{root + "/a/b/c/f", root + "/a/z/g"})) << which;
    EXPECT_EQ(unreadable,
              b_passed_over ? std::vector<std::string>{root + "/a/b"} : std::vector<std::string>{})
        << which;
  }
}

// Each file waits in its open folder until its result is handed over: a tree of more folders
// than the program may hold open is walked all the same.
TEST(CliWideFolderWalkTest, MoreFoldersThanDescriptorsAreWalked) {
  const Locale english("C.UTF-8");
  TempDir dir;
  std::string expected;
  for (int i = 100; i < 400; ++i) {
    const std::string folder = "tree/" + std::to_string(i);
    std::filesystem::create_directories(dir.Name(folder));
    expected += "1\t" + dir.Write(folder + "/f", TextBytes(10)) + "\n";
  }
  for (const char* jobs : {"-j1", "-j4"}) {
    const ProcessResult r =
        RunProgram({"--kind", "-r", jobs, dir.Name("tree")}, ChildSetup{.max_open_files = 32});
    EXPECT_EQ(r.status, 0) << jobs << r.err.substr(0, 200);
    EXPECT_EQ(r.out, expected) << jobs;
  }
}

// A tree deeper than the descriptors the program may hold, with paths longer than the system
// takes, walked to its bottom and back up.
TEST(CliDeepFolderWalkTest, NeitherDepthNorPathLengthLimitsTheWalk) {
  const Locale english("C.UTF-8");
  TempDir dir;
  const std::string root = dir.Name("deep");
  ASSERT_EQ(::mkdir(root.c_str(), 0755), 0);
  dir.Write("deep/z.txt", TextBytes(10));  // after the deep branch
  int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY);
  std::string path = root;
  std::string middle;
  const auto write_at = [](int folder, const char* name, const testing::Bytes& bytes) {
    const int file = ::openat(folder, name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_EQ(::write(file, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(file);
  };
  for (int level = 0; level < 60; ++level) {
    const std::string name = std::to_string(100 + level) + std::string(96, 'x');
    ASSERT_EQ(::mkdirat(fd, name.c_str(), 0755), 0);
    const int child = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY);
    ::close(fd);
    fd = child;
    path += "/" + name;
    if (level == 20) {
      write_at(fd, "middle.txt", TextBytes(10));
      middle = path + "/middle.txt";
    }
  }
  write_at(fd, "bottom", Placed(BinaryBytes(20), 1, "MZ"));
  ::close(fd);
  const std::string bottom = path + "/bottom";
  ASSERT_GT(bottom.size(), static_cast<std::size_t>(PATH_MAX));

  const ProcessResult r = RunProgram({"--kind", "-r", root}, ChildSetup{.max_open_files = 24});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // A folder's subfolder ("121...") comes before its "middle.txt", in byte order.
  EXPECT_EQ(r.out, "105\t" + bottom + "\n1\t" + middle + "\n1\t" + root + "/z.txt\n");

  testing::RemoveBelow(root);
}

// The system takes a path of at most PATH_MAX - 1 bytes: files whose paths lie just below,
// at and just above that length are found, identified, renamed and renamed back alike.
TEST(CliDeepFolderWalkTest, PathsAroundTheLongestTheSystemTakes) {
  const Locale english("C.UTF-8");
  TempDir dir;
  const std::string root = dir.Name("deep");
  ASSERT_EQ(::mkdir(root.c_str(), 0755), 0);
  int levels = 1;
  while (dir.Name("deep").size() + 101 * levels < 3900) ++levels;
  {
    const testing::DeepFolder deep(root, levels);
    ASSERT_GE(deep.path().size(), 3900u);
    ASSERT_LT(deep.path().size(), 4001u);
    std::string expected_kinds;
    std::string expected_fix;
    std::vector<std::string> renamed;
    char letter = 'a';
    for (const std::size_t length : {PATH_MAX - 1, PATH_MAX, PATH_MAX + 1}) {
      // Byte order of the names is the order of their lengths.
      const std::string name = std::string(length - deep.path().size() - 1 - 4, letter++) + ".txt";
      const std::string path = deep.path() + "/" + name;
      ASSERT_EQ(path.size(), length);
      ASSERT_TRUE(deep.Write(name.c_str(), Placed(BinaryBytes(20), 1, "GIF89a")));
      renamed.push_back(name.substr(0, name.size() - 4) + ".gif");
      expected_kinds += "108\t" + path + "\n";
      expected_fix += path + " -> " + deep.path() + "/" + renamed.back() + "\n";
    }
    const ProcessResult kinds = RunCli({"--kind", "-r", root});
    EXPECT_EQ(kinds.status, 0) << kinds.err;
    EXPECT_EQ(kinds.out, expected_kinds);

    const std::string journal = dir.Name("journal");
    const ProcessResult fix = RunCli({"--fix", "-r", "--journal", journal, root});
    EXPECT_EQ(fix.status, 0) << fix.err;
    EXPECT_EQ(fix.out, expected_fix);
    for (const std::string& name : renamed) EXPECT_TRUE(deep.Exists(name.c_str())) << name.size();

    const ProcessResult undo = RunCli({"--undo", journal});
    EXPECT_EQ(undo.status, 0) << undo.err;
    EXPECT_EQ(RunCli({"--kind", "-r", root}).out, expected_kinds);
  }
  testing::RemoveBelow(root);
}

// A walk hands the classifier the names a list of the same files would, in the same order,
// whatever the job count: hidden files, names with a line feed or bytes that are not UTF-8,
// names that sort around '/', links, an unreadable folder, and more files than several
// batches and handovers of the walk hold.
TEST(CliWalkAgainstListTest, WalkAndListGiveTheSameRecordsForAnyJobCount) {
  namespace fs = std::filesystem;
  TempDir dir;
  fs::permissions(dir.path(), fs::perms(0755));
  const std::string root = dir.Name("tree");
  for (const char* folder :
       {"tree/a", "tree/a-b", "tree/a.c", "tree/.hid", "tree/\xff", "tree/locked"}) {
    fs::create_directories(dir.Name(folder));
  }
  for (int i = 0; i < 700; ++i) {
    dir.Write("tree/a/f" + std::to_string(i),
              i % 3 == 0 ? Placed(BinaryBytes(20), 1, "MZ") : TextBytes(5 + i % 7));
    dir.Write("tree/a-b/g" + std::to_string(i), Placed(BinaryBytes(20), 1, "GIF89a"));
  }
  dir.Write("tree/a.c/.dot", TextBytes(4));
  dir.Write("tree/.hid/line\nfeed", TextBytes(4));
  dir.Write("tree/\xff/\xfe.bin", BinaryBytes(30));
  dir.Write("tree/locked/secret", TextBytes(4));
  fs::create_symlink("a/f1", root + "/to-file");
  fs::create_symlink("a", root + "/to-folder");
  fs::create_symlink("nowhere", root + "/dangling");
  fs::permissions(root + "/locked", fs::perms::none);
  const ChildSetup as_nobody{.as_nobody = true};

  const ProcessResult walked = RunProgram({"--kind", "--print0", "-r", "-j1", root}, as_nobody);
  ASSERT_EQ(walked.status, 1);
  EXPECT_EQ(walked.err, "qorvinta-identify: " + root + "/locked: cannot read the folder\n");
  // The list: the names the walk gave, each once, in its order.
  std::string list;
  std::size_t records = 0;
  for (std::size_t begin = 0; begin < walked.out.size(); ++records) {
    const std::size_t end = walked.out.find('\0', begin);
    ASSERT_NE(end, std::string::npos);
    const std::size_t tab = walked.out.find('\t', begin);
    list.append(walked.out, tab + 1, end + 1 - (tab + 1));
    begin = end + 1;
  }
  EXPECT_EQ(records, 1404u);
  const std::string list_file = dir.Write("list", list);
  fs::permissions(list_file, fs::perms(0644));

  for (const char* jobs : {"-j1", "-j2", "-j15"}) {
    const ProcessResult r = RunProgram({"--kind", "--print0", "-r", jobs, root}, as_nobody);
    EXPECT_EQ(r.out, walked.out) << "-r " << jobs;
    EXPECT_EQ(r.err, walked.err) << "-r " << jobs;
    const ProcessResult l =
        RunProgram({"--kind", "--print0", "-0", "-f", list_file, jobs}, as_nobody);
    EXPECT_EQ(l.status, 0) << jobs << l.err;
    EXPECT_EQ(l.out, walked.out) << "-f " << jobs;
  }
}

}  // namespace
}  // namespace qorvinta
