#include "shell/main_form.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <filesystem>

#include "engine/classify_file.h"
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

QString Q(const char* utf8) {
  return QString::fromUtf8(utf8);
}

class MainFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LastFileName = "left over";
    dialogs.program_dir = program_folder.path().string() + "/";
    form = std::make_unique<Tmainform>(dialogs);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  }

  void SetEdit1(const std::string& text) { form->Edit1->setText(QString::fromStdString(text)); }
  std::string Edit2() const { return form->Edit2->text().toStdString(); }

  // Resizes by outer size, the frame included, as a user dragging the frame would.
  void ResizeOuter(int width, int height) {
    const QSize extra = form->frameGeometry().size() - form->size();
    form->resize(width - extra.width(), height - extra.height());
    QApplication::processEvents();
  }

  TempDir program_folder;
  FakeShellServices dialogs;
  std::unique_ptr<Tmainform> form;
};

TEST_F(MainFormTest, CreationEmptiesTheRememberedName) {
  EXPECT_EQ(LastFileName, "");
}

TEST_F(MainFormTest, ControlsStandWhereDesigned) {
  EXPECT_EQ(form->windowTitle(), Q("コルビンタ"));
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
    if (auto* label = qobject_cast<QLabel*>(c.widget)) EXPECT_EQ(label->text(), Q(c.caption));
    if (auto* button = qobject_cast<QPushButton*>(c.widget)) {
      EXPECT_EQ(button->text(), Q(c.caption));
      EXPECT_FALSE(button->isDefault());
      EXPECT_FALSE(button->autoDefault());
    }
  }
  EXPECT_TRUE(form->Edit2->isReadOnly());
  EXPECT_FALSE(form->Edit1->isReadOnly());
  EXPECT_EQ(form->Edit2->focusPolicy(), Qt::StrongFocus);
}

TEST_F(MainFormTest, NoCaptionIsClipped) {
  for (QWidget* w : std::initializer_list<QWidget*>{form->Label1, form->Label2}) {
    auto* label = qobject_cast<QLabel*>(w);
    const QFontMetrics metrics(label->font());
    EXPECT_LE(metrics.horizontalAdvance(label->text()), label->width())
        << label->text().toStdString();
    EXPECT_LE(metrics.height(), label->height() + 1) << label->text().toStdString();
  }
  for (QPushButton* b :
       {form->Button1, form->Button2, form->Button3, form->Button4, form->Button5}) {
    const QFontMetrics metrics(b->font());
    EXPECT_LT(metrics.horizontalAdvance(b->text()), b->width() - 8);
    EXPECT_LT(metrics.height(), b->height() - 8);
  }
  EXPECT_TRUE(QFontInfo(form->Label1->font()).family().contains("IPA"))
      << QFontInfo(form->Label1->font()).family().toStdString();
}

TEST_F(MainFormTest, TabOrderRunsThroughTheDesignedControls) {
  const std::vector<QWidget*> expected = {form->Edit1,   form->Edit2,   form->Button1,
                                          form->Button2, form->Button3, form->Button4,
                                          form->Button5};
  QWidget* w = form->Edit1;
  for (std::size_t i = 1; i < expected.size(); ++i) {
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
    EXPECT_TRUE(a->shortcut().isEmpty());
  }
}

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
  const std::string gif = dir.Write("絵 1.bin", Placed(BinaryBytes(100), 1, "GIF8"));
  SetEdit1(gif);
  form->Button1->click();
  const std::string by_button = Edit2();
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
  EXPECT_EQ(dialogs.boxes.size(), 2u);
}

TEST_F(MainFormTest, EnterAndEscapeInTheFileNameBoxStartNothing) {
  form->Edit1->setFocus();
  QTest::keyClick(form->Edit1, Qt::Key_Return);
  QTest::keyClick(form->Edit1, Qt::Key_Enter);
  QTest::keyClick(form->Edit1, Qt::Key_Escape);
  EXPECT_TRUE(dialogs.boxes.empty());  // identify of an empty name would have warned
  EXPECT_TRUE(form->isVisible());
}

TEST_F(MainFormTest, FileNameIsCutTo255BytesWithoutSplittingACharacter) {
  SetEdit1(std::string(300, 'a'));
  EXPECT_EQ(form->Edit1Text(), std::string(255, 'a'));
  std::string japanese;
  for (int i = 0; i < 100; ++i) japanese += "表";
  SetEdit1(japanese);
  EXPECT_EQ(form->Edit1Text(), japanese.substr(0, 255));
  SetEdit1("a" + japanese);
  EXPECT_EQ(form->Edit1Text(), "a" + japanese.substr(0, 252));
  SetEdit1("  spaced  ");
  EXPECT_EQ(form->Edit1Text(), "  spaced  ");

  // The cut name reaches the command: a file named by the first 255 bytes is found.
  TempDir dir;
  dir.Write(std::string(255, 'a'), TextBytes(10));
  const auto cwd = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  SetEdit1(std::string(300, 'a'));
  form->Button1->click();
  std::filesystem::current_path(cwd);
  EXPECT_EQ(Edit2(), "これはテキスト(TXT)ファイルです。");
}

TEST_F(MainFormTest, ExitButtonAndMenuCloseTheWindow) {
  form->Button4->click();
  EXPECT_FALSE(form->isVisible());
  form->show();
  form->KX1->trigger();
  EXPECT_FALSE(form->isVisible());
}

}  // namespace
}  // namespace qorvinta
