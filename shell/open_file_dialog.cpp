#include "shell/open_file_dialog.h"

#include <QFile>
#include <QFileDialog>

namespace qorvinta {

namespace {

QString FromBytes(const std::string& bytes) {
  return QFile::decodeName(bytes.c_str());
}

// "description|pattern|..." as Qt's "description (pattern)" entries. "*.*" hides names
// without a dot on POSIX; every file is "*" here.
QStringList QtFilters(const std::string& filter) {
  const QStringList parts = QString::fromUtf8(filter.c_str()).split(QLatin1Char('|'));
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
  box.setAcceptMode(QFileDialog::AcceptOpen);
  box.setFileMode(QFileDialog::AnyFile);
  box.setNameFilters(QtFilters(dialog.Filter));
  if (!dialog.InitialDir.empty()) box.setDirectory(FromBytes(dialog.InitialDir));
  if (!dialog.FileName.empty()) box.selectFile(FromBytes(dialog.FileName));
  if (box.exec() != QDialog::Accepted || box.selectedFiles().isEmpty()) return false;
  dialog.FileName = QFile::encodeName(box.selectedFiles().first()).toStdString();
  return true;
}

}  // namespace qorvinta
