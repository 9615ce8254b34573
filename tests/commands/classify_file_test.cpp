/*
 * Checks ClassifyFile together with its memory, the globals LastFileName and LastKind, which hold
 * one name and its kind. The fakes record opens, boxes and cursor changes, so the tests can tell
 * an answer from memory from a real read. A call first tests the name and that the file exists,
 * then asks the memory, and only then reads under the busy cursor.
 */
#include "commands/classify_file.h"

#include <gtest/gtest.h>

#include "tests/support/byte_fixtures.h"
#include "tests/support/fake_file_reader.h"
#include "tests/support/fake_user_interface.h"

namespace qorvinta {
namespace {

using testing::BinaryBytes;
using testing::FakeFileReader;
using testing::FakeUserInterface;
using testing::Placed;
using testing::ShownBox;
using testing::TextBytes;

class ClassifyFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The memory is global and outlives a fixture; left filled, it could answer for "prog" without
    // the read that a test counts.
    LastFileName.clear();
    LastKind = 0;
    files.files["memo.txt"] = TextBytes(100);
    files.files["prog"] = Placed(BinaryBytes(100), 1, "MZ");
  }

  std::optional<KindCode> Classify(const std::string& name) {
    return ClassifyFile(name, ui, files);
  }

  FakeUserInterface ui;
  FakeFileReader files;
};

TEST_F(ClassifyFileTest, WarningsGiveNoKindAndTouchNothing) {
  // Fills the memory first, so that the checks at the end can show that no warning overwrote it.
  // The events are cleared to leave only those of the warnings.
  ASSERT_EQ(Classify("memo.txt"), KindText);
  ui.events.clear();
  // The name with a leading space is not trimmed to the existing "memo.txt"; it counts as missing.
  const std::pair<std::string, std::string_view> cases[] = {
      {"", "ファイル名を入力して下さい!"},
      {"nothing-here", "ファイルが存在しません!"},
      {" memo.txt", "ファイルが存在しません!"},
  };
  for (const auto& [name, warning] : cases) {
    SCOPED_TRACE(name);
    ui.boxes.clear();
    EXPECT_EQ(Classify(name), std::nullopt);
    EXPECT_EQ(ui.boxes, (std::vector<ShownBox>{{std::string(warning), "警告", 0x30}}));
  }
  EXPECT_EQ(ui.events, (std::vector<std::string>{"box", "box", "box"}));
  EXPECT_EQ(LastFileName, "memo.txt");
  EXPECT_EQ(LastKind, KindText);
}

TEST_F(ClassifyFileTest, BusyCursorOnlyAroundARealRead) {
  EXPECT_EQ(Classify("prog"), 105);
  EXPECT_EQ(Classify("prog"), 105);
  EXPECT_EQ(ui.events, (std::vector<std::string>{"busy", "restore"}));
  EXPECT_EQ(ui.busy_depth, 0);
  EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(ClassifyFileTest, SameNameIsReadOnceEvenAfterItsContentsChange) {
  EXPECT_EQ(Classify("prog"), 105);
  files.files["prog"] = TextBytes(100);
  EXPECT_EQ(Classify("prog"), 105);
  EXPECT_EQ(files.opens, 1);
}

// The memory holds a single name, so going back to "prog" after "PROG" is a third open, not an
// answer from memory.
TEST_F(ClassifyFileTest, NameDifferingInCaseIsReadAgain) {
  files.files["PROG"] = TextBytes(10);
  EXPECT_EQ(Classify("prog"), 105);
  EXPECT_EQ(Classify("PROG"), KindText);
  EXPECT_EQ(Classify("prog"), 105);
  EXPECT_EQ(files.opens, 3);
}

// A remembered KindUnreadable is never given as the answer: the second call opens the file again,
// which makes two opens with the failed one.
TEST_F(ClassifyFileTest, UnreadableIsRememberedAsMinusOneAndRetried) {
  files.fail_open_name = "prog";
  EXPECT_EQ(Classify("prog"), KindUnreadable);
  EXPECT_EQ(LastFileName, "prog");
  EXPECT_EQ(LastKind, KindUnreadable);
  EXPECT_EQ(ui.busy_depth, 0);
  EXPECT_FALSE(files.is_open);

  files.fail_open_name.clear();
  EXPECT_EQ(Classify("prog"), 105);
  EXPECT_EQ(files.opens, 2);
  EXPECT_EQ(ui.events, (std::vector<std::string>{"busy", "restore", "busy", "restore"}));
}

// Were the name stored only after a good read, the last call would find "memo.txt" still in memory
// and the opens would stop at 2.
TEST_F(ClassifyFileTest, NameIsRememberedBeforeTheRead) {
  EXPECT_EQ(Classify("memo.txt"), KindText);
  files.fail_read_number = 2;
  EXPECT_EQ(Classify("prog"), KindUnreadable);
  EXPECT_EQ(LastFileName, "prog");
  EXPECT_EQ(Classify("memo.txt"), KindText);
  EXPECT_EQ(files.opens, 3);
}

// A read that the user cancels before it ends.
class CancelledReading final : public KindReading {
 public:
  // Never touches the reader, so a cancelled read adds nothing to the opens that the test counts.
  std::optional<KindCode> Read(FileReader&, const std::string&) override {
    ++reads;
    return std::nullopt;
  }
  int reads = 0;
};

// The name is stored with KindUnreadable, not with the KindText left from "memo.txt"; otherwise
// the next call would give "prog" the kind of the other file.
TEST_F(ClassifyFileTest, CancelledReadGivesNoKindAndIsReadAgainNextTime) {
  EXPECT_EQ(Classify("memo.txt"), KindText);
  CancelledReading cancelled;
  EXPECT_EQ(ClassifyFile("prog", ui, files, cancelled), std::nullopt);
  EXPECT_EQ(cancelled.reads, 1);
  EXPECT_EQ(LastFileName, "prog");
  EXPECT_EQ(LastKind, KindUnreadable);
  EXPECT_TRUE(ui.boxes.empty());
  EXPECT_EQ(ui.events, (std::vector<std::string>{"busy", "restore", "busy", "restore"}));
  EXPECT_EQ(Classify("prog"), 105);
  EXPECT_EQ(files.opens, 2);
}

// The file passes the existence test and is found missing only by the read, so the cursor is
// restored before the box appears.
TEST_F(ClassifyFileTest, NameSwappedAfterTheExistenceTestIsMissingAndReadAgainNextTime) {
  files.swapped_name = "prog";
  EXPECT_EQ(Classify("prog"), std::nullopt);
  EXPECT_EQ(ui.boxes, (std::vector<ShownBox>{{"ファイルが存在しません!", "警告", 0x30}}));
  EXPECT_EQ(ui.events, (std::vector<std::string>{"busy", "restore", "box"}));
  EXPECT_EQ(LastKind, KindUnreadable);

  files.swapped_name.clear();
  EXPECT_EQ(Classify("prog"), 105);
}

// The existence test comes before the memory, so a remembered kind does not hide that the file is
// gone.
TEST_F(ClassifyFileTest, RemovedFileIsMissingDespiteTheMemory) {
  EXPECT_EQ(Classify("prog"), 105);
  files.files.erase("prog");
  EXPECT_EQ(Classify("prog"), std::nullopt);
  EXPECT_EQ(ui.boxes.back().text, "ファイルが存在しません!");
}

}  // namespace
}  // namespace qorvinta
