#pragma once

#include <QDialog>
#include <chrono>

#include "commands/classify_file.h"

class QProgressBar;
class QPushButton;

namespace qorvinta {

// The small window that shows how far a long read has come, with "中止" to cancel it.
class ScanProgress : public QDialog {
  Q_OBJECT

 public:
  explicit ScanProgress(QWidget* parent);

  QProgressBar* Bar;
  QPushButton* CancelButton;

 signals:
  void CancelPressed();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
};

// Reads a file off the window thread while the windows go on painting. No input reaches any
// window but the progress window until the read is over, so no other command can start.
// Once the read has taken longer than progress_delay, the progress window shows; its
// "中止" cancels the read, which then gives no kind.
class BackgroundReading final : public KindReading {
 public:
  explicit BackgroundReading(
      QWidget* window, std::chrono::milliseconds progress_delay = std::chrono::milliseconds(500))
      : window_(window), progress_delay_(progress_delay) {}

  std::optional<KindCode> Read(FileReader& files, const std::string& name) override;

  // The progress window while it shows, else null (for tests).
  ScanProgress* Progress() const { return progress_; }

 private:
  QWidget* window_;
  std::chrono::milliseconds progress_delay_;
  ScanProgress* progress_ = nullptr;
};

}  // namespace qorvinta
