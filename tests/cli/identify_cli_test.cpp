/*
 * Gives the command line small files of known kinds and compares standard output, standard error
 * and exit status with what a user should see. The fixture writes the files and sets a Japanese
 * locale, so the expected messages are Japanese. Tests hand arguments to RunCli, or start a
 * separate process where another user, a redirected standard input or the installed program is
 * needed. Across the tests, status 0 means that each name was handled, 1 that a name or list
 * failed while the rest went on, and 2 that the arguments were refused before any result was
 * printed.
 */
#include "cli/identify_cli.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "tests/cli/cli_runner.h"
#include "tests/support/byte_fixtures.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace qorvinta {
namespace {

using testing::BinaryBytes;
using testing::CompoundBytes;
using testing::Locale;
using testing::Placed;
using testing::ProcessResult;
using testing::RunCli;
using testing::RunProcess;
using testing::TempDir;
using testing::TextBytes;

class IdentifyCliTest : public ::testing::Test {
 protected:
  // Placed counts positions from 1, so the GIF and MZ signatures begin at the first byte, while
  // the Excel marker lies at 3000 in a 9000-byte compound file. The tests expect kinds 1, 108, 113
  // and 105 for text, gif, excel and odd; "picture" and "book.bin" show that the kind comes from
  // the bytes, not from the extension.
  void SetUp() override {
    text = dir.Write("メモ 1.txt", TextBytes(50));
    gif = dir.Write("picture", Placed(BinaryBytes(60), 1, "GIF89a"));
    excel = dir.Write("book.bin", Placed(CompoundBytes(9000), 3000, "Microsoft Excel"));
    odd = dir.Write("caf\xe9.exe", Placed(BinaryBytes(60), 1, "MZ"));  // not UTF-8
    std::filesystem::create_directory(dir.Name("folder"));
  }
  // DoubleDashMakesNamesOfOptions moves into the temporary folder. The way back is taken here,
  // before the members are destroyed, so that dir is not removed while it is the working
  // directory; it also runs when an assertion ends a test early.
  void TearDown() override { std::filesystem::current_path(start); }

  // Initialized when the fixture is constructed, before any test body can change the working
  // directory.
  const std::filesystem::path start = std::filesystem::current_path();
  Locale japanese{"ja_JP.UTF-8"};
  TempDir dir;
  std::string text, gif, excel, odd;
};

TEST_F(IdentifyCliTest, PrintsNameAndSentencePerFile) {
  const ProcessResult r = RunCli({text, gif, excel, odd});
  EXPECT_EQ(r.status, 0);
  // The Japanese name comes out unchanged, but the lone byte 0xE9 in odd, which is not valid
  // UTF-8, is shown as the four characters \xE9.
  EXPECT_EQ(r.out, text + ": これはテキスト(TXT)ファイルです。\n" + gif +
                       ": これは画像(GIF)ファイルです。\n" + excel +
                       ": これはExcel 95/97/2000(XLS)のファイルです。\n" +
                       dir.Name("caf\\xE9.exe") + ": これは実行(EXE)ファイルです。\n");
  EXPECT_EQ(r.err, "");
}

TEST_F(IdentifyCliTest, KindAndBriefForms) {
  EXPECT_EQ(RunCli({"--kind", text, gif}).out, "1\t" + text + "\n108\t" + gif + "\n");
  // With --brief the tab goes along with the name, leaving the bare number on the line.
  EXPECT_EQ(RunCli({"--kind", "--brief", text, excel}).out, "1\n113\n");
  EXPECT_EQ(RunCli({"--brief", gif}).out, "これは画像(GIF)ファイルです。\n");
}

TEST_F(IdentifyCliTest, MissingAndNonRegularNamesAreReportedAndTheRestGoOn) {
  const std::string missing = dir.Name("無い ファイル");
  // The empty argument counts as a name: it is reported as missing, with nothing between the two
  // colons. None of the three bad names gets a line on standard output, not even a kind of -1.
  const ProcessResult r = RunCli({"--kind", missing, gif, dir.Name("folder"), "", text});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "108\t" + gif + "\n1\t" + text + "\n");
  EXPECT_EQ(r.err, "qorvinta-identify: " + missing + ": ファイルが存在しません\n" +
                       "qorvinta-identify: " + dir.Name("folder") + ": フォルダです\n" +
                       "qorvinta-identify: : ファイルが存在しません\n");
}

TEST_F(IdentifyCliTest, UnreadableFilePrintsMinusOneAndFails) {
  // A file the user may not read (root reads every file: the program runs as nobody).
  std::filesystem::permissions(dir.path(), std::filesystem::perms(0755));
  // The folder's 0755 above lets the other user reach the files, so it is the mode of "locked"
  // alone that stops the reading, and text can still be identified in the same run.
  const std::string unreadable = dir.Write("locked", TextBytes(50));
  std::filesystem::permissions(unreadable, std::filesystem::perms::none);
  const ProcessResult r = testing::RunProgram({unreadable, text}, {.as_nobody = true});
  EXPECT_EQ(r.status, 1) << r.failure;
  EXPECT_EQ(r.out, unreadable + ": このファイルは実行中のため判別不能です。\n" + text +
                       ": これはテキスト(TXT)ファイルです。\n");
  // Unlike a missing name, an unreadable file keeps its line on standard output, with -1 as its
  // kind.
  EXPECT_EQ(testing::RunProgram({"--kind", unreadable}, {.as_nobody = true}).out,
            "-1\t" + unreadable + "\n");
}

TEST_F(IdentifyCliTest, UsageErrorsAndHelp) {
  // No arguments, an option without a name, unknown options, and --fix or --dry-run combined with
  // an output form. The first element spells out its type so that the braced list has one.
  for (const std::vector<std::string>& args : {std::vector<std::string>{},
                                               {"--kind"},
                                               {"--bogus", "x"},
                                               {"-x", "x"},
                                               {"--fix", "--jsonl", "x"},
                                               {"--dry-run", "-b", "x"},
                                               {"--kind", "--fix", "x"}}) {
    const ProcessResult r = RunCli(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("使い方: qorvinta-identify"), std::string::npos);
  }
  // Help that was asked for goes to standard output with status 0, whereas the usage text after an
  // error goes to standard error.
  const ProcessResult help = RunCli({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("--kind"), std::string::npos);
  EXPECT_NE(help.out.find("--brief"), std::string::npos);
  EXPECT_NE(help.out.find("-h, --help"), std::string::npos);
  EXPECT_EQ(RunCli({"-h"}).out, help.out);
}

// After "--" every argument is a name; a file called "-" is reached as "./-", since "-" alone
// is standard input.
TEST_F(IdentifyCliTest, DoubleDashMakesNamesOfOptions) {
  const std::string dashed = dir.Write("--kind", TextBytes(5));
  // The name has to begin with the dashes to look like an option, so it is given relative to the
  // folder; a full path would prove nothing.
  std::filesystem::current_path(dir.path());
  const ProcessResult r = RunCli({"--brief", "--", "--kind", "./-"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "これはテキスト(TXT)ファイルです。\n");
  EXPECT_EQ(r.err, "qorvinta-identify: ./-: ファイルが存在しません\n");
}

// Short options bundle as file(1) users write them, and a value may follow in the bundle or
// after it; options and names may come in any order.
TEST_F(IdentifyCliTest, BundledShortOptions) {
  struct Case {
    std::vector<std::string> args;
    std::string out;
  };
  // -j takes the rest of its bundle or, if nothing is left, the next argument: "-ij4" and "-ij 4"
  // both mean four jobs. Were the 4 not consumed, it would be looked up as a file and the status
  // would be 1.
  const Case cases[] = {
      {{"-bi", gif}, "image/gif\n"},
      {{"-lb", gif}, "gif\n"},
      {{"-ij", "4", gif}, gif + ": image/gif\n"},
      {{"-ij4", gif}, gif + ": image/gif\n"},
      {{"-bj", "2", "-l", gif, text}, "gif\ntext\n"},
      {{gif, "-bl"}, "gif\n"},
      {{"-rb", "-l", gif}, "gif\n"},
  };
  for (const Case& c : cases) {
    const ProcessResult r = RunCli(c.args);
    EXPECT_EQ(r.status, 0) << c.args[0] << r.err;
    EXPECT_EQ(r.out, c.out) << c.args[0];
  }
  // In "-0bf" the f stands last, so the list's path is the next argument, and -0 makes the NUL end
  // the name.
  const std::string list = dir.Write("list0", gif + std::string(1, '\0'));
  EXPECT_EQ(RunCli({"-0bf", list}).out, "これは画像(GIF)ファイルです。\n");
}

// A bundle with an unknown letter, a value missing at its end, or -0 with no list to apply it
// to is a usage error that names what is wrong.
TEST_F(IdentifyCliTest, BadBundlesAreUsageErrors) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {{"-bx", gif}, "不明なオプションです: -x"},
      {{"-bf"}, "-bf: ファイル名がありません"},
      {{"-0", gif}, "-0（--null）は一覧の名前の区切りです。-f 一覧 と一緒に指定してください"},
      {{"--null", gif}, "-0（--null）は一覧の名前の区切りです"},
      {{"-il", gif}, "出力の形式は 1 つだけ指定できます: -i, -l"},
  };
  for (const Case& c : cases) {
    const ProcessResult r = RunCli(c.args);
    EXPECT_EQ(r.status, 2) << c.args[0];
    // Position 0 means that standard error starts with the message; whatever follows it is left
    // open, which is why the --null case can give just the start of its text.
    EXPECT_EQ(r.err.find("qorvinta-identify: " + c.message), 0u) << r.err;
  }
}

// The installed program, started as a user would.
TEST_F(IdentifyCliTest, ProgramEndToEnd) {
  const ProcessResult r =
      RunProcess({QORVINTA_IDENTIFY_PATH, "--kind", gif, dir.Name("gone"), excel});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "108\t" + gif + "\n113\t" + excel + "\n");
  EXPECT_EQ(r.err, "qorvinta-identify: " + dir.Name("gone") + ": ファイルが存在しません\n");
  EXPECT_EQ(RunProcess({QORVINTA_IDENTIFY_PATH, "--nope"}).status, 2);
}

TEST_F(IdentifyCliTest, NamesFromAListInOrderThenTheArguments) {
  const std::string list =
      dir.Write("list.txt", gif + "\n" + dir.Name("gone") + "\n" + excel + "\n");
  // A name missing from disk in the middle of the list is reported and skipped; the names after it
  // and the argument still get their lines.
  const ProcessResult r = RunCli({"--kind", "-f", list, text});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "108\t" + gif + "\n113\t" + excel + "\n1\t" + text + "\n");
  EXPECT_EQ(r.err, "qorvinta-identify: " + dir.Name("gone") + ": ファイルが存在しません\n");

  // NUL-separated names may hold line feeds; the last one needs no terminator.
  const std::string odd_name = dir.Write("two\nlines", TextBytes(5));
  const std::string nul_list =
      dir.Write("list0", odd_name + std::string(1, '\0') + gif + std::string(1, '\0') + odd);
  // Split at line feeds, the first name would fall apart into "two" and "lines". The closing 105
  // is odd, which ends the list without a NUL.
  EXPECT_EQ(RunCli({"--kind", "--brief", "-0", "--files-from=" + nul_list}).out, "1\n108\n105\n");
  EXPECT_EQ(RunCli({"--kind", "--brief", "--null", "--files-from", nul_list}).out, "1\n108\n105\n");
}

TEST_F(IdentifyCliTest, ListFromStandardInput) {
  const std::string list = dir.Write("list.txt", text + "\n" + gif + "\n");
  const ProcessResult r =
      RunProcess({QORVINTA_IDENTIFY_PATH, "--kind", "-f", "-"}, {.stdin_path = list});
  // With -f, "-" means that the names are read from standard input; its bytes are not identified
  // as a file.
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "1\t" + text + "\n108\t" + gif + "\n");
}

TEST_F(IdentifyCliTest, UnreadableListIsReported) {
  const ProcessResult r = RunCli({"-f", dir.Name("no list"), text});
  // A list that cannot be opened is a failure of the run, not a usage error: the status is 1, and
  // the name given as an argument is still identified.
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, text + ": これはテキスト(TXT)ファイルです。\n");
  EXPECT_EQ(r.err, "qorvinta-identify: " + dir.Name("no list") + ": 一覧を読み込めません\n");
}

TEST_F(IdentifyCliTest, ParallelJobsKeepTheOrderOfTheNames) {
  std::string list;
  std::string expected;
  for (int i = 0; i < 5000; ++i) {
    // A mix of kinds, missing names and a compound file that is scanned.
    const int kind = i % 5;
    // One name in five is never created and adds nothing to expected, so 5000 names give 4000
    // output lines and 1000 errors. Kind 0 is a result like the others and does get a line.
    std::string name = dir.Name("f" + std::to_string(i));
    if (kind == 0) {
      dir.Write("f" + std::to_string(i), TextBytes(40));
      expected += "1\t" + name + "\n";
    } else if (kind == 1) {
      dir.Write("f" + std::to_string(i), Placed(BinaryBytes(30), 1, "GIF8"));
      expected += "108\t" + name + "\n";
    } else if (kind == 2) {
      // The same 9000-byte file is listed 1000 times among tiny ones, so that jobs have unequal
      // work and may finish out of turn.
      name = excel;
      expected += "113\t" + name + "\n";
    } else if (kind == 3) {
      name = dir.Name("missing" + std::to_string(i));
    } else {
      dir.Write("f" + std::to_string(i), BinaryBytes(10));
      expected += "0\t" + name + "\n";
    }
    list += name + "\n";
  }
  const std::string list_path = dir.Write("big list", list);
  for (const char* jobs : {"-j1", "-j", "--jobs=8"}) {
    std::vector<std::string> args = {"--kind", "-f", list_path, jobs};
    // The bare -j needs its value as the next argument, which works because jobs is the last
    // element of args. The three runs use 1, 3 and 8 jobs and must print identical output.
    if (std::string(jobs) == "-j") args.push_back("3");
    const ProcessResult r = RunCli(args);
    EXPECT_EQ(r.status, 1) << jobs;
    EXPECT_EQ(r.out, expected) << jobs;
    // Counts one line for each missing name; the order of the errors is not checked here.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1000) << jobs;
  }
}

TEST_F(IdentifyCliTest, BadOptionValuesAreUsageErrors) {
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"-j", "0", text},
                                             {"-j", "x", text},
                                             {"--jobs=", text},
                                             {"-jx", text},
                                             {"-f"},
                                             {"--files-from="},
                                             {text, "-j"}}) {
    // Where a file is named it is the readable text, so the status 2 comes from the option's
    // value: zero, not a number, empty or absent.
    EXPECT_EQ(RunCli(args).status, 2) << args[0];
  }
}

}  // namespace
}  // namespace qorvinta
