#include "shell/about_box.h"

#include <qdrawutil.h>

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>
#include <string>

#include "qorvinta/version.h"
#include "shell/program_icon.h"
#include "shell/ui_text.h"

namespace qorvinta {

TAboutBox* AboutBox = nullptr;

namespace {

QLabel* MakeLabel(QWidget* parent, const char* text, QRect geometry) {
  auto* label = new QLabel(UiText(text), parent);
  label->setGeometry(geometry);
  return label;
}

// The check-mark glyph of the OK button: a green tick on a transparent ground.
QIcon CheckMarkGlyph() {
  QPixmap glyph(16, 16);
  glyph.fill(Qt::transparent);
  QPainter p(&glyph);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(0, 128, 0), 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawPolyline(QPolygonF({QPointF(2.5, 8.5), QPointF(6.0, 12.5), QPointF(13.5, 3.5)}));
  return QIcon(glyph);
}

}  // namespace

void BevelPanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QRect outer = rect();
  qDrawShadePanel(&p, outer, palette(), /*sunken=*/true, 1);
  qDrawShadePanel(&p, outer.adjusted(1, 1, -1, -1), palette(), /*sunken=*/false, 1);
}

TAboutBox::TAboutBox(QWidget* font_source)
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint) {
  setWindowTitle(UiText("バージョン情報"));
  setModal(false);
  // Only the main window keeps the program running; closing it ends the program.
  setAttribute(Qt::WA_QuitOnClose, false);
  setFixedSize(ClientWidth, ClientHeight);
  QFont font = font_source ? font_source->font() : QDialog::font();
  // The box is set in a smaller face than the main window; at 11 pixels the credit line fits
  // the panel.
  font.setPixelSize(11);
  setFont(font);

  Panel1 = new BevelPanel(this);
  Panel1->setGeometry(8, 8, 169, 89);
  OKButton = new QPushButton(CheckMarkGlyph(), QStringLiteral("OK"), this);
  OKButton->setGeometry(55, 114, 77, 27);
  OKButton->setDefault(true);
  OKButton->setAutoDefault(true);

  ProgramIcon = new QLabel(Panel1);
  ProgramIcon->setGeometry(8, 16, 41, 41);
  ProgramIcon->setPixmap(ProgramIcon32());
  ProgramIcon->setScaledContents(true);
  ProgramIcon->setAccessibleName(UiText("コルビンタのアイコン"));
  ProgramIcon->setAccessibleDescription(
      UiText("右上へ曲がる黒い矢印と、赤の XLS、黄の TXT、水色の DOC の文字"));
  ProductName = MakeLabel(Panel1, "コルビンタ", {64, 16, 72, 14});
  Version = MakeLabel(Panel1, (std::string("Version ") + ProgramVersion).c_str(), {96, 40, 68, 14});
  // The credit line is wider than its designed 96 pixels: it starts under the icon and takes
  // the panel's width.
  Copyright = MakeLabel(Panel1, "開発者　コルビンタ開発チーム", {8, 64, 157, 14});
  Copyright->setAlignment(Qt::AlignCenter);

  connect(OKButton, &QPushButton::clicked, this, &TAboutBox::OKButtonClick);
}

void TAboutBox::OKButtonClick() {
  hide();
}

void TAboutBox::Centre() {
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->geometry();
    const QSize outer = frameGeometry().size();
    move(std::max(0, area.x() + (area.width() - outer.width()) / 2),
         std::max(0, area.y() + (area.height() - outer.height()) / 2));
    centred_by_ = outer;
  }
}

void TAboutBox::showEvent(QShowEvent* event) {
  if (!event->spontaneous() && !shown_before_) {
    shown_before_ = true;
    Centre();
  }
  QDialog::showEvent(event);
  OKButton->setFocus();
}

void TAboutBox::hideEvent(QHideEvent* event) {
  centred_by_ = QSize();  // placed once: where it is now, the user may have put it
  QDialog::hideEvent(event);
}

void TAboutBox::CentreAgainIfReframed() {
  if (!centred_by_.isValid() || frameGeometry().size() == centred_by_) return;
  centred_by_ = frameGeometry().size();
  // Moving from inside the window system's own placement would upset it: after it.
  QMetaObject::invokeMethod(this, &TAboutBox::Centre, Qt::QueuedConnection);
}

// The first paint comes once the box is on the screen, and so framed by the window system.
void TAboutBox::paintEvent(QPaintEvent* event) {
  QDialog::paintEvent(event);
  CentreAgainIfReframed();
}

void TAboutBox::moveEvent(QMoveEvent* event) {
  QDialog::moveEvent(event);
  CentreAgainIfReframed();
}

void TAboutBox::keyPressEvent(QKeyEvent* event) {
  // OK is the default button, but there is no cancel button: Escape does nothing.
  if (event->key() == Qt::Key_Escape) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

}  // namespace qorvinta
