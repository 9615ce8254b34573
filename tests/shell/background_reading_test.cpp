#include "shell/background_reading.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>

#include "commands/classify_file.h"
#include "commands/correct_extension.h"
#include "commands/identify_file.h"
#include "platform/posix_file_reader.h"
#include "tests/support/byte_fixtures.h"
#include "tests/support/fake_user_interface.h"
#include "tests/support/temp_dir.h"

namespace qorvinta {
namespace {

namespace fs = std::filesystem;
using testing::FakeUserInterface;
using testing::TempDir;

// Reads a real file, but holds every read past the first MiB until the gate opens (or ten
// seconds have passed, so that a fault cannot hang the suite).
class GatedReader final : public FileReader {
 public:
  bool IsRegularFile(const std::string& name) override { return files_.IsRegularFile(name); }
  bool Open(const std::string& name) override {
    ++opens;
    return files_.Open(name);
  }
  std::ptrdiff_t ReadAt(std::uint64_t offset, std::uint8_t* buffer, std::size_t size) override {
    if (offset > (1u << 20)) {
      std::unique_lock lock(mutex_);
      opened_.wait_for(lock, std::chrono::seconds(10), [this] { return open_; });
    }
    return files_.ReadAt(offset, buffer, size);
  }
  bool Close() override { return files_.Close(); }

  void OpenGate() {
    std::lock_guard lock(mutex_);
    open_ = true;
    opened_.notify_all();
  }
  int opens = 0;

 private:
  PosixFileReader files_;
  std::mutex mutex_;
  std::condition_variable opened_;
  bool open_ = false;
};

class BackgroundReadingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LastFileName.clear();
    LastKind = 0;
    ui.result = "前の結果";
    // A compound-file candidate of 64 MiB, all but its head a hole.
    name = dir.Write("big.TXT", testing::CompoundBytes(16));
    fs::resize_file(name, 64u << 20);
    window.resize(200, 100);
    other_button = new QPushButton("other", &window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  }

  // Calls step every 20 ms from inside the read's own event loop until it returns true.
  void WhileReading(std::function<bool()> step) {
    auto* timer = new QTimer(&window);
    QObject::connect(timer, &QTimer::timeout, [timer, step] {
      if (step()) timer->deleteLater();
    });
    timer->start(20);
  }

  TempDir dir;
  std::string name;
  QWidget window;
  QPushButton* other_button;
  FakeUserInterface ui;
  GatedReader files;
  BackgroundReading reading{&window, std::chrono::milliseconds(100)};
};

TEST_F(BackgroundReadingTest, CancelEndsIdentifyWithNoKindAndTheWindowGoesOnMeanwhile) {
  int clicks_elsewhere = 0;
  QObject::connect(other_button, &QPushButton::clicked, [&] { ++clicks_elsewhere; });
  int ticks = 0;
  int progress_seen = -1;
  WhileReading([&] {
    ++ticks;                                          // events are handled while the file is read
    QTest::mouseClick(other_button, Qt::LeftButton);  // but no input reaches other windows
    ScanProgress* progress = reading.Progress();
    if (progress == nullptr) return false;
    progress_seen = progress->Bar->value();
    EXPECT_TRUE(progress->isVisible());
    EXPECT_EQ(progress->CancelButton->text(), QString::fromUtf8("中止"));
    QTest::mouseClick(progress->CancelButton, Qt::LeftButton);
    files.OpenGate();
    return true;
  });
  IdentifyFile(name, ui, files, reading);

  EXPECT_GT(ticks, 1);
  EXPECT_EQ(clicks_elsewhere, 0);
  EXPECT_GE(progress_seen, 0);
  EXPECT_EQ(reading.Progress(), nullptr);
  EXPECT_EQ(ui.result, "");  // no kind: identify empties the result box
  EXPECT_TRUE(ui.boxes.empty());
  EXPECT_EQ(ui.busy_depth, 0);
  EXPECT_EQ(LastFileName, name);
  EXPECT_EQ(LastKind, KindUnreadable);

  // Remembered as -1: the next command reads the file again, to the end this time.
  files.OpenGate();
  IdentifyFile(name, ui, files, reading);
  EXPECT_EQ(files.opens, 2);
  EXPECT_EQ(ui.result, "これはその他のファイルです。");
  EXPECT_EQ(LastKind, KindOther);
}

// Escape and the window's close command cancel exactly as 中止 does.
TEST_F(BackgroundReadingTest, EveryWayOfCancellingEndsTheReadAlike) {
  const std::pair<const char*, std::function<void(ScanProgress*)>> ways[] = {
      {"中止", [](ScanProgress* p) { QTest::mouseClick(p->CancelButton, Qt::LeftButton); }},
      {"Escape", [](ScanProgress* p) { QTest::keyClick(p, Qt::Key_Escape); }},
      {"close command", [](ScanProgress* p) { p->close(); }},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.first);
    LastFileName.clear();
    LastKind = 0;
    GatedReader gated;
    FakeUserInterface user;
    user.result = "前の結果";
    bool cancelled = false;
    WhileReading([&] {
      ScanProgress* progress = reading.Progress();
      if (progress == nullptr) return false;
      way.second(progress);
      cancelled = true;
      gated.OpenGate();
      return true;
    });
    IdentifyFile(name, user, gated, reading);
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(user.result, "");  // no kind: identify empties the result box
    EXPECT_TRUE(user.boxes.empty());
    EXPECT_EQ(LastKind, KindUnreadable);
    EXPECT_EQ(reading.Progress(), nullptr);
  }
}

TEST_F(BackgroundReadingTest, CancelStopsChangeExtensionWithNothingRenamed) {
  // Read to its end, the file would be "other" and get that sentence.
  WhileReading([&] {
    if (reading.Progress() == nullptr) return false;
    reading.Progress()->CancelButton->click();
    files.OpenGate();
    return true;
  });
  CorrectExtension(name, ui, files, reading);
  EXPECT_TRUE(ui.boxes.empty());
  EXPECT_EQ(ui.result, "前の結果");
  EXPECT_TRUE(fs::exists(name));
  EXPECT_EQ(LastKind, KindUnreadable);
}

TEST_F(BackgroundReadingTest, ASlowReadLeftAloneGivesItsKind) {
  WhileReading([&] {
    if (reading.Progress() == nullptr) return false;
    files.OpenGate();
    return true;
  });
  IdentifyFile(name, ui, files, reading);
  EXPECT_EQ(ui.result, "これはその他のファイルです。");
  EXPECT_EQ(LastKind, KindOther);
  EXPECT_EQ(reading.Progress(), nullptr);
}

// While the progress shows, it names what is read, under a caption of its own, and the result
// box no longer holds the previous file's sentence; the box gets its text back afterwards,
// for the command to write its own or to leave it as it was.
TEST_F(BackgroundReadingTest, TheProgressWindowNamesTheFileAndTheResultBoxIsEmptyMeanwhile) {
  QLineEdit result_box(&window);
  result_box.setText(QString::fromUtf8("これは前のファイルです。"));
  reading.SetResultBox(&result_box);
  const std::string long_name =
      dir.Write(std::string(120, 'a') + "-middle-" + std::string(100, 'z') + ".doc",
                testing::CompoundBytes(16));
  fs::resize_file(long_name, 64u << 20);
  QString caption, shown, tooltip, box_meanwhile;
  WhileReading([&] {
    ScanProgress* progress = reading.Progress();
    if (progress == nullptr) return false;
    caption = progress->windowTitle();
    shown = progress->NameLabel->text();
    tooltip = progress->NameLabel->toolTip();
    box_meanwhile = result_box.text();
    EXPECT_LE(progress->NameLabel->fontMetrics().horizontalAdvance(shown),
              progress->NameLabel->width());
    EXPECT_TRUE(progress->NameLabel->isVisible());
    progress->CancelButton->click();
    files.OpenGate();
    return true;
  });
  EXPECT_EQ(reading.Read(files, long_name), std::nullopt);

  EXPECT_EQ(caption, QString::fromUtf8("読み込み中"));
  EXPECT_NE(caption, QString::fromUtf8("コルビンタ"));  // not the main window's
  EXPECT_TRUE(shown.startsWith(QString::fromStdString(dir.path().string()).left(4)))
      << shown.toStdString();
  EXPECT_TRUE(shown.endsWith("zzz.doc")) << shown.toStdString();
  EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();  // shortened in the middle
  EXPECT_EQ(tooltip, QString::fromStdString(long_name));
  EXPECT_EQ(box_meanwhile, "");
  EXPECT_EQ(result_box.text(), QString::fromUtf8("これは前のファイルです。"));
}

// The reading window's own close is no input to drop: it reaches that window, which may end
// the read from there.
TEST_F(BackgroundReadingTest, TheReadingWindowCanBeClosedAndCancelTheRead) {
  bool busy_seen = false;
  int closes = 0;
  int other_closes = 0;
  class CountsCloses : public QObject {
   public:
    explicit CountsCloses(int& count) : count_(count) {}
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::Close) ++count_;
      return false;
    }
    int& count_;
  };
  QWidget other;
  other.show();
  CountsCloses counter(closes);
  CountsCloses other_counter(other_closes);
  window.installEventFilter(&counter);
  other.installEventFilter(&other_counter);
  WhileReading([&] {
    if (reading.Progress() == nullptr) return false;
    busy_seen = reading.Busy();
    other.close();
    window.close();
    reading.Cancel();
    files.OpenGate();
    return true;
  });
  EXPECT_EQ(reading.Read(files, name), std::nullopt);
  EXPECT_TRUE(busy_seen);
  EXPECT_FALSE(reading.Busy());
  EXPECT_EQ(closes, 1);
  EXPECT_EQ(other_closes, 0);  // dropped, as all other input
  EXPECT_TRUE(other.isVisible());
}

TEST_F(BackgroundReadingTest, AQuickReadHandlesNoEvents) {
  const std::string small = dir.Write("small.txt", testing::TextBytes(100));
  bool fired = false;
  QTimer::singleShot(0, [&] { fired = true; });
  IdentifyFile(small, ui, files, reading);
  EXPECT_FALSE(fired);  // the command ran to completion as one handler
  EXPECT_EQ(ui.result, "これはテキスト(TXT)ファイルです。");
  QApplication::processEvents();
  EXPECT_TRUE(fired);
}

}  // namespace
}  // namespace qorvinta
