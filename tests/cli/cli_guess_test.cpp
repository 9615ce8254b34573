#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/cli/cli_runner.h"
#include "tests/support/byte_fixtures.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_mime_database.h"

namespace qorvinta {
namespace {

using testing::BinaryBytes;
using testing::Bytes;
using testing::Placed;
using testing::ProcessResult;
using testing::ProcessSetup;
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
    ProcessSetup setup{.stdin_path = stdin_path, .environment = database.Environment()};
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

// Without --guess every form is what it was: the database is not asked.
TEST_F(CliGuessTest, WithoutGuessNothingChanges) {
  EXPECT_EQ(Run({"-i", png, sample}).out,
            png + ": application/octet-stream\n" + sample + ": application/octet-stream\n");
  EXPECT_EQ(Run({"-b", png}).out, "これはその他のファイルです。\n");
  EXPECT_EQ(Run({"--jsonl", png}).out.find("guess"), std::string::npos);
}

}  // namespace
}  // namespace qorvinta
