#pragma once

#include <QPushButton>
#include <QRect>

namespace qorvinta {

// A push button of the designed windows at its place: never a default button, so Enter and
// Escape start no command. caption is UTF-8.
QPushButton* MakeButton(QWidget* parent, const char* caption, QRect geometry);

}  // namespace qorvinta
