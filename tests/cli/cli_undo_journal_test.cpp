// Undo of a journal that has been damaged, forged or blown up: nothing is renamed that the
// journal does not name exactly, and the damage is reported where it is.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "cli/fix_journal.h"
#include "tests/cli/cli_runner.h"
#include "tests/cli/fix_tree.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace qorvinta {
namespace {

namespace fs = std::filesystem;
using testing::ProcessResult;
using testing::ReadText;
using testing::RunCli;
using testing::RunWithin;
using testing::Snapshot;
using testing::TextBytes;

constexpr std::uint64_t GiB = std::uint64_t{1} << 30;

class CliUndoJournalTest : public testing::FixTree {
 protected:
  // Fixes three files, one after the other, into the journal; returns where each of its
  // three records starts, and its end.
  std::vector<std::size_t> FixThree(const std::string& journal) {
    const ProcessResult fix = RunCli(
        {"--fix", "--journal", journal, In("REPORT.TXT"), In("photo.jpg"), In("sub/LIB.png")});
    EXPECT_EQ(fix.status, 0) << fix.err;
    const std::string text = ReadText(journal);
    std::vector<std::size_t> starts;
    for (std::size_t at = text.find("\nrename "); at != std::string::npos;
         at = text.find("\nrename ", at + 1)) {
      starts.push_back(at + 1);
    }
    EXPECT_EQ(starts.size(), 3u);
    starts.push_back(text.size());
    return starts;
  }

  std::string Undone(const std::string& from, const std::string& to) const {
    return In(from) + " -> " + In(to) + "\n";
  }

  std::string Damaged(const std::string& journal, std::uint64_t offset) const {
    return "qorvinta-identify: " + journal +
           ": damaged; the renames from this offset on are not undone: " + std::to_string(offset) +
           "\n";
  }
};

// Damage anywhere but a record cut off at the very end is reported with its offset; every
// rename before it is undone, none after it.
TEST_F(CliUndoJournalTest, DamageIsReportedWhereItIsAndWhatCameBeforeIsUndone) {
  struct Case {
    const char* what;
    std::size_t damaged_record;  // 3: after the last one
    bool reported;
  };
  const Case cases[] = {
      {"a changed byte in a name", 1, true},
      {"a record torn in the middle", 1, true},
      {"a line that is no record", 0, true},
      {"a length grown in the last record", 2, true},
      {"a gigabyte of zeros after the last record", 3, true},
      {"stray bytes after the last record", 3, true},
      {"the last record cut off at the end", 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string journal = dir.Name("fix.journal");
    const std::vector<std::size_t> starts = FixThree(journal);
    std::string text = ReadText(journal);
    const std::string what = c.what;
    if (what == "a changed byte in a name") {
      text[text.find("photo.jpg")] = 'P';
    } else if (what == "a record torn in the middle") {
      text.erase(starts[2] - 6, 5);
    } else if (what == "a line that is no record") {
      text.insert(starts[0], "rename?\n");
    } else if (what == "a length grown in the last record") {
      // Its names would then run past the end, as if it were cut off there.
      const std::size_t line_end = text.find('\n', starts[2]);
      std::vector<std::string> fields;
      std::istringstream line(text.substr(starts[2], line_end - starts[2]));
      for (std::string field; line >> field;) fields.push_back(field);
      ASSERT_EQ(fields.size(), 7u);
      fields[4] = std::to_string(std::stoul(fields[4]) + 1000);
      std::string grown;
      for (const std::string& field : fields) grown += (grown.empty() ? "" : " ") + field;
      text.replace(starts[2], line_end - starts[2], grown);
    } else if (what == "stray bytes after the last record") {
      text += "xyz";
    } else if (what == "the last record cut off at the end") {
      text.resize(starts[3] - 4);
    }
    dir.Write("fix.journal", text);
    if (what == "a gigabyte of zeros after the last record") {
      ASSERT_EQ(::truncate(journal.c_str(), static_cast<off_t>(text.size() + GiB)), 0);
    }

    const ProcessResult undo = RunCli({"--undo", journal});
    EXPECT_EQ(undo.status, c.reported ? 1 : 0);
    EXPECT_EQ(undo.err, c.reported ? Damaged(journal, starts[c.damaged_record]) : "");
    const std::string undone[] = {Undone("REPORT.doc", "REPORT.TXT"),
                                  Undone("photo.txt", "photo.jpg"),
                                  Undone("sub/LIB.exe", "sub/LIB.png")};
    std::string expected;
    for (std::size_t i = c.damaged_record; i > 0; --i) expected += undone[i - 1];
    EXPECT_EQ(undo.out, expected);

    // Put the tree back for the next case.
    for (const auto& [from, to] : {std::pair{"REPORT.doc", "REPORT.TXT"},
                                   {"photo.txt", "photo.jpg"},
                                   {"sub/LIB.exe", "sub/LIB.png"}}) {
      if (fs::exists(In(from))) fs::rename(In(from), In(to));
    }
    EXPECT_EQ(Snapshot(tree), before);
    fs::remove(journal);
  }
}

// The journal is read a record at a time: however large it is, undo costs no more memory
// than a record, and its damage is found as soon as it starts.
TEST_F(CliUndoJournalTest, AHugeJournalIsReadARecordAtATime) {
  const std::string header = "qorvinta-identify undo journal 2\n";
  struct Case {
    const char* what;
    std::string start;
    std::string err;
  };
  const std::string journal = dir.Name("huge.journal");
  const Case cases[] = {
      {"a header, then zeros", header, Damaged(journal, header.size())},
      {"zeros only", "", "qorvinta-identify: " + journal + ": cannot read the journal\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dir.Write("huge.journal", c.start);
    ASSERT_EQ(::truncate(journal.c_str(), static_cast<off_t>(64 * GiB)), 0) << "no sparse files";
    // In a process of its own: one that tries to take the journal in whole dies of it.
    const int result = RunWithin(120, [&] {
      const ProcessResult undo = RunCli({"--undo", journal});
      return undo.status == 1 && undo.out.empty() && undo.err == c.err ? 0 : 1;
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(Snapshot(tree), before);
  }
}

// A journal whose checksums hold, but whose names are no rename of the fixer: a file moved
// to another folder, or to a name whose stem or extension the fixer would not have given.
TEST_F(CliUndoJournalTest, UndoRenamesOnlyBackToTheNameTheFixerChanged) {
  Put("photo.gif", TextBytes(10));
  fs::create_directories(dir.Name("elsewhere"));
  struct stat st {};
  ASSERT_EQ(::lstat(In("photo.gif").c_str(), &st), 0);
  struct Case {
    std::string old_name;
    bool undone;
  };
  const Case cases[] = {
      {dir.Name("elsewhere/.profile"), false},  // another folder
      {dir.Name("elsewhere/photo.jpg"), false},
      {In("sub/../photo.jpg"), false},
      {In("other.jpg"), false},      // another stem
      {In("photo.jpg.bak"), false},  // the fixer would have given photo.jpg.gif
      {In("photo.jpg/"), false},     // no name of a file
      {In("photo.gif"), false},      // the name itself
      {In("photo"), true},           // photo.gif is what the fixer gives photo
      {In("photo.bin"), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.old_name);
    const std::string journal = dir.Name("forged.journal");
    {
      JournalWriter writer;
      ASSERT_TRUE(writer.Create(journal));
      ASSERT_TRUE(writer.Append({c.old_name, In("photo.gif"), st.st_dev, st.st_ino}));
    }
    const ProcessResult undo = RunCli({"--undo", journal});
    if (c.undone) {
      EXPECT_EQ(undo.status, 0) << undo.err;
      EXPECT_EQ(undo.out, In("photo.gif") + " -> " + c.old_name + "\n");
      EXPECT_TRUE(fs::exists(c.old_name));
      fs::rename(c.old_name, In("photo.gif"));
    } else {
      EXPECT_EQ(undo.status, 1);
      EXPECT_EQ(undo.out, "");
      EXPECT_EQ(undo.err, "qorvinta-identify: " + In("photo.gif") +
                              ": not renamed back, these names are not a rename of --fix\n");
    }
    EXPECT_TRUE(fs::exists(In("photo.gif")));
    EXPECT_TRUE(fs::is_empty(dir.Name("elsewhere")));
    fs::remove(journal);
  }
}

// Where a file system takes no RENAME_NOREPLACE, a rename is a link and an unlink: a run
// killed between the two leaves both names of the one file. The next undo, or the next fix,
// ends that half step.
TEST_F(CliUndoJournalTest, BothNamesOfOneFileAreTakenForAHalfDoneRename) {
  const std::string journal = dir.Name("fix.journal");
  ASSERT_EQ(RunCli({"--fix", "--journal", journal, In("photo.jpg")}).status, 0);
  // The undo was killed after its link.
  ASSERT_EQ(::link(In("photo.txt").c_str(), In("photo.jpg").c_str()), 0);
  const std::string back = In("photo.txt") + " -> " + In("photo.jpg") + "\n";
  const ProcessResult preview = RunCli({"--undo", journal, "--dry-run"});
  EXPECT_EQ(preview.status, 0) << preview.err;
  EXPECT_EQ(preview.out, back);
  EXPECT_TRUE(fs::exists(In("photo.txt")));
  const ProcessResult undo = RunCli({"--undo", journal});
  EXPECT_EQ(undo.status, 0) << undo.err;
  EXPECT_EQ(undo.out, back);
  EXPECT_EQ(Snapshot(tree) == before, true);

  // The fix was killed after its link.
  ASSERT_EQ(::link(In("photo.jpg").c_str(), In("photo.txt").c_str()), 0);
  const std::string second = dir.Name("second.journal");
  const ProcessResult fix = RunCli({"--fix", "--journal", second, In("photo.jpg")});
  EXPECT_EQ(fix.status, 0) << fix.err;
  EXPECT_EQ(fix.out, In("photo.jpg") + " -> " + In("photo.txt") + "\n");
  EXPECT_FALSE(fs::exists(In("photo.jpg")));
  EXPECT_EQ(RunCli({"--undo", second}).status, 0);
  EXPECT_EQ(Snapshot(tree) == before, true);

  // Two files of one content are two files: the name stays taken.
  fs::copy_file(In("photo.jpg"), In("photo.txt"));
  const ProcessResult clash =
      RunCli({"--fix", "--journal", dir.Name("third.journal"), In("photo.jpg")});
  EXPECT_EQ(clash.status, 1);
  EXPECT_EQ(clash.err, "qorvinta-identify: " + In("photo.jpg") +
                           ": not renamed, this name is taken: " + In("photo.txt") + "\n");
  EXPECT_TRUE(fs::exists(In("photo.jpg")));
}

// Journals of the earlier format, without checksums, are still undone.
TEST_F(CliUndoJournalTest, AJournalOfTheEarlierFormatIsUndone) {
  ASSERT_EQ(RunCli({"--fix", "--journal", dir.Name("new.journal"), In("photo.jpg")}).status, 0);
  struct stat st {};
  ASSERT_EQ(::lstat(In("photo.txt").c_str(), &st), 0);
  const std::string old_name = In("photo.jpg");
  const std::string new_name = In("photo.txt");
  const std::string journal = dir.Write(
      "old.journal", "qorvinta-identify undo journal 1\nrename " + std::to_string(st.st_dev) + " " +
                         std::to_string(st.st_ino) + " " + std::to_string(old_name.size()) + " " +
                         std::to_string(new_name.size()) + "\n" + old_name + new_name + "\n");
  const ProcessResult undo = RunCli({"--undo", journal});
  EXPECT_EQ(undo.status, 0) << undo.err;
  EXPECT_EQ(undo.out, new_name + " -> " + old_name + "\n");
  EXPECT_EQ(Snapshot(tree), before);
}

}  // namespace
}  // namespace qorvinta
