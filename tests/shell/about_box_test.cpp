/*
 * Checks the About box from its static layout to its behaviour on screen, along with the program
 * icon and font it relies on. Layout is read from a box that is never shown, while placement and
 * closing need one exposed by the window system. Glyph shapes are judged by painting single
 * characters into an off-screen image and counting inked rows. Each test builds its own box or
 * icon, so no state passes between them.
 */
#include "shell/about_box.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include "shell/program_icon.h"
#include "shell/ui_font.h"

namespace qorvinta {
namespace {

TEST(AboutBox, LayoutAndTexts) {
  TAboutBox box;
  EXPECT_EQ(box.windowTitle(), QString::fromUtf8("バージョン情報"));
  EXPECT_EQ(box.size(), QSize(182, 152));
  EXPECT_TRUE(box.windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_FALSE(box.isModal());
  EXPECT_EQ(box.Panel1->geometry(), QRect(8, 8, 169, 89));
  EXPECT_EQ(box.ProgramIcon->geometry(), QRect(8, 16, 41, 41));
  EXPECT_EQ(box.OKButton->geometry(), QRect(55, 114, 77, 27));
  EXPECT_EQ(box.ProductName->text(), QString::fromUtf8("コルビンタ"));
  EXPECT_EQ(box.Version->text(), "Version 2.13");
  EXPECT_EQ(box.Copyright->text(), QString::fromUtf8("開発者　コルビンタ開発チーム"));
  EXPECT_EQ(box.OKButton->text(), "OK");
  EXPECT_FALSE(box.OKButton->icon().isNull());
  EXPECT_TRUE(box.OKButton->isDefault());
  // Every label fits its box and the panel.
  for (QLabel* label : {box.ProductName, box.Version, box.Copyright}) {
    const QFontMetrics metrics(label->font());
    EXPECT_LE(metrics.horizontalAdvance(label->text()), label->width())
        << label->text().toStdString();
    // right() is x + width - 1, so in a panel 169 wide the last column allowed is 167, one short
    // of the panel's own last column, 168.
    EXPECT_LE(label->geometry().right(), box.Panel1->width() - 2);
  }
}

// Rows of ink the character leaves below the baseline, drawn in the font.
int InkBelowBaseline(const QFont& font, QChar c) {
  QImage image(40, 40, QImage::Format_ARGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setFont(font);
  painter.setPen(Qt::black);
  constexpr int Baseline = 20;
  // The y given to drawText is the baseline, not the top of the glyph, so rows from 20 down hold
  // only what hangs below it.
  painter.drawText(10, Baseline, QString(c));
  painter.end();
  int rows = 0;
  for (int y = Baseline; y < image.height(); ++y) {
    bool ink = false;
    // Antialiasing leaves greys, so a pixel counts as ink once its grey value is below 250 on the
    // white ground of 255. A row adds one however many of its pixels are inked.
    for (int x = 0; x < image.width(); ++x) ink |= qGray(image.pixel(x, y)) < 250;
    rows += ink;
  }
  return rows;
}

TEST(AboutBox, FullStopsReadAsFullStops) {
  // A full stop with a tail below the baseline reads as a comma: "Version 2,13".
  QWidget window;  // the main window's font, which the box takes as the program does
  window.setFont(UiFont());
  TAboutBox box(&window);
  QLineEdit edit(&window);
  for (const QFont& font : {box.Version->font(), box.Copyright->font(), edit.font()}) {
    // QFontInfo reports the font actually matched, which can differ from the one requested, so a
    // failure names the face that was drawn.
    SCOPED_TRACE(QFontInfo(font).family().toStdString() + " " +
                 std::to_string(QFontInfo(font).pixelSize()));
    EXPECT_EQ(InkBelowBaseline(font, QLatin1Char('.')), 0);
    EXPECT_GT(InkBelowBaseline(font, QLatin1Char(',')), 0);  // the measure tells them apart
  }
}

TEST(AboutBox, IconHasBothSizes) {
  const QIcon icon = ProgramIconSet();
  const QList<QSize> sizes = icon.availableSizes();
  EXPECT_TRUE(sizes.contains(QSize(32, 32)));
  EXPECT_TRUE(sizes.contains(QSize(16, 16)));
  const QImage image = ProgramIcon32().toImage();
  EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);  // transparent ground
  bool red = false, yellow = false, cyan = false, black = false;
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      const QRgb c = image.pixel(x, y);
      if (qAlpha(c) == 0) continue;
      // qRgb gives alpha 255 and the comparison covers alpha too, so only fully opaque pixels of
      // the exact colour count.
      red |= c == qRgb(255, 0, 0);
      yellow |= c == qRgb(255, 255, 0);
      cyan |= c == qRgb(0, 255, 255);
      black |= c == qRgb(0, 0, 0);
    }
  }
  EXPECT_TRUE(red && yellow && cyan && black);
}

TEST(AboutBox, CentredOnTheFirstShowingOnlyAndEnterClosesIt) {
  TAboutBox box;
  box.show();
  // The position is read only after exposure, since the window system may place the window some
  // time after show() returns.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  EXPECT_NEAR(box.frameGeometry().center().x(), screen.center().x(), 2);
  EXPECT_NEAR(box.frameGeometry().center().y(), screen.center().y(), 2);
  EXPECT_TRUE(box.OKButton->hasFocus());
  // Moved while first shown, as a user drags it: it stays where it is put.
  box.move(40, 50);
  QApplication::processEvents();
  EXPECT_EQ(box.pos(), QPoint(40, 50));

  // Escape must leave the box open; Return sent to the OK button closes it.
  QTest::keyClick(&box, Qt::Key_Escape);
  EXPECT_TRUE(box.isVisible());
  QTest::keyClick(box.OKButton, Qt::Key_Return);
  EXPECT_FALSE(box.isVisible());

  // Moved while hidden, then shown again: a second centring would replace (20, 30), so an
  // unchanged position proves that it happens once per box.
  box.move(20, 30);
  box.show();
  QApplication::processEvents();
  EXPECT_EQ(box.pos(), QPoint(20, 30));
  box.OKButton->click();
  EXPECT_FALSE(box.isVisible());
}

}  // namespace
}  // namespace qorvinta
