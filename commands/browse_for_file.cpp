#include "commands/browse_for_file.h"

#include <unistd.h>

#include "platform/file_operations.h"
#include "settings/program_dir.h"
#include "settings/search_folder.h"
#include "settings/settings_location.h"

namespace qorvinta {

void ConfigureOpenDialog(TOpenDialog& dialog) {
  dialog.Filter = "すべてのファイル|*.*";
  dialog.Options = ofHideReadOnly;
}

void BrowseForFile(UserInterface& ui, TOpenDialog& dialog, const std::string& settings_folder,
                   const std::string& program_dir) {
  if (FileExists(settings_folder + SettingsFileName)) {
    const std::string folder = StoredSearchFolder(settings_folder, program_dir);
    if (DirectoryExists(folder)) dialog.InitialDir = folder;
  }
  ui.SetResultText("");
  if (!ui.ExecuteOpenDialog(dialog)) return;
  ui.SetFileNameText(dialog.FileName);
  // The dialog leaves the folder of the choice current: a name typed later without a
  // folder is looked up there.
  const std::string folder = FolderPart(dialog.FileName);
  if (!folder.empty() && ::chdir(folder.c_str()) != 0) {
    // A folder that vanished meanwhile leaves the current folder as it was.
  }
}

}  // namespace qorvinta
