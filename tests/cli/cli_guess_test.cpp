#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/record_format.h"
#include "tests/cli/cli_runner.h"
#include "tests/support/byte_fixtures.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_mime_database.h"

namespace qorvinta {
namespace {

using testing::BinaryBytes;
using testing::Bytes;
using testing::ChildSetup;
using testing::Placed;
using testing::ProcessResult;
using testing::RunProgram;
using testing::TempDir;
using testing::TestMimeDatabase;
using testing::TextBytes;

// Types of the test's own database: one found by its magic, one by its glob.
constexpr char TestTypes[] = R"(
  <mime-type type="image/png"><comment>PNG image</comment>
    <comment xml:lang="ja">PNG 画像</comment>
    <magic><match type="string" offset="0" value="\x89PNG"/></magic></mime-type>
  <mime-type type="application/x-qorvinta-sample"><comment>sample data</comment>
    <comment xml:lang="ja">見本のデータ</comment><glob pattern="*.qsm"/></mime-type>
)";

class CliGuessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!database.built()) GTEST_SKIP() << "update-mime-database (shared-mime-info) is missing";
    png = dir.Write("picture.dat", Placed(BinaryBytes(60), 1, "\x89PNG"));
    sample = dir.Write("values.qsm", BinaryBytes(60));
    text = dir.Write("notes.qsm", TextBytes(60));
  }

  // The program as a child that sees only the test database, in the locale given.
  ProcessResult Run(const std::vector<std::string>& args, const std::string& lang = "C",
                    const std::string& stdin_path = "/dev/null") const {
    ChildSetup setup{.stdin_path = stdin_path, .environment = database.Environment()};
    setup.environment.emplace_back("LANG", lang);
    setup.environment.emplace_back("LC_ALL", "");
    setup.environment.emplace_back("LC_MESSAGES", "");
    setup.environment.emplace_back("LANGUAGE", "");
    return RunProgram(args, setup);
  }

  const TestMimeDatabase database{TestTypes};
  TempDir dir;
  std::string png, sample, text;
};

// -i prints the database's type for kind 0 instead of application/octet-stream; the kind of
// other files keeps its own type.
TEST_F(CliGuessTest, MimeTypeFormPrintsTheGuess) {
  EXPECT_EQ(Run({"--guess", "-i", png, sample, text}).out, png + ": image/png\n" + sample +
                                                               ": application/x-qorvinta-sample\n" +
                                                               text + ": text/plain\n");
  EXPECT_EQ(Run({"--guess", "-bi", "-"}, "C", png).out, "image/png\n");
}

// The sentence stays; the description follows it in parentheses, in the message language.
TEST_F(CliGuessTest, SentenceFormAddsTheDescription) {
  EXPECT_EQ(Run({"--guess", png, text}).out, png + ": これはその他のファイルです。 (PNG image)\n" +
                                                 text + ": これはテキスト(TXT)ファイルです。\n");
  EXPECT_EQ(
      Run({"--guess", "-b", png, sample}, "ja_JP.UTF-8").out,
      "これはその他のファイルです。 (PNG 画像)\nこれはその他のファイルです。 (見本のデータ)\n");
}

TEST_F(CliGuessTest, JsonLinesAddAGuessObject) {
  EXPECT_EQ(Run({"--guess", "--jsonl", png}, "ja_JP.UTF-8").out,
            "{\"name\":\"" + png +
                "\",\"kind\":0,\"label\":\"other\",\"mime\":\"application/octet-stream\","
                "\"extension\":\"\",\"sentence\":\"これはその他のファイルです。\","
                "\"guess\":{\"mime\":\"image/png\",\"description\":\"PNG 画像\"}}\n");
  // Only kind 0 gets a guess.
  EXPECT_EQ(Run({"--guess", "--jsonl", text}).out.find("guess"), std::string::npos);
}

// A guess without a description (the database's descriptions are not at hand, as without
// GIO) adds no empty parentheses to the sentence.
TEST(CliGuessRecordTest, AGuessWithoutDescriptionAddsNothingToTheSentence) {
  const MimeGuess bare{"application/octet-stream", ""};
  std::string record;
  AppendRecord(record, OutputForm::Sentence, true, "x", KindOther, NameShown::Escaped, &bare);
  EXPECT_EQ(record, "これはその他のファイルです。");
  const MimeGuess described{"image/png", "PNG image"};
  record.clear();
  AppendRecord(record, OutputForm::Sentence, true, "x", KindOther, NameShown::Escaped, &described);
  EXPECT_EQ(record, "これはその他のファイルです。 (PNG image)");
}

// Without --guess every form is what it was: the database is not asked.
TEST_F(CliGuessTest, WithoutGuessNothingChanges) {
  EXPECT_EQ(Run({"-i", png, sample}).out,
            png + ": application/octet-stream\n" + sample + ": application/octet-stream\n");
  EXPECT_EQ(Run({"-b", png}).out, "これはその他のファイルです。\n");
  EXPECT_EQ(Run({"--jsonl", png}).out.find("guess"), std::string::npos);
}

// The types of the project's own MIME package, which the database lacks, are found by the
// bytes that make them: the package is what an install merges into the database.
TEST(CliGuessPackageTest, TheProjectsMimePackageNamesWhatTheDatabaseLacks) {
  const auto database = TestMimeDatabase::OfPackageFile(QORVINTA_SOURCE_DIR "/mime/qorvinta.xml");
  if (!database->built()) GTEST_SKIP() << "update-mime-database (shared-mime-info) is missing";
  TempDir dir;
  struct Case {
    std::string head;
    const char* mime;
  };
  const Case cases[] = {
      {std::string("\x1a\x01\x30\x00\x26\x00", 6), "application/x-terminfo"},
      {std::string("\x1e\x02\x30\x00\x26\x00", 6), "application/x-terminfo2"},
      {std::string("TZif2\0\0\0", 8), "application/tzif"},
      {"MATLAB 5.0 MAT-file, Platform: posix", "application/x-matlab-data"},
      {std::string("JM\x01\x00PK\x03\x04", 8), "application/x-java-jmod"},
  };
  std::vector<std::string> args{"--guess", "-bi"};
  std::string expected;
  int n = 0;
  for (const Case& c : cases) {
    Bytes bytes = BinaryBytes(80);
    std::copy(c.head.begin(), c.head.end(), bytes.begin());
    args.push_back(dir.Write("f" + std::to_string(n++), bytes));
    expected += std::string(c.mime) + "\n";
  }
  const ProcessResult r = RunProgram(args, {.environment = database->Environment()});
  EXPECT_EQ(r.out, expected);
}

}  // namespace
}  // namespace qorvinta
