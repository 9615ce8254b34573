// The real Qt message box and open dialog, driven by keys as a user would.
#include "shell/message_box.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include "platform/user_interface.h"
#include "shell/open_file_box.h"
#include "shell/open_file_dialog.h"
#include "shell/ui_font.h"

namespace qorvinta {
namespace {

// Runs inspect on the modal window once it shows, from inside its own event loop.
void WhenModalShows(std::function<void(QWidget*)> inspect) {
  QTimer::singleShot(0, [inspect] {
    QWidget* modal = QApplication::activeModalWidget();
    ASSERT_NE(modal, nullptr);
    inspect(modal);
  });
}

// A key as the user presses it: it goes to the widget that has the focus.
void Press(QWidget* window, Qt::Key key) {
  QWidget* focus = QApplication::focusWidget();
  QTest::keyClick(focus != nullptr && window->isAncestorOf(focus) ? focus : window, key);
}

TEST(RealMessageBox, IconButtonsAndAnswersByFlags) {
  struct Case {
    unsigned flags;
    QMessageBox::Icon icon;
    QStringList buttons;
    QString default_button;
    int on_return;
    int on_escape;
  };
  const QString yes = QString::fromUtf8("はい(&Y)");
  const QString no = QString::fromUtf8("いいえ(&N)");
  const Case cases[] = {
      {0x24, QMessageBox::Question, {yes, no}, yes, IDYES, IDNO},
      {0x34, QMessageBox::Warning, {yes, no}, yes, IDYES, IDNO},
      {0x30, QMessageBox::Warning, {"OK"}, "OK", IDOK, IDOK},
      {0x10, QMessageBox::Critical, {"OK"}, "OK", IDOK, IDOK},
      {0x00, QMessageBox::NoIcon, {"OK"}, "OK", IDOK, IDOK},
  };
  for (const Case& c : cases) {
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
      SCOPED_TRACE(::testing::Message() << "flags " << c.flags << " key " << key);
      QString title, text, default_button;
      QStringList buttons;
      QMessageBox::Icon icon = QMessageBox::NoIcon;
      bool on_top = false, application_modal = false;
      WhenModalShows([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        title = box->windowTitle();
        text = box->text();
        icon = box->icon();
        for (QAbstractButton* b : box->buttons()) buttons << b->text();
        if (box->defaultButton() != nullptr) default_button = box->defaultButton()->text();
        on_top = box->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        application_modal = box->windowModality() == Qt::ApplicationModal;
        Press(box, key);
      });
      const int answer = ShowMessageBox(nullptr, "本文 pic.txt", "見出し", c.flags);
      EXPECT_EQ(answer, key == Qt::Key_Return ? c.on_return : c.on_escape);
      EXPECT_EQ(title, QString::fromUtf8("見出し"));
      EXPECT_EQ(text, QString::fromUtf8("本文 pic.txt"));
      EXPECT_EQ(icon, c.icon);
      buttons.sort();
      QStringList expected = c.buttons;
      expected.sort();
      EXPECT_EQ(buttons, expected);
      EXPECT_EQ(default_button, c.default_button);
      EXPECT_TRUE(on_top);
      EXPECT_TRUE(application_modal);
    }
  }
}

// A box with no window to take the face from, as at start-up, and Qt's own dialog are set in
// the program's face: in Qt's default one a full stop reads as a comma.
TEST(RealMessageBox, ParentlessBoxAndOpenDialogUseTheUiFace) {
  const QFont saved = QApplication::font();
  UseUiFontForEveryWindow();
  const QFontInfo expected(UiFont());
  QString box_face, dialog_face;
  int box_size = 0, dialog_size = 0;
  WhenModalShows([&](QWidget* modal) {
    const auto* label = modal->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    ASSERT_NE(label, nullptr);
    box_face = QFontInfo(label->font()).family();
    box_size = QFontInfo(label->font()).pixelSize();
    Press(modal, Qt::Key_Return);
  });
  ShowMessageBox(nullptr, "QORVINTA.INI に書き込めません", "コルビンタ", 0x10);
  WhenModalShows([&](QWidget* modal) {
    dialog_face = QFontInfo(modal->font()).family();
    dialog_size = QFontInfo(modal->font()).pixelSize();
    if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
  });
  TOpenDialog dialog;
  dialog.Filter = "すべてのファイル|*.*";
  RunOpenFileDialog(nullptr, dialog);
  QApplication::setFont(saved);

  EXPECT_EQ(box_face.toStdString(), expected.family().toStdString());
  EXPECT_EQ(box_size, expected.pixelSize());
  EXPECT_EQ(dialog_face.toStdString(), expected.family().toStdString());
  EXPECT_EQ(dialog_size, expected.pixelSize());
}

TEST(RealOpenDialog, ShowsAboveEveryWindow) {
  bool on_top = false;
  bool ours = false;
  WhenModalShows([&](QWidget* modal) {
    ours = qobject_cast<OpenFileBox*>(modal) != nullptr;
    on_top = modal->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    // Whatever it is, it goes, or the test would wait for it for ever.
    if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
  });
  TOpenDialog dialog;
  dialog.Filter = "すべてのファイル|*.*";
  EXPECT_FALSE(RunOpenFileDialog(nullptr, dialog));
  EXPECT_TRUE(ours);
  EXPECT_TRUE(on_top);
}

}  // namespace
}  // namespace qorvinta
