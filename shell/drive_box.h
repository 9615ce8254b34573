#pragma once

#include <QComboBox>
#include <string>
#include <vector>

namespace qorvinta {

// The drive box: a drop-down list of the mounted volumes. Its drive changes by the user's
// choice or by SetDrive; either raises Changed, but only when the drive really changes.
class TDriveComboBox : public QComboBox {
  Q_OBJECT

 public:
  TDriveComboBox(std::vector<std::string> volumes, const std::string& drive, QWidget* parent);

  const std::string& Drive() const { return drive_; }
  void SetDrive(const std::string& drive);

 signals:
  void Changed();

 private:
  int IndexOf(const std::string& drive);

  std::string drive_;
};

}  // namespace qorvinta
