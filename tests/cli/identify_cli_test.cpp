#include "cli/identify_cli.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "tests/cli/cli_runner.h"
#include "tests/support/byte_fixtures.h"
#include "tests/support/run_process.h"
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
  void SetUp() override {
    text = dir.Write("メモ 1.txt", TextBytes(50));
    gif = dir.Write("picture", Placed(BinaryBytes(60), 1, "GIF89a"));
    excel = dir.Write("book.bin", Placed(CompoundBytes(9000), 3000, "Microsoft Excel"));
    odd = dir.Write("caf\xe9.exe", Placed(BinaryBytes(60), 1, "MZ"));  // not UTF-8
    std::filesystem::create_directory(dir.Name("folder"));
  }
  Locale japanese{"ja_JP.UTF-8"};
  TempDir dir;
  std::string text, gif, excel, odd;
};

TEST_F(IdentifyCliTest, PrintsNameAndSentencePerFile) {
  const ProcessResult r = RunCli({text, gif, excel, odd});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, text + ": これはテキスト(TXT)ファイルです。\n" + gif +
                       ": これは画像(GIF)ファイルです。\n" + excel +
                       ": これはExcel 95/97/2000(XLS)のファイルです。\n" +
                       dir.Name("caf\\xE9.exe") + ": これは実行(EXE)ファイルです。\n");
  EXPECT_EQ(r.err, "");
}

TEST_F(IdentifyCliTest, KindAndBriefForms) {
  EXPECT_EQ(RunCli({"--kind", text, gif}).out, "1\t" + text + "\n108\t" + gif + "\n");
  EXPECT_EQ(RunCli({"--kind", "--brief", text, excel}).out, "1\n113\n");
  EXPECT_EQ(RunCli({"--brief", gif}).out, "これは画像(GIF)ファイルです。\n");
}

TEST_F(IdentifyCliTest, MissingAndNonRegularNamesAreReportedAndTheRestGoOn) {
  const std::string missing = dir.Name("無い ファイル");
  const ProcessResult r = RunCli({"--kind", missing, gif, dir.Name("folder"), "", text});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "108\t" + gif + "\n1\t" + text + "\n");
  EXPECT_EQ(r.err, "qorvinta-identify: " + missing + ": ファイルが存在しません\n" +
                       "qorvinta-identify: " + dir.Name("folder") + ": フォルダです\n" +
                       "qorvinta-identify: : ファイルが存在しません\n");
}

TEST_F(IdentifyCliTest, UnreadableFilePrintsMinusOneAndFails) {
  // A write-only sysfs file: not empty, and no one may open it for reading, root included.
  const std::string unreadable = "/sys/bus/platform/drivers_probe";
  const ProcessResult r = RunCli({unreadable, text});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, unreadable + ": このファイルは実行中のため判別不能です。\n" + text +
                       ": これはテキスト(TXT)ファイルです。\n");
  EXPECT_EQ(RunCli({"--kind", unreadable}).out, "-1\t" + unreadable + "\n");
}

TEST_F(IdentifyCliTest, UsageErrorsAndHelp) {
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
  const ProcessResult help = RunCli({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("--kind"), std::string::npos);
  EXPECT_NE(help.out.find("--brief"), std::string::npos);
}

TEST_F(IdentifyCliTest, DoubleDashAndLoneDashAreNames) {
  const std::string dashed = dir.Write("--kind", TextBytes(5));
  std::filesystem::current_path(dir.path());
  const ProcessResult r = RunCli({"--brief", "--", "--kind", "-"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "これはテキスト(TXT)ファイルです。\n");
  EXPECT_EQ(r.err, "qorvinta-identify: -: ファイルが存在しません\n");
  std::filesystem::current_path("/");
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
  const ProcessResult r = RunCli({"--kind", "-f", list, text});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "108\t" + gif + "\n113\t" + excel + "\n1\t" + text + "\n");
  EXPECT_EQ(r.err, "qorvinta-identify: " + dir.Name("gone") + ": ファイルが存在しません\n");

  // NUL-separated names may hold line feeds; the last one needs no terminator.
  const std::string odd_name = dir.Write("two\nlines", TextBytes(5));
  const std::string nul_list =
      dir.Write("list0", odd_name + std::string(1, '\0') + gif + std::string(1, '\0') + odd);
  EXPECT_EQ(RunCli({"--kind", "--brief", "-0", "--files-from=" + nul_list}).out, "1\n108\n105\n");
  EXPECT_EQ(RunCli({"--kind", "--brief", "--null", "--files-from", nul_list}).out, "1\n108\n105\n");
}

TEST_F(IdentifyCliTest, ListFromStandardInput) {
  const std::string list = dir.Write("list.txt", text + "\n" + gif + "\n");
  const ProcessResult r = RunProcess({QORVINTA_IDENTIFY_PATH, "--kind", "-f", "-"}, list);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "1\t" + text + "\n108\t" + gif + "\n");
}

TEST_F(IdentifyCliTest, UnreadableListIsReported) {
  const ProcessResult r = RunCli({"-f", dir.Name("no list"), text});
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
    std::string name = dir.Name("f" + std::to_string(i));
    if (kind == 0) {
      dir.Write("f" + std::to_string(i), TextBytes(40));
      expected += "1\t" + name + "\n";
    } else if (kind == 1) {
      dir.Write("f" + std::to_string(i), Placed(BinaryBytes(30), 1, "GIF8"));
      expected += "108\t" + name + "\n";
    } else if (kind == 2) {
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
    if (std::string(jobs) == "-j") args.push_back("3");
    const ProcessResult r = RunCli(args);
    EXPECT_EQ(r.status, 1) << jobs;
    EXPECT_EQ(r.out, expected) << jobs;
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
    EXPECT_EQ(RunCli(args).status, 2) << args[0];
  }
}

}  // namespace
}  // namespace qorvinta
