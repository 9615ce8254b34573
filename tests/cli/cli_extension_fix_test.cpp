#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/cli/cli_runner.h"
#include "tests/cli/deep_tree.h"
#include "tests/cli/fix_tree.h"
#include "tests/cli/sync_fault.h"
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
using testing::ScopedEnv;
using testing::Snapshot;
using testing::TempDir;
using testing::TextBytes;

class CliExtensionFixTest : public testing::FixTree {};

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
  const ScopedEnv home_folder("HOME", home.path().string());
  const ScopedEnv relative("XDG_STATE_HOME", "relative/state");
  EXPECT_EQ(RunCli({"--fix", In("REPORT.TXT")}).status, 0);
  EXPECT_EQ(std::distance(fs::directory_iterator(home.path() / ".local/state/qorvinta"),
                          fs::directory_iterator()),
            1);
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

// What a fix run writes to standard error when no file may grow beyond max_file_bytes.
ProcessResult FixWithFilesLimitedTo(rlim_t max_file_bytes, const std::vector<std::string>& args) {
  return testing::RunChild([&] {
    // A write past the limit then fails with EFBIG instead of ending the process. The soft
    // limit only, so that the report of the run can be written without it afterwards; 0 is a
    // limit too: no file may grow at all.
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    if (::getrlimit(RLIMIT_FSIZE, &limit) != 0) return 126;
    const rlim_t hard = limit.rlim_max;
    limit.rlim_cur = max_file_bytes;
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 126;
    const ProcessResult r = RunCli(args);
    limit.rlim_cur = hard;
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::fwrite(r.err.data(), 1, r.err.size(), stderr);
    return r.status;
  });
}

// The rename waits for its journal entry: when the journal or an entry cannot be written,
// nothing more is renamed, the failure is said once, and no journal that cannot be undone is
// named as the run's journal.
TEST_F(CliExtensionFixTest, NoRenameWithoutItsJournalEntry) {
  const std::string failed =
      "qorvinta-identify: cannot write the undo journal; nothing more is "
      "renamed\n";
  struct Case {
    const char* what;
    rlim_t limit;
    bool journal_stays;  // with its header, to be named at the end
  };
  const Case cases[] = {
      {"the header does not fit", 20, false},
      {"room for the header only", 40, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string journal = dir.Name("small.journal");
    const ProcessResult r = FixWithFilesLimitedTo(
        c.limit,
        {"--fix", "--journal", journal, In("REPORT.TXT"), In("photo.jpg"), In("sub/LIB.png")});
    EXPECT_EQ(r.status, 1) << r.failure;
    EXPECT_EQ(r.err, c.journal_stays ? failed + "qorvinta-identify: undo journal: " + journal + "\n"
                                     : failed);
    EXPECT_EQ(Snapshot(tree), before);
    EXPECT_EQ(fs::exists(journal), c.journal_stays);
    if (c.journal_stays) {
      EXPECT_EQ(RunCli({"--undo", journal}).status, 0);
      fs::remove(journal);
    }
  }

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

// How many times text holds part.
std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

// A journal that can grow no further at any byte stops the run there: one message, and
// every file renamed before is in the journal, so that its undo restores the tree.
TEST_F(CliExtensionFixTest, AJournalThatStopsGrowingAtAnyByteStopsEveryRenameAfterIt) {
  // Its new name is longer than a name may be: its rename fails, and the journal says so.
  Put(std::string(252, 'a') + ".t", Placed(BinaryBytes(40), 1, "MZ"));
  before = Snapshot(tree);
  const std::string journal = dir.Name("fix.journal");
  ASSERT_EQ(RunCli({"--fix", "-r", "--journal", journal, tree}).status, 1);
  const std::size_t full = ReadText(journal).size();
  ASSERT_EQ(RunCli({"--undo", journal}).status, 0);
  fs::remove(journal);
  const std::string failed =
      "qorvinta-identify: cannot write the undo journal; nothing more is renamed\n";
  for (std::size_t limit = 0; limit < full; limit += 7) {
    for (const char* jobs : {"-j1", "-j4"}) {
      SCOPED_TRACE(std::string(jobs) + ", the journal stops at " + std::to_string(limit));
      const ProcessResult r =
          FixWithFilesLimitedTo(limit, {"--fix", "-r", jobs, "--journal", journal, tree});
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(Count(r.err, failed), 1u) << r.err;
      // Nothing is said after it but where the journal is.
      const std::string after = r.err.substr(r.err.find(failed) + failed.size());
      EXPECT_EQ(after,
                fs::exists(journal) ? "qorvinta-identify: undo journal: " + journal + "\n" : "");
      if (!fs::exists(journal)) {
        EXPECT_EQ(Snapshot(tree), before);
        continue;
      }
      const ProcessResult undo = RunCli({"--undo", journal});
      EXPECT_EQ(undo.status, 0) << undo.err;
      EXPECT_EQ(Snapshot(tree) == before, true) << undo.out;
      fs::remove(journal);
    }
  }
}

// A file system of a few pages, mounted on a folder of the test's own (as root only): a disk
// that fills up.
class TinyFileSystem {
 public:
  explicit TinyFileSystem(std::string folder) : folder_(std::move(folder)) {
    fs::create_directory(folder_);
    mounted_ = ::mount("tmpfs", folder_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV | MS_NOEXEC,
                       "size=32k,mode=0700") == 0;
  }
  ~TinyFileSystem() {
    if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }

  // Fills it up but for this many pages.
  void LeaveFree(std::size_t pages) const {
    const std::string filler = folder_ + "/filler";
    const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const std::string page(4096, 'x');
    while (::write(fd, page.data(), page.size()) > 0) {
    }
    struct stat st {};
    ::fstat(fd, &st);
    ::ftruncate(fd, std::max<off_t>(0, st.st_size - static_cast<off_t>(pages * 4096)));
    ::close(fd);
  }

 private:
  std::string folder_;
  bool mounted_ = false;
};

// The journal on a disk that is full from the start, or fills after a few records, with the
// files renamed on several threads: the renames stop at the first record that does not fit,
// and every file renamed before it is undone.
TEST_F(CliExtensionFixTest, ADiskThatFillsStopsTheRenamesAtTheFirstRecordThatDoesNotFit) {
  std::map<std::string, std::string> many = before;
  for (int i = 0; i < 300; ++i) {
    const std::string name = "sub/many/" + std::to_string(i % 7) + "/" + std::to_string(i) + ".txt";
    fs::create_directories(fs::path(In(name)).parent_path());
    Put(name, Placed(BinaryBytes(40), 1, "GIF89a"));
    many[name] = ReadText(In(name));
  }
  const TinyFileSystem disk(dir.Name("disk"));
  if (!disk.mounted()) GTEST_SKIP() << "cannot mount a file system here (not root)";
  const std::string journal = dir.Name("disk/fix.journal");
  for (const std::size_t pages : {0, 1, 2}) {
    SCOPED_TRACE(std::to_string(pages) + " pages free");
    disk.LeaveFree(pages);
    const ProcessResult r = RunCli({"--fix", "-r", "-j4", "--journal", journal, tree});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(Count(r.err, "cannot write the undo journal; nothing more is renamed"), 1u);
    EXPECT_EQ(fs::exists(journal), pages > 0);
    EXPECT_LT(Count(r.out, "\n"), 300u);
    if (pages > 0) {
      EXPECT_GT(Count(r.out, "\n"), 0u);
      const ProcessResult undo = RunCli({"--undo", journal});
      EXPECT_EQ(undo.status, 0) << undo.err;
      EXPECT_EQ(Count(undo.out, "\n"), Count(r.out, "\n"));
      fs::remove(journal);
    }
    EXPECT_EQ(Snapshot(tree) == many, true);
  }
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

// Each entry must be on the disk before its rename. When a sync of the journal fails, the
// entry may be lost, and so may whatever the journal says after it (a disk that lost a write
// may well report the next sync as a success): nothing more is renamed.
TEST_F(CliExtensionFixTest, NoRenameOnceTheJournalFailsToReachTheDisk) {
  struct Case {
    const char* what;
    int failing_syncs;
  };
  const Case cases[] = {{"every sync fails", -1}, {"one sync fails, the later ones succeed", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string journal = dir.Name(std::string(c.what) + ".journal");
    ProcessResult r;
    {
      // The journal's first line goes through; its first entry does not.
      const testing::FailingSyncs fault(40, c.failing_syncs);
      r = RunCli(
          {"--fix", "--journal", journal, In("REPORT.TXT"), In("photo.jpg"), In("sub/LIB.png")});
    }
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("cannot write the undo journal"), std::string::npos) << r.err;
    EXPECT_EQ(Snapshot(tree), before);
  }
}

// Hundreds of renames with long names: the journal is larger than any buffer of one read.
TEST_F(CliExtensionFixTest, UndoRestoresEveryFileOfALargeJournal) {
  const std::string many = dir.Name("many");
  fs::create_directory(many);
  for (int i = 0; i < 200; ++i) {
    dir.Write("many/" + std::to_string(1000 + i) + std::string(200, 'n') + ".txt",
              Placed(BinaryBytes(40), 1, "GIF89a"));
  }
  const auto many_before = Snapshot(many);
  const std::string journal = dir.Name("many.journal");
  const ProcessResult fix = RunCli({"--fix", "-r", "--journal", journal, many});
  EXPECT_EQ(fix.status, 0) << fix.err;
  ASSERT_GT(fs::file_size(journal), 64u << 10);
  for (const auto& [name, bytes] : Snapshot(many)) EXPECT_TRUE(name.ends_with(".gif")) << name;

  const ProcessResult undo = RunCli({"--undo", journal});
  EXPECT_EQ(undo.status, 0) << undo.err;
  EXPECT_EQ(Snapshot(many), many_before);
}

// The journal names the files so that they are found from any working folder.
TEST_F(CliExtensionFixTest, AJournalOfRelativeNamesIsUndoneFromAnotherWorkingFolder) {
  const std::string journal = dir.Name("relative.journal");
  fs::current_path(dir.path());
  const ProcessResult fix =
      RunCli({"--fix", "--journal", journal, "tree/REPORT.TXT", "tree/sub/LIB.png"});
  EXPECT_EQ(fix.status, 0) << fix.err;
  ASSERT_TRUE(fs::exists(In("REPORT.doc")));
  fs::current_path(tree + "/sub");
  const ProcessResult undo = RunCli({"--undo", journal});
  EXPECT_EQ(undo.status, 0) << undo.err;
  EXPECT_EQ(Snapshot(tree), before);
}

// A dry run of the undo says what the undo then does, what it cannot do included, and ends
// with the same status.
TEST_F(CliExtensionFixTest, ADryRunOfTheUndoReportsWhatTheUndoDoes) {
  const std::string journal = dir.Name("fix.journal");
  RunCli({"--fix", "--journal", journal, In("REPORT.TXT"), In("photo.jpg"), In("sub/LIB.png")});
  fs::rename(In("REPORT.doc"), In("moved away"));         // the renamed file is gone
  dir.Write("tree/photo.jpg", std::string("new photo"));  // the old name is taken
  const ProcessResult preview = RunCli({"--undo", journal, "--dry-run"});
  const ProcessResult undo = RunCli({"--undo", journal});
  EXPECT_EQ(undo.status, 1);
  EXPECT_NE(undo.err.find("the old name is taken"), std::string::npos) << undo.err;
  EXPECT_EQ(preview.status, undo.status);
  EXPECT_EQ(preview.out, undo.out);
  EXPECT_EQ(preview.err, undo.err);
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
