#include <QApplication>

#include "shell/main_form.h"
#include "shell/modal_dialogs.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // The program is listed under its window title and its desktop entry. No display name is
  // set: Qt would append it to every window title, and the message boxes' captions are exact.
  QApplication::setApplicationName(QStringLiteral("qorvinta"));
  QGuiApplication::setDesktopFileName(QStringLiteral("qorvinta"));

  qorvinta::mainform = new qorvinta::Tmainform(qorvinta::QtDialogs());
  qorvinta::mainform->show();
  QApplication::exec();
  delete qorvinta::mainform;
  qorvinta::mainform = nullptr;
  return 0;
}
