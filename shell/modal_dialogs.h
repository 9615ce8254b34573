#pragma once

#include <string_view>

class QWidget;

namespace qorvinta {

// The modal dialogs the main window opens for its commands. The program uses Qt's; the
// widget tests put a scripted stand-in in their place.
class ModalDialogs {
 public:
  virtual ~ModalDialogs() = default;
  virtual int MessageBox(QWidget* parent, std::string_view text, std::string_view caption,
                         unsigned flags) = 0;
};

// The real dialogs.
ModalDialogs& QtDialogs();

}  // namespace qorvinta
