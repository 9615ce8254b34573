#include "shell/ui_font.h"

#include <QApplication>
#include <QFont>
#include <QStringList>

namespace qorvinta {

QFont UiFont() {
  QFont font;
  // The first installed face wins; both IPA faces come with the set-up. The proportional one
  // comes first: at these sizes the fixed-pitch face draws its full stop with a tail below
  // the baseline, so "2.13" and "pic.txt" read as "2,13" and "pic,txt".
  font.setFamilies({QStringLiteral("IPAPGothic"), QStringLiteral("IPAGothic"),
                    QStringLiteral("Noto Sans CJK JP"), QStringLiteral("VL Gothic"),
                    QStringLiteral("TakaoGothic")});
  font.setPixelSize(12);
  return font;
}

void UseUiFontForEveryWindow() {
  QApplication::setFont(UiFont());
}

}  // namespace qorvinta
