#include "shell/shell_services.h"

#include <QFile>
#include <QProcess>
#include <QStringList>

#include "settings/program_dir.h"
#include "shell/message_box.h"
#include "shell/open_file_dialog.h"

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
    // An argument vector, never a shell line: the path is only ever a path.
    return QProcess::startDetached(QStringLiteral("xdg-open"),
                                   QStringList{QFile::decodeName(path.c_str())});
  }

  std::string ProgramDirectory() override { return ComputeProgramDir(); }
};

}  // namespace

ShellServices& QtShellServices() {
  static RealShellServices services;
  return services;
}

}  // namespace qorvinta
