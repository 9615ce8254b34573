#include "shell/setdir_form.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <filesystem>

#include "settings/ini_file.h"
#include "settings/program_dir.h"
#include "settings/settings_location.h"
#include "shell/directory_list_box.h"
#include "shell/drive_box.h"
#include "shell/file_name_text.h"
#include "shell/folder_row_delegate.h"
#include "tests/support/fake_user_interface.h"
#include "tests/support/temp_dir.h"

namespace qorvinta {
namespace {

namespace fs = std::filesystem;
using testing::FakeUserInterface;
using testing::ShownBox;
using testing::TempDir;

// Also notes whether the dialog was still showing when a box came up.
class RecordingUi : public FakeUserInterface {
 public:
  int MessageBox(std::string_view text, std::string_view caption, unsigned flags) override {
    dialog_visible_at_box.push_back(dialog != nullptr && dialog->isVisible());
    return FakeUserInterface::MessageBox(text, caption, flags);
  }
  QWidget* dialog = nullptr;
  std::vector<bool> dialog_visible_at_box;
};

class SetdirFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::current_path(work.path());
    program = work.Name("Program Files") + "/";
    fs::create_directories(program);
    fs::create_directories(work.Name("データ/Sub"));
    ProgramDir = program;
    SettingsFolder = program;
    anchor.move(100, 200);
    anchor.resize(300, 100);
    anchor.show();
    form = std::make_unique<Tsetdirform>(&anchor, ui);
    ui.dialog = form.get();
  }
  void TearDown() override { fs::current_path(start); }

  std::string Ini() const { return program + "QORVINTA.INI"; }
  std::string Stored() const { return TIniFile(Ini()).ReadString("Dir", "Dir", "(none)"); }
  void Store(const std::string& folder) { TIniFile(Ini()).WriteString("Dir", "Dir", folder); }
  std::string Edit1() const { return form->Edit1->text().toStdString(); }
  void Show() {
    form->show();
    QApplication::processEvents();
  }

  const fs::path start = fs::current_path();
  TempDir work;
  std::string program;
  QWidget anchor;
  RecordingUi ui;
  std::unique_ptr<Tsetdirform> form;
};

TEST_F(SetdirFormTest, LayoutAsDesigned) {
  EXPECT_EQ(form->windowTitle(), QString::fromUtf8("検索ディレクトリの設定"));
  EXPECT_EQ(form->size(), QSize(230, 246));
  EXPECT_EQ(form->minimumSize(), form->maximumSize());
  EXPECT_TRUE(form->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_FALSE(form->isModal());
  EXPECT_EQ(form->Label1->text(), QString::fromUtf8("検索ディレクトリィ"));
  EXPECT_EQ(form->Label1->geometry(), QRect(16, 8, 108, 14));
  EXPECT_EQ(form->Edit1->geometry(), QRect(16, 32, 201, 20));
  EXPECT_EQ(form->DirectoryListBox1->geometry(), QRect(16, 64, 201, 89));
  EXPECT_EQ(form->DriveComboBox1->geometry(), QRect(16, 168, 201, 19));
  EXPECT_EQ(form->Button1->geometry(), QRect(16, 200, 89, 33));
  EXPECT_EQ(form->Button2->geometry(), QRect(120, 200, 97, 33));
  EXPECT_EQ(form->Button1->text(), "&OK");
  EXPECT_EQ(form->Button2->text(), "&CANCEL");
  for (QPushButton* b : {form->Button1, form->Button2}) {
    EXPECT_FALSE(b->isDefault());
    EXPECT_FALSE(b->autoDefault());
  }
  EXPECT_EQ(form->DriveComboBox1->itemText(0), "/");
}

TEST_F(SetdirFormTest, OpensOnTheProgramFolderAndStoresItWithASlash) {
  Show();
  EXPECT_EQ(form->pos(), QPoint(anchor.frameGeometry().x() + 90, anchor.frameGeometry().y() + 60));
  EXPECT_EQ(Edit1(), work.Name("Program Files"));
  EXPECT_EQ(fs::current_path(), fs::path(work.Name("Program Files")));
  form->Button1->click();
  EXPECT_EQ(Stored(), program);
  EXPECT_FALSE(form->isVisible());
  EXPECT_EQ(ui.boxes, (std::vector<ShownBox>{{"検索フォルダを設定しました。", "設定", 0}}));
  EXPECT_EQ(ui.dialog_visible_at_box, std::vector<bool>{false});
}

TEST_F(SetdirFormTest, FollowsTheMainWindowAtEachShowing) {
  Show();
  form->Button2->click();
  anchor.move(400, 300);
  QApplication::processEvents();
  Show();
  EXPECT_EQ(form->pos(), QPoint(anchor.frameGeometry().x() + 90, anchor.frameGeometry().y() + 60));
}

TEST_F(SetdirFormTest, MissingStoredFolderLeavesTheListAndTheBoxWhereTheyWere) {
  Store(work.Name("gone") + "/");
  Show();
  EXPECT_EQ(form->DirectoryListBox1->Directory(), work.path().string());
  EXPECT_EQ(Edit1(), work.path().string());  // the box opens on what the list shows
  form->Edit1->setText("typed before");
  form->Button2->click();
  Show();
  EXPECT_EQ(Edit1(), "typed before");
}

TEST_F(SetdirFormTest, StoredFolderTheListAlreadyShowsStillFillsTheBox) {
  // A first start from the program folder: the list is there already, and the stored folder
  // differs from its form only by the final '/'.
  fs::current_path(program);
  form = std::make_unique<Tsetdirform>(&anchor, ui);
  ui.dialog = form.get();
  QSignalSpy moves(form->DirectoryListBox1, &TDirectoryListBox::Changed);
  for (const std::string& stored : {program, work.Name("Program Files")}) {
    SCOPED_TRACE(stored);
    Store(stored);
    form->Edit1->clear();
    Show();
    EXPECT_EQ(Edit1(), work.Name("Program Files"));
    form->Button1->click();
    EXPECT_EQ(Stored(), program);
  }
  EXPECT_EQ(moves.count(), 0);
}

TEST_F(SetdirFormTest, OkAppendsASlashOnlyWhereNeeded) {
  const std::string long_text = "/" + std::string(254, 'x');
  const std::string longer_text = "/" + std::string(260, 'x');
  const std::pair<std::string, std::string> cases[] = {
      {"", "/"},
      {"/", "/"},
      {"/data/", "/data/"},
      {"/data", "/data/"},
      {"/存在しない フォルダ", "/存在しない フォルダ/"},
      {long_text, long_text + "/"},
      {longer_text, longer_text + "/"},
      {longer_text + "/", longer_text + "/"},
  };
  for (const auto& [typed, stored] : cases) {
    Show();
    form->Edit1->setText(QString::fromStdString(typed));
    form->Button1->click();
    EXPECT_EQ(Stored(), stored) << typed;
  }
}

// Deep folders: a name longer than 255 bytes is used whole, by the list, by OK and by the
// next showing.
TEST_F(SetdirFormTest, FoldersLongerThan255BytesAreStoredAndOpenedWhole) {
  std::string deep = work.path().string();
  while (deep.size() < 261) deep += "/" + std::string(40, 'd');
  std::string deeper = deep;
  while (deeper.size() < 770) deeper += "/" + std::string(200, 'e');
  fs::create_directories(deeper);
  Show();
  form->DirectoryListBox1->SetDirectory(deep);
  EXPECT_EQ(Edit1(), deep);
  form->Button1->click();
  EXPECT_EQ(Stored(), deep + "/");
  EXPECT_EQ(ui.boxes, (std::vector<ShownBox>{{"検索フォルダを設定しました。", "設定", 0}}));

  Store(deeper + "/");
  form->DirectoryListBox1->SetDirectory(work.path().string());
  Show();
  EXPECT_EQ(form->DirectoryListBox1->Directory(), deeper);
  EXPECT_EQ(Edit1(), deeper);
}

TEST_F(SetdirFormTest, ListMovesChangeTheCurrentFolderEvenWhenCancelled) {
  Show();
  form->DirectoryListBox1->SetDirectory(work.Name("データ/Sub"));
  EXPECT_EQ(Edit1(), work.Name("データ/Sub"));
  form->Button2->click();
  EXPECT_EQ(Stored(), "(none)");
  EXPECT_EQ(fs::current_path(), fs::path(work.Name("データ/Sub")));
  EXPECT_TRUE(ui.boxes.empty());

  // Hidden, it keeps its state; the next showing then moves it to the stored folder.
  Store(work.Name("データ") + "/");
  Show();
  EXPECT_EQ(Edit1(), work.Name("データ"));
}

TEST_F(SetdirFormTest, FolderListShowsTheChainThenTheSubfolders) {
  form->DirectoryListBox1->SetDirectory(work.Name("データ"));
  std::vector<std::string> rows;
  for (int i = 0; i < form->DirectoryListBox1->count(); ++i) {
    rows.push_back(form->DirectoryListBox1->item(i)->text().trimmed().toStdString());
  }
  ASSERT_GE(rows.size(), 3u);
  EXPECT_EQ(rows.front(), "/");
  EXPECT_EQ(rows[rows.size() - 2], "データ");
  EXPECT_EQ(rows.back(), "Sub");
}

// Rows of the folder list by their shown name (without the indentation).
QListWidgetItem* Row(TDirectoryListBox* list, const QString& name) {
  for (int i = 0; i < list->count(); ++i) {
    if (list->item(i)->text().trimmed() == name) return list->item(i);
  }
  return nullptr;
}

TEST_F(SetdirFormTest, FoldersOpenByDoubleClickAndByEnterOnce) {
  fs::create_directories(work.Name("データ/Sub/Deeper"));
  fs::create_directories(work.Name("\x95\x5C"));  // a Shift-JIS name, not UTF-8
  Show();
  TDirectoryListBox* list = form->DirectoryListBox1;
  list->SetDirectory(work.path().string());
  QSignalSpy moves(list, &TDirectoryListBox::Changed);

  auto double_click = [&](const QString& name) {
    QListWidgetItem* row = Row(list, name);
    ASSERT_NE(row, nullptr) << name.toStdString();
    list->scrollToItem(row);
    QApplication::processEvents();
    // Through the window, as the window system delivers it: two clicks that Qt itself turns
    // into a double-click.
    const QPoint at = list->viewport()->mapTo(form.get(), list->visualItemRect(row).center());
    QTest::mouseDClick(form->windowHandle(), Qt::LeftButton, {}, at);
    QApplication::processEvents();
  };
  double_click(QString::fromUtf8("データ"));
  EXPECT_EQ(list->Directory(), work.Name("データ"));
  double_click("Sub");
  EXPECT_EQ(list->Directory(), work.Name("データ/Sub"));
  EXPECT_EQ(moves.count(), 2);
  EXPECT_EQ(Edit1(), work.Name("データ/Sub"));
  EXPECT_EQ(fs::current_path(), fs::path(work.Name("データ/Sub")));

  // Enter on the current row, and a click then Enter.
  list->setFocus();
  list->setCurrentItem(Row(list, "Deeper"));
  QTest::keyClick(list, Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_EQ(list->Directory(), work.Name("データ/Sub/Deeper"));
  list->scrollToItem(Row(list, QString::fromUtf8("データ")));
  QApplication::processEvents();
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                    list->visualItemRect(Row(list, QString::fromUtf8("データ"))).center());
  QTest::keyClick(list, Qt::Key_Enter);
  QApplication::processEvents();
  EXPECT_EQ(list->Directory(), work.Name("データ"));
  EXPECT_EQ(moves.count(), 4);

  // A folder whose name is not UTF-8 is entered under its own bytes.
  list->SetDirectory(work.path().string());
  double_click(QString(QChar(0xDC95)) + QLatin1Char('\\'));
  EXPECT_EQ(list->Directory(), work.Name("\x95\x5C"));
  EXPECT_EQ(fs::current_path(), fs::path(work.Name("\x95\x5C")));
  form->Button1->click();
  EXPECT_EQ(Stored(), work.Name("\x95\x5C") + "/");
}

// Deep down the list stays readable: each row shows its folder's name alone, indented a fixed
// step per level up to a limit, with its whole path in its tooltip.
TEST_F(SetdirFormTest, RowsShowTheirNameAloneAtAnyDepth) {
  std::string deep = work.Name("深い");
  for (int level = 1; level < 30; ++level) deep += "/d" + std::to_string(level);
  fs::create_directories(deep + "/最後のフォルダ");
  fs::create_directories(deep + "/" + std::string(60, 'n'));
  Show();
  TDirectoryListBox* list = form->DirectoryListBox1;
  list->SetDirectory(deep);
  QApplication::processEvents();
  ASSERT_GT(list->count(), 30);
  int widest_indent = 0;
  std::string path;
  for (int i = 0; i < list->count(); ++i) {
    const QListWidgetItem* row = list->item(i);
    const std::string shown = row->text().toStdString();
    const std::string full = FileNameFromText(row->toolTip());
    EXPECT_EQ(shown, full == "/" ? "/" : fs::path(full).filename().string()) << i;
    widest_indent =
        std::max(widest_indent,
                 FolderRowDelegate::IndentOf(row->data(FolderRowDelegate::DepthRole).toInt()));
  }
  EXPECT_EQ(FileNameFromText(list->item(list->count() - 1)->toolTip()), deep + "/最後のフォルダ");
  EXPECT_LE(widest_indent, list->width() / 2);
  // A name longer than the list is wide can be scrolled to its end.
  EXPECT_GT(list->horizontalScrollBar()->maximum(), 0);
  // The accessible name of a row is that same name.
  QAccessibleInterface* view = QAccessible::queryAccessibleInterface(list);
  ASSERT_NE(view, nullptr);
  bool found = false;
  for (int i = 0; i < view->childCount(); ++i) {
    found |= view->child(i)->text(QAccessible::Name) == QString::fromUtf8("最後のフォルダ");
  }
  EXPECT_TRUE(found);
}

// The current row looks plainly different when the list has the keys from when it has not.
TEST_F(SetdirFormTest, TheFolderListShowsWhetherItHasTheKeys) {
  Show();
  form->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  TDirectoryListBox* list = form->DirectoryListBox1;
  const QRect row = list->visualItemRect(list->currentItem());
  list->setFocus();
  ASSERT_TRUE(list->hasFocus());
  const QImage with_keys = list->viewport()->grab(row).toImage();
  form->Edit1->setFocus();
  ASSERT_FALSE(list->hasFocus());
  const QImage without_keys = list->viewport()->grab(row).toImage();
  // Visible: somewhere in the row the two differ by at least half the range of grey.
  int largest = 0;
  for (int y = 0; y < with_keys.height(); ++y) {
    for (int x = 0; x < with_keys.width(); ++x) {
      largest = std::max(largest,
                         std::abs(qGray(with_keys.pixel(x, y)) - qGray(without_keys.pixel(x, y))));
    }
  }
  EXPECT_GE(largest, 128);
}

// A folder that has gone since the list was made: opening it says so, and the list moves to
// the nearest folder above it that is still there.
TEST_F(SetdirFormTest, OpeningAFolderThatHasGoneSaysSoAndMovesUp) {
  struct Case {
    const char* what;
    std::string shown;    // the list's folder
    std::string removed;  // removed while the dialog shows
    std::string opened;   // the row opened then
    std::string lands;    // where the list is afterwards
  };
  const std::string data = work.Name("データ");
  const Case cases[] = {
      {"a subfolder", data, data + "/Sub", data + "/Sub", data},
      {"the list's own folder and below", data + "/Sub", data + "/Sub", data + "/Sub/Deeper", data},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::create_directories(data + "/Sub/Deeper");
    Show();
    TDirectoryListBox* list = form->DirectoryListBox1;
    list->SetDirectory(c.shown);
    ui.boxes.clear();
    fs::remove_all(c.removed);
    QListWidgetItem* row = nullptr;
    for (int i = 0; i < list->count(); ++i) {
      if (FileNameFromText(list->item(i)->toolTip()) == c.opened) row = list->item(i);
    }
    ASSERT_NE(row, nullptr);
    list->setFocus();
    list->setCurrentItem(row);
    QTest::keyClick(list, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(list->Directory(), c.lands);
    EXPECT_EQ(Edit1(), c.lands);
    EXPECT_EQ(fs::current_path(), fs::path(c.lands));
    EXPECT_EQ(ui.boxes, (std::vector<ShownBox>{{"フォルダが存在しません!", "警告", 0x30}}));
    for (int i = 0; i < list->count(); ++i) {
      EXPECT_NE(FileNameFromText(list->item(i)->toolTip()), c.removed);
    }
    form->Button2->click();
  }
}

TEST_F(SetdirFormTest, UnusableDriveReturnsToTheListsDrive) {
  Show();
  const std::string list_drive = form->DirectoryListBox1->Drive();
  form->Edit1->setText("typed");
  form->DriveComboBox1->SetDrive("/no such volume");
  EXPECT_EQ(form->DriveComboBox1->Drive(), list_drive);
  EXPECT_EQ(Edit1(), form->DirectoryListBox1->Directory());
  EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(SetdirFormTest, UnwritableSettingsFileIsReportedAndTheDialogStays) {
  Store("/before/");
  ASSERT_EQ(::chmod(Ini().c_str(), 0444), 0);
  Show();
  form->Edit1->setText("/after");
  form->Button1->click();
  EXPECT_TRUE(form->isVisible());
  EXPECT_EQ(ui.boxes, (std::vector<ShownBox>{{Ini() + " に書き込めません", "コルビンタ", 0x10}}));
  EXPECT_EQ(Stored(), "/before/");
}

// The keys go to the folder list whenever the dialog comes up, the first time included, even
// when the user had moved elsewhere before closing it.
TEST_F(SetdirFormTest, FolderListHasTheKeysEachTimeItShows) {
  Store(work.Name("データ/Sub"));
  TDirectoryListBox* list = form->DirectoryListBox1;
  for (int showing = 1; showing <= 2; ++showing) {
    SCOPED_TRACE(::testing::Message() << "showing " << showing);
    Show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    EXPECT_EQ(QApplication::focusWidget(), list);
    const int row = list->currentRow();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    EXPECT_EQ(list->currentRow(), row - 1);
    form->Edit1->setFocus();
    form->Button2->click();
    anchor.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&anchor));
  }
}

}  // namespace
}  // namespace qorvinta
