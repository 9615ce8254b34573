#include "shell/background_reading.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <future>
#include <thread>

#include "engine/read_kind.h"
#include "platform/progress_file_reader.h"
#include "platform/user_interface.h"
#include "shell/file_name_text.h"
#include "shell/ui_text.h"

namespace qorvinta {

namespace {

constexpr std::chrono::milliseconds QuickRead(50);

constexpr std::string_view ProgressCaption = "読み込み中";
constexpr std::string_view ProgressNameLabel = "読んでいるファイル";
constexpr std::string_view ProgressBarName = "読み込みの進み具合";

// Drops the user's input to every window but the progress window while a read runs: the
// windows keep painting, but nothing the user does there is queued for later either. Only a
// close of the reading window itself goes through, for that window to decide.
class InputBlocker final : public QObject {
 public:
  InputBlocker(const QWidget* allowed, const QWidget* closable)
      : allowed_(allowed), closable_(closable) {
    QApplication::instance()->installEventFilter(this);
  }
  ~InputBlocker() override { QApplication::instance()->removeEventFilter(this); }

  void Allow(const QWidget* allowed) { allowed_ = allowed; }

 protected:
  bool eventFilter(QObject* target, QEvent* event) override {
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::Shortcut:
      case QEvent::ShortcutOverride:
      case QEvent::Wheel:
      case QEvent::ContextMenu:
      case QEvent::Drop:
      case QEvent::Close:
        break;
      default:
        return false;
    }
    auto* widget = qobject_cast<QWidget*>(target);
    if (event->type() == QEvent::Close && widget != nullptr && widget == closable_) return false;
    if (widget != nullptr && allowed_ != nullptr &&
        (widget == allowed_ || allowed_->isAncestorOf(widget))) {
      return false;
    }
    // Only widgets get input; other objects (the windows' QWindow) pass it on to them.
    if (widget == nullptr) return false;
    event->ignore();
    return true;
  }

 private:
  const QWidget* allowed_;
  const QWidget* closable_;
};

// The name of a file as the progress window shows it: its whole path where there is room,
// else shortened in the middle, so that both its folder's start and its own name show.
QString ShownName(const QLabel& label, const std::string& name) {
  return label.fontMetrics().elidedText(FileNameToText(name), Qt::ElideMiddle, label.width());
}

}  // namespace

// Not modal: the input blocker already keeps every other window from the user, and a modal
// window would make Qt drop the main window's close before anyone could cancel the read.
ScanProgress::ScanProgress(QWidget* parent, const std::string& name)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint |
                          Qt::MSWindowsFixedSizeDialogHint) {
  setWindowTitle(UiText(ProgressCaption));
  setAttribute(Qt::WA_QuitOnClose, false);
  if (parent != nullptr) setFont(parent->font());
  setFixedSize(230, 104);
  NameLabel = new QLabel(this);
  NameLabel->setGeometry(16, 10, 198, 16);
  NameLabel->setText(ShownName(*NameLabel, name));
  NameLabel->setToolTip(FileNameToText(name));
  Bar = new QProgressBar(this);
  Bar->setGeometry(16, 34, 198, 20);
  Bar->setRange(0, 100);
  Bar->setFormat(QStringLiteral("%p%"));
  Bar->setAccessibleName(UiText(ProgressBarName));
  NameLabel->setAccessibleName(UiText(ProgressNameLabel));
  NameLabel->setAccessibleDescription(FileNameToText(name));
  CancelButton = new QPushButton(UiText("中止"), this);
  CancelButton->setGeometry(70, 66, 89, 27);
  CancelButton->setDefault(true);
  connect(CancelButton, &QPushButton::clicked, this, &ScanProgress::CancelPressed);
}

// The window's close command and Escape cancel, as 中止 does.
void ScanProgress::closeEvent(QCloseEvent* event) {
  event->ignore();
  emit CancelPressed();
}

void ScanProgress::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    emit CancelPressed();
    return;
  }
  QDialog::keyPressEvent(event);
}

void BackgroundReading::Cancel() {
  if (cancel_) cancel_();
}

std::optional<KindCode> BackgroundReading::Read(FileReader& files, const std::string& name) {
  ProgressFileReader reader(files);
  QEventLoop loop;
  KindCode kind = KindUnreadable;

  std::promise<void> finished;
  std::future<void> done = finished.get_future();
  std::thread worker([&] {
    kind = ReadKind(reader, name);
    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    finished.set_value();
  });
  // An ordinary file is read long before anyone could notice: no event is handled meanwhile.
  if (done.wait_for(QuickRead) == std::future_status::ready) {
    worker.join();
    return kind;
  }

  // From here on events are handled: input to every window but the progress window is
  // dropped, so no other command starts.
  InputBlocker blocker(nullptr, window_);
  ScanProgress progress(window_, name);
  cancel_ = [&] {
    reader.Cancel();
    progress.CancelButton->setEnabled(false);
  };
  QObject::connect(&progress, &ScanProgress::CancelPressed, [this] { Cancel(); });
  std::optional<QString> put_aside;  // the result box's text while the progress shows
  QTimer show_progress;
  show_progress.setSingleShot(true);
  QObject::connect(&show_progress, &QTimer::timeout, [&] {
    blocker.Allow(&progress);
    progress.Bar->setValue(reader.Percent());
    if (result_box_ != nullptr) {
      put_aside = result_box_->text();
      result_box_->clear();
    }
    progress.show();
    progress_ = &progress;
  });
  QTimer update;
  QObject::connect(&update, &QTimer::timeout, [&] { progress.Bar->setValue(reader.Percent()); });
  show_progress.start(progress_delay_);
  update.start(100);

  loop.exec();
  worker.join();
  cancel_ = nullptr;
  progress_ = nullptr;
  if (put_aside && result_box_ != nullptr) result_box_->setText(*put_aside);
  if (reader.Cancelled()) return std::nullopt;
  return kind;
}

}  // namespace qorvinta
