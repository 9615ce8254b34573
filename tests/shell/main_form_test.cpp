/*
 * Builds the real main window on a running Qt application and works it through clicks, keys, menu
 * actions and drop events, while a fake stands in for message boxes, the open dialog and the help
 * viewer. A test queues answers in the fake, acts on a control, then reads the result from the
 * controls, the fake's records, the globals or the disk. Building the window reads or creates
 * QORVINTA.INI in the program folder and destroying it writes the position back, so a restart is a
 * reset of the pointer followed by a new window on the same fake. Anything that must precede
 * creation, such as the program folder or a stored position, is therefore set between those two
 * steps.
 */
#include "shell/main_form.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <filesystem>

#include "commands/classify_file.h"
#include "settings/ini_file.h"
#include "settings/settings_location.h"
#include "shell/about_box.h"
#include "shell/setdir_form.h"
#include "shell/ui_text.h"
#include "tests/support/byte_fixtures.h"
#include "tests/support/fake_shell_services.h"
#include "tests/support/temp_dir.h"

namespace qorvinta {
namespace {

using testing::BinaryBytes;
using testing::FakeShellServices;
using testing::Placed;
using testing::ShownBox;
using testing::TempDir;
using testing::TextBytes;

class MainFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A value as if left by an earlier window, so that an empty name afterwards can only be the
    // work of the creation.
    LastFileName = "left over";
    // Set before the window is built, because the creation already uses the settings in this
    // folder. The slash at the end is needed: file names are appended to program_dir as they
    // stand.
    dialogs.program_dir = program_folder.path().string() + "/";
    form = std::make_unique<Tmainform>(dialogs);
    form->show();
    // The frame is certain only once the window system has shown the window, and many tests
    // compare frameGeometry(). A failure here keeps the test body from running.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  }
  // The search-folder dialog and the open dialog move the working folder.
  void TearDown() override { std::filesystem::current_path(start); }

  void SetEdit1(const std::string& text) { form->Edit1->setText(QString::fromStdString(text)); }
  std::string Edit2() const { return form->Edit2->text().toStdString(); }

  // Resizes by outer size, the frame included, as a user dragging the frame would.
  void ResizeOuter(int width, int height) {
    // What the frame adds on both axes. With a frame 2 wide and 30 high in total, an outer size of
    // 600 by 233 asks Qt for 598 by 203.
    const QSize extra = form->frameGeometry().size() - form->size();
    form->resize(width - extra.width(), height - extra.height());
    QApplication::processEvents();
  }

  // Read while the fixture is constructed, before any dialog can move the working folder. TearDown
  // goes back to it, so the next test starts from the same place.
  const std::filesystem::path start = std::filesystem::current_path();
  TempDir program_folder;
  FakeShellServices dialogs;
  // Declared last and so destroyed first: the window's exit still writes under program_dir and
  // reports a failure through dialogs, which must both be alive then.
  std::unique_ptr<Tmainform> form;
};

TEST_F(MainFormTest, CreationEmptiesTheRememberedName) {
  EXPECT_EQ(LastFileName, "");
}

TEST_F(MainFormTest, ControlsStandWhereDesigned) {
  EXPECT_EQ(form->windowTitle(), UiText("コルビンタ"));
  EXPECT_EQ(form->OuterWidth(), 462);
  EXPECT_EQ(form->frameGeometry().height(), 233);

  struct Control {
    QWidget* widget;
    QRect geometry;
    const char* caption;
  };
  // Edit1, Edit2 and Button5 follow the resize rules at width 462.
  const Control controls[] = {
      {form->Label1, {16, 16, 168, 14}, "ファイル名を入力して下さい。"},
      {form->Edit1, {16, 40, 347, 20}, ""},
      {form->Label2, {16, 72, 24, 14}, "結果"},
      {form->Edit2, {16, 96, 427, 20}, ""},
      {form->Button1, {16, 136, 97, 35}, "判別"},
      {form->Button2, {128, 136, 89, 35}, "変更"},
      {form->Button3, {232, 136, 97, 35}, "削除"},
      {form->Button4, {344, 136, 97, 35}, "終了"},
      {form->Button5, {378, 40, 57, 33}, "参照"},
  };
  for (const Control& c : controls) {
    SCOPED_TRACE(c.caption);
    EXPECT_EQ(c.widget->geometry(), c.geometry);
    EXPECT_TRUE(c.widget->isVisible());
    EXPECT_TRUE(c.widget->isEnabled());
    if (auto* label = qobject_cast<QLabel*>(c.widget)) {
      EXPECT_EQ(label->text(), UiText(c.caption));
    }
    if (auto* button = qobject_cast<QPushButton*>(c.widget)) {
      EXPECT_EQ(button->text(), UiText(c.caption));
      EXPECT_FALSE(button->isDefault());
      EXPECT_FALSE(button->autoDefault());
    }
  }
  EXPECT_TRUE(form->Edit2->isReadOnly());
  EXPECT_FALSE(form->Edit1->isReadOnly());
  // Read-only but still focusable, so the result can be selected by keyboard and the box keeps its
  // place in the tab order checked below.
  EXPECT_EQ(form->Edit2->focusPolicy(), Qt::StrongFocus);
}

TEST_F(MainFormTest, NoCaptionIsClipped) {
  for (QWidget* w : std::initializer_list<QWidget*>{form->Label1, form->Label2}) {
    auto* label = qobject_cast<QLabel*>(w);
    const QFontMetrics metrics(label->font());
    EXPECT_LE(metrics.horizontalAdvance(label->text()), label->width())
        << label->text().toStdString();
    // One pixel of slack: the labels are 14 high, so a font height of 15 still passes.
    EXPECT_LE(metrics.height(), label->height() + 1) << label->text().toStdString();
  }
  for (QPushButton* b :
       {form->Button1, form->Button2, form->Button3, form->Button4, form->Button5}) {
    const QFontMetrics metrics(b->font());
    // The 8 pixels leave room for the button's border. For Button5, 57 by 33, the caption must be
    // narrower than 49 and lower than 25.
    EXPECT_LT(metrics.horizontalAdvance(b->text()), b->width() - 8);
    EXPECT_LT(metrics.height(), b->height() - 8);
  }
  // The widths above mean something only in the intended face; with a substituted font they could
  // pass or fail by chance.
  EXPECT_TRUE(QFontInfo(form->Label1->font()).family().contains("IPA"))
      << QFontInfo(form->Label1->font()).family().toStdString();
}

TEST_F(MainFormTest, TabOrderRunsThroughTheDesignedControls) {
  const std::vector<QWidget*> expected = {form->Edit1,   form->Edit2,   form->Button1,
                                          form->Button2, form->Button3, form->Button4,
                                          form->Button5};
  QWidget* w = form->Edit1;
  for (std::size_t i = 1; i < expected.size(); ++i) {
    // The focus chain also holds widgets that are no tab stop of the form, such as hidden ones or
    // the inner parts of other controls, and these are passed over. The chain is a ring, so the
    // search comes round to Edit1 again and a missing control gives a failed comparison, not an
    // endless loop.
    do {
      w = w->nextInFocusChain();
    } while (w->focusPolicy() == Qt::NoFocus || !w->isVisible() ||
             w->parentWidget() != form->Edit1->parentWidget());
    EXPECT_EQ(w, expected[i]) << i;
  }
}

TEST_F(MainFormTest, MenuBarHasItsItemsInOrder) {
  auto captions = [](QMenu* menu) {
    std::vector<std::string> items;
    for (QAction* a : menu->actions())
      items.push_back(a->isSeparator() ? "-" : a->text().toStdString());
    return items;
  };
  std::vector<std::string> top;
  for (QAction* a : form->MainMenu1->actions()) top.push_back(a->text().toStdString());
  EXPECT_EQ(top, (std::vector<std::string>{"ファイル(&F)", "オプション(&O)", "ヘルプ(&H)"}));
  EXPECT_EQ(captions(form->K1), (std::vector<std::string>{"入力(&N)...", "判別(&J)", "変更(&C)",
                                                          "削除(&D)", "-", "終了(&X)"}));
  EXPECT_EQ(captions(form->KO1), (std::vector<std::string>{"検索ディレクトリの設定(&D)..."}));
  EXPECT_EQ(captions(form->herupu1),
            (std::vector<std::string>{"ヘルプ(&H)", "-", "バージョン情報(&A)..."}));
  for (QAction* a :
       {form->KN1, form->KJ1, form->KC1, form->KD1, form->KX1, form->KD2, form->KH1, form->KA1}) {
    EXPECT_TRUE(a->isEnabled());
    EXPECT_FALSE(a->isCheckable());
    // The letters after & in the captions are mnemonics, which Qt keeps apart from shortcut(), so
    // they do not count here.
    EXPECT_TRUE(a->shortcut().isEmpty());
  }
}

// The right-hand gaps stay fixed while the width grows: Edit1 is the outer width less 115 (462
// gives 347, 600 gives 485), Edit2 the width less 35 (427, 565), and Button5 starts at the width
// less 84 (378, 516). The width cannot go below 462 and the height stays 233 whether more or less
// is asked for, as 300 by 400 and 900 by 100 show.
TEST_F(MainFormTest, ResizeRulesAndSizeLimits) {
  ResizeOuter(600, 233);
  EXPECT_EQ(form->Edit1->width(), 485);
  EXPECT_EQ(form->Edit2->width(), 565);
  EXPECT_EQ(form->Button5->x(), 516);
  EXPECT_EQ(form->Edit1->y(), 40);
  EXPECT_EQ(form->Button5->y(), 40);

  ResizeOuter(300, 400);
  EXPECT_EQ(form->frameGeometry().size(), QSize(462, 233));
  EXPECT_EQ(form->Edit1->width(), 347);
  EXPECT_EQ(form->Edit2->width(), 427);
  EXPECT_EQ(form->Button5->x(), 378);

  ResizeOuter(900, 100);
  EXPECT_EQ(form->frameGeometry().size(), QSize(900, 233));
}

TEST_F(MainFormTest, ButtonAndMenuItemGiveTheSameResult) {
  TempDir dir;
  // The name ends in .bin, so the answer GIF can come only from the contents. The space and the
  // non-ASCII letter go through the file name box as well.
  const std::string gif = dir.Write("絵 1.bin", Placed(BinaryBytes(100), 1, "GIF8"));
  SetEdit1(gif);
  form->Button1->click();
  const std::string by_button = Edit2();
  // Emptied in between, or a menu item that did nothing would pass on the button's result.
  form->Edit2->clear();
  form->KJ1->trigger();
  EXPECT_EQ(Edit2(), by_button);
  EXPECT_EQ(by_button, "これは画像(GIF)ファイルです。");

  // Change extension: both ask the same question.
  dialogs.answers = {IDNO, IDNO};
  form->Button2->click();
  form->KC1->trigger();
  ASSERT_EQ(dialogs.boxes.size(), 2u);
  EXPECT_EQ(dialogs.boxes[0], dialogs.boxes[1]);
  EXPECT_EQ(dialogs.boxes[0], (ShownBox{"拡張子を gif に変更しますか。", "拡張子の変更", 0x24}));
}

TEST_F(MainFormTest, DeleteThroughButtonAndMenu) {
  TempDir dir;
  const std::string file = dir.Write("del me", TextBytes(3));
  SetEdit1(file);
  dialogs.answers = {IDNO};
  form->KD1->trigger();
  EXPECT_TRUE(std::filesystem::exists(file));
  dialogs.answers = {IDYES};
  form->Button3->click();
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_EQ(Edit2(), "削除しました。");
  // One question for each attempt and no more: success is told in Edit2, not in a box.
  EXPECT_EQ(dialogs.boxes.size(), 2u);
}

// In a Qt dialog Return presses the default button and Escape closes the window. Neither may
// happen while a name is being typed.
TEST_F(MainFormTest, EnterAndEscapeInTheFileNameBoxStartNothing) {
  form->Edit1->setFocus();
  QTest::keyClick(form->Edit1, Qt::Key_Return);
  QTest::keyClick(form->Edit1, Qt::Key_Enter);
  QTest::keyClick(form->Edit1, Qt::Key_Escape);
  EXPECT_TRUE(dialogs.boxes.empty());  // identify of an empty name would have warned
  EXPECT_TRUE(form->isVisible());
}

TEST_F(MainFormTest, FileNameReachesTheCommandWhole) {
  SetEdit1(std::string(300, 'a'));
  EXPECT_EQ(form->Edit1Text(), std::string(300, 'a'));
  SetEdit1("  spaced  ");
  EXPECT_EQ(form->Edit1Text(), "  spaced  ");

  // A 255-byte path and the same path with ".bak": every command acts on the .bak file.
  TempDir dir;
  const std::string short_name = "報告書.txt";
  // The 2 counts the slashes before and after the padding folder, and short_name is 13 bytes in
  // UTF-8. With a temporary folder path of 20 bytes the padding is 255 - 20 - 2 - 13 = 220. The
  // subtraction is unsigned, so it needs a temporary path short enough to leave something over.
  const std::size_t pad = 255 - dir.path().string().size() - 2 - short_name.size();
  std::filesystem::create_directory(dir.Name(std::string(pad, 'd')));
  const std::string kept = dir.Name(std::string(pad, 'd') + "/" + short_name);
  ASSERT_EQ(kept.size(), 255u);
  dir.Write(kept.substr(dir.path().string().size() + 1), Placed(BinaryBytes(100), 1, "GIF8"));
  // The two files differ in kind so that a name cut at 255 bytes shows: the result and the
  // question would speak of GIF, and the delete would take the wrong file.
  const std::string bak =
      dir.Write(kept.substr(dir.path().string().size() + 1) + ".bak", TextBytes(50));
  ASSERT_EQ(bak.size(), 259u);

  SetEdit1(bak);
  form->Button1->click();
  EXPECT_EQ(Edit2(), "これはテキスト(TXT)ファイルです。");
  dialogs.answers = {IDNO};
  form->Button2->click();
  EXPECT_EQ(dialogs.boxes.back().text, "拡張子を txt に変更しますか。");
  dialogs.answers = {IDYES};
  form->Button3->click();
  EXPECT_EQ(Edit2(), "削除しました。");
  EXPECT_FALSE(std::filesystem::exists(bak));
  EXPECT_EQ(testing::ReadAll(kept), Placed(BinaryBytes(100), 1, "GIF8"));

  // A name longer than the file system takes names no file.
  dialogs.boxes.clear();
  SetEdit1(dir.Name(std::string(300, 'x')));
  form->Button1->click();
  form->Button3->click();
  // The two warnings are not the same text: identify ends with a half-width exclamation mark,
  // delete with a full-width one. Keep both as they are.
  EXPECT_EQ(dialogs.boxes, (std::vector<ShownBox>{{"ファイルが存在しません!", "警告", 0x30},
                                                  {"ファイルが存在しません！", "警告", 0x30}}));
}

TEST_F(MainFormTest, NamesThatAreNotUtf8ReachTheFileSystemByteForByte) {
  TempDir dir;
  // 表ア in Shift-JIS, as unpacked from an old archive.
  const std::string sjis = dir.Write("\x95\x5c\x83\x41.txt", TextBytes(30));
  const std::string other = dir.Write("\x96\x5c\x83\x41.txt", TextBytes(30));  // same look in Qt

  form->SetFileNameText(sjis);
  EXPECT_EQ(form->Edit1Text(), sjis);
  form->Button1->click();
  EXPECT_EQ(Edit2(), "これはテキスト(TXT)ファイルです。");

  // Dropped: the URL carries the bytes percent-encoded.
  form->Edit1->clear();
  QMimeData mime;
  // Built from encoded bytes, since fromLocalFile takes a QString and could not be given the raw
  // name directly. The slashes stay as they are, while the file name becomes %95%5C%83A.txt.
  mime.setUrls({QUrl::fromEncoded(QByteArray("file://") +
                                  QByteArray::fromStdString(sjis).toPercentEncoding("/"))});
  QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(form.get(), &enter);
  QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(form.get(), &drop);
  EXPECT_EQ(form->Edit1Text(), sjis);

  dialogs.answers = {IDYES};
  form->Button3->click();
  EXPECT_EQ(Edit2(), "削除しました。");
  EXPECT_FALSE(std::filesystem::exists(sjis));
  EXPECT_TRUE(std::filesystem::exists(other));
}

TEST_F(MainFormTest, ExitButtonAndMenuCloseTheWindow) {
  form->Button4->click();
  EXPECT_FALSE(form->isVisible());
  // Closing only hides the window; the object still belongs to the fixture, so it can be shown
  // again for the menu item.
  form->show();
  form->KX1->trigger();
  EXPECT_FALSE(form->isVisible());
}

// Closing the window while a long read runs ends the program as 終了 does: the read is
// cancelled and the window closes once the command is over; no second close is needed.
TEST_F(MainFormTest, ClosingDuringALongReadCancelsItAndCloses) {
  TempDir dir;
  const std::string big = dir.Write("big.doc", testing::CompoundBytes(16));
  std::error_code error;
  // The file grows to 2^40 bytes, and the added part reads as zeros without taking disk space.
  // That keeps the read going long enough for the progress window to appear.
  std::filesystem::resize_file(big, std::uintmax_t{1} << 40, error);  // a hole: costs nothing
  if (error) GTEST_SKIP() << "no sparse file of 1 TiB here: " << error.message();
  // An old result, so that the empty box at the end is known to be the command's doing.
  form->Edit2->setText("前の結果");
  SetEdit1(big);
  bool close_tried = false;
  bool visible_after_close = false;
  QTimer timer;
  // click() below does not return until the command is over, so this runs from the events handled
  // during the read. The first tick that finds the progress window, known only by its title,
  // closes the form; a later tick that still finds it presses its button. That press only ends the
  // read, and the checks below still decide whether the close was honoured.
  QObject::connect(&timer, &QTimer::timeout, [&] {
    QWidget* progress = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (w->isVisible() && w->windowTitle() == UiText("読み込み中")) progress = w;
    }
    if (progress == nullptr) return;
    if (!close_tried) {
      close_tried = true;
      form->close();
      visible_after_close = form->isVisible();
      return;
    }
    // A close that was dropped must not leave the read running for minutes: cancel it.
    if (auto* cancel = progress->findChild<QPushButton*>()) cancel->click();
  });
  timer.start(20);
  form->Button1->click();
  timer.stop();
  EXPECT_TRUE(close_tried);
  EXPECT_TRUE(visible_after_close);  // only once the command is over
  EXPECT_FALSE(form->isVisible());
  EXPECT_EQ(Edit2(), "");  // identify with no kind
  EXPECT_EQ(LastKind, KindUnreadable);
  EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(MainFormTest, FirstStartCreatesTheSettingsAndPlacesTheWindowAt10) {
  const std::string ini = dialogs.program_dir + "QORVINTA.INI";
  EXPECT_EQ(testing::ReadText(ini), "[Version]\nver=2.13\n[Dir]\nDir=" + dialogs.program_dir +
                                        "\n[Location]\ntop=10\nleft=10\n");
  EXPECT_EQ(form->frameGeometry().topLeft(), QPoint(10, 10));
  EXPECT_EQ(form->OpenDialog1.Filter, "すべてのファイル|*.*");
  EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(MainFormTest, PositionIsKeptAcrossRestarts) {
  form->move(123, 77);
  // Lets the move take effect before the exit reads the position. Top and left differ, so swapping
  // them would show.
  QApplication::processEvents();
  form.reset();
  const std::string ini = dialogs.program_dir + "QORVINTA.INI";
  EXPECT_EQ(TIniFile(ini).ReadInteger("Location", "top", 0), 77);
  EXPECT_EQ(TIniFile(ini).ReadInteger("Location", "left", 0), 123);
  form = std::make_unique<Tmainform>(dialogs);
  EXPECT_EQ(form->frameGeometry().topLeft(), QPoint(123, 77));
  EXPECT_EQ(TIniFile(ini).ReadString("Version", "ver", ""), "2.13");
}

// Monitors change: a stored place whose title bar lies on no screen is moved the least
// distance that brings the window onto the screen; any other stored place is used exactly.
TEST_F(MainFormTest, AStoredPlaceOffEveryScreenIsBroughtOntoTheScreen) {
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  struct Case {
    int top, left;
    QPoint placed;
  };
  // The window is 462 by 233, and QRect::bottom() is the last row inside, hence the + 1. On a
  // screen from 0,0 with 1080 usable rows, the first case lands at 0, 847. In the second only the
  // top is off, so left stays 100. In the third, 462 - 300 = 162 columns of the title bar still
  // show, so nothing moves.
  const Case cases[] = {
      {5000, -3000, {screen.left(), screen.bottom() + 1 - 233}},
      {-500, 100, {100, screen.top()}},
      {20, -300, {-300, 20}},  // dragged partly off the left edge: restored as it was
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.top << ", " << c.left);
    // The old window goes first, because its exit writes its own position and would overwrite the
    // values stored next.
    form.reset();
    TIniFile(dialogs.program_dir + "QORVINTA.INI").WriteInteger("Location", "top", c.top);
    TIniFile(dialogs.program_dir + "QORVINTA.INI").WriteInteger("Location", "left", c.left);
    form = std::make_unique<Tmainform>(dialogs);
    EXPECT_EQ(form->frameGeometry().topLeft(), c.placed);
  }
}

TEST_F(MainFormTest, CreationErrorIsShownAndTheWindowOpensAtItsDesignedPlace) {
  form.reset();
  TempDir other;
  dialogs.program_dir = other.path().string() + "/";
  // A folder under the file's name cannot be opened for writing by any user, whatever the
  // permissions.
  std::filesystem::create_directory(other.Name("QORVINTA.INI"));  // cannot be written
  dialogs.boxes.clear();
  form = std::make_unique<Tmainform>(dialogs);
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0],
            (ShownBox{dialogs.program_dir + "QORVINTA.INI に書き込めません", "コルビンタ", 0x10}));
  EXPECT_EQ(form->frameGeometry().topLeft(), QPoint(51, 42));
  EXPECT_EQ(form->OpenDialog1.Filter, "");  // the rest of the creation was skipped
  // With the folder out of the way the exit can write. The file then holds only the position,
  // since the failed creation stored neither version nor search folder.
  std::filesystem::remove(other.Name("QORVINTA.INI"));
  form.reset();  // the exit then writes the position
  EXPECT_EQ(testing::ReadText(other.Name("QORVINTA.INI")), "[Location]\ntop=42\nleft=51\n");
}

TEST_F(MainFormTest, ExitErrorIsShownAndTheProgramGoesOn) {
  const std::string ini = dialogs.program_dir + "QORVINTA.INI";
  ASSERT_EQ(::chmod(ini.c_str(), 0444), 0);
  dialogs.boxes.clear();
  // The exit runs inside this reset. An exception leaving a destructor would end the program, so
  // the failure has to come out as a box.
  form.reset();
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].text, ini + " に書き込めません");
  EXPECT_EQ(dialogs.boxes[0].flags, 0x10u);
}

// A self-contained copy keeps its settings beside the program even when that file cannot be
// written: the stored position is used, and each exit says that it could not be stored.
TEST_F(MainFormTest, ReadOnlySettingsBesideTheProgramGiveThePositionAndEachExitFails) {
  form.reset();
  TempDir other;
  dialogs.program_dir = other.path().string() + "/";
  const std::string ini =
      other.Write("QORVINTA.INI", std::string("[Location]\ntop=77\nleft=123\n"));
  ASSERT_EQ(::chmod(ini.c_str(), 0444), 0);
  // This start counts the runs and hides the fixture's start folder inside the loop; TearDown
  // still uses the member.
  for (int start = 1; start <= 2; ++start) {
    SCOPED_TRACE(start);
    dialogs.boxes.clear();
    form = std::make_unique<Tmainform>(dialogs);
    EXPECT_EQ(SettingsFolder, dialogs.program_dir);
    EXPECT_EQ(form->frameGeometry().topLeft(), QPoint(123, 77));
    EXPECT_TRUE(dialogs.boxes.empty());
    form.reset();
    EXPECT_EQ(dialogs.boxes,
              (std::vector<ShownBox>{{ini + " に書き込めません", "コルビンタ", 0x10}}));
  }
  EXPECT_EQ(testing::ReadText(ini), "[Location]\ntop=77\nleft=123\n");
}

TEST_F(MainFormTest, BrowseFillsTheFileNameBoxAndEmptiesTheResult) {
  TempDir data;
  const std::string chosen = data.Name("選んだ.doc");
  form->Edit2->setText("old");
  dialogs.dialog_choice = chosen;
  form->Button5->click();
  EXPECT_EQ(form->Edit1Text(), chosen);
  EXPECT_EQ(Edit2(), "");
  ASSERT_EQ(dialogs.dialogs_seen.size(), 1u);
  EXPECT_EQ(dialogs.dialogs_seen[0].InitialDir, dialogs.program_dir);  // the stored folder
  // No choice means the dialog was cancelled: the name stays in the box and is offered to the
  // dialog as its FileName.
  dialogs.dialog_choice.reset();
  form->KN1->trigger();
  EXPECT_EQ(form->Edit1Text(), chosen);
  EXPECT_EQ(dialogs.dialogs_seen[1].FileName, chosen);
}

TEST_F(MainFormTest, SecondaryWindowsAreOnlyBroughtToTheFront) {
  TAboutBox about;
  // A child of the form but living on the stack: it must go before the form, which would otherwise
  // delete it. Test locals are destroyed before the fixture's members, so the order holds.
  Tsetdirform setdir(form.get(), *form);
  AboutBox = &about;
  setdirform = &setdir;
  form->KA1->trigger();
  EXPECT_TRUE(about.isVisible());
  // Moved away from where the first display put it, so a second run of the display code would show
  // as a jump back.
  about.move(33, 44);
  QApplication::processEvents();
  form->KA1->trigger();
  EXPECT_EQ(about.pos(), QPoint(33, 44));

  form->KD2->trigger();
  EXPECT_TRUE(setdir.isVisible());
  setdir.move(5, 6);
  QApplication::processEvents();
  form->KD2->trigger();
  EXPECT_EQ(setdir.pos(), QPoint(5, 6));  // its display handler did not run again
  EXPECT_TRUE(form->isVisible());
  // The globals point at locals of this test and must not outlive them.
  AboutBox = nullptr;
  setdirform = nullptr;
}

TEST_F(MainFormTest, HelpOpensThePageAndReportsNothing) {
  // Even when the viewer fails to start, the help item stays silent; only the request for the page
  // is recorded.
  dialogs.viewer_starts = false;
  form->KH1->trigger();
  ASSERT_EQ(dialogs.opened.size(), 1u);
  EXPECT_EQ(dialogs.opened[0], dialogs.program_dir + "QORVINTA.html");
  EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(MainFormTest, DroppedFileGoesIntoTheFileNameBoxOnly) {
  TempDir data;
  const std::string file = data.Write("落とした ファイル.bin", TextBytes(4));
  QMimeData mime;
  mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(file))});
  QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(form.get(), &enter);
  // Qt delivers a drop only after the drag was accepted. Here both events are sent by hand, so the
  // acceptance has to be checked on its own.
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(form.get(), &drop);
  EXPECT_EQ(form->Edit1Text(), file);
  EXPECT_EQ(Edit2(), "");
  EXPECT_TRUE(dialogs.boxes.empty());
}

}  // namespace
}  // namespace qorvinta
