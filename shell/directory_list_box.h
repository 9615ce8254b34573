#pragma once

#include <QListWidget>
#include <map>
#include <string>
#include <vector>

namespace qorvinta {

// The folder list: the folders from "/" down to its folder, then that folder's subfolders,
// each row showing the folder's name alone (indented by its depth, its path in its tooltip).
// Moving the list makes its folder the process's current folder and raises Changed; a move
// to the folder it already shows, or to the empty text, does nothing. Paths keep their case
// and compare exactly.
class TDirectoryListBox : public QListWidget {
  Q_OBJECT

 public:
  TDirectoryListBox(std::vector<std::string> volumes, QWidget* parent);

  // The list's folder: an absolute path without a trailing '/', except "/" itself.
  const std::string& Directory() const { return directory_; }
  // The volume that holds the list's folder.
  std::string Drive() const;

  void SetDirectory(const std::string& path);
  // Moves to the folder last shown on that volume (its mount point at first).
  void SetDrive(const std::string& drive);

  // What a double-click or Enter on a row does: moves to its folder; a folder that has gone
  // meanwhile moves the list to the nearest folder above it and raises Vanished.
  void OpenRow(const std::string& path);

 signals:
  void Changed();
  void Vanished(const std::string& path);

 private:
  void Rebuild();

  std::vector<std::string> volumes_;
  std::string directory_;
  std::map<std::string, std::string> last_on_drive_;
};

}  // namespace qorvinta
