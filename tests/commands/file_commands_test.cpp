/*
 * Runs the commands that correct an extension, delete a file and identify one on real files
 * through PosixFileReader, with only the user interface faked. A test writes a file, queues the
 * answer to the question, runs the command and checks both the boxes and the disk. The commands
 * share the memory in LastFileName and LastKind, which a rename or a delete does not update. Cases
 * that depend on folder or read permissions run in an unprivileged child, because root is not
 * bound by them.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "commands/classify_file.h"
#include "commands/correct_extension.h"
#include "commands/delete_named_file.h"
#include "commands/identify_file.h"
#include "platform/posix_file_reader.h"
#include "tests/support/byte_fixtures.h"
#include "tests/support/child_process.h"
#include "tests/support/fake_user_interface.h"
#include "tests/support/temp_dir.h"

namespace qorvinta {
namespace {

namespace fs = std::filesystem;
using testing::BinaryBytes;
using testing::Bytes;
using testing::FakeUserInterface;
using testing::Placed;
using testing::ReadAll;
using testing::ShownBox;
using testing::TempDir;
using testing::TextBytes;

// The Word mark is placed at 2081, so this content needs 3000 bytes; the other two marks are
// placed at 1, and 100 bytes are enough.
const Bytes WordSix = Placed(BinaryBytes(3000), 2081, "Microsoft Word 6");
const Bytes Rupo = Placed(BinaryBytes(100), 1, "TOSHIBA");
const Bytes Exe = Placed(BinaryBytes(100), 1, "MZ");

class FileCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LastFileName.clear();
    LastKind = 0;
    // Text from an earlier command, so that a command that leaves the result box alone can be told
    // from one that empties it.
    ui.result = "前の結果";
  }

  void Correct(const std::string& name) { CorrectExtension(name, ui, files); }
  void Delete(const std::string& name) { DeleteNamedFile(name, ui); }

  TempDir dir;
  FakeUserInterface ui;
  PosixFileReader files;
};

// The one box a change of extension shows. Its text comes from the function under test, whose
// exact wording is checked separately in TextsAreExact.
const ShownBox Question(std::string_view extension) {
  return {ChangeExtensionQuestion(extension), "拡張子の変更", 0x24};
}

// The spaces differ on purpose of the check: the question has one on each side of the extension,
// the success text only one before it, the refusal none.
TEST_F(FileCommandsTest, TextsAreExact) {
  EXPECT_EQ(ChangeExtensionQuestion("doc"), "拡張子を doc に変更しますか。");
  EXPECT_EQ(ExtensionChanged("doc"), "拡張子を docに変更しました。");
  EXPECT_EQ(ExtensionNotChanged("doc"), "docの拡張子がついたファイルがあるので変更できません！");
}

TEST_F(FileCommandsTest, RenamesToTheExtensionOfTheKind) {
  struct Case {
    std::string name;
    Bytes bytes;
    std::string extension;
    std::string renamed;
  };
  // The extension is what follows the last full stop of the file name alone: the one in "OLD.DIR"
  // is not taken for it, and "REPORT." gets "doc" without a second full stop. The new extension is
  // in small letters whatever the old one was.
  const Case cases[] = {
      {"REPORT.TXT", WordSix, "doc", "REPORT.doc"},
      {"OLD.DIR/REPORT", WordSix, "doc", "OLD.DIR/REPORT.doc"},
      {"REPORT.", WordSix, "doc", "REPORT.doc"},
      {"MEMO", TextBytes(40), "txt", "MEMO.txt"},
      {"MEMO.表", TextBytes(40), "txt", "MEMO.txt"},
      {"LIB.DLL", Exe, "exe", "LIB.exe"},
      {"名前 の ある.gif", Placed(BinaryBytes(100), 1, "MAKI01"), "mki", "名前 の ある.mki"},
      // A leading full stop marks a hidden file, not an extension.
      {".profile", TextBytes(40), "txt", ".profile.txt"},
      {".notes.txt", WordSix, "doc", ".notes.doc"},
      {"OLD.DIR/.config", Exe, "exe", "OLD.DIR/.config.exe"},
      // A read-only file is renamed all the same.
      {"read only.TXT", WordSix, "doc", "read only.doc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Hides the fixture's folder of the same name; an earlier "REPORT.doc" left in a shared folder
    // would make the next change to that name fail.
    TempDir dir;  // several cases lead to the same new name
    fs::create_directory(dir.Name("OLD.DIR"));
    const std::string path = dir.Write(c.name, c.bytes);
    if (c.name.starts_with("read only")) {
      ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    }
    ui.answers = {IDYES};
    ui.boxes.clear();
    Correct(path);
    EXPECT_EQ(ui.boxes, std::vector<ShownBox>{Question(c.extension)});
    EXPECT_EQ(ui.result, ExtensionChanged(c.extension));
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(ReadAll(dir.Name(c.renamed)), c.bytes);
  }
}

TEST_F(FileCommandsTest, RefusalsAndTheRightExtensionAskNothing) {
  struct Case {
    std::string name;
    Bytes bytes;
    std::string_view result;
  };
  // The present extension is compared without regard to case, so "DOC" and "Doc" are both right
  // for "doc". An empty file is refused like one of unknown content.
  const Case cases[] = {
      {"REPORT.DOC", WordSix, ExtensionAlreadyRight},
      {"report.Doc", WordSix, ExtensionAlreadyRight},
      {"DOC.RUPO", Rupo, RupoNotChanged},
      {"blob.bin", BinaryBytes(100), OtherNotChanged},
      {"empty.txt", Bytes{}, OtherNotChanged},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.Write(c.name, c.bytes);
    ui.boxes.clear();
    Correct(path);
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_EQ(ui.result, c.result);
    EXPECT_TRUE(fs::exists(path));
  }
}

// A file the user may not read, in a folder the user may write: its kind is unknown, so it
// keeps its name.
TEST_F(FileCommandsTest, AnUnreadableFileIsNotRenamed) {
  // The child must be able to pass through the outer folder to reach "mine".
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  fs::create_directory(dir.Name("mine"));
  // The child can write here, so a rename would succeed if it were tried; the name can only
  // survive because the command refuses.
  testing::GiveToUnprivileged(dir.Name("mine").c_str());
  const std::string path = dir.Write("mine/locked.TXT", WordSix);
  ASSERT_EQ(::chmod(path.c_str(), 0), 0);
  // The child has its own user interface and reader, and only a number comes back: 0 if no
  // question was asked and the refusal was shown. The queued IDYES would let a wrongly asked
  // question go on to the rename.
  const int result = testing::RunUnprivileged([&] {
    FakeUserInterface child_ui;
    child_ui.answers = {IDYES};
    PosixFileReader child_files;
    CorrectExtension(path, child_ui, child_files);
    return child_ui.boxes.empty() && child_ui.result == UnreadableNotChanged ? 0 : 1;
  });
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(fs::exists(path));
  EXPECT_FALSE(fs::exists(dir.Name("mine/locked.doc")));
}

TEST_F(FileCommandsTest, NoLeavesFileAndResultBox) {
  const std::string path = dir.Write("REPORT.TXT", WordSix);
  ui.answers = {IDNO};
  Correct(path);
  EXPECT_EQ(ui.result, "前の結果");
  EXPECT_EQ(ReadAll(path), WordSix);
  EXPECT_FALSE(fs::exists(dir.Name("REPORT.doc")));
}

// POSIX rename() silently replaces an existing target, so both contents are compared, not just the
// message.
TEST_F(FileCommandsTest, ExistingTargetIsNeverReplaced) {
  const std::string path = dir.Write("REPORT.TXT", WordSix);
  const Bytes other = TextBytes(77);
  dir.Write("REPORT.doc", other);
  ui.answers = {IDYES};
  Correct(path);
  EXPECT_EQ(ui.result, ExtensionNotChanged("doc"));
  EXPECT_EQ(ReadAll(path), WordSix);
  EXPECT_EQ(ReadAll(dir.Name("REPORT.doc")), other);
}

TEST_F(FileCommandsTest, ANewNameTooLongForTheFileSystemIsNotCutAndFails) {
  // 253 bytes: the name itself is fine, with ".txt" it is longer than a name may be.
  const std::string path = dir.Write(std::string(253, 'm'), TextBytes(40));
  ui.answers = {IDYES};
  Correct(path);
  EXPECT_EQ(ui.boxes, std::vector<ShownBox>{Question("txt")});
  EXPECT_EQ(ui.result, ExtensionNotChanged("txt"));
  EXPECT_EQ(ReadAll(path), TextBytes(40));
  // One entry means that no file with a shortened name was made beside the original.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST_F(FileCommandsTest, RenameInAReadOnlyFolderFails) {
  const std::string path = dir.Write("REPORT.TXT", WordSix);
  // A rename needs write permission on the folder, not on the file. The file is written first,
  // while that is still allowed, and 0555 still lets the child reach it.
  ASSERT_EQ(::chmod(dir.path().c_str(), 0555), 0);
  const int result = testing::RunUnprivileged([&] {
    FakeUserInterface child_ui;
    child_ui.answers = {IDYES};
    PosixFileReader child_files;
    CorrectExtension(path, child_ui, child_files);
    return child_ui.result == ExtensionNotChanged("doc") ? 0 : 1;
  });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(ReadAll(path), WordSix);
  EXPECT_FALSE(fs::exists(dir.Name("REPORT.doc")));
}

TEST_F(FileCommandsTest, WarningsStopTheChangeWithoutAQuestion) {
  fs::create_directory(dir.Name("folder.txt"));
  // A folder counts as a missing file, even with a fitting extension. Correct leaves the result
  // box as it was on a warning, where IdentifyFile empties it.
  for (const std::string& name : {std::string(), dir.Name("missing"), dir.Name("folder.txt")}) {
    ui.boxes.clear();
    Correct(name);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].caption, "警告");
    EXPECT_EQ(ui.boxes[0].flags, 0x30u);
    EXPECT_EQ(ui.result, "前の結果");
  }
}

TEST_F(FileCommandsTest, AfterARenameTheOldNameIsMissingAndTheNewOneIsReadAfresh) {
  const std::string path = dir.Write("REPORT.TXT", WordSix);
  IdentifyFile(path, ui, files);
  ui.answers = {IDYES};
  Correct(path);  // answered from memory
  ASSERT_EQ(ui.result, ExtensionChanged("doc"));
  // The memory still holds the old name and its kind, but the existence test comes first and gives
  // the warning.
  Correct(path);
  EXPECT_EQ(ui.boxes.back(), (ShownBox{"ファイルが存在しません!", "警告", 0x30}));
  EXPECT_EQ(LastFileName, path);
  IdentifyFile(dir.Name("REPORT.doc"), ui, files);
  EXPECT_EQ(ui.result, "これはWord Ver.6(DOC)のファイルです。");
  EXPECT_EQ(LastFileName, dir.Name("REPORT.doc"));
}

TEST_F(FileCommandsTest, ANameWithANulByteNamesNoFile) {
  // Cut at the NUL on its way to the system, the name would denote the file before it.
  const std::string path = dir.Write("REPORT.TXT", WordSix);
  // The NUL is added as a string of length 1; in a plain literal it would end the text, and ".bak"
  // would be lost.
  const std::string with_nul = path + std::string(1, '\0') + ".bak";
  IdentifyFile(with_nul, ui, files);
  Correct(with_nul);
  // With a yes waiting, a name cut at the NUL would really delete REPORT.TXT, which the last check
  // would show.
  ui.answers = {IDYES};
  Delete(with_nul);
  EXPECT_EQ(ui.boxes, (std::vector<ShownBox>{{"ファイルが存在しません!", "警告", 0x30},
                                             {"ファイルが存在しません!", "警告", 0x30},
                                             {"ファイルが存在しません！", "警告", 0x30}}));
  EXPECT_EQ(ReadAll(path), WordSix);
}

// DeleteNamedFile has warning texts of its own, with "！" where those of ClassifyFile have "!"; the
// two must not be merged.
TEST_F(FileCommandsTest, DeleteWarningsEndInFullWidthMarks) {
  fs::create_directory(dir.Name("folder"));
  const std::pair<std::string, std::string> cases[] = {
      {"", "ファイル名を入力して下さい！"},
      {dir.Name("missing"), "ファイルが存在しません！"},
      {dir.Name("folder"), "ファイルが存在しません！"},
  };
  for (const auto& [name, warning] : cases) {
    ui.boxes.clear();
    Delete(name);
    EXPECT_EQ(ui.boxes, (std::vector<ShownBox>{{warning, "警告", 0x30}}));
    EXPECT_EQ(ui.result, "前の結果");
  }
  EXPECT_TRUE(fs::is_directory(dir.Name("folder")));
}

TEST_F(FileCommandsTest, DeleteAsksAndRemovesOnlyOnYes) {
  // The spaces at both ends are part of the name; trimmed, it would denote a file that does not
  // exist.
  const std::string path = dir.Write(" spaced 名前 ", Bytes{});
  ui.answers = {IDNO};
  Delete(path);
  EXPECT_EQ(ui.boxes, (std::vector<ShownBox>{{"削除してもよろしいですか？", "削除", 0x34}}));
  EXPECT_EQ(ui.result, "前の結果");
  EXPECT_TRUE(fs::exists(path));

  ui.answers = {IDYES};
  Delete(path);
  EXPECT_EQ(ui.result, "削除しました。");
  EXPECT_FALSE(fs::exists(path));
}

// On POSIX, removing a file depends on its folder and not on the file's own mode, so the first
// refusal has to come from the command itself. A rename has no such rule: "read only.TXT" above is
// renamed.
TEST_F(FileCommandsTest, RefusedDeleteSaysSoAndKeepsTheFile) {
  // A file nobody may write is read-only: refused, also for root.
  const std::string read_only = dir.Write("read only.txt", TextBytes(5));
  ASSERT_EQ(::chmod(read_only.c_str(), 0444), 0);
  ui.answers = {IDYES};
  Delete(read_only);
  EXPECT_EQ(ui.result, "実行中のため削除できませんでした。");
  EXPECT_TRUE(fs::exists(read_only));

  const std::string path = dir.Write("keep.txt", TextBytes(5));
  // Now the folder loses its write permission, and the system refuses the removal to the
  // unprivileged child. The command shows the same text for both causes.
  ASSERT_EQ(::chmod(dir.path().c_str(), 0555), 0);
  const int result = testing::RunUnprivileged([&] {
    FakeUserInterface child_ui;
    child_ui.answers = {IDYES};
    DeleteNamedFile(path, child_ui);
    return child_ui.result == "実行中のため削除できませんでした。" ? 0 : 1;
  });
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(fs::exists(path));
}

// Deleting leaves the name and kind 105 in memory, yet the next IdentifyFile warns, and it also
// empties the result box of the text about the deletion.
TEST_F(FileCommandsTest, DeleteOfTheIdentifiedFileThenIdentifyWarnsMissing) {
  const std::string path = dir.Write("a.exe", Exe);
  IdentifyFile(path, ui, files);
  ui.answers = {IDYES};
  Delete(path);
  EXPECT_EQ(LastFileName, path);
  EXPECT_EQ(LastKind, 105);
  IdentifyFile(path, ui, files);
  EXPECT_EQ(ui.boxes.back(), (ShownBox{"ファイルが存在しません!", "警告", 0x30}));
  EXPECT_EQ(ui.result, "");
}

}  // namespace
}  // namespace qorvinta
