#include "shell/main_form.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QResizeEvent>

#include "commands/browse_for_file.h"
#include "commands/classify_file.h"
#include "commands/correct_extension.h"
#include "commands/delete_named_file.h"
#include "commands/identify_file.h"
#include "settings/program_dir.h"
#include "settings/settings_location.h"
#include "settings/startup_settings.h"
#include "shell/about_box.h"
#include "shell/file_name_text.h"
#include "shell/help.h"
#include "shell/program_icon.h"
#include "shell/push_button.h"
#include "shell/setdir_form.h"
#include "shell/shell_services.h"
#include "shell/ui_font.h"
#include "shell/ui_text.h"
#include "shell/window_placement.h"

namespace qorvinta {

Tmainform* mainform = nullptr;

Tmainform::Tmainform(ShellServices& services, QWidget* parent)
    : QMainWindow(parent), services_(services) {
  setWindowTitle(UiText("コルビンタ"));
  setWindowIcon(ProgramIconSet());
  setFont(UiFont());
  setAcceptDrops(true);
  BuildControls();
  BuildMenu();
  reading_.SetResultBox(Edit2);
  resize(DesignedWidth, DesignedHeight);
  ApplySizeLimits();
  FormCreate();
}

Tmainform::~Tmainform() {
  FormDestroy();
}

void Tmainform::BuildControls() {
  auto* client = new QWidget(this);
  setCentralWidget(client);

  Label1 = new QLabel(UiText("ファイル名を入力して下さい。"), client);
  Label1->setGeometry(16, 16, 168, 14);
  Edit1 = new QLineEdit(client);
  Edit1->setGeometry(16, 40, 353, 20);
  Label2 = new QLabel(UiText("結果"), client);
  Label2->setGeometry(16, 72, 24, 14);
  Edit2 = new QLineEdit(client);
  Edit2->setGeometry(16, 96, 425, 20);
  Edit2->setReadOnly(true);
  Edit2->setFocusPolicy(Qt::StrongFocus);

  Button1 = MakeButton(client, "判別", {16, 136, 97, 35});
  Button2 = MakeButton(client, "変更", {128, 136, 89, 35});
  Button3 = MakeButton(client, "削除", {232, 136, 97, 35});
  Button4 = MakeButton(client, "終了", {344, 136, 97, 35});
  Button5 = MakeButton(client, "参照", {384, 40, 57, 33});

  // A screen reader names each box by the label that stands above it.
  Label1->setBuddy(Edit1);
  Label2->setBuddy(Edit2);
  Edit1->setAccessibleName(Label1->text());
  Edit2->setAccessibleName(Label2->text());

  QWidget::setTabOrder(Edit1, Edit2);
  QWidget::setTabOrder(Edit2, Button1);
  QWidget::setTabOrder(Button1, Button2);
  QWidget::setTabOrder(Button2, Button3);
  QWidget::setTabOrder(Button3, Button4);
  QWidget::setTabOrder(Button4, Button5);

  connect(Button1, &QPushButton::clicked, this, &Tmainform::Button1Click);
  connect(Button2, &QPushButton::clicked, this, &Tmainform::Button2Click);
  connect(Button3, &QPushButton::clicked, this, &Tmainform::Button3Click);
  connect(Button4, &QPushButton::clicked, this, &Tmainform::Button4Click);
  connect(Button5, &QPushButton::clicked, this, &Tmainform::Button5Click);
}

void Tmainform::BuildMenu() {
  MainMenu1 = menuBar();

  K1 = MainMenu1->addMenu(UiText("ファイル(&F)"));
  KN1 = K1->addAction(UiText("入力(&N)..."), this, &Tmainform::KN1Click);
  KJ1 = K1->addAction(UiText("判別(&J)"), this, &Tmainform::KJ1Click);
  KC1 = K1->addAction(UiText("変更(&C)"), this, &Tmainform::KC1Click);
  KD1 = K1->addAction(UiText("削除(&D)"), this, &Tmainform::KD1Click);
  N2 = K1->addSeparator();
  KX1 = K1->addAction(UiText("終了(&X)"), this, &Tmainform::KX1Click);

  KO1 = MainMenu1->addMenu(UiText("オプション(&O)"));
  KD2 = KO1->addAction(UiText("検索ディレクトリの設定(&D)..."), this, &Tmainform::KD2Click);

  herupu1 = MainMenu1->addMenu(UiText("ヘルプ(&H)"));
  KH1 = herupu1->addAction(UiText("ヘルプ(&H)"), this, &Tmainform::KH1Click);
  N1 = herupu1->addSeparator();
  KA1 = herupu1->addAction(UiText("バージョン情報(&A)..."), this, &Tmainform::KA1Click);
}

void Tmainform::FormCreate() {
  move(51, 42);  // the designed position, kept when the settings cannot be taken over
  LastFileName.clear();
  ProgramDir = services_.ProgramDirectory();
  SettingsFolder = SettingsFolderFor(ProgramDir);
  try {
    const WindowPosition position = LoadStartupSettings(SettingsFolder, ProgramDir);
    ConfigureOpenDialog(OpenDialog1);
    // Monitors change: a stored place whose title bar lies on no screen is moved the least
    // distance that brings the window onto the nearest one.
    move(ReachablePosition(
        QRect(QPoint(position.left, position.top), QSize(DesignedWidth, DesignedHeight))));
  } catch (const std::exception& error) {
    ShowError(error.what());
  }
}

void Tmainform::Formshow() {
  ProgramDir = services_.ProgramDirectory();
}

void Tmainform::FormDestroy() {
  const QPoint corner = frameGeometry().topLeft();
  try {
    StoreWindowPosition(SettingsFolder, {LowWord(corner.y()), LowWord(corner.x())});
  } catch (const std::exception& error) {
    ShowError(error.what());
  }
}

void Tmainform::ShowError(std::string_view text) {
  services_.MessageBox(this, text, ApplicationTitle, MB_ICONHAND | MB_OK);
}

std::string Tmainform::Edit1Text() const {
  return FileNameFromText(Edit1->text());
}

int Tmainform::OuterWidth() const {
  return width() + frame_extra_.width();
}

int Tmainform::MessageBox(std::string_view text, std::string_view caption, unsigned flags) {
  return services_.MessageBox(this, text, caption, flags);
}

bool Tmainform::ExecuteOpenDialog(TOpenDialog& dialog) {
  return services_.ExecuteOpenDialog(this, dialog);
}

void Tmainform::SetFileNameText(std::string_view text) {
  Edit1->setText(FileNameToText(text));
}

void Tmainform::SetBusyCursor() {
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

void Tmainform::RestoreCursor() {
  QGuiApplication::restoreOverrideCursor();
}

void Tmainform::SetResultText(std::string_view text) {
  Edit2->setText(UiText(text));
}

void Tmainform::Button1Click() {
  IdentifyFile(Edit1Text(), *this, files_, reading_);
  CloseIfClosedMeanwhile();
}
void Tmainform::KJ1Click() {
  IdentifyFile(Edit1Text(), *this, files_, reading_);
  CloseIfClosedMeanwhile();
}
void Tmainform::Button2Click() {
  CorrectExtension(Edit1Text(), *this, files_, reading_);
  CloseIfClosedMeanwhile();
}
void Tmainform::KC1Click() {
  CorrectExtension(Edit1Text(), *this, files_, reading_);
  CloseIfClosedMeanwhile();
}

void Tmainform::CloseIfClosedMeanwhile() {
  if (!closed_while_reading_) return;
  closed_while_reading_ = false;
  close();
}
void Tmainform::Button3Click() {
  DeleteNamedFile(Edit1Text(), *this);
}
void Tmainform::KD1Click() {
  DeleteNamedFile(Edit1Text(), *this);
}
void Tmainform::Button4Click() {
  close();
}
void Tmainform::KX1Click() {
  close();
}
void Tmainform::Button5Click() {
  BrowseForFile(*this, OpenDialog1, SettingsFolder, ProgramDir);
}
void Tmainform::KN1Click() {
  BrowseForFile(*this, OpenDialog1, SettingsFolder, ProgramDir);
}

namespace {

// Shows a window without making it modal; one already showing only comes to the front.
void ShowModeless(QWidget* window) {
  if (window == nullptr) return;
  if (!window->isVisible()) window->show();
  window->raise();
  window->activateWindow();
}

}  // namespace

void Tmainform::KD2Click() {
  ShowModeless(setdirform);
}
void Tmainform::KA1Click() {
  ShowModeless(AboutBox);
}
// Whether a viewer starts or not, nothing is reported.
void Tmainform::KH1Click() {
  services_.OpenDocument(HelpFilePath(ProgramDir));
}

void Tmainform::FormResize() {
  const int w = OuterWidth();
  Edit1->resize(w - 115, Edit1->height());
  Edit2->resize(w - 35, Edit2->height());
  Button5->move(w - 84, Button5->y());
}

void Tmainform::ApplySizeLimits() {
  const int extra_w = frame_extra_.width();
  const int extra_h = frame_extra_.height();
  setMinimumSize(DesignedWidth - extra_w, DesignedHeight - extra_h);
  setMaximumSize(QWIDGETSIZE_MAX, DesignedHeight - extra_h);
}

void Tmainform::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  FormResize();
}

void Tmainform::showEvent(QShowEvent* event) {
  if (!event->spontaneous()) Formshow();
  QMainWindow::showEvent(event);
}

// Closing the main window ends the program whichever secondary window shows: that window
// goes with it, and nothing of it is stored. (Those windows never keep the program running;
// see their WA_QuitOnClose.)
void Tmainform::closeEvent(QCloseEvent* event) {
  // Closed while a file is read: the read is cancelled, and the window closes (as 終了 does)
  // as soon as the command that reads is over.
  if (reading_.Busy()) {
    reading_.Cancel();
    closed_while_reading_ = true;
    event->ignore();
    return;
  }
  QMainWindow::closeEvent(event);
  if (!event->isAccepted()) return;
  for (QWidget* window : {static_cast<QWidget*>(setdirform), static_cast<QWidget*>(AboutBox)}) {
    if (window != nullptr) window->hide();
  }
}

void Tmainform::dragEnterEvent(QDragEnterEvent* event) {
  const QList<QUrl> urls = event->mimeData()->urls();
  if (!urls.isEmpty() && urls.first().isLocalFile()) event->acceptProposedAction();
}

// A dropped file goes into the file-name box, as a chosen one does; no command runs.
void Tmainform::dropEvent(QDropEvent* event) {
  const QList<QUrl> urls = event->mimeData()->urls();
  if (urls.isEmpty() || !urls.first().isLocalFile()) return;
  // The URL carries the name's bytes percent-encoded; toLocalFile() would decode them as
  // UTF-8 and lose any that are not.
  const QByteArray path =
      QByteArray::fromPercentEncoding(urls.first().path(QUrl::FullyEncoded).toLatin1());
  Edit1->setText(FileNameToText(std::string_view(path.constData(), path.size())));
  event->acceptProposedAction();
}

void Tmainform::moveEvent(QMoveEvent* event) {
  QMainWindow::moveEvent(event);
  // The window system reports the frame only once the window is up; the limits and the
  // resize rules count in outer pixels. Resizing from inside the window system's own move
  // would upset its placement, so it waits for the event loop.
  const QSize extra = frameGeometry().size() - geometry().size();
  if (extra != frame_extra_ && extra.width() >= 0 && extra.height() >= 0) {
    QMetaObject::invokeMethod(this, &Tmainform::AdoptFrame, Qt::QueuedConnection);
  }
}

void Tmainform::AdoptFrame() {
  // A maximised window loses its side borders; that is no new frame to fit, and a resize now
  // would end the maximised state.
  if (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) return;
  const QSize extra = frameGeometry().size() - geometry().size();
  if (extra == frame_extra_ || extra.width() < 0 || extra.height() < 0) return;
  const QSize outer = size() + frame_extra_;
  frame_extra_ = extra;
  ApplySizeLimits();
  resize(outer - frame_extra_);
  FormResize();
}

}  // namespace qorvinta
