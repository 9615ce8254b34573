#include "shell/push_button.h"

namespace qorvinta {

QPushButton* MakeButton(QWidget* parent, const char* caption, QRect geometry) {
  auto* button = new QPushButton(QString::fromUtf8(caption), parent);
  button->setGeometry(geometry);
  button->setAutoDefault(false);
  button->setDefault(false);
  return button;
}

}  // namespace qorvinta
