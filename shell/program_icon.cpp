#include "shell/program_icon.h"

#include <QIcon>
#include <QPixmap>

namespace {
#include "shell/icons/qorvinta_16.xpm"
#include "shell/icons/qorvinta_32.xpm"
}  // namespace

namespace qorvinta {

QPixmap ProgramIcon32() {
  return QPixmap(qorvinta_32_xpm);
}

QIcon ProgramIconSet() {
  QIcon icon;
  icon.addPixmap(QPixmap(qorvinta_32_xpm));
  icon.addPixmap(QPixmap(qorvinta_16_xpm));
  return icon;
}

}  // namespace qorvinta
