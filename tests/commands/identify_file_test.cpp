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

TEST(IdentifySentence, EveryKindHasItsSentence) {
  const std::pair<std::optional<KindCode>, std::string_view> cases[] = {
      {0, "これはその他のファイルです。"},
      {1, "これはテキスト(TXT)ファイルです。"},
      {101, "これはWord Ver.6(DOC)のファイルです。"},
      {102, "これはExcel Ver.5(XLS)のファイルです。"},
      {103, "これは画像(BMP)ファイルです。"},
      {104, "これはルポのファイルです。"},
      {105, "これは実行(EXE)ファイルです。"},
      {106, "これは圧縮(LZH)ファイルです。"},
      {107, "これは画像(JPG)ファイルです。"},
      {108, "これは画像(GIF)ファイルです。"},
      {109, "これは画像(MKI)ファイルです。"},
      {110, "これは圧縮(ZIP)ファイルです。"},
      {111, "これは圧縮(CAB)ファイルです。"},
      {112, "これはWord 95/97/2000(DOC)のファイルです。"},
      {113, "これはExcel 95/97/2000(XLS)のファイルです。"},
      {-1, "このファイルは実行中のため判別不能です。"},
      {std::nullopt, ""},
      {2, ""},
      {100, ""},
      {114, ""},
      {-2, ""},
  };
  for (const auto& [kind, sentence] : cases) {
    EXPECT_EQ(IdentifySentence(kind), sentence) << kind.value_or(9999);
  }
}

class IdentifyFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LastFileName.clear();
    LastKind = 0;
    files.files["a.gif"] = Placed(BinaryBytes(100), 1, "GIF8");
  }
  FakeUserInterface ui;
  FakeFileReader files;
};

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

TEST_F(IdentifyFileTest, WarningPathsEmptyTheResultBox) {
  for (const char* name : {"", "missing.doc"}) {
    ui.result = "これは画像(GIF)ファイルです。";
    IdentifyFile(name, ui, files);
    EXPECT_EQ(ui.result, "") << name;
  }
  EXPECT_EQ(ui.boxes.size(), 2u);
}

TEST_F(IdentifyFileTest, UnreadableFileHasItsSentence) {
  files.fail_open_name = "a.gif";
  IdentifyFile("a.gif", ui, files);
  EXPECT_EQ(ui.result, "このファイルは実行中のため判別不能です。");
  EXPECT_TRUE(ui.boxes.empty());
}

}  // namespace
}  // namespace qorvinta
