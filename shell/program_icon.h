#pragma once

class QIcon;
class QPixmap;

namespace qorvinta {

// The program's icon at 32 x 32 and 16 x 16: a black arrow curving up to the right, XLS in
// red, TXT in yellow, DOC in cyan, on a transparent ground.
QIcon ProgramIconSet();
QPixmap ProgramIcon32();

}  // namespace qorvinta
