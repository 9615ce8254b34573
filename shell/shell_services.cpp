#include "shell/shell_services.h"

#include "settings/program_dir.h"
#include "shell/message_box.h"
#include "shell/open_file_dialog.h"
#include "shell/start_detached.h"

namespace qorvinta {

namespace {

class RealShellServices final : public ShellServices {
 public:
  int MessageBox(QWidget* parent, std::string_view text, std::string_view caption,
                 unsigned flags) override {
    return ShowMessageBox(parent, text, caption, flags);
  }

  bool ExecuteOpenDialog(QWidget* parent, TOpenDialog& dialog) override {
    return RunOpenFileDialog(parent, dialog);
  }

  bool OpenDocument(const std::string& path) override {
    // An argument vector, never a shell line: the path is only ever a path, passed as its
    // bytes (Qt's own process start would re-encode it and lose bytes that are not UTF-8).
    return StartDetached({"xdg-open", path});
  }

  std::string ProgramDirectory() override { return ComputeProgramDir(); }
};

}  // namespace

ShellServices& QtShellServices() {
  static RealShellServices services;
  return services;
}

}  // namespace qorvinta
