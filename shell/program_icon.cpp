/*
 * Makes pictures from a compiled-in XPM array and from resource PNGs, the latter only a fallback
 * for the theme; QPixmap needs the application object to exist first.
 */
#include "shell/program_icon.h"

#include <QIcon>
#include <QPixmap>
#include <QString>

namespace {
#include "shell/icons/qorvinta_32.xpm"
}  // namespace

namespace qorvinta {

QPixmap ProgramIcon32() {
  return QPixmap(qorvinta_32_xpm);
}

QIcon ProgramIconSet() {
  QIcon built_in;
  for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
    built_in.addFile(QStringLiteral(":/qorvinta/icons/qorvinta-%1.png").arg(size),
                     QSize(size, size));
  }
  return QIcon::fromTheme(QString::fromLatin1(ProgramIconName), built_in);
}

}  // namespace qorvinta
