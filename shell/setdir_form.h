#pragma once

#include <QDialog>
#include <string>

#include "platform/user_interface.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace qorvinta {

class TDirectoryListBox;
class TDriveComboBox;

// The search-folder dialog: opens on the stored search folder, lets the user move through
// volumes and folders or type a folder, and on OK stores it (ending in '/'). Not modal; stays
// on top; hidden, not destroyed, by OK, Cancel and its close command.
class Tsetdirform : public QDialog {
  Q_OBJECT

 public:
  static constexpr int ClientWidth = 230;
  static constexpr int ClientHeight = 246;

  // anchor: the main window, by which the dialog is placed; ui: the message boxes.
  Tsetdirform(QWidget* anchor, UserInterface& ui);

  TDriveComboBox* DriveComboBox1;        // the drive box: the mounted volumes
  TDirectoryListBox* DirectoryListBox1;  // the folder list
  QLabel* Label1;                        // 検索ディレクトリィ
  QPushButton* Button1;                  // &OK
  QPushButton* Button2;                  // &CANCEL
  QLineEdit* Edit1;                      // the folder text

 public slots:
  void DriveComboBox1Change();
  void DirectoryListBox1Change();
  void Button1Click();
  void Button2Click();

 protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void Formshow();
  void SetEdit1(const std::string& text);

  QWidget* anchor_;

  UserInterface& ui_;
};

// The one search-folder dialog, from start-up to exit.
extern Tsetdirform* setdirform;

}  // namespace qorvinta
