#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <thread>

#include "tests/cli/cli_runner.h"
#include "tests/support/byte_fixtures.h"
#include "tests/support/temp_dir.h"

namespace qorvinta {
namespace {

using testing::BinaryBytes;
using testing::ChildSetup;
using testing::Locale;
using testing::Placed;
using testing::ProcessResult;
using testing::RunCli;
using testing::RunProgram;
using testing::Stdout;
using testing::TempDir;
using testing::TextBytes;

TEST(CliLocaleTest, MessagesFollowTheFirstLocaleVariableThatIsSet) {
  struct Case {
    const char* lc_all;
    const char* lc_messages;
    const char* lang;
    bool japanese;
  };
  const Case cases[] = {
      {nullptr, nullptr, "ja_JP.UTF-8", true},
      {nullptr, nullptr, "ja", true},
      {"C", nullptr, "ja_JP.UTF-8", false},
      {nullptr, "ja_JP.UTF-8", "C.UTF-8", true},
      {nullptr, "en_US.UTF-8", "ja_JP.UTF-8", false},
      {"", "", "ja_JP.UTF-8", true},  // empty variables do not count
      {"ja_JP.eucJP", "C", "C", true},
      {nullptr, nullptr, nullptr, false},
      {nullptr, nullptr, "jam", true},
      {nullptr, nullptr, "en_JA", false},
  };
  for (const Case& c : cases) {
    const Locale locale(c.lang, c.lc_all, c.lc_messages);
    const ProcessResult r = RunCli({});
    const std::string where = std::string("LC_ALL=") + (c.lc_all ? c.lc_all : "-") +
                              " LC_MESSAGES=" + (c.lc_messages ? c.lc_messages : "-") +
                              " LANG=" + (c.lang ? c.lang : "-");
    EXPECT_EQ(r.status, 2) << where;
    if (c.japanese) {
      EXPECT_TRUE(r.err.starts_with("qorvinta-identify: ファイル名がありません\n使い方: "))
          << where << r.err;
    } else {
      EXPECT_TRUE(r.err.starts_with("qorvinta-identify: no file names\nUsage: ")) << where << r.err;
    }
    const ProcessResult help = RunCli({"--help"});
    EXPECT_EQ(help.out.starts_with("使い方: "), c.japanese) << where;
    EXPECT_NE(help.out.find("--jsonl"), std::string::npos) << where;
  }
}

TEST(CliLocaleTest, ResultSentencesStayJapanese) {
  TempDir dir;
  const std::string text = dir.Write("memo", TextBytes(20));
  for (const char* lang : {"C", "en_US.UTF-8", "ja_JP.UTF-8"}) {
    const Locale locale(lang);
    EXPECT_EQ(RunCli({"--brief", text}).out, "これはテキスト(TXT)ファイルです。\n") << lang;
  }
}

class CliMessagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    text = dir.Write("text.txt", TextBytes(30));
    gif = dir.Write("picture", Placed(BinaryBytes(30), 1, "GIF89a"));
    std::filesystem::create_directory(dir.Name("folder"));
  }
  Locale english{"C.UTF-8"};
  TempDir dir;
  std::string text, gif;
};

// A name that names no ordinary file says what it names instead.
TEST_F(CliMessagesTest, EachKindOfNonFileGetsItsOwnMessage) {
  // Everyone may look into the folder; no one but root into "locked".
  std::filesystem::permissions(dir.path(), std::filesystem::perms(0755));
  ASSERT_EQ(::mkfifo(dir.Name("pipe").c_str(), 0644), 0);
  std::filesystem::create_directory(dir.Name("locked"));
  dir.Write("locked/inside", TextBytes(10));
  std::filesystem::permissions(dir.Name("locked"), std::filesystem::perms::none);
  struct Case {
    std::string name;
    std::string english;
    std::string japanese;
  };
  const Case cases[] = {
      {dir.Name("gone"), "no such file", "ファイルが存在しません"},
      {dir.Name("folder"), "is a folder", "フォルダです"},
      {dir.Name("pipe"), "not an ordinary file", "通常のファイルではありません"},
      {"/dev/null", "not an ordinary file", "通常のファイルではありません"},
      {dir.Name("locked/inside"), "permission denied", "アクセスできません"},
  };
  for (const char* lang : {"C.UTF-8", "ja_JP.UTF-8"}) {
    const Locale locale(lang);
    const bool japanese = lang[0] == 'j';
    std::vector<std::string> args = {"--kind"};
    std::string expected_err;
    for (const Case& c : cases) {
      args.push_back(c.name);
      expected_err +=
          "qorvinta-identify: " + c.name + ": " + (japanese ? c.japanese : c.english) + "\n";
    }
    args.push_back(text);
    const ProcessResult r = RunProgram(args, ChildSetup{.as_nobody = true});
    EXPECT_EQ(r.status, 1) << lang;
    EXPECT_EQ(r.out, "1\t" + text + "\n") << lang;
    EXPECT_EQ(r.err, expected_err) << lang;
  }
}

TEST_F(CliMessagesTest, ControlCharactersOfNamesAreEscapedInMessages) {
  struct Case {
    std::string name;
    std::string shown;
  };
  const Case cases[] = {
      {"line\nfeed", "line\\nfeed"},
      {"ends in return\r", "ends in return\\r"},
      {"tab\there", "tab\\there"},
      {"bell\x07 esc\x1b[2J del\x7f", "bell\\x07 esc\\x1B[2J del\\x7F"},
      {"back\\slash", "back\\\\slash"},
      {"say \"hi\"", "say \"hi\""},                             // a quote is nothing to a terminal
      {"caf\xe9 \xff", "caf\\xE9 \\xFF"},                       // not UTF-8
      {"メモ ü", "メモ ü"},                                     // UTF-8 stays as it is
      {"\xed\xa0\x80 surrogate", "\\xED\\xA0\\x80 surrogate"},  // no well-formed UTF-8
      {"csi\xc2\x9b"
       "2J nel\xc2\x85 nbsp\xc2\xa0",
       "csi\\xC2\\x9B2J nel\\xC2\\x85 nbsp\xc2\xa0"},  // C1 controls
      // The whole C1 range, from its first to its last; U+007F and U+00A0 lie around it.
      {"first\xc2\x80 last\xc2\x9f", "first\\xC2\\x80 last\\xC2\\x9F"},
      {"after\xc2\xa0 before\x7f", "after\xc2\xa0 before\\x7F"},
  };
  for (const Case& c : cases) {
    const ProcessResult r = RunCli({dir.Name(c.name)});
    EXPECT_EQ(r.err, "qorvinta-identify: " + dir.Name(c.shown) + ": no such file\n") << c.shown;
  }
}

TEST_F(CliMessagesTest, EmptyNamesInAListArePassedOverSilently) {
  const std::string lines = dir.Write("lines", "\n" + text + "\n\n\n" + gif + "\n\n");
  const std::string nuls =
      dir.Write("nuls", std::string(1, '\0') + text + std::string(2, '\0') + gif + '\0' + '\0');
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--kind", "-f", lines}, {"--kind", "-0", "-f", nuls}}) {
    const ProcessResult r = RunCli(args);
    EXPECT_EQ(r.status, 0) << args.back();
    EXPECT_EQ(r.out, "1\t" + text + "\n108\t" + gif + "\n") << args.back();
    EXPECT_EQ(r.err, "") << args.back();
  }
}

TEST_F(CliMessagesTest, BadJobCountsNameTheValue) {
  for (const auto& [args, shown] : std::vector<std::pair<std::vector<std::string>, std::string>>{
           {{"-j", "0", text}, "'0'"},
           {{"--jobs=0", text}, "'0'"},
           {{"-j1025", text}, "'1025'"},
           {{"-j", "many", text}, "'many'"},
           {{text, "-j"}, "-j"}}) {
    const ProcessResult r = RunCli(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(
        r.err.starts_with("qorvinta-identify: invalid number of jobs (1 to 1024): " + shown + "\n"))
        << r.err;
  }
}

// Output that cannot be written is a failure with one message, however the output ends.
TEST_F(CliMessagesTest, WriteErrorsFailWithOneMessage) {
  // 32768 records of 2 bytes: exactly two buffers' worth, so no partial buffer is left for
  // the final flush to fail on.
  std::string names;
  for (int i = 0; i < 32768; ++i) names += text + "\n";
  const std::string list = dir.Write("list", names);
  // Once the output fails the run stops: the name after the records that filled it is not
  // looked at, so no message about it comes.
  const std::string list_then_missing = dir.Write("list2", names + dir.Name("missing") + "\n");
  struct Case {
    std::vector<std::string> args;
    Stdout out;
  };
  const Case cases[] = {
      {{"--kind", "--brief", "-f", list}, Stdout::DevFull},
      {{"--kind", "--brief", "-f", list}, Stdout::Closed},
      {{"--kind", "--brief", "-f", list_then_missing}, Stdout::DevFull},
      {{"--kind", text}, Stdout::DevFull},
      {{"--kind", text}, Stdout::Closed},
      {{"--help"}, Stdout::DevFull},
      {{"--help"}, Stdout::Closed},
      {{"--version"}, Stdout::DevFull},
      {{"--fix", "--dry-run", gif}, Stdout::DevFull},
  };
  for (const Case& c : cases) {
    const ProcessResult r = RunProgram(c.args, ChildSetup{.out = c.out});
    const std::string where = c.args[0] + (c.out == Stdout::Closed ? " >&-" : " >/dev/full");
    EXPECT_EQ(r.status, 1) << where;
    EXPECT_EQ(r.err, "qorvinta-identify: cannot write the output\n") << where;
  }
  // A closed output is never taken by a file the run opens for writing: the journal stays a
  // journal, and undoes the rename.
  const std::string journal = dir.Name("fix.journal");
  const ProcessResult fix =
      RunProgram({"--fix", "--journal", journal, gif}, ChildSetup{.out = Stdout::Closed});
  EXPECT_EQ(fix.status, 1);
  EXPECT_EQ(fix.err, "qorvinta-identify: undo journal: " + journal +
                         "\nqorvinta-identify: cannot write the output\n");
  EXPECT_EQ(testing::ReadText(journal).find(" -> "), std::string::npos);
  EXPECT_EQ(RunCli({"--undo", journal}).status, 0);
  EXPECT_TRUE(std::filesystem::exists(gif));

  // The same output to a file that takes it is a success.
  EXPECT_EQ(RunProgram({"--kind", "--brief", "-f", list}).status, 0);
}

// A name of a list with a NUL byte in it names no file, not the file named by its first part.
TEST_F(CliMessagesTest, ANameWithANulByteNamesNoFile) {
  const std::string list = dir.Write("list", text + std::string(1, '\0') + "b\n");
  const ProcessResult r = RunCli({"--kind", "-f", list});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "qorvinta-identify: " + text + "\\x00b: no such file\n");
}

// A list on a closed standard input cannot be read: that is a failure, not an empty list.
TEST_F(CliMessagesTest, AListFromAClosedStandardInputFails) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--kind", "-f", "-"}, {"--kind", "-0", "-f", "-"}}) {
    const ProcessResult r = RunProgram(args, ChildSetup{.close_stdin = true});
    EXPECT_EQ(r.status, 1) << args[1];
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "qorvinta-identify: -: cannot read the list\n") << args[1];
  }
}

// A name of a list longer than any path can be is passed over, with its number in the list,
// and the names after it go on; one just short of that is a name.
TEST_F(CliMessagesTest, ANameOfAListLongerThanAnyPathIsPassedOver) {
  const std::string longest(PATH_MAX - 1, 'a');
  for (const char delimiter : {'\n', '\0'}) {
    const std::string end(1, delimiter);
    const std::string list = dir.Write("list", gif + end + std::string(PATH_MAX, 'a') + end +
                                                   longest + end + std::string(3 << 16, 'b') + end +
                                                   text + end + std::string(PATH_MAX, 'c'));
    std::vector<std::string> args = {"--kind", "-f", list};
    if (delimiter == '\0') args.push_back("-0");
    const ProcessResult r = RunCli(args);
    const std::string passed_over =
        "qorvinta-identify: " + list + ": passed over a name longer than any path: name ";
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "108\t" + gif + "\n1\t" + text + "\n");
    EXPECT_EQ(r.err, passed_over + "2\nqorvinta-identify: " + longest + ": no such file\n" +
                         passed_over + "4\n" + passed_over + "6\n");
  }
}

// However long a line of the list, it is never held whole: a line of hundreds of megabytes costs
// the program no memory, and it goes on with the names after it.
TEST_F(CliMessagesTest, ALineOfAListIsNeverHeldWhole) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's own memory needs more address space than the limit leaves";
#endif
  const std::string fifo = dir.Name("list");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::thread writer([&] {
    const int fd = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return;
    const std::string block(1 << 20, 'a');
    bool open = true;
    for (int i = 0; i < 384 && open; ++i) open = ::write(fd, block.data(), block.size()) > 0;
    const std::string rest = "\n" + gif + "\n";
    if (open) open = ::write(fd, rest.data(), rest.size()) > 0;
    ::close(fd);
  });
  ::signal(SIGPIPE, SIG_IGN);
  const ProcessResult r =
      RunProgram({"--kind", "-j1", "-f", "-"},
                 ChildSetup{.stdin_path = fifo, .max_memory = std::size_t{128} << 20});
  writer.join();
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "108\t" + gif + "\n");
  EXPECT_EQ(r.err, "qorvinta-identify: -: passed over a name longer than any path: name 1\n");
}

// With one stream for both, every line stands where its name stands.
TEST_F(CliMessagesTest, RecordsAndMessagesKeepTheOrderOfTheNamesOnOneStream) {
  const ProcessResult r =
      RunProgram({"--kind", text, dir.Name("gone"), gif, dir.Name("folder"), text},
                 ChildSetup{.out = Stdout::SameAsStderr});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "1\t" + text + "\nqorvinta-identify: " + dir.Name("gone") +
                       ": no such file\n108\t" + gif + "\nqorvinta-identify: " +
                       dir.Name("folder") + ": is a folder\n1\t" + text + "\n");
}

// A name made to look like two records stays one record with --print0.
TEST_F(CliMessagesTest, Print0EndsEveryRecordInNul) {
  const std::string forged = dir.Write("notes\n113\treport.xls", TextBytes(10));
  const std::string list = dir.Write("list0", forged + '\0' + gif + '\0');
  const ProcessResult r =
      RunProgram({"--kind", "-0", "-f", "-", "--print0"}, ChildSetup{.stdin_path = list});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "1\t" + forged + '\0' + "108\t" + gif + '\0');
  EXPECT_EQ(RunCli({"--brief", "--print0", text, gif}).out,
            std::string("これはテキスト(TXT)ファイルです。") + '\0' +
                "これは画像(GIF)ファイルです。" + '\0');
}

}  // namespace
}  // namespace qorvinta
