#pragma once

#include <QDialog>
#include <string>
#include <vector>

#include "platform/folder_listing.h"
#include "platform/open_dialog.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace qorvinta {

// The file-open dialog. Qt's own lists neither hidden files nor names that are not UTF-8,
// cannot open a folder whose name is not, and keeps a history of its own in the user's
// folder; this one works on the names' bytes throughout and stores nothing.
//
// It lists the folders (first) and the files of its folder that the chosen type lets
// through; a double-click or Enter opens a folder or chooses a file; a name typed into the
// name box is taken relative to the folder, or as it stands when it begins with '/', and is
// accepted whether or not such a file exists; a typed folder is opened instead.
class OpenFileBox : public QDialog {
  Q_OBJECT

 public:
  // Starts in dialog.InitialDir when that folder exists, else in the folder of the last
  // choice, else in the current folder, with the last choice as the starting name.
  OpenFileBox(QWidget* parent, const TOpenDialog& dialog);

  // The folder shown, ending in '/'.
  const std::string& Folder() const { return folder_; }
  // After OK: the full path of the chosen file.
  const std::string& ChosenFile() const { return chosen_; }

  // Moves to another folder; false (and nothing changes) when it cannot be read.
  bool Open(const std::string& folder);

  QLabel* FolderLabel;
  QLineEdit* FolderBox;  // the folder shown, read-only
  QPushButton* UpButton;
  QListWidget* Entries;
  QLabel* NameLabel;
  QLineEdit* NameBox;
  QPushButton* OpenButton;
  QLabel* TypeLabel;
  QComboBox* TypeBox;
  QPushButton* CancelButton;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct FileType {
    QString description;
    std::vector<std::string> patterns;
  };

  // Lists the folder in hand, or shows the entries already listed of it, that pass the type.
  void Fill();
  void Fill(std::vector<FolderEntry> entries);
  void EntryActivated(QListWidgetItem* item);
  void OpenPressed();
  bool Passes(const std::string& name) const;

  std::vector<FileType> types_;
  std::string folder_;
  std::string chosen_;
};

}  // namespace qorvinta
