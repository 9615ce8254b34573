/*
 * Checks that IdentifyFile turns the kind found by ClassifyFile into a sentence in the result box,
 * using an in-memory file and a fake user interface.
 */
#include "commands/identify_file.h"

#include <gtest/gtest.h>

#include "commands/classify_file.h"
#include "tests/support/byte_fixtures.h"
#include "tests/support/fake_file_reader.h"
#include "tests/support/fake_user_interface.h"

namespace qorvinta {
namespace {

using testing::BinaryBytes;
using testing::FakeFileReader;
using testing::FakeUserInterface;
using testing::Placed;

class IdentifyFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Without this, "a.gif" remembered from one test would spare the next one its read.
    LastFileName.clear();
    LastKind = 0;
    files.files["a.gif"] = Placed(BinaryBytes(100), 1, "GIF8");
  }
  FakeUserInterface ui;
  FakeFileReader files;
};

// The second sentence comes from the remembered kind: two writes to the box, but one open.
TEST_F(IdentifyFileTest, WritesTheSentenceEachTimeAndReadsOnce) {
  IdentifyFile("a.gif", ui, files);
  EXPECT_EQ(ui.result, "これは画像(GIF)ファイルです。");
  ui.result.clear();
  IdentifyFile("a.gif", ui, files);
  EXPECT_EQ(ui.result, "これは画像(GIF)ファイルです。");
  EXPECT_EQ(ui.result_writes, 2);
  EXPECT_EQ(files.opens, 1);
  EXPECT_TRUE(ui.boxes.empty());
}

// An old sentence must not stay beside a warning about another name.
TEST_F(IdentifyFileTest, WarningPathsEmptyTheResultBox) {
  for (const char* name : {"", "missing.doc"}) {
    ui.result = "これは画像(GIF)ファイルです。";
    IdentifyFile(name, ui, files);
    EXPECT_EQ(ui.result, "") << name;
  }
  EXPECT_EQ(ui.boxes.size(), 2u);
}

// A failed open is a kind with its own sentence, not a warning, so no box appears.
TEST_F(IdentifyFileTest, UnreadableFileHasItsSentence) {
  files.fail_open_name = "a.gif";
  IdentifyFile("a.gif", ui, files);
  EXPECT_EQ(ui.result, "このファイルは実行中のため判別不能です。");
  EXPECT_TRUE(ui.boxes.empty());
}

}  // namespace
}  // namespace qorvinta
