#pragma once

#include <QDialog>
#include <chrono>
#include <functional>
#include <string>

#include "commands/classify_file.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace qorvinta {

// The small window that shows what is read and how far the read has come, with "中止" to
// cancel it.
class ScanProgress : public QDialog {
  Q_OBJECT

 public:
  // name: the file's name, as the commands have it.
  ScanProgress(QWidget* parent, const std::string& name);

  QLabel* NameLabel;  // the name, shortened in the middle where it is long
  QProgressBar* Bar;
  QPushButton* CancelButton;

 signals:
  void CancelPressed();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
};

// Reads a file off the window thread while the windows go on painting. No input reaches any
// window but the progress window until the read is over, so no other command can start; a
// close of `window` itself does reach it, and the window may Cancel the read from there.
// Once the read has taken longer than progress_delay, the progress window shows; its
// "中止" cancels the read, which then gives no kind. While it shows, the result box (if one
// is set) is empty, and it gets its text back when the read is over.
class BackgroundReading final : public KindReading {
 public:
  explicit BackgroundReading(
      QWidget* window, std::chrono::milliseconds progress_delay = std::chrono::milliseconds(500))
      : window_(window), progress_delay_(progress_delay) {}

  void SetResultBox(QLineEdit* box) { result_box_ = box; }

  std::optional<KindCode> Read(FileReader& files, const std::string& name) override;

  // True while a read is under way.
  bool Busy() const { return cancel_ != nullptr; }
  // Ends the read under way, if any, as 中止 does: it gives no kind.
  void Cancel();

  // The progress window while it shows, else null (for tests).
  ScanProgress* Progress() const { return progress_; }

 private:
  QWidget* window_;
  std::chrono::milliseconds progress_delay_;
  QLineEdit* result_box_ = nullptr;
  ScanProgress* progress_ = nullptr;
  std::function<void()> cancel_;
};

}  // namespace qorvinta
