#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "tests/cli/cli_runner.h"
#include "tests/support/byte_fixtures.h"
#include "tests/support/temp_dir.h"

namespace qorvinta {
namespace {

using testing::BinaryBytes;
using testing::Locale;
using testing::Placed;
using testing::ProcessResult;
using testing::ProcessSetup;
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
    fs::permissions(root + "/locked", fs::perms(0700));  // root's alone
    fs::create_symlink(".", root + "/loop");             // a link to a folder is not walked
    fs::create_symlink("..", root + "/a/up");
    ASSERT_EQ(::mkfifo((root + "/pipe").c_str(), 0644), 0);  // never opened
    dir.Write("tree/\xc3\xa9.txt", TextBytes(10));           // after every ASCII name
  }

  // The walk as an ordinary user sees it, one stream for records and messages.
  std::string Expected() const {
    return "1\t" + root + "/.hidden\n1\t" + root + "/B.txt\n105\t" + root + "/a/deep/file\n1\t" +
           root + "/a/z.txt\n108\t" + root + "/b.gif\n108\t" + root +
           "/link-to-file\nqorvinta-identify: " + root + "/locked: cannot read the folder\n1\t" +
           root + "/\xc3\xa9.txt\n";
  }

  Locale english{"C.UTF-8"};
  TempDir dir;
  std::string root;
};

TEST_F(CliFolderWalkTest, WalksEveryOrdinaryFileInByteOrderTheSameForAnyJobCount) {
  for (const char* jobs : {"-j1", "-j8"}) {
    const ProcessResult r = RunProgram(
        {"--kind", "-r", jobs, root}, ProcessSetup{.out = Stdout::SameAsStderr, .as_nobody = true});
    EXPECT_EQ(r.status, 1) << jobs;
    EXPECT_EQ(r.err, Expected()) << jobs;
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
                                     ProcessSetup{.as_nobody = true});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "108\t" + root + "/b.gif\n");
  EXPECT_EQ(r.err, "qorvinta-identify: " + root + "/locked: cannot read the folder\n");
}

}  // namespace
}  // namespace qorvinta
