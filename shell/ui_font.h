#pragma once

class QFont;

namespace qorvinta {

// The Japanese face the windows are laid out for, at the pixel size that fits every
// caption into its designed box.
QFont UiFont();

}  // namespace qorvinta
