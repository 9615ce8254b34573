#include "shell/open_file_dialog.h"

#include <QFileDialog>

#include "shell/file_name_text.h"
#include "shell/ui_text.h"

namespace qorvinta {

namespace {

// "description|pattern|..." as Qt's "description (pattern)" entries. "*.*" hides names
// without a dot on POSIX; every file is "*" here.
QStringList QtFilters(const std::string& filter) {
  const QStringList parts = UiText(filter).split(QLatin1Char('|'));
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString pattern = parts[i + 1];
    pattern.replace(QStringLiteral("*.*"), QStringLiteral("*"));
    pattern.replace(QLatin1Char(';'), QLatin1Char(' '));
    filters << QStringLiteral("%1 (%2)").arg(parts[i], pattern);
  }
  return filters;
}

}  // namespace

bool RunOpenFileDialog(QWidget* parent, TOpenDialog& dialog) {
  QFileDialog box(parent);
  box.setWindowModality(Qt::ApplicationModal);
  box.setWindowFlag(Qt::WindowStaysOnTopHint, true);  // never under the stay-on-top dialogs
  box.setAcceptMode(QFileDialog::AcceptOpen);
  box.setFileMode(QFileDialog::AnyFile);
  box.setNameFilters(QtFilters(dialog.Filter));
  if (!dialog.InitialDir.empty()) box.setDirectory(FileNameToText(dialog.InitialDir));
  if (!dialog.FileName.empty()) box.selectFile(FileNameToText(dialog.FileName));
  if (box.exec() != QDialog::Accepted || box.selectedFiles().isEmpty()) return false;
  dialog.FileName = FileNameFromDialogText(box.selectedFiles().first());
  return true;
}

}  // namespace qorvinta
