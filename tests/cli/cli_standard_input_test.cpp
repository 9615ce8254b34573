#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/cli/cli_runner.h"
#include "tests/support/byte_fixtures.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace qorvinta {
namespace {

using testing::BinaryBytes;
using testing::Bytes;
using testing::ChildSetup;
using testing::CompoundBytes;
using testing::Placed;
using testing::ProcessResult;
using testing::RunCli;
using testing::RunProcess;
using testing::RunProgram;
using testing::TempDir;
using testing::TextBytes;

// Bytes whose kind takes the head rule or the compound scan, among them the scan's edges.
struct Fixture {
  const char* what;
  Bytes bytes;
};

std::vector<Fixture> Fixtures() {
  Bytes bmp_text = Placed(TextBytes(1000), 1, "BM");
  bmp_text[500] = 0;
  bmp_text[501] = 0;
  return {
      {"empty", {}},
      {"text", TextBytes(3000)},
      {"other", BinaryBytes(100)},
      {"gif", Placed(BinaryBytes(60), 1, "GIF89a")},
      {"bmp exception", bmp_text},
      {"word 6", Placed(BinaryBytes(2200), 2081, "Microsoft Word 6")},
      {"excel in the first chunk", Placed(CompoundBytes(9000), 3000, "Microsoft Excel")},
      {"word, then excel in a later chunk",
       Placed(Placed(CompoundBytes(9000), 3000, "Microsoft Word"), 7000, "Microsoft Excel")},
      {"marker across the first chunk's end", Placed(CompoundBytes(9000), 4560, "Microsoft Word")},
      {"marker ending at the last byte", Placed(CompoundBytes(3015), 3001, "Microsoft Excel")},
      {"marker after 300 KB", Placed(CompoundBytes(400000), 300000, "Microsoft Excel")},
      {"candidate shorter than the scan start", CompoundBytes(2090)},
  };
}

// The kind of bytes given as standard input, from a file and through a pipe, is the kind of
// the same bytes in a file, and the record names standard input "-".
TEST(CliStandardInputTest, StreamsAndFilesGiveTheSameKind) {
  TempDir dir;
  for (const Fixture& f : Fixtures()) {
    SCOPED_TRACE(f.what);
    const std::string path = dir.Write("file", f.bytes);
    const ProcessResult named = RunProgram({"--kind", "-b", path});
    ASSERT_EQ(named.status, 0) << named.err;
    const std::string kind = named.out.substr(0, named.out.find('\n'));

    const ProcessResult redirected = RunProgram({"--kind", "-"}, ChildSetup{.stdin_path = path});
    EXPECT_EQ(redirected.out, kind + "\t-\n");
    EXPECT_EQ(redirected.status, 0) << redirected.err;

    const ProcessResult piped = RunProcess(
        {"/bin/sh", "-c", "cat \"$1\" | \"$2\" --kind -", "sh", path, QORVINTA_IDENTIFY_PATH});
    EXPECT_EQ(piped.out, kind + "\t-\n");
    EXPECT_EQ(piped.status, 0) << piped.err;
  }
}

// Standard input takes its place among the names, in every output form.
TEST(CliStandardInputTest, StandardInputAmongNamesAndForms) {
  TempDir dir;
  const std::string gif = dir.Write("picture.gif", Placed(BinaryBytes(60), 1, "GIF89a"));
  const std::string text = dir.Write("notes", TextBytes(40));
  const ProcessResult r = RunProgram({"--kind", text, "-", gif}, ChildSetup{.stdin_path = gif});
  EXPECT_EQ(r.out, "1\t" + text + "\n108\t-\n108\t" + gif + "\n");
  EXPECT_EQ(RunProgram({"--jsonl", "-"}, ChildSetup{.stdin_path = text}).out,
            "{\"name\":\"-\",\"kind\":1,\"label\":\"text\",\"mime\":\"text/plain\","
            "\"extension\":\"txt\",\"sentence\":\"これはテキスト(TXT)ファイルです。\"}\n");
  EXPECT_EQ(RunProgram({"-l", "-"}, ChildSetup{.stdin_path = gif}).out, "-: gif\n");
}

// Standard input that cannot be read (closed) is unreadable, and the run fails.
TEST(CliStandardInputTest, ClosedStandardInputIsUnreadable) {
  const ProcessResult r = RunProgram({"--kind", "-"}, ChildSetup{.close_stdin = true});
  EXPECT_EQ(r.out, "-1\t-\n");
  EXPECT_EQ(r.status, 1);
}

// A rename needs a name; standard input cannot be both a list and a file.
TEST(CliStandardInputTest, FixAndListRefuseStandardInput) {
  TempDir dir;
  const std::string list = dir.Write("list", std::string("x\n"));
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--fix", "-"}, {"--dry-run", "x", "-"}, {"-f", "-", "-"}}) {
    const ProcessResult r = RunCli(args);
    EXPECT_EQ(r.status, 2) << args[0];
    EXPECT_EQ(r.out, "") << args[0];
  }
  EXPECT_EQ(RunCli({"--fix", "-"})
                .err.find("qorvinta-identify: --fix and --dry-run cannot rename "
                          "standard input (-)\n"),
            0u);
  // A name "-" in a list is a file of that name, not standard input.
  EXPECT_EQ(RunCli({"-f", list}).status, 1);
}

}  // namespace
}  // namespace qorvinta
