/*
 * Makes a placed button owned by its parent; auto-default is cleared because Qt sets it inside
 * dialogs.
 */
#include "shell/push_button.h"

#include "shell/ui_text.h"

namespace qorvinta {

QPushButton* MakeButton(QWidget* parent, const char* caption, QRect geometry) {
  auto* button = new QPushButton(UiText(caption), parent);
  button->setGeometry(geometry);
  button->setAutoDefault(false);
  button->setDefault(false);
  return button;
}

}  // namespace qorvinta
