#include "shell/message_box.h"

#include <QMessageBox>
#include <QPushButton>

#include "platform/user_interface.h"
#include "shell/ui_text.h"

namespace qorvinta {

namespace {

QMessageBox::Icon IconOf(unsigned flags) {
  switch (flags & 0xF0) {
    case MB_ICONHAND:
      return QMessageBox::Critical;
    case MB_ICONQUESTION:
      return QMessageBox::Question;
    case MB_ICONEXCLAMATION:
      return QMessageBox::Warning;
    case 0x40:
      return QMessageBox::Information;
    default:
      return QMessageBox::NoIcon;
  }
}

}  // namespace

int ShowMessageBox(QWidget* parent, std::string_view text, std::string_view caption,
                   unsigned flags) {
  QMessageBox box(parent);
  box.setWindowModality(Qt::ApplicationModal);
  // Above every window of the program, the stay-on-top dialogs included: a box hidden under
  // one would block all input with its button out of sight.
  box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
  box.setWindowTitle(UiText(caption));
  box.setText(UiText(text));
  box.setIcon(IconOf(flags));
  if ((flags & 0x0F) == MB_YESNO) {
    QPushButton* yes = box.addButton(UiText("はい(&Y)"), QMessageBox::YesRole);
    QPushButton* no = box.addButton(UiText("いいえ(&N)"), QMessageBox::NoRole);
    box.setDefaultButton(yes);
    box.setEscapeButton(no);
    box.exec();
    return box.clickedButton() == yes ? IDYES : IDNO;
  }
  QPushButton* ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
  box.setDefaultButton(ok);
  box.setEscapeButton(ok);
  box.exec();
  return IDOK;
}

}  // namespace qorvinta
