#pragma once

#include <QMainWindow>
#include <string>

#include "platform/open_dialog.h"
#include "platform/posix_file_reader.h"
#include "platform/user_interface.h"
#include "shell/background_reading.h"
#include "shell/destroyed_window_watch.h"

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPushButton;

namespace qorvinta {

class ShellServices;

// The main window: the file-name box, the result box, five buttons and the menu bar. Every
// command starts here; the window is the commands' way to the user.
class Tmainform : public QMainWindow, public UserInterface {
  Q_OBJECT

 public:
  // Designed outer size; also the smallest the window may be, and its only height.
  static constexpr int DesignedWidth = 462;
  static constexpr int DesignedHeight = 233;

  explicit Tmainform(ShellServices& services, QWidget* parent = nullptr);
  ~Tmainform() override;

  // Shows an error that escaped a handler, as the application's default error display does:
  // a critical message box; the program goes on.
  void ShowError(std::string_view text);

  // The text of Edit1 as the commands take it: the file name's bytes, whole, as typed.
  std::string Edit1Text() const;

  // Outer width: the window with its frame, where the window system reports one.
  int OuterWidth() const;

  // UserInterface
  int MessageBox(std::string_view text, std::string_view caption, unsigned flags) override;
  void SetBusyCursor() override;
  void RestoreCursor() override;
  void SetResultText(std::string_view text) override;
  void SetFileNameText(std::string_view text) override;
  bool ExecuteOpenDialog(TOpenDialog& dialog) override;

  // The designed names, in the designed order; each with its caption.
  QLabel* Label1;           // ファイル名を入力して下さい。
  QLineEdit* Edit1;         // the file-name box
  QLabel* Label2;           // 結果
  QLineEdit* Edit2;         // the result box, read-only
  QPushButton* Button1;     // 判別
  QPushButton* Button2;     // 変更
  QPushButton* Button3;     // 削除
  QPushButton* Button4;     // 終了
  QPushButton* Button5;     // 参照
  QMenuBar* MainMenu1;      // the menu bar
  QMenu* K1;                // ファイル(&F)
  QAction* KX1;             // 終了(&X)
  QMenu* herupu1;           // ヘルプ(&H), the menu
  QAction* KA1;             // バージョン情報(&A)...
  TOpenDialog OpenDialog1;  // the file-open dialog's settings
  QAction* KH1;             // ヘルプ(&H), the item
  QAction* N1;              // separator in ヘルプ
  QAction* KN1;             // 入力(&N)...
  QAction* KC1;             // 変更(&C)
  QAction* KJ1;             // 判別(&J)
  QAction* KD1;             // 削除(&D)
  QAction* N2;              // separator in ファイル
  QMenu* KO1;               // オプション(&O)
  QAction* KD2;             // 検索ディレクトリの設定(&D)...

 public slots:
  void Button1Click();
  void Button2Click();
  void Button3Click();
  void Button4Click();
  void Button5Click();
  void KN1Click();
  void KJ1Click();
  void KC1Click();
  void KD1Click();
  void KX1Click();
  void KD2Click();
  void KH1Click();
  void KA1Click();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void BuildControls();
  void BuildMenu();
  void FormCreate();
  void Formshow();
  void FormResize();
  void FormDestroy();
  // Keeps the outer size within 462 wide or more and exactly 233 high, once the frame the
  // window system adds is known.
  void ApplySizeLimits();
  void AdoptFrame();
  // Ends the program once a command that read a file is over, when the window was closed
  // while it read.
  void CloseIfClosedMeanwhile();

  ShellServices& services_;
  PosixFileReader files_;
  BackgroundReading reading_{this};
  bool closed_while_reading_ = false;
  QSize frame_extra_{0, 0};  // outer size less the window's own
  DestroyedWindowWatch destroyed_watch_{this};
};

// The program's main window, from start-up to exit.
extern Tmainform* mainform;

}  // namespace qorvinta
