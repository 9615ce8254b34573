#pragma once

class QFont;

namespace qorvinta {

// The Japanese face the windows are laid out for, at the pixel size that fits every
// caption into its designed box.
QFont UiFont();

// Makes UiFont the face of every window the program opens, the message boxes and Qt's own
// dialogs included; a box shown before the main window exists would have Qt's default face.
// Needs the QApplication.
void UseUiFontForEveryWindow();

}  // namespace qorvinta
