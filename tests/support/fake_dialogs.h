#pragma once

#include <deque>
#include <vector>

#include "shell/modal_dialogs.h"
#include "tests/support/fake_user_interface.h"

namespace qorvinta::testing {

// Stands in for the modal dialogs of the main window: records each box, answers from a
// script (IDOK when the script is empty or the box has only OK).
class FakeDialogs : public ModalDialogs {
 public:
  int MessageBox(QWidget*, std::string_view text, std::string_view caption,
                 unsigned flags) override {
    boxes.push_back({std::string(text), std::string(caption), flags});
    if ((flags & 0x0F) != MB_YESNO || answers.empty()) return IDOK;
    const int answer = answers.front();
    answers.pop_front();
    return answer;
  }

  std::deque<int> answers;
  std::vector<ShownBox> boxes;
};

}  // namespace qorvinta::testing
