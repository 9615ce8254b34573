#pragma once

#include "platform/open_dialog.h"

class QWidget;

namespace qorvinta {

// Runs the dialog as Qt's file dialog: the filter's "*.*" lists every file (on POSIX "*"),
// no read-only check box, InitialDir when set, the last FileName as the starting name, and a
// typed name accepted whether or not it exists. True on OK, with FileName set.
bool RunOpenFileDialog(QWidget* parent, TOpenDialog& dialog);

}  // namespace qorvinta
