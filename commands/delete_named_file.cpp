/*
 * Checks that the name is not empty, then that the file exists, and only then asks; RemoveFile
 * runs on a yes alone, and its result picks the text shown.
 */
#include "commands/delete_named_file.h"

#include "commands/classify_file.h"
#include "platform/file_operations.h"

namespace qorvinta {

void DeleteNamedFile(const std::string& name, UserInterface& ui) {
  if (name.empty()) {
    ui.MessageBox(DeleteEmptyNameWarning, WarningCaption, MB_ICONEXCLAMATION | MB_OK);
    return;
  }
  if (!FileExists(name)) {
    ui.MessageBox(DeleteMissingFileWarning, WarningCaption, MB_ICONEXCLAMATION | MB_OK);
    return;
  }
  if (ui.MessageBox(DeleteQuestion, DeleteCaption, MB_ICONEXCLAMATION | MB_YESNO) != IDYES) {
    return;
  }
  ui.SetResultText(RemoveFile(name) ? Deleted : NotDeleted);
}

}  // namespace qorvinta
