/*
 * Works the open dialog's own widgets on a small tree of real files whose names include hidden
 * ones, ones without a dot and ones that are not UTF-8. Most tests build an OpenFileBox straight
 * from a TOpenDialog and then read its folder, rows and chosen file; the last goes through
 * RunOpenFileDialog and its modal loop. Names are compared as bytes, turned back from the row text
 * with FileNameFromText, because the dialog must return exactly the name on the disk.
 */
#include "shell/open_file_box.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <filesystem>

#include "shell/file_name_text.h"
#include "shell/open_file_dialog.h"
#include "tests/support/temp_dir.h"

namespace qorvinta {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// A filter is a list of caption and pattern pairs parted by bars; this one holds a single pair.
constexpr const char* EveryFile = "すべてのファイル|*.*";

// 表ア and 表 in Shift-JIS: bytes that are not UTF-8, as unpacked from an old archive.
const std::string SjisFolder = "\x95\x5c\x83\x41";
// The second byte, 0x5C, is a backslash, which is an ordinary character in a file name here and
// must not be taken for a folder separator.
const std::string SjisFile = "\x96\x5c.txt";

// Fills the top folder and the one with the Shift-JIS name with the same five files, so both
// should list alike apart from the subfolders.
class OpenFileBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir.Name("データ/Sub"));
    fs::create_directories(dir.Name(SjisFolder));
    for (const std::string& name : {std::string(".profile.txt"), std::string(".notes.txt"),
                                    std::string("README"), std::string("plain.txt"), SjisFile}) {
      dir.Write(name, std::string("x"));
      dir.Write(SjisFolder + "/" + name, std::string("x"));
    }
  }
  void TearDown() override { fs::current_path(start); }

  TOpenDialog Dialog(const std::string& initial, const std::string& last = "") const {
    TOpenDialog d;
    d.Filter = EveryFile;
    d.Options = ofHideReadOnly;
    d.InitialDir = initial;
    d.FileName = last;
    return d;
  }

  static std::vector<std::string> Rows(const OpenFileBox& box) {
    std::vector<std::string> rows;
    for (int i = 0; i < box.Entries->count(); ++i) {
      rows.push_back(FileNameFromText(box.Entries->item(i)->text()));
    }
    return rows;
  }

  // Null when no row has that name, which the filter test uses to show that a file is not listed.
  static QListWidgetItem* Row(const OpenFileBox& box, const std::string& name) {
    for (int i = 0; i < box.Entries->count(); ++i) {
      if (FileNameFromText(box.Entries->item(i)->text()) == name) return box.Entries->item(i);
    }
    return nullptr;
  }

  const fs::path start = fs::current_path();
  TempDir dir;
};

// Every file, as "*.*" meant: hidden ones, names without a dot and names that are not UTF-8,
// folders first; in a stored folder whose own name is not UTF-8 as well.
TEST_F(OpenFileBoxTest, ListsEveryFileOfAnyFolder) {
  // Folders come before files, and case is ignored within a group: by bytes README would stand
  // before plain.txt. Names that are not UTF-8 sort last in their group.
  const std::vector<std::string> expected = {"データ",    SjisFolder, ".notes.txt", ".profile.txt",
                                             "plain.txt", "README",   SjisFile};
  OpenFileBox box(nullptr, Dialog(dir.path().string()));
  EXPECT_EQ(box.Folder(), dir.path().string() + "/");
  EXPECT_EQ(Rows(box), expected);

  OpenFileBox in_sjis(nullptr, Dialog(dir.Name(SjisFolder) + "/"));
  EXPECT_EQ(in_sjis.Folder(), dir.Name(SjisFolder) + "/");
  EXPECT_EQ(FileNameFromText(in_sjis.FolderBox->text()), dir.Name(SjisFolder) + "/");
  EXPECT_EQ(Rows(in_sjis), (std::vector<std::string>{".notes.txt", ".profile.txt", "plain.txt",
                                                     "README", SjisFile}));
  EXPECT_EQ(box.TypeBox->count(), 1);
  EXPECT_EQ(box.TypeBox->itemText(0), QString::fromUtf8("すべてのファイル (*)"));
}

// What is chosen comes back as the bytes of the name, whichever way it was chosen.
TEST_F(OpenFileBoxTest, TheChoiceIsTheFilesOwnBytes) {
  const std::string folder = dir.Name(SjisFolder) + "/";
  struct Case {
    const char* what;
    std::function<void(OpenFileBox&)> choose;
    std::string chosen;
  };
  const Case cases[] = {
      {"double-click on a row",
       [](OpenFileBox& box) {
         QListWidgetItem* row = Row(box, SjisFile);
         ASSERT_NE(row, nullptr);
         // Sends the signal a double-click would cause, so the test needs no screen position for
         // the row.
         emit box.Entries->itemActivated(row);
       },
       folder + SjisFile},
      {"Enter on a row",
       [](OpenFileBox& box) {
         box.Entries->setFocus();
         box.Entries->setCurrentItem(Row(box, ".profile.txt"));
         QTest::keyClick(box.Entries, Qt::Key_Return);
       },
       folder + ".profile.txt"},
      {"a row, then OK",
       [](OpenFileBox& box) {
         box.Entries->setCurrentItem(Row(box, "README"));
         box.OpenButton->click();
       },
       folder + "README"},
      {"a typed name that names no file",
       [](OpenFileBox& box) {
         box.NameBox->setText(QString::fromUtf8("新しい.txt"));
         QTest::keyClick(box.NameBox, Qt::Key_Return);
       },
       folder + "新しい.txt"},
      {"a typed full path",
       [&](OpenFileBox& box) {
         // A full path stands on its own: the result lies in the top folder, not below the folder
         // being shown.
         box.NameBox->setText(FileNameToText(dir.Name("plain.txt")));
         box.OpenButton->click();
       },
       dir.Name("plain.txt")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OpenFileBox box(nullptr, Dialog(folder));
    box.show();
    // An ASSERT inside the function leaves only that function; the checks below still run and fail
    // as well.
    c.choose(box);
    EXPECT_EQ(box.result(), QDialog::Accepted);
    EXPECT_EQ(box.ChosenFile(), c.chosen);
  }
}

TEST_F(OpenFileBoxTest, FoldersOpenByRowByTypedNameAndUpward) {
  OpenFileBox box(nullptr, Dialog(dir.path().string()));
  box.show();
  box.Entries->setFocus();
  box.Entries->setCurrentItem(Row(box, SjisFolder));
  QTest::keyClick(box.Entries, Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_EQ(box.Folder(), dir.Name(SjisFolder) + "/");
  EXPECT_EQ(box.result(), 0);  // still open

  box.UpButton->click();
  EXPECT_EQ(box.Folder(), dir.path().string() + "/");
  // A typed name is taken from the folder being shown and may go down several levels at once.
  // Since it names a folder, OK opens it and empties the name box instead of accepting.
  box.NameBox->setText(QString::fromUtf8("データ/Sub"));
  box.OpenButton->click();
  EXPECT_EQ(box.Folder(), dir.Name("データ/Sub") + "/");
  EXPECT_EQ(box.NameBox->text(), "");
  EXPECT_EQ(box.result(), 0);
}

// The stored folder wins if it exists, then the folder of the last choice, then the working
// folder. The last choice itself need not exist: 前の.doc is never written. Its name is shown bare
// when its folder is the one open, and with the full path otherwise.
TEST_F(OpenFileBoxTest, StartsInTheStoredFolderElseWhereTheLastChoiceWas) {
  const std::string last = dir.Name("データ/Sub/前の.doc");
  {
    OpenFileBox box(nullptr, Dialog(dir.Name(SjisFolder), last));
    EXPECT_EQ(box.Folder(), dir.Name(SjisFolder) + "/");
    EXPECT_EQ(FileNameFromText(box.NameBox->text()), last);  // from another folder: whole
  }
  {
    OpenFileBox box(nullptr, Dialog("", last));
    EXPECT_EQ(box.Folder(), dir.Name("データ/Sub") + "/");
    EXPECT_EQ(box.NameBox->text(), QString::fromUtf8("前の.doc"));
  }
  {
    fs::current_path(dir.Name("データ"));
    OpenFileBox box(nullptr, Dialog(dir.Name("gone")));
    EXPECT_EQ(box.Folder(), dir.Name("データ") + "/");
  }
}

TEST_F(OpenFileBoxTest, AFilterWithPatternsListsTheirFilesAndEveryFolder) {
  TOpenDialog d = Dialog(dir.path().string());
  // Two pairs, the first with two patterns parted by a semicolon, which the type box shows parted
  // by a space. README has no wildcard and matches that name alone; folders are listed whatever
  // the pattern.
  d.Filter = "テキスト|*.txt;README|すべてのファイル|*.*";
  OpenFileBox box(nullptr, d);
  EXPECT_EQ(box.TypeBox->itemText(0), QString::fromUtf8("テキスト (*.txt README)"));
  EXPECT_EQ(Rows(box), (std::vector<std::string>{"データ", SjisFolder, ".notes.txt", ".profile.txt",
                                                 "plain.txt", "README", SjisFile}));
  // Written after the box has listed the folder, so finding it after the type changes shows that
  // the folder is read again.
  dir.Write("image.gif", std::string("x"));
  box.TypeBox->setCurrentIndex(1);
  EXPECT_NE(Row(box, "image.gif"), nullptr);
  box.TypeBox->setCurrentIndex(0);
  EXPECT_EQ(Row(box, "image.gif"), nullptr);
}

// The dialog keeps nothing of its own: no history, no last folder, in the user's folders or
// anywhere else.
TEST_F(OpenFileBoxTest, StoresNothingInTheUsersFolders) {
  // The test run must point XDG_CONFIG_HOME and HOME at empty folders of its own, or files already
  // there would fail the checks below.
  const char* config = std::getenv("XDG_CONFIG_HOME");
  ASSERT_NE(config, nullptr);
  TOpenDialog d = Dialog(dir.Name(SjisFolder));
  // RunOpenFileDialog does not return until the box is closed, so the choice is made from a timer
  // that fires inside its event loop.
  QTimer::singleShot(0, [] {
    if (auto* box = qobject_cast<OpenFileBox*>(QApplication::activeModalWidget())) {
      box->NameBox->setText(QStringLiteral("plain.txt"));
      box->OpenButton->click();
    }
  });
  ASSERT_TRUE(RunOpenFileDialog(nullptr, d));
  EXPECT_EQ(d.FileName, dir.Name(SjisFolder) + "/plain.txt");
  EXPECT_TRUE(fs::is_empty(config)) << config;
  // The home holds the empty base folders the tests made, and nothing else.
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(std::getenv("HOME"))) {
    EXPECT_TRUE(e.is_directory()) << e.path();
  }
}

}  // namespace
}  // namespace qorvinta
