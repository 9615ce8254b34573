#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "shell/shell_services.h"
#include "tests/support/fake_user_interface.h"

namespace qorvinta::testing {

// Stands in for the desktop: the scripted user answers the dialogs; records each document
// opened.
class FakeShellServices : public ShellServices, public ScriptedUser {
 public:
  int MessageBox(QWidget*, std::string_view text, std::string_view caption,
                 unsigned flags) override {
    return ShowBox(text, caption, flags);
  }
  bool ExecuteOpenDialog(QWidget*, TOpenDialog& dialog) override { return RunOpenDialog(dialog); }
  bool OpenDocument(const std::string& path) override {
    opened.push_back(path);
    return viewer_starts;
  }
  std::string ProgramDirectory() override { return program_dir; }

  std::vector<std::string> opened;
  bool viewer_starts = true;
  std::string program_dir;  // ending in '/'
};

}  // namespace qorvinta::testing
