#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/user_interface.h"

namespace qorvinta::testing {

struct ShownBox {
  std::string text;
  std::string caption;
  unsigned flags;
  bool operator==(const ShownBox&) const = default;
};

// The user of the fakes: records every box and answers from a script (IDOK when it runs out
// of answers or the box has only an OK button); confirms the open dialog with dialog_choice,
// or cancels it when there is none.
struct ScriptedUser {
  int ShowBox(std::string_view text, std::string_view caption, unsigned flags) {
    boxes.push_back({std::string(text), std::string(caption), flags});
    if ((flags & MB_YESNO) == 0 || answers.empty()) return IDOK;
    const int answer = answers.front();
    answers.pop_front();
    return answer;
  }
  bool RunOpenDialog(TOpenDialog& dialog) {
    dialogs_seen.push_back(dialog);
    if (!dialog_choice) return false;
    dialog.FileName = *dialog_choice;
    return true;
  }

  std::deque<int> answers;
  std::vector<ShownBox> boxes;
  std::optional<std::string> dialog_choice;  // what the user confirms; nullopt: Cancel
  std::vector<TOpenDialog> dialogs_seen;     // the dialog's settings at each run
};

// Records every box and cursor change, in order.
class FakeUserInterface : public UserInterface, public ScriptedUser {
 public:
  int MessageBox(std::string_view text, std::string_view caption, unsigned flags) override {
    events.push_back("box");
    return ShowBox(text, caption, flags);
  }
  void SetBusyCursor() override {
    ++busy_depth;
    events.push_back("busy");
  }
  void RestoreCursor() override {
    --busy_depth;
    events.push_back("restore");
  }
  void SetResultText(std::string_view text) override {
    result = std::string(text);
    ++result_writes;
  }
  void SetFileNameText(std::string_view text) override { file_name = std::string(text); }
  bool ExecuteOpenDialog(TOpenDialog& dialog) override {
    events.push_back("open dialog");
    return RunOpenDialog(dialog);
  }

  std::vector<std::string> events;
  int busy_depth = 0;
  std::string result = "(untouched)";
  std::string file_name = "(untouched)";
  int result_writes = 0;
};

}  // namespace qorvinta::testing
