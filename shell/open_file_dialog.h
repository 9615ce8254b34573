#pragma once

#include "platform/open_dialog.h"

class QWidget;

namespace qorvinta {

// Runs the dialog (OpenFileBox): the filter's "*.*" lists every file, hidden ones and names
// that are not UTF-8 included; no read-only check box; InitialDir when it exists, the last
// FileName as the starting name, and a typed name accepted whether or not it exists. True on
// OK, with FileName set to the chosen path's bytes.
bool RunOpenFileDialog(QWidget* parent, TOpenDialog& dialog);

}  // namespace qorvinta
