#pragma once

#include <QListWidget>
#include <map>
#include <string>
#include <vector>

namespace qorvinta {

// The folder list: the folders from "/" down to its folder, then that folder's subfolders.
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

 signals:
  void Changed();

 private:
  void Rebuild();

  std::vector<std::string> volumes_;
  std::string directory_;
  std::map<std::string, std::string> last_on_drive_;
};

}  // namespace qorvinta
