/*
 * Checks the output forms of the command-line program, such as labels, MIME types, bare kind
 * numbers and JSON lines, against the kind table. The fixture puts sample files of the different
 * kinds and an unreadable one into a temporary folder; the tests run the command on them, split
 * its output into lines and match line i with file i. So the order of the names given is the order
 * expected back. JSON output is read by a strict parser, whose own strictness the last test
 * checks.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "engine/kind_sentences.h"
#include "tests/cli/cli_runner.h"
#include "tests/cli/kind_fixtures.h"
#include "tests/support/json_parse.h"

namespace qorvinta {
namespace {

using testing::DecodeBase64;
using testing::Json;
using testing::JsonParser;
using testing::KindFile;
using testing::Locale;
using testing::ProcessResult;
using testing::RunCli;
using testing::RunCliUnprivileged;
using testing::TempDir;
using testing::TextBytes;

// A final newline adds no empty entry: "a\nb\n" gives two lines, while an empty line in the middle
// still counts. The number of entries can therefore be compared with the number of files.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Keeps files and names parallel: names[i] is the path of files[i]. Tests that pass all the names
// include the unreadable file and so expect its row too.
class CliOutputFormsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    files = testing::WriteOneFileOfEachKind(dir);
    // A file the user may not read: the forms that list it run as an ordinary user.
    std::filesystem::permissions(dir.path(), std::filesystem::perms(0755));
    const std::string unreadable = dir.Write("unreadable", testing::TextBytes(40));
    std::filesystem::permissions(unreadable, std::filesystem::perms::none);
    // Goes in front before names is filled, so both lists shift together. Index 2, used by several
    // tests, is then the text file, kind 1.
    files.insert(files.begin(), KindFile{-1, unreadable});
    for (const KindFile& f : files) names.push_back(f.path);
  }
  // What the kind table says of the kind of a file: the words a script sees.
  static const KindRow& RowOf(KindCode kind) {
    // A kind without a row throws, which fails the test instead of dereferencing a null pointer.
    const KindRow* row = FindKind(kind);
    if (row == nullptr) throw std::logic_error("no such kind");
    return *row;
  }
  Locale english{"C.UTF-8"};
  TempDir dir;
  std::vector<KindFile> files;
  std::vector<std::string> names;
};

TEST_F(CliOutputFormsTest, LabelAndMimeTypeOfEveryKind) {
  // Ties the fixture to the table: a row added without a sample file for it stops the test here.
  ASSERT_EQ(files.size(), KindTable.size());
  std::vector<std::string> args = names;
  args.insert(args.begin(), "--label");
  const std::vector<std::string> labels = Lines(RunCliUnprivileged(args).out);
  args[0] = "--mime-type";
  const std::vector<std::string> mimes = Lines(RunCliUnprivileged(args).out);
  // The option in front is replaced, then -b goes before it, so the arguments become -b -i and the
  // names. Each line is then the bare MIME type, without path and colon.
  args[0] = "-i";
  args.insert(args.begin(), "-b");
  const std::vector<std::string> brief_mimes = Lines(RunCliUnprivileged(args).out);
  // The loop below indexes all three lists by file number, so a missing line has to end the test
  // first.
  ASSERT_EQ(labels.size(), files.size());
  ASSERT_EQ(mimes.size(), files.size());
  ASSERT_EQ(brief_mimes.size(), files.size());
  for (std::size_t i = 0; i < files.size(); ++i) {
    const KindRow& w = RowOf(files[i].kind);
    EXPECT_EQ(labels[i], files[i].path + ": " + std::string(w.label)) << w.code;
    EXPECT_EQ(mimes[i], files[i].path + ": " + std::string(w.mime)) << w.code;
    EXPECT_EQ(brief_mimes[i], w.mime) << w.code;
  }
  // The short forms and the help list the same words.
  EXPECT_EQ(RunCli({"-l", "-b", files[2].path}).out, "text\n");
  const std::string help = RunCli({"--help"}).out;
  for (const KindRow& w : KindTable) {
    EXPECT_NE(help.find(w.label), std::string::npos) << w.label;
    EXPECT_NE(help.find(w.mime), std::string::npos) << w.mime;
  }
}

TEST_F(CliOutputFormsTest, OnlyOneOutputFormAtATime) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--kind", "--label", "x"}, {"--jsonl", "-i", "x"}}) {
    const ProcessResult r = RunCli(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.err.starts_with("qorvinta-identify: only one output form may be given: "));
  }
  // Giving the same form twice is no conflict.
  EXPECT_EQ(RunCli({"--label", "--label", names[2]}).status, 0);
}

TEST_F(CliOutputFormsTest, VersionAndBrief) {
  const ProcessResult version = RunCli({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "qorvinta-identify 2.13\n");
  // With -b the tab and the name are left out: "1" instead of "1", a tab and the path.
  EXPECT_EQ(RunCli({"-b", "--kind", names[2]}).out, "1\n");
}

// Every line is one JSON object that a strict parser reads back to the same facts.
TEST_F(CliOutputFormsTest, JsonLinesParseBackForEveryKind) {
  std::vector<std::string> args = names;
  args.insert(args.begin(), "--jsonl");
  const ProcessResult r = RunCliUnprivileged(args);
  EXPECT_EQ(r.status, 1) << r.failure;  // the unreadable one
  const std::vector<std::string> lines = Lines(r.out);
  ASSERT_EQ(lines.size(), files.size());
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::optional<Json> record = JsonParser::Parse(lines[i]);
    ASSERT_TRUE(record && record->IsObject()) << lines[i];
    // Control characters and DEL are escaped, never written raw onto a terminal.
    EXPECT_EQ(std::count_if(lines[i].begin(), lines[i].end(),
                            [](unsigned char b) { return b < 0x20 || b == 0x7F; }),
              0)
        << lines[i];
    const KindRow& w = RowOf(files[i].kind);
    EXPECT_EQ(record->String("name"), files[i].path);
    EXPECT_EQ(record->Number("kind"), w.code);
    EXPECT_EQ(record->String("label"), std::string(w.label));
    EXPECT_EQ(record->String("mime"), std::string(w.mime));
    EXPECT_EQ(record->String("extension"), std::string(w.extension));
    EXPECT_EQ(record->String("sentence"), std::string(IdentifySentence(w.code)));
    // Six fields and no more: the unreadable file too gets an ordinary record of kind -1, without
    // an error field, and no name_base64 appears.
    EXPECT_EQ(record->object().size(), 6u) << lines[i];
  }
}

TEST_F(CliOutputFormsTest, JsonLinesKeepEveryNameAndGiveErrorRecords) {
  std::filesystem::create_directory(dir.Name("folder"));
  struct Case {
    std::string name;
    // Otherwise the word expected in the error field of the record.
    std::string error;  // empty: a text file
    bool utf8;
  };
  // The names that are not UTF-8 fail in different ways: stray bytes, an overlong form (C0 AF), an
  // encoded surrogate (ED A0 80), and a sequence cut short, as E3 opens three bytes but only two
  // are there.
  const Case cases[] = {
      {dir.Name("quote \" back \\ slash"), "", true},
      {dir.Name("lines\nand\ttabs\x01\x1f\x7f"), "", true},
      {dir.Name("日本語の名前 ü 😀"), "", true},
      {dir.Name("caf\xe9 \xff\xfe"), "", false},
      {dir.Name("\xc0\xaf overlong"), "", false},
      {dir.Name("\xed\xa0\x80 surrogate"), "", false},
      {dir.Name("cut \xe3\x81"), "", false},
      {dir.Name("gone"), "missing", true},
      {dir.Name("gone \xff"), "missing", false},
      {dir.Name("folder"), "folder", true},
      {"/dev/null", "special", true},
  };
  std::vector<std::string> args = {"--jsonl"};
  for (const Case& c : cases) {
    // Write takes a name relative to the folder, so the full path is cut back to its last part.
    // Names with an error expected are not created here.
    if (c.error.empty()) dir.Write(std::filesystem::path(c.name).filename().string(), TextBytes(9));
    args.push_back(c.name);
  }
  const ProcessResult r = RunCli(args);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "");  // errors are records
  const std::vector<std::string> lines = Lines(r.out);
  // One line per name, even for the name with a newline in it, shows that the newline was escaped
  // and did not split the record.
  ASSERT_EQ(lines.size(), std::size(cases)) << r.out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const Case& c = cases[i];
    const std::optional<Json> record = JsonParser::Parse(lines[i]);
    ASSERT_TRUE(record && record->IsObject()) << lines[i];
    // Control characters and DEL are escaped, never written raw onto a terminal.
    EXPECT_EQ(std::count_if(lines[i].begin(), lines[i].end(),
                            [](unsigned char b) { return b < 0x20 || b == 0x7F; }),
              0)
        << lines[i];
    const std::optional<std::string> name = record->String("name");
    ASSERT_TRUE(name) << lines[i];
    // A UTF-8 name comes back exactly and needs no second field. Any other name is shown with
    // replacement characters, which lose the original bytes, so name_base64 must carry them
    // unchanged.
    if (c.utf8) {
      EXPECT_EQ(*name, c.name);
      EXPECT_FALSE(record->String("name_base64")) << lines[i];
    } else {
      EXPECT_NE(name->find("\xEF\xBF\xBD"), std::string::npos) << lines[i];  // U+FFFD
      const std::optional<std::string> base64 = record->String("name_base64");
      ASSERT_TRUE(base64) << lines[i];
      EXPECT_EQ(DecodeBase64(*base64), c.name) << lines[i];
    }
    if (c.error.empty()) {
      EXPECT_EQ(record->Number("kind"), 1) << lines[i];
      EXPECT_FALSE(record->String("error"));
    } else {
      EXPECT_EQ(record->String("error"), c.error) << lines[i];
      // An error record has no kind, just as a record with a kind has no error; a reader can tell
      // them apart by which field is present.
      EXPECT_FALSE(record->Number("kind")) << lines[i];
    }
  }
}

// The JSON tests prove little if the parser is lenient, so it must refuse trailing commas, raw
// control characters, malformed UTF-8, lone surrogates, a second value, leading zeros and
// duplicate keys.
TEST(JsonParserTest, RejectsWhatIsNotJson) {
  for (const std::string bad :
       {"", "{", "{\"a\":1,}", "{\"a\" 1}", "\"\x01\"", "\"\xff\"", "\"\xed\xa0\x80\"",
        "\"\\ud800\"", "{} {}", "01", "{\"a\":1,\"a\":2}", "'a'"}) {
    EXPECT_FALSE(JsonParser::Parse(bad)) << bad;
  }
  // The two escapes form one surrogate pair: 0x10000 + (0x3D << 10) + 0x200 = U+1F600, the emoji
  // expected below.
  const std::optional<Json> escaped = JsonParser::Parse("\"\\ud83d\\ude00 \\u00e9\"");
  ASSERT_TRUE(escaped);
  EXPECT_EQ(std::get<std::string>(escaped->value), "😀 é");
}

}  // namespace
}  // namespace qorvinta
