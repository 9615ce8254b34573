#include <QApplication>

#include "shell/main_form.h"
#include "shell/modal_dialogs.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("qorvinta"));
  QApplication::setApplicationDisplayName(QString::fromUtf8("コルビンタ"));

  qorvinta::mainform = new qorvinta::Tmainform(qorvinta::QtDialogs());
  qorvinta::mainform->show();
  QApplication::exec();
  delete qorvinta::mainform;
  qorvinta::mainform = nullptr;
  return 0;
}
