// Names that hold line feeds, terminal controls or bytes that are not UTF-8: the line forms
// of standard output show them escaped, exactly as the messages do, so that no name can
// forge a record or command the terminal; --print0 and --jsonl carry them byte for byte.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli/cli_runner.h"
#include "tests/support/byte_fixtures.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace qorvinta {
namespace {

namespace fs = std::filesystem;
using testing::BinaryBytes;
using testing::Locale;
using testing::Placed;
using testing::ProcessResult;
using testing::RunCli;
using testing::TempDir;

// A GIF under a name, and the name as a terminal must be shown it.
struct HostileName {
  std::string name;
  std::string shown;
};

const HostileName HostileNames[] = {
    {"two\nlines.txt", "two\\nlines.txt"},
    {"z.txt -> x.txt\ny.txt", "z.txt -> x.txt\\ny.txt"},
    {"\x1b]2;owned\a\x1b[2J.txt", "\\x1B]2;owned\\x07\\x1B[2J.txt"},
    {"\xc2\x9b"
     "31m.txt",
     "\\xC2\\x9B31m.txt"},  // the one-byte CSI of C1
    {"caf\xe9.txt", "caf\\xE9.txt"},
    {"back\\slash\r\t.txt", "back\\\\slash\\r\\t.txt"},
};

class CliHostileNamesTest : public ::testing::Test {
 protected:
  std::string Gif(const HostileName& hostile) const {
    return dir.Write(hostile.name, Placed(BinaryBytes(40), 1, "GIF89a"));
  }
  std::string Shown(const std::string& name) const { return dir.Name(name); }

  Locale english{"C.UTF-8"};
  TempDir dir;
  testing::ScopedEnv state_home{"XDG_STATE_HOME", dir.Name("state")};
};

TEST_F(CliHostileNamesTest, EveryLineFormShowsNamesEscaped) {
  for (const HostileName& hostile : HostileNames) {
    SCOPED_TRACE(hostile.shown);
    const std::string gif = Gif(hostile);
    const std::string shown = dir.Name(hostile.shown);
    struct Form {
      std::vector<std::string> args;
      std::string line;
    };
    const Form forms[] = {
        {{}, shown + ": これは画像(GIF)ファイルです。\n"},
        {{"--kind"}, "108\t" + shown + "\n"},
        {{"--label"}, shown + ": gif\n"},
        {{"--mime-type"}, shown + ": image/gif\n"},
        {{"--mismatch", "--kind"}, "108\t" + shown + "\n"},
        // The record of --print0 carries the name as it is.
        {{"--print0", "--kind"}, "108\t" + gif + std::string(1, '\0')},
    };
    for (const Form& form : forms) {
      std::vector<std::string> args = form.args;
      args.push_back(gif);
      const ProcessResult r = RunCli(args);
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(r.out, form.line) << (args.size() > 1 ? args[0] : "");
    }
    fs::remove(gif);
  }
}

// The rename records of --dry-run, --fix and --undo: escaped on lines; with --print0 two
// fields that each end in NUL, the old name and the new, byte for byte.
TEST_F(CliHostileNamesTest, RenameRecordsShowNamesEscapedOrInTwoFields) {
  for (const HostileName& hostile : HostileNames) {
    SCOPED_TRACE(hostile.shown);
    const std::string old_name = Gif(hostile);
    const std::string new_name = old_name.substr(0, old_name.size() - 3) + "gif";
    const std::string old_shown = dir.Name(hostile.shown);
    const std::string new_shown = old_shown.substr(0, old_shown.size() - 3) + "gif";
    const std::string nul(1, '\0');
    for (const bool print0 : {false, true}) {
      const std::string journal = dir.Name("fix.journal");
      std::vector<std::string> extra;
      if (print0) extra.push_back("--print0");
      const auto run = [&](std::vector<std::string> args) {
        args.insert(args.end(), extra.begin(), extra.end());
        const ProcessResult r = RunCli(args);
        EXPECT_EQ(r.status, 0) << r.err;
        return r.out;
      };
      const std::string forward =
          print0 ? old_name + nul + new_name + nul : old_shown + " -> " + new_shown + "\n";
      const std::string back =
          print0 ? new_name + nul + old_name + nul : new_shown + " -> " + old_shown + "\n";
      EXPECT_EQ(run({"--dry-run", old_name}), forward) << print0;
      EXPECT_EQ(run({"--fix", "--journal", journal, old_name}), forward) << print0;
      EXPECT_TRUE(fs::exists(new_name));
      EXPECT_EQ(run({"--undo", journal, "--dry-run"}), back) << print0;
      EXPECT_EQ(run({"--undo", journal}), back) << print0;
      EXPECT_TRUE(fs::exists(old_name));
      fs::remove(journal);
    }
    fs::remove(old_name);
  }
}

}  // namespace
}  // namespace qorvinta
