#include <QApplication>
#include <QFile>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QTranslator>

#include "shell/about_box.h"
#include "shell/file_name_text.h"
#include "shell/main_form.h"
#include "shell/program_arguments.h"
#include "shell/program_icon.h"
#include "shell/setdir_form.h"
#include "shell/shell_services.h"
#include "shell/ui_font.h"

int main(int argc, char** argv) {
  using namespace qorvinta;
  // --help and --version need no display: they are answered before Qt starts, and so is a
  // usage error that stays one whatever Qt takes out. Otherwise an unknown option may be one
  // of Qt's own, which only Qt can take out.
  const std::vector<std::string> given = ArgumentsOf(argc, argv);
  if (const ProgramArguments early = ParseProgramArguments(given);
      early.request == ProgramArguments::Request::Help ||
      early.request == ProgramArguments::Request::Version) {
    return CloseProgramOutput(*AnswerProgramArguments(early, stdout, stderr));
  }
  if (const ProgramArguments early = ParseProgramArguments(WithoutQtOptions(given));
      early.request == ProgramArguments::Request::UsageError) {
    return *AnswerProgramArguments(early, stdout, stderr);
  }
  QtCommandLine command_line(argc, argv);
  QApplication app(command_line.argc(), command_line.argv());
  const ProgramArguments arguments = ParseProgramArguments(command_line.Remaining());
  if (const auto status = AnswerProgramArguments(arguments, stdout, stderr)) return *status;

  // The program is listed under its window title and its desktop entry. No display name is
  // set: Qt would append it to every window title, and the message boxes' captions are exact.
  QApplication::setApplicationName(QStringLiteral("qorvinta"));
  QGuiApplication::setDesktopFileName(QStringLiteral("qorvinta"));
  QApplication::setWindowIcon(qorvinta::ProgramIconSet());
  // Before any window: the start-up settings' error box comes before the main window.
  UseUiFontForEveryWindow();

  // Every text of the program is Japanese; Qt's own dialogs (the file dialog) follow.
  QTranslator qt_texts;
  if (qt_texts.load(QStringLiteral("qtbase_ja"),
                    QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QApplication::installTranslator(&qt_texts);
  }

  mainform = new Tmainform(QtShellServices());
  AboutBox = new TAboutBox(mainform);
  setdirform = new Tsetdirform(mainform, *mainform);

  // One optional file, as the desktop's "open with" passes it: into the file-name box, with
  // no command run.
  if (arguments.file_name) mainform->Edit1->setText(FileNameToText(*arguments.file_name));

  mainform->show();
  QApplication::exec();

  delete setdirform;
  delete AboutBox;
  delete mainform;  // stores the window's position
  setdirform = nullptr;
  AboutBox = nullptr;
  mainform = nullptr;
  return 0;
}
