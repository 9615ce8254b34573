// What a screen reader hears for each control of the windows: a name for every one, the
// label's text for the boxes that stand under a label.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <filesystem>

#include "shell/about_box.h"
#include "shell/directory_list_box.h"
#include "shell/drive_box.h"
#include "shell/main_form.h"
#include "shell/setdir_form.h"
#include "shell/ui_text.h"
#include "tests/support/fake_shell_services.h"
#include "tests/support/temp_dir.h"

namespace qorvinta {
namespace {

QString NameOf(QWidget* widget) {
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
  return accessible == nullptr ? QString() : accessible->text(QAccessible::Name);
}

// Every control a user works with, and every picture, in the window.
std::vector<QWidget*> ControlsOf(QWidget* window) {
  std::vector<QWidget*> controls;
  for (QWidget* w : window->findChildren<QWidget*>()) {
    const auto* label = qobject_cast<QLabel*>(w);
    if (qobject_cast<QLineEdit*>(w) || qobject_cast<QPushButton*>(w) ||
        qobject_cast<QComboBox*>(w) || qobject_cast<QListWidget*>(w) ||
        (label != nullptr && !label->pixmap().isNull())) {
      // The combo box's own line of text, if any, is part of the combo box.
      if (qobject_cast<QComboBox*>(w->parentWidget()) == nullptr) controls.push_back(w);
    }
  }
  return controls;
}

TEST(AccessibleNames, EveryControlOfEveryWindowHasOne) {
  testing::TempDir program;
  testing::FakeShellServices services;
  services.program_dir = program.path().string() + "/";
  const std::filesystem::path start = std::filesystem::current_path();
  Tmainform main(services);
  TAboutBox about(&main);
  Tsetdirform setdir(&main, main);

  struct Expected {
    QWidget* widget;
    const char* name;
  };
  const Expected named[] = {
      {main.Edit1, "ファイル名を入力して下さい。"},
      {main.Edit2, "結果"},
      {main.Button5, "参照"},
      {setdir.Edit1, "検索ディレクトリィ"},
      {setdir.DirectoryListBox1, "フォルダ"},
      {setdir.Button2, "CANCEL"},
      {about.ProgramIcon, "コルビンタのアイコン"},
      {about.OKButton, "OK"},
  };
  for (const Expected& e : named) EXPECT_EQ(NameOf(e.widget), UiText(e.name)) << e.name;
  // Qt names a drop-down list on Linux by the entry it shows; what it is stands beside that.
  EXPECT_EQ(
      QAccessible::queryAccessibleInterface(setdir.DriveComboBox1)->text(QAccessible::Description),
      UiText("ドライブ"));
  EXPECT_EQ(main.Label1->buddy(), main.Edit1);
  EXPECT_EQ(main.Label2->buddy(), main.Edit2);
  EXPECT_EQ(setdir.Label1->buddy(), setdir.Edit1);
  EXPECT_FALSE(QAccessible::queryAccessibleInterface(about.ProgramIcon)
                   ->text(QAccessible::Description)
                   .isEmpty());

  for (QWidget* window : {static_cast<QWidget*>(&main), static_cast<QWidget*>(&setdir),
                          static_cast<QWidget*>(&about)}) {
    for (QWidget* control : ControlsOf(window)) {
      EXPECT_FALSE(NameOf(control).isEmpty())
          << window->windowTitle().toStdString() << ": " << control->metaObject()->className();
    }
  }
  std::filesystem::current_path(start);
}

}  // namespace
}  // namespace qorvinta
