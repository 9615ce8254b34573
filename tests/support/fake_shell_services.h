#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "shell/shell_services.h"
#include "tests/support/fake_user_interface.h"

namespace qorvinta::testing {

// Stands in for the desktop: records each box, the open dialog's settings and each document
// opened; answers from a script.
class FakeShellServices : public ShellServices {
 public:
  int MessageBox(QWidget*, std::string_view text, std::string_view caption,
                 unsigned flags) override {
    boxes.push_back({std::string(text), std::string(caption), flags});
    if ((flags & 0x0F) != MB_YESNO || answers.empty()) return IDOK;
    const int answer = answers.front();
    answers.pop_front();
    return answer;
  }

  bool ExecuteOpenDialog(QWidget*, TOpenDialog& dialog) override {
    dialogs_seen.push_back(dialog);
    if (!dialog_choice) return false;
    dialog.FileName = *dialog_choice;
    return true;
  }

  bool OpenDocument(const std::string& path) override {
    opened.push_back(path);
    return viewer_starts;
  }

  std::string ProgramDirectory() override { return program_dir; }

  std::deque<int> answers;
  std::vector<ShownBox> boxes;
  std::optional<std::string> dialog_choice;
  std::vector<TOpenDialog> dialogs_seen;
  std::vector<std::string> opened;
  bool viewer_starts = true;
  std::string program_dir;  // ending in '/'
};

}  // namespace qorvinta::testing
