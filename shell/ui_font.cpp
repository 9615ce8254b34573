#include "shell/ui_font.h"

#include <QFont>
#include <QStringList>

namespace qorvinta {

QFont UiFont() {
  QFont font;
  // The first installed face wins; IPAGothic comes with the set-up.
  font.setFamilies({QStringLiteral("IPAGothic"), QStringLiteral("IPAPGothic"),
                    QStringLiteral("Noto Sans CJK JP"), QStringLiteral("VL Gothic"),
                    QStringLiteral("TakaoGothic")});
  font.setPixelSize(12);
  return font;
}

}  // namespace qorvinta
