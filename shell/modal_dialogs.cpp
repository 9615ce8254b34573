/*
 * Forwards the ModalDialogs interface to ShowMessageBox through one object without state, built on
 * the first call of QtDialogs and shared by its callers.
 */
#include "shell/modal_dialogs.h"

#include "shell/message_box.h"

namespace qorvinta {

namespace {

class QtModalDialogs final : public ModalDialogs {
 public:
  int MessageBox(QWidget* parent, std::string_view text, std::string_view caption,
                 unsigned flags) override {
    return ShowMessageBox(parent, text, caption, flags);
  }
};

}  // namespace

ModalDialogs& QtDialogs() {
  static QtModalDialogs dialogs;
  return dialogs;
}

}  // namespace qorvinta
