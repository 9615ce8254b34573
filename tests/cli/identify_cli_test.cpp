#include "cli/identify_cli.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "tests/support/byte_fixtures.h"
#include "tests/support/run_process.h"
#include "tests/support/temp_dir.h"

namespace qorvinta {
namespace {

using testing::BinaryBytes;
using testing::CompoundBytes;
using testing::Placed;
using testing::ProcessResult;
using testing::RunProcess;
using testing::TempDir;
using testing::TextBytes;

// Runs the command in this process, its output captured in memory.
ProcessResult RunCli(std::vector<std::string> args) {
  args.insert(args.begin(), "qorvinta-identify");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  char* out_data = nullptr;
  char* err_data = nullptr;
  std::size_t out_size = 0;
  std::size_t err_size = 0;
  std::FILE* out = ::open_memstream(&out_data, &out_size);
  std::FILE* err = ::open_memstream(&err_data, &err_size);
  ProcessResult result;
  result.status = RunIdentifyCli(static_cast<int>(args.size()), argv.data(), out, err);
  std::fclose(out);
  std::fclose(err);
  result.out.assign(out_data, out_size);
  result.err.assign(err_data, err_size);
  std::free(out_data);
  std::free(err_data);
  return result;
}

class IdentifyCliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    text = dir.Write("メモ 1.txt", TextBytes(50));
    gif = dir.Write("picture", Placed(BinaryBytes(60), 1, "GIF89a"));
    excel = dir.Write("book.bin", Placed(CompoundBytes(9000), 3000, "Microsoft Excel"));
    odd = dir.Write("caf\xe9.exe", Placed(BinaryBytes(60), 1, "MZ"));  // not UTF-8
    std::filesystem::create_directory(dir.Name("folder"));
  }
  TempDir dir;
  std::string text, gif, excel, odd;
};

TEST_F(IdentifyCliTest, PrintsNameAndSentencePerFile) {
  const ProcessResult r = RunCli({text, gif, excel, odd});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, text + ": これはテキスト(TXT)ファイルです。\n" + gif +
                       ": これは画像(GIF)ファイルです。\n" + excel +
                       ": これはExcel 95/97/2000(XLS)のファイルです。\n" + odd +
                       ": これは実行(EXE)ファイルです。\n");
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
                       "qorvinta-identify: " + dir.Name("folder") + ": ファイルが存在しません\n" +
                       "qorvinta-identify: : ファイルが存在しません\n");
}

TEST_F(IdentifyCliTest, UnreadableFilePrintsMinusOneAndFails) {
  const ProcessResult r = RunCli({"/proc/self/mem", text});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "/proc/self/mem: このファイルは実行中のため判別不能です。\n" + text +
                       ": これはテキスト(TXT)ファイルです。\n");
  EXPECT_EQ(RunCli({"--kind", "/proc/self/mem"}).out, "-1\t/proc/self/mem\n");
}

TEST_F(IdentifyCliTest, UsageErrorsAndHelp) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, {"--kind"}, {"--bogus", "x"}, {"-x", "x"}}) {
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

}  // namespace
}  // namespace qorvinta
