#include "shell/background_reading.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <future>
#include <thread>

#include "commands/progress_file_reader.h"
#include "engine/read_kind.h"
#include "platform/user_interface.h"
#include "shell/ui_text.h"

namespace qorvinta {

namespace {

constexpr std::chrono::milliseconds QuickRead(50);

// Drops the user's input to every window but the progress window while a read runs: the
// windows keep painting, but nothing the user does there is queued for later either.
class InputBlocker final : public QObject {
 public:
  explicit InputBlocker(const QWidget* allowed) : allowed_(allowed) {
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
};

}  // namespace

ScanProgress::ScanProgress(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint) {
  setWindowTitle(UiText(ApplicationTitle));
  setWindowModality(Qt::ApplicationModal);
  setAttribute(Qt::WA_QuitOnClose, false);
  if (parent != nullptr) setFont(parent->font());
  setFixedSize(230, 80);
  Bar = new QProgressBar(this);
  Bar->setGeometry(16, 12, 198, 20);
  Bar->setRange(0, 100);
  Bar->setFormat(QStringLiteral("%p%"));
  CancelButton = new QPushButton(UiText("中止"), this);
  CancelButton->setGeometry(70, 42, 89, 27);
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
  InputBlocker blocker(nullptr);
  ScanProgress progress(window_);
  QObject::connect(&progress, &ScanProgress::CancelPressed, [&] {
    reader.Cancel();
    progress.CancelButton->setEnabled(false);
  });
  QTimer show_progress;
  show_progress.setSingleShot(true);
  QObject::connect(&show_progress, &QTimer::timeout, [&] {
    blocker.Allow(&progress);
    progress.Bar->setValue(reader.Percent());
    progress.show();
    progress_ = &progress;
  });
  QTimer update;
  QObject::connect(&update, &QTimer::timeout, [&] { progress.Bar->setValue(reader.Percent()); });
  show_progress.start(progress_delay_);
  update.start(100);

  loop.exec();
  worker.join();
  progress_ = nullptr;
  if (reader.Cancelled()) return std::nullopt;
  return kind;
}

}  // namespace qorvinta
