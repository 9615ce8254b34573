#pragma once

#include <QDialog>
#include <QFrame>

class QLabel;
class QPushButton;

namespace qorvinta {

// A panel with a double bevel: the outer one lowered, the inner one raised.
class BevelPanel : public QFrame {
 public:
  using QFrame::QFrame;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// The About box: the program's icon, name, version and credit line, and an OK button that
// hides it. Not modal; stays on top; centred on the screen the first time it is shown only.
class TAboutBox : public QDialog {
  Q_OBJECT

 public:
  static constexpr int ClientWidth = 182;
  static constexpr int ClientHeight = 152;

  explicit TAboutBox(QWidget* font_source = nullptr);

  BevelPanel* Panel1;
  QPushButton* OKButton;
  QLabel* ProgramIcon;
  QLabel* ProductName;
  QLabel* Version;
  QLabel* Copyright;

 public slots:
  void OKButtonClick();

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // Centres the box on the screen by its outer size, as far as that is known yet.
  void Centre();
  // Until the window system has framed the box, its outer size is its own, and the frame's
  // size may be told in steps (an estimate, then the frame it made): while the box is first
  // shown, it is centred again whenever its outer size is no longer the one it was centred by.
  void CentreAgainIfReframed();

  bool shown_before_ = false;
  QSize centred_by_;  // the outer size it was centred by; invalid once it is left where it is
};

// The one About box, from start-up to exit.
extern TAboutBox* AboutBox;

}  // namespace qorvinta
