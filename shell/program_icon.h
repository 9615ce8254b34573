#pragma once

class QIcon;
class QPixmap;

namespace qorvinta {

// The name of the program's icon in the icon theme (hicolor, where an install puts it).
inline constexpr const char* ProgramIconName = "qorvinta";

// The window's icon: the theme's "qorvinta" where the theme has it, otherwise the same
// pictures built into the program (16 to 256 px and the scalable one): a black arrow
// curving up to the right, XLS in red, TXT in yellow, DOC in cyan, on a transparent ground.
QIcon ProgramIconSet();

// The program's icon as the About box shows it: the 32 x 32 picture in 16 colours.
QPixmap ProgramIcon32();

}  // namespace qorvinta
