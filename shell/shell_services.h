#pragma once

#include <string>
#include <string_view>

#include "platform/open_dialog.h"

class QWidget;

namespace qorvinta {

// What the windows need of the desktop: the modal dialogs, the desktop's viewer for a
// document, and the program's own folder. The program uses QtShellServices; the widget tests
// put a scripted stand-in in its place.
class ShellServices {
 public:
  virtual ~ShellServices() = default;

  // The application's message box (see ShowMessageBox).
  virtual int MessageBox(QWidget* parent, std::string_view text, std::string_view caption,
                         unsigned flags) = 0;

  // The file-open dialog, modal for the whole application.
  virtual bool ExecuteOpenDialog(QWidget* parent, TOpenDialog& dialog) = 0;

  // Opens a document with the desktop's default viewer, detached; returns at once. False
  // when no viewer could be started.
  virtual bool OpenDocument(const std::string& path) = 0;

  // The running executable's folder, ending in '/'.
  virtual std::string ProgramDirectory() = 0;
};

// The real services.
ShellServices& QtShellServices();

}  // namespace qorvinta
