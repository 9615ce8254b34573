/*
 * Runs OpenFileBox modally and copies its path out only on acceptance; cancelling leaves dialog
 * unchanged.
 */
#include "shell/open_file_dialog.h"

#include "shell/open_file_box.h"

namespace qorvinta {

bool RunOpenFileDialog(QWidget* parent, TOpenDialog& dialog) {
  OpenFileBox box(parent, dialog);
  if (box.exec() != QDialog::Accepted) return false;
  dialog.FileName = box.ChosenFile();
  return true;
}

}  // namespace qorvinta
