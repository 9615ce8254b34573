// The desktop program's command line, read by the real program.
#include "shell/program_arguments.h"

#include <gtest/gtest.h>

#include <optional>

#include "tests/support/child_process.h"

namespace qorvinta {
namespace {

using Request = ProgramArguments::Request;
using testing::RunProcess;

constexpr const char* UsageLine = "使い方: qorvinta [--help] [--version] [--] [ファイル名]\n";

struct Case {
  std::vector<std::string> args;
  Request request;
  std::optional<std::string> file_name;
  std::string error;
};

TEST(ProgramArguments, ReadAsCases) {
  const Case cases[] = {
      {{}, Request::Run, std::nullopt, ""},
      {{"memo.txt"}, Request::Run, "memo.txt", ""},
      {{"-"}, Request::Run, "-", ""},
      {{"--", "--help"}, Request::Run, "--help", ""},
      {{"--", "-x"}, Request::Run, "-x", ""},
      {{"a", "--"}, Request::Run, "a", ""},
      {{"--", "--"}, Request::Run, "--", ""},
      {{"--help"}, Request::Help, std::nullopt, ""},
      {{"--version"}, Request::Version, std::nullopt, ""},
      {{"--version", "--help"}, Request::Version, std::nullopt, ""},
      {{"-x", "--help"}, Request::Help, std::nullopt, "不明なオプションです: -x"},
      {{"--", "a", "--help"},
       Request::UsageError,
       "a",
       "ファイル名は 1 つだけ指定できます: --help"},
      {{"--help=1"}, Request::UsageError, std::nullopt, "不明なオプションです: --help=1"},
      {{"-h"}, Request::UsageError, std::nullopt, "不明なオプションです: -h"},
      {{"a", "b", "c"}, Request::UsageError, "a", "ファイル名は 1 つだけ指定できます: b"},
      {{"a", "-v", "b"}, Request::UsageError, "a", "不明なオプションです: -v"},
  };
  for (const Case& c : cases) {
    const ProgramArguments got = ParseProgramArguments(c.args);
    std::string args;
    for (const std::string& a : c.args) args += a + " ";
    EXPECT_EQ(got.request, c.request) << args;
    EXPECT_EQ(got.file_name, c.file_name) << args;
    EXPECT_EQ(got.error, c.error) << args;
  }
}

TEST(ProgramArguments, QtSeesOnlyWhatComesBeforeTheEndOfOptions) {
  std::vector<std::string> strings = {"qorvinta", "-reverse", "--", "-style", "x"};
  std::vector<char*> argv;
  for (std::string& s : strings) argv.push_back(s.data());
  QtCommandLine line(static_cast<int>(argv.size()), argv.data());
  ASSERT_EQ(line.argc(), 2);
  EXPECT_STREQ(line.argv()[1], "-reverse");
  EXPECT_EQ(line.argv()[2], nullptr);
  // Qt takes its option out, as QApplication does.
  line.argv()[1] = nullptr;
  line.argc() = 1;
  EXPECT_EQ(line.Remaining(), (std::vector<std::string>{"--", "-style", "x"}));
}

TEST(ProgramArguments, QtOptionsTakenOutBeforeQtStarts) {
  using Args = std::vector<std::string>;
  const std::pair<Args, Args> cases[] = {
      {{"-reverse", "a"}, {"a"}},
      {{"--reverse", "-widgetcount", "--bogus"}, {"--bogus"}},
      {{"-style", "fusion", "a"}, {"a"}},
      {{"-style=fusion", "a"}, {"a"}},
      {{"--platform", "offscreen", "-x"}, {"-x"}},
      // A value, even one that looks like an option, goes with its option.
      {{"-title", "-x", "a"}, {"a"}},
      {{"-qwindowtitle"}, {}},
      // Qt never sees what follows "--".
      {{"a", "--", "-reverse", "-style", "x"}, {"a", "--", "-reverse", "-style", "x"}},
      {{"-", "-styles", "-h"}, {"-", "-styles", "-h"}},
      {{"--help", "--version"}, {"--help", "--version"}},
  };
  for (const auto& [args, left] : cases) {
    std::string line;
    for (const std::string& a : args) line += a + " ";
    EXPECT_EQ(WithoutQtOptions(args), left) << line;
  }
}

class ProgramCommandLine : public ::testing::Test {
 protected:
  using Environment = decltype(testing::ChildSetup::environment);
  testing::ProcessResult Run(std::vector<std::string> args, Environment environment = {}) {
    args.insert(args.begin(), QORVINTA_PROGRAM_PATH);
    // A command line that starts the window instead of answering would never end.
    return RunProcess(args, {.time_limit = 20, .environment = std::move(environment)});
  }
  // As where no window system is reachable.
  testing::ProcessResult RunWithNoDisplay(std::vector<std::string> args) {
    return Run(std::move(args), {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", ":987"}});
  }
};

// Help and version come without a display: no window system is reachable here.
TEST_F(ProgramCommandLine, HelpAndVersionNeedNoDisplay) {
  const auto version = RunWithNoDisplay({"--version"});
  const auto help = RunWithNoDisplay({"a", "-x", "--help"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "qorvinta 2.13\n");
  EXPECT_EQ(version.err, "");
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind(UsageLine, 0), 0u) << help.out;
  for (const char* option : {"--help", "--version", "--  "}) {
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  }
  EXPECT_EQ(help.err, "");
}

// An answer that cannot be written is a failure, said once on standard error.
TEST_F(ProgramCommandLine, AnswerThatCannotBeWrittenFails) {
  struct Lost {
    const char* option;
    testing::Stdout out;
  };
  const Lost cases[] = {
      {"--version", testing::Stdout::DevFull},
      {"--help", testing::Stdout::DevFull},
      {"--version", testing::Stdout::Closed},
      {"--help", testing::Stdout::Closed},
  };
  for (const Lost& c : cases) {
    const std::string what =
        std::string(c.option) + (c.out == testing::Stdout::Closed ? " >&-" : " >/dev/full");
    const auto result =
        RunProcess({QORVINTA_PROGRAM_PATH, c.option}, {.out = c.out, .time_limit = 20});
    EXPECT_EQ(result.status, 1) << what << result.failure;
    EXPECT_EQ(result.err, "qorvinta: 出力に書き込めません\n") << what;
  }
  // Nothing was to be written for a usage error; its own status stands.
  const auto usage = RunProcess({QORVINTA_PROGRAM_PATH, "--help=1"},
                                {.out = testing::Stdout::Closed,
                                 .time_limit = 20,
                                 .environment = {{"QT_QPA_PLATFORM", "offscreen"}}});
  EXPECT_EQ(usage.status, 2) << usage.failure;
  EXPECT_EQ(usage.err.find("出力に書き込めません"), std::string::npos) << usage.err;
}

// A usage error that no option of Qt's could explain is told without a display.
TEST_F(ProgramCommandLine, SureUsageErrorsNeedNoDisplay) {
  const auto bogus = RunWithNoDisplay({"--bogus"});
  const auto two_names = RunWithNoDisplay({"-reverse", "-style=fusion", "-title", "t", "a", "b"});
  EXPECT_EQ(bogus.status, 2);
  EXPECT_EQ(bogus.out, "");
  EXPECT_EQ(bogus.err, std::string("qorvinta: 不明なオプションです: --bogus\n") + UsageLine);
  EXPECT_EQ(two_names.status, 2);
  EXPECT_EQ(two_names.err,
            std::string("qorvinta: ファイル名は 1 つだけ指定できます: b\n") + UsageLine);
}

TEST_F(ProgramCommandLine, UsageErrorsExitWithTwo) {
  struct Usage {
    std::vector<std::string> args;
    std::string message;
  };
  const Usage cases[] = {
      {{"--bogus"}, "不明なオプションです: --bogus"},
      {{"a", "b"}, "ファイル名は 1 つだけ指定できます: b"},
      // After "--" an option's text is a name.
      {{"--", "--help", "x"}, "ファイル名は 1 つだけ指定できます: x"},
      // Qt's own options are Qt's; after "--" Qt does not see them.
      {{"-reverse", "a", "b"}, "ファイル名は 1 つだけ指定できます: b"},
      {{"a", "--", "-reverse"}, "ファイル名は 1 つだけ指定できます: -reverse"},
  };
  for (const Usage& c : cases) {
    const auto result = Run(c.args, {{"QT_QPA_PLATFORM", "offscreen"}});
    EXPECT_EQ(result.status, 2) << c.message << result.failure;
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find("qorvinta: " + c.message + "\n" + UsageLine), std::string::npos)
        << result.err;
  }
}

}  // namespace
}  // namespace qorvinta
