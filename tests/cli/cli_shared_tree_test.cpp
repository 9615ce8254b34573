// The fix mode on a tree that someone else may change while it runs: every file below a
// folder is read and renamed where the walk found it, never where a path leads later.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/cli/cli_runner.h"
#include "tests/support/byte_fixtures.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace qorvinta {
namespace {

namespace fs = std::filesystem;
using testing::BinaryBytes;
using testing::Locale;
using testing::Placed;
using testing::ProcessResult;
using testing::ReadText;
using testing::RunCli;
using testing::TempDir;
using testing::TextBytes;

// Waits until everything written to the FIFO has been read from it.
bool WaitUntilTaken(int fifo) {
  for (int round = 0; round < 20000; ++round) {
    int waiting = 0;
    if (::ioctl(fifo, FIONREAD, &waiting) != 0) return false;
    if (waiting == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

// Feeds a list to the program through a FIFO, one line at a time. A line is written only
// once the line before it has been read: the program has then done everything it does with
// the name before it asks for the next one. After the last line, `meanwhile` runs, and the
// list ends.
class ListThroughFifo {
 public:
  ListThroughFifo(std::string path, std::vector<std::string> lines, std::function<void()> meanwhile)
      : path_(std::move(path)) {
    if (::mkfifo(path_.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed");
    writer_ = std::thread([this, lines = std::move(lines), meanwhile = std::move(meanwhile)] {
      const int fifo = ::open(path_.c_str(), O_WRONLY | O_CLOEXEC);
      if (fifo < 0) return;
      for (const std::string& line : lines) {
        const std::string text = line + "\n";
        fed_ = ::write(fifo, text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
               WaitUntilTaken(fifo) && fed_;
      }
      meanwhile();
      ::close(fifo);
    });
  }
  ~ListThroughFifo() { writer_.join(); }

  const std::string& path() const { return path_; }
  // After the program has read the list to its end: whether each line was taken in turn.
  bool Fed() {
    writer_.join();
    writer_ = std::thread([] {});
    return fed_;
  }

 private:
  std::string path_;
  std::thread writer_;
  bool fed_ = true;
};

// A tree with a folder that someone swaps for a symbolic link to a folder outside the tree
// once the program has taken the names: the file in the folder is a GIF, the one outside (of
// the same name) a program.
class SharedTree {
 public:
  SharedTree() {
    fs::create_directories(dir.Name("outside"));
    fs::create_directories(dir.Name("tree/sub"));
    dir.Write("tree/sub/secret.txt", Placed(BinaryBytes(40), 1, "GIF89a"));
    dir.Write("outside/secret.txt", Placed(BinaryBytes(40), 1, "MZ"));
    plain = dir.Write("plain.txt", TextBytes(20));
  }

  std::string Name(const std::string& name) const { return dir.Name(name); }

  // Runs the program on the list of names (in the temporary folder), the folder swapped once
  // the program has taken them.
  ProcessResult RunWithSwap(std::vector<std::string> args, const std::vector<std::string>& names) {
    std::vector<std::string> lines;
    for (const std::string& name : names) lines.push_back(dir.Name(name));
    lines.push_back(plain);
    ListThroughFifo list(dir.Name("list"), lines, [this] {
      fs::rename(dir.Name("tree/sub"), dir.Name("tree/sub.real"));
      fs::create_directory_symlink("../outside", dir.Name("tree/sub"));
    });
    args.push_back("-f");
    args.push_back(list.path());
    const ProcessResult r = RunCli(args);
    EXPECT_TRUE(list.Fed());
    return r;
  }

  // Nothing outside the tree was renamed.
  void ExpectOutsideUntouched() const {
    EXPECT_TRUE(fs::exists(dir.Name("outside/secret.txt")));
    EXPECT_FALSE(fs::exists(dir.Name("outside/secret.exe")));
  }

  TempDir dir;
  std::string plain;  // the last name of every list: nothing to print or rename
};

class CliSharedTreeTest : public ::testing::Test {
 protected:
  Locale english{"C.UTF-8"};
  TempDir state;
  testing::ScopedEnv state_home{"XDG_STATE_HOME", state.path().string()};
};

TEST_F(CliSharedTreeTest, AWalkReadsTheFilesOfTheFolderItListed) {
  SharedTree tree;
  const ProcessResult r = tree.RunWithSwap({"--kind", "-r"}, {"tree"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "108\t" + tree.Name("tree/sub/secret.txt") + "\n1\t" + tree.plain + "\n");
}

TEST_F(CliSharedTreeTest, FixRenamesInTheFolderItWalkedOrWasNamed) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string name;  // in the list
  };
  const Case cases[] = {
      {"walked", {"-r", "--fix"}, "tree"},
      {"named one by one", {"--fix"}, "tree/sub/secret.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SharedTree tree;
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--journal", tree.Name("fix.journal")});
    const ProcessResult r = tree.RunWithSwap(args, {c.name});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              tree.Name("tree/sub/secret.txt") + " -> " + tree.Name("tree/sub/secret.gif") + "\n");
    tree.ExpectOutsideUntouched();
    EXPECT_TRUE(fs::exists(tree.Name("tree/sub.real/secret.gif")));
    EXPECT_FALSE(fs::exists(tree.Name("tree/sub.real/secret.txt")));

    // The journal names the file that was renamed: with the folder back in its place, the
    // undo finds it.
    fs::remove(tree.Name("tree/sub"));
    fs::rename(tree.Name("tree/sub.real"), tree.Name("tree/sub"));
    const ProcessResult undo = RunCli({"--undo", tree.Name("fix.journal")});
    EXPECT_EQ(undo.status, 0) << undo.err;
    EXPECT_TRUE(fs::exists(tree.Name("tree/sub/secret.txt")));
  }
}

}  // namespace
}  // namespace qorvinta
