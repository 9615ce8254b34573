#pragma once

#include <string>
#include <string_view>

#include "platform/open_dialog.h"

namespace qorvinta {

// Message-box flags and answers, with the values the commands are written against.
inline constexpr unsigned MB_OK = 0x00;
inline constexpr unsigned MB_YESNO = 0x04;
inline constexpr unsigned MB_ICONHAND = 0x10;
inline constexpr unsigned MB_ICONQUESTION = 0x20;
inline constexpr unsigned MB_ICONEXCLAMATION = 0x30;

inline constexpr int IDOK = 1;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// Caption of the application's own boxes, such as the default error display.
inline constexpr std::string_view ApplicationTitle = "コルビンタ";

// The one narrow way the commands reach the user. The main window implements it with Qt;
// the tests implement it with a scripted fake.
class UserInterface {
 public:
  virtual ~UserInterface() = default;

  // Shows a message box, modal for the whole application, and returns the button pressed
  // (IDOK, IDYES or IDNO).
  virtual int MessageBox(std::string_view text, std::string_view caption, unsigned flags) = 0;

  // The application-wide busy cursor, and back to the default cursor.
  virtual void SetBusyCursor() = 0;
  virtual void RestoreCursor() = 0;

  // The result box (Edit2 of the main window) and the file-name box (Edit1).
  virtual void SetResultText(std::string_view text) = 0;
  virtual void SetFileNameText(std::string_view text) = 0;

  // Runs the file-open dialog modally. True when the user confirmed a file, whose full path
  // is then in dialog.FileName.
  virtual bool ExecuteOpenDialog(TOpenDialog& dialog) = 0;
};

}  // namespace qorvinta
