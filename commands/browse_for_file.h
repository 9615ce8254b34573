#pragma once

#include <string>

#include "platform/open_dialog.h"
#include "platform/user_interface.h"

namespace qorvinta {

// How the main window sets up its open dialog once: one filter listing every file, and no
// read-only check box.
void ConfigureOpenDialog(TOpenDialog& dialog);

// Lets the user pick a file: the dialog starts in the stored search folder when it exists,
// the result box is emptied, and a confirmed choice goes into the file-name box and leaves
// its folder the current folder. settings_folder is where the settings file lives; program_dir
// the program's folder, from which the default search folder follows.
void BrowseForFile(UserInterface& ui, TOpenDialog& dialog, const std::string& settings_folder,
                   const std::string& program_dir);

}  // namespace qorvinta
