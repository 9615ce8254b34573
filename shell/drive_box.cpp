/*
 * Keeps drive_ and the selected entry of the combo box in step. Entries hold volume names in their
 * text form, turned back into bytes when the user picks one. Both routes to a new drive store
 * drive_ before emitting Changed, so a listener already reads the new value.
 */
#include "shell/drive_box.h"

#include "shell/file_name_text.h"

namespace qorvinta {

TDriveComboBox::TDriveComboBox(std::vector<std::string> volumes, const std::string& drive,
                               QWidget* parent)
    : QComboBox(parent) {
  for (const std::string& v : volumes) addItem(FileNameToText(v));
  drive_ = drive;
  setCurrentIndex(IndexOf(drive));
  // activated fires only for the user's choices, so the setCurrentIndex call in SetDrive raises no
  // second Changed.
  connect(this, &QComboBox::activated, this, [this](int index) {
    const std::string chosen = FileNameFromText(itemText(index));
    if (chosen == drive_) return;
    drive_ = chosen;
    emit Changed();
  });
}

int TDriveComboBox::IndexOf(const std::string& drive) {
  const QString text = FileNameToText(drive);
  int index = findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
  if (index < 0) {
    addItem(text);  // a volume mounted since the list was made
    index = count() - 1;
  }
  return index;
}

void TDriveComboBox::SetDrive(const std::string& drive) {
  if (drive == drive_) return;
  drive_ = drive;
  setCurrentIndex(IndexOf(drive));
  emit Changed();
}

}  // namespace qorvinta
