#include "shell/setdir_form.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>

#include "platform/file_operations.h"
#include "platform/volumes.h"
#include "settings/ini_file.h"
#include "settings/program_dir.h"
#include "settings/search_folder.h"
#include "settings/settings_location.h"
#include "shell/directory_list_box.h"
#include "shell/drive_box.h"
#include "shell/file_name_text.h"
#include "shell/push_button.h"
#include "shell/ui_text.h"

namespace qorvinta {

Tsetdirform* setdirform = nullptr;

namespace {

constexpr std::string_view Stored = "検索フォルダを設定しました。";
constexpr std::string_view StoredCaption = "設定";
constexpr std::string_view FolderGone = "フォルダが存在しません!";
constexpr std::string_view FolderGoneCaption = "警告";

// What a screen reader calls the two controls that have no label of their own.
constexpr std::string_view FolderListName = "フォルダ";
constexpr std::string_view DriveBoxName = "ドライブ";

}  // namespace

Tsetdirform::Tsetdirform(QWidget* anchor, UserInterface& ui)
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      anchor_(anchor),
      ui_(ui) {
  setWindowTitle(UiText("検索ディレクトリの設定"));
  setModal(false);
  // Only the main window keeps the program running; closing it ends the program.
  setAttribute(Qt::WA_QuitOnClose, false);
  setFixedSize(ClientWidth, ClientHeight);
  if (anchor) setFont(anchor->font());
  move(201, 89);

  const std::vector<std::string> volumes = MountedVolumes();
  DirectoryListBox1 = new TDirectoryListBox(volumes, this);
  DriveComboBox1 = new TDriveComboBox(volumes, DirectoryListBox1->Drive(), this);
  Label1 = new QLabel(UiText("検索ディレクトリィ"), this);
  Button1 = MakeButton(this, "&OK", {16, 200, 89, 33});
  Button2 = MakeButton(this, "&CANCEL", {120, 200, 97, 33});
  Edit1 = new QLineEdit(this);

  Label1->setGeometry(16, 8, 108, 14);
  Edit1->setGeometry(16, 32, 201, 20);
  DirectoryListBox1->setGeometry(16, 64, 201, 89);
  DriveComboBox1->setGeometry(16, 168, 201, 19);

  Label1->setBuddy(Edit1);
  Edit1->setAccessibleName(Label1->text());
  DirectoryListBox1->setAccessibleName(UiText(FolderListName));
  // On Linux Qt names a drop-down list by what it shows; what it is goes into its description.
  DriveComboBox1->setAccessibleName(UiText(DriveBoxName));
  DriveComboBox1->setAccessibleDescription(UiText(DriveBoxName));

  QWidget::setTabOrder(DriveComboBox1, DirectoryListBox1);
  QWidget::setTabOrder(DirectoryListBox1, Button1);
  QWidget::setTabOrder(Button1, Button2);
  QWidget::setTabOrder(Button2, Edit1);

  // The box starts with the folder the list shows, never empty.
  SetEdit1(DirectoryListBox1->Directory());

  connect(DriveComboBox1, &TDriveComboBox::Changed, this, &Tsetdirform::DriveComboBox1Change);
  connect(DirectoryListBox1, &TDirectoryListBox::Changed, this,
          &Tsetdirform::DirectoryListBox1Change);
  // A folder opened in the list that has gone meanwhile: the list has moved up; say why.
  connect(DirectoryListBox1, &TDirectoryListBox::Vanished, this,
          [this] { ui_.MessageBox(FolderGone, FolderGoneCaption, MB_ICONEXCLAMATION); });
  connect(Button1, &QPushButton::clicked, this, &Tsetdirform::Button1Click);
  connect(Button2, &QPushButton::clicked, this, &Tsetdirform::Button2Click);
}

void Tsetdirform::showEvent(QShowEvent* event) {
  if (!event->spontaneous()) Formshow();
  QDialog::showEvent(event);
}

void Tsetdirform::keyPressEvent(QKeyEvent* event) {
  // No default or cancel button: Enter and Escape do nothing here.
  switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
      event->accept();
      return;
    default:
      QDialog::keyPressEvent(event);
  }
}

void Tsetdirform::Formshow() {
  if (anchor_) {
    const QPoint corner = anchor_->frameGeometry().topLeft();
    QPoint target(corner.x() + 90, corner.y() + 60);
    // Until the window system has framed the dialog once, a move places its client area;
    // the frame is taken to be as wide as the main window's.
    if (frameGeometry() == geometry()) {
      target += anchor_->geometry().topLeft() - anchor_->frameGeometry().topLeft();
    }
    move(target);
  }
  const std::string folder = StoredSearchFolder(SettingsFolder, ProgramDir);
  if (DirectoryExists(folder)) {
    DirectoryListBox1->SetDirectory(folder);
    DriveComboBox1->SetDrive(DirectoryListBox1->Drive());
    // A list that already showed the folder did not move and raised nothing; the box must
    // show the folder all the same, or OK would store whatever it held before.
    SetEdit1(DirectoryListBox1->Directory());
  }
  // The keys go to the list each time, or the first showing leaves them with no widget at
  // all and the arrows and Enter do nothing.
  DirectoryListBox1->setFocus(Qt::OtherFocusReason);
}

void Tsetdirform::DriveComboBox1Change() {
  if (DiskFree(DriveComboBox1->Drive()) == -1) {
    DriveComboBox1->SetDrive(DirectoryListBox1->Drive());
  } else {
    DirectoryListBox1->SetDrive(DriveComboBox1->Drive());
  }
  SetEdit1(DirectoryListBox1->Directory());
}

void Tsetdirform::DirectoryListBox1Change() {
  SetEdit1(DirectoryListBox1->Directory());
}

void Tsetdirform::Button1Click() {
  // The folder is stored whole, as file names are used whole: its 255-byte prefix would be
  // another folder.
  std::string folder = FileNameFromText(Edit1->text());
  if (folder.empty() || folder.back() != '/') folder.push_back('/');
  try {
    StoreSearchFolder(SettingsFolder, folder);
  } catch (const SettingsWriteError& error) {
    ui_.MessageBox(error.what(), ApplicationTitle, MB_ICONHAND | MB_OK);
    return;
  }
  hide();
  ui_.MessageBox(Stored, StoredCaption, MB_OK);
}

void Tsetdirform::Button2Click() {
  hide();
}

void Tsetdirform::SetEdit1(const std::string& text) {
  Edit1->setText(FileNameToText(text));
}

}  // namespace qorvinta
