#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>

#include "tests/cli/cli_runner.h"
#include "tests/cli/deep_tree.h"
#include "tests/support/byte_fixtures.h"
#include "tests/support/temp_dir.h"

namespace qorvinta {
namespace {

namespace fs = std::filesystem;
using testing::BinaryBytes;
using testing::CompoundBytes;
using testing::Locale;
using testing::Placed;
using testing::ProcessResult;
using testing::ReadText;
using testing::RunCli;
using testing::TempDir;
using testing::TextBytes;

// Every file below a folder and its contents, by path relative to the folder.
std::map<std::string, std::string> Snapshot(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) {
      files[fs::relative(entry.path(), folder).string()] = ReadText(entry.path().string());
    }
  }
  return files;
}

class CliExtensionFixTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("XDG_STATE_HOME", state.path().c_str(), 1);
    tree = dir.Name("tree");
    fs::create_directories(tree + "/sub");
    Put("REPORT.TXT", Placed(BinaryBytes(2200), 2081, "Microsoft Word 6"));
    Put("photo.jpg", TextBytes(30));
    Put("sub/LIB.png", Placed(BinaryBytes(40), 1, "MZ"));
    Put("sub/book", Placed(CompoundBytes(6000), 3000, "Microsoft Excel"));
    Put("odd\nname \xff.jpg", TextBytes(12));
    Put("clash.txt", Placed(BinaryBytes(40), 1, "GIF89a"));
    Put("clash.gif", Placed(BinaryBytes(50), 1, "GIF87a"));  // stands where clash.txt would go
    Put("blob.txt", BinaryBytes(40));  // kind 0: nothing proves its name wrong
    Put("letter.doc", Placed(BinaryBytes(40), 1, "TOSHIBA"));
    Put("fine.gif", Placed(BinaryBytes(40), 1, "GIF89a"));
    Put("README", TextBytes(20));
    before = Snapshot(tree);
  }
  void TearDown() override { ::unsetenv("XDG_STATE_HOME"); }

  void Put(const std::string& name, const testing::Bytes& bytes) {
    dir.Write("tree/" + name, bytes);
  }
  std::string In(const std::string& name) const { return tree + "/" + name; }

  // The renames the tree calls for, in the order of the walk.
  std::string Plan() const {
    return In("REPORT.TXT") + " -> " + In("REPORT.doc") + "\n" + In("odd\nname \xff.jpg") + " -> " +
           In("odd\nname \xff.txt") + "\n" + In("photo.jpg") + " -> " + In("photo.txt") + "\n" +
           In("sub/LIB.png") + " -> " + In("sub/LIB.exe") + "\n" + In("sub/book") + " -> " +
           In("sub/book.xls") + "\n";
  }
  // What is left, and why.
  std::string Reasons() const {
    return "qorvinta-identify: " + In("clash.txt") +
           ": not renamed, this name is taken: " + In("clash.gif") +
           "\nqorvinta-identify: " + In("letter.doc") +
           ": not renamed, its kind has no extension\n";
  }

  Locale english{"C.UTF-8"};
  TempDir dir;
  TempDir state;
  std::string tree;
  std::map<std::string, std::string> before;
};

TEST_F(CliExtensionFixTest, FixThenUndoRestoresEveryNameAndLeavesTheClash) {
  const std::string journal = dir.Name("fix.journal");
  const ProcessResult fix = RunCli({"--fix", "-r", "--journal", journal, tree});
  EXPECT_EQ(fix.status, 1);  // the clash
  EXPECT_EQ(fix.out, Plan());
  EXPECT_EQ(fix.err, Reasons() + "qorvinta-identify: undo journal: " + journal + "\n");

  std::map<std::string, std::string> fixed = before;
  for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
           {"REPORT.TXT", "REPORT.doc"},
           {"photo.jpg", "photo.txt"},
           {"sub/LIB.png", "sub/LIB.exe"},
           {"sub/book", "sub/book.xls"},
           {"odd\nname \xff.jpg", "odd\nname \xff.txt"}}) {
    fixed[to] = fixed[from];
    fixed.erase(from);
  }
  EXPECT_EQ(Snapshot(tree), fixed);
  // Fixed names are not listed again.
  EXPECT_EQ(RunCli({"--mismatch", "--kind", "-r", tree}).out,
            "108\t" + In("clash.txt") + "\n104\t" + In("letter.doc") + "\n");

  // A dry run of the undo prints what the undo will do and renames nothing.
  const ProcessResult preview = RunCli({"--undo", journal, "--dry-run"});
  EXPECT_EQ(preview.status, 0);
  EXPECT_EQ(preview.err, "");
  EXPECT_EQ(Snapshot(tree), fixed);

  const ProcessResult undo = RunCli({"--undo", journal});
  EXPECT_EQ(undo.status, 0);
  EXPECT_EQ(undo.err, "");
  EXPECT_EQ(Snapshot(tree), before);
  EXPECT_NE(undo.out, "");
  EXPECT_EQ(undo.out, preview.out);

  // Nothing is left to undo the second time.
  const ProcessResult again = RunCli({"--undo", journal});
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(again.out, "");
  EXPECT_EQ(again.err, "");
  EXPECT_EQ(Snapshot(tree), before);
}

// A file whose path is longer than the system takes is renamed through its folder, and so is
// its undo.
TEST_F(CliExtensionFixTest, FixAndUndoReachFilesOfAnyPathLength) {
  const std::string root = dir.Name("deep");
  ASSERT_EQ(::mkdir(root.c_str(), 0755), 0);
  {
    const testing::DeepFolder deep(root, 45);
    const std::string old_name = deep.path() + "/pic.txt";
    const std::string new_name = deep.path() + "/pic.bmp";
    ASSERT_GT(old_name.size(), static_cast<std::size_t>(PATH_MAX));
    ASSERT_TRUE(deep.Write("pic.txt", Placed(BinaryBytes(40), 1, "BM")));

    const std::string journal = dir.Name("deep.journal");
    const ProcessResult fix = RunCli({"--fix", "-r", "--journal", journal, root});
    EXPECT_EQ(fix.status, 0) << fix.err;
    EXPECT_EQ(fix.out, old_name + " -> " + new_name + "\n");
    EXPECT_TRUE(deep.Exists("pic.bmp"));

    const ProcessResult undo = RunCli({"--undo", journal});
    EXPECT_EQ(undo.status, 0) << undo.err;
    EXPECT_EQ(undo.out, new_name + " -> " + old_name + "\n");
    EXPECT_TRUE(deep.Exists("pic.txt"));
    EXPECT_FALSE(deep.Exists("pic.bmp"));
  }
  testing::RemoveBelow(root);
}

TEST_F(CliExtensionFixTest, DryRunPrintsThePlanAndChangesNothing) {
  const ProcessResult r = RunCli({"--dry-run", "-r", tree});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, Plan());
  EXPECT_EQ(r.err, Reasons());
  EXPECT_EQ(Snapshot(tree), before);
  EXPECT_TRUE(fs::is_empty(state.path()));  // no journal
}

TEST_F(CliExtensionFixTest, TheDefaultJournalIsANewFileInTheStateFolder) {
  const ProcessResult first = RunCli({"--fix", In("REPORT.TXT")});
  const ProcessResult second = RunCli({"--fix", In("photo.jpg")});
  std::vector<std::string> journals;
  for (const auto& entry : fs::directory_iterator(state.path() / "qorvinta")) {
    journals.push_back(entry.path().string());
  }
  ASSERT_EQ(journals.size(), 2u);
  for (const std::string& journal : journals) {
    const std::string said = "qorvinta-identify: undo journal: " + journal + "\n";
    EXPECT_TRUE(first.err == said || second.err == said) << journal;
  }
  EXPECT_EQ(RunCli({"--undo", journals[0]}).status, 0);
  EXPECT_EQ(RunCli({"--undo", journals[1]}).status, 0);
  EXPECT_EQ(Snapshot(tree), before);

  // Without XDG_STATE_HOME (or with a relative one), under the home folder.
  const TempDir home;
  const std::string real_home = std::getenv("HOME") ? std::getenv("HOME") : "/root";
  ::setenv("HOME", home.path().c_str(), 1);
  ::setenv("XDG_STATE_HOME", "relative/state", 1);
  EXPECT_EQ(RunCli({"--fix", In("REPORT.TXT")}).status, 0);
  EXPECT_EQ(std::distance(fs::directory_iterator(home.path() / ".local/state/qorvinta"),
                          fs::directory_iterator()),
            1);
  ::setenv("HOME", real_home.c_str(), 1);
}

// A run killed at any moment leaves a journal that undoes exactly the renames that happened:
// each entry reaches the disk before its rename, so a journal cut inside an entry means that
// rename never started.
TEST_F(CliExtensionFixTest, AJournalCutShortStillUndoesWhatWasRenamed) {
  const std::string journal = dir.Name("fix.journal");
  RunCli({"--fix", "-r", "--journal", journal, tree});
  const std::string full = ReadText(journal);
  const std::vector<std::pair<std::string, std::string>> renames = {
      {"REPORT.TXT", "REPORT.doc"},
      {"odd\nname \xff.jpg", "odd\nname \xff.txt"},
      {"photo.jpg", "photo.txt"},
      {"sub/LIB.png", "sub/LIB.exe"},
      {"sub/book", "sub/book.xls"}};
  // Where each entry of the journal ends.
  std::vector<std::size_t> ends;
  for (const auto& [from, to] : renames) {
    const std::size_t at = full.find(In(to) + "\n");
    ASSERT_NE(at, std::string::npos) << to;
    ends.push_back(at + In(to).size() + 1);
  }
  const std::string cut = dir.Name("cut.journal");
  for (std::size_t length = 0; length <= full.size(); ++length) {
    // The state of the tree when the run was killed with this much of the journal written.
    for (std::size_t i = 0; i < renames.size(); ++i) {
      if (ends[i] > length) fs::rename(In(renames[i].second), In(renames[i].first));
    }
    dir.Write("cut.journal", full.substr(0, length));
    const ProcessResult undo = RunCli({"--undo", cut});
    EXPECT_EQ(Snapshot(tree), before) << "cut after " << length << " bytes";
    // A cut inside the header leaves no journal to read.
    EXPECT_EQ(undo.status, length < full.find('\n') + 1 ? 1 : 0) << length << undo.err;
    for (const auto& [from, to] : renames) fs::rename(In(from), In(to));
  }
}

// The rename waits for its journal entry: when the entry cannot be written, nothing is
// renamed.
TEST_F(CliExtensionFixTest, NoRenameWithoutItsJournalEntry) {
  const std::string journal = dir.Name("small.journal");
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Room for the journal's first line and nothing more.
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{40, 40};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::string a0 = "qorvinta-identify", a1 = "--fix", a2 = "--journal", a3 = journal,
                a4 = In("REPORT.TXT");
    char* argv[] = {a0.data(), a1.data(), a2.data(), a3.data(), a4.data(), nullptr};
    std::FILE* sink = std::fopen("/dev/null", "w");
    ::_exit(RunIdentifyCli(5, argv, sink, sink));
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
  EXPECT_EQ(Snapshot(tree), before);

  // A journal that exists already is never written over, and nothing is renamed.
  const std::string taken = dir.Write("taken.journal", std::string("keep me"));
  const ProcessResult r = RunCli({"--fix", "--journal", taken, In("REPORT.TXT"), In("photo.jpg")});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "qorvinta-identify: " + taken +
                       ": this undo journal exists already; nothing is renamed\n");
  EXPECT_EQ(ReadText(taken), "keep me");
  EXPECT_EQ(Snapshot(tree), before);
}

TEST_F(CliExtensionFixTest, UndoLeavesWhatItCannotRenameBackAndSaysWhy) {
  const std::string journal = dir.Name("fix.journal");
  RunCli({"--fix", "--journal", journal, In("REPORT.TXT"), In("photo.jpg"), In("sub/LIB.png")});
  fs::rename(In("REPORT.doc"), In("moved away"));         // the renamed file is gone
  dir.Write("tree/photo.jpg", std::string("new photo"));  // the old name is taken
  const ProcessResult r = RunCli({"--undo", journal});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, In("sub/LIB.exe") + " -> " + In("sub/LIB.png") + "\n");
  EXPECT_EQ(r.err, "qorvinta-identify: " + In("photo.txt") +
                       ": not renamed back, the old name is taken\nqorvinta-identify: " +
                       In("REPORT.doc") + ": not renamed back, the renamed file is gone\n");
  EXPECT_EQ(ReadText(In("photo.jpg")), "new photo");
  EXPECT_TRUE(fs::exists(In("photo.txt")));

  // Another file under the renamed name is not the one to move back.
  const std::string second = dir.Name("second.journal");
  RunCli({"--fix", "--journal", second, In("sub/LIB.png")});
  fs::rename(In("sub/LIB.exe"), In("sub/kept"));  // still there, so its inode is not reused
  dir.Write("tree/sub/LIB.exe", std::string("impostor"));
  const ProcessResult impostor = RunCli({"--undo", second});
  EXPECT_EQ(impostor.status, 1);
  EXPECT_EQ(impostor.err, "qorvinta-identify: " + In("sub/LIB.exe") +
                              ": not renamed back, another file has taken its name\n");
  EXPECT_EQ(ReadText(In("sub/LIB.exe")), "impostor");

  EXPECT_EQ(RunCli({"--undo", dir.Name("no journal")}).status, 1);
  EXPECT_EQ(RunCli({"--undo", In("README")}).err,
            "qorvinta-identify: " + In("README") + ": cannot read the journal\n");
  EXPECT_EQ(RunCli({"--undo", journal, In("README")}).status, 2);
}

// A full stop that begins a name marks a hidden file, not an extension.
TEST_F(CliExtensionFixTest, HiddenFilesKeepTheirNameAndGetTheExtensionAppended) {
  Put(".profile", Placed(BinaryBytes(40), 1, "GIF89a"));
  Put(".notes.txt", Placed(BinaryBytes(40), 1, "GIF89a"));
  const ProcessResult r = RunCli({"--dry-run", In(".profile"), In(".notes.txt")});
  EXPECT_EQ(r.out, In(".profile") + " -> " + In(".profile.gif") + "\n" + In(".notes.txt") + " -> " +
                       In(".notes.gif") + "\n");
}

}  // namespace
}  // namespace qorvinta
