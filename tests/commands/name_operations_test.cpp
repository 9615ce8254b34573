/*
 * Checks how a file name's extension is found, replaced and compared. Two tables of names go
 * through ExtractFileExt and ChangeFileExt under two syntaxes: UTF-8, and Shift-JIS with Windows
 * separators, where the second byte of a character can have a backslash's value. The other tests
 * cover the 255-byte limit on a changed name and SameExtension, which compares two extensions
 * without needing a name.
 */
#include "commands/name_operations.h"

#include <gtest/gtest.h>

namespace qorvinta {
namespace {

constexpr NameSyntax Posix{CodePage::Utf8, false};
// The second member makes backslash and colon separators. Under it "A.B:C" has no extension,
// because the colon ends the part that holds the full stop.
constexpr NameSyntax WindowsSjis{CodePage::ShiftJis, true};

// 表 in Shift-JIS is 95 5C: its second byte is the backslash's value.
const std::string Hyou = "\x95\x5C";
// ソ is 83 5C.
const std::string So = "\x83\x5C";

TEST(ExtractFileExt, Cases) {
  struct Case {
    std::string name;
    NameSyntax syntax;
    std::string extension;
  };
  const Case cases[] = {
      {"REPORT.TXT", Posix, ".TXT"},
      {"/tmp/x/OLD.DIR/REPORT", Posix, ""},
      {"REPORT.", Posix, "."},
      {"MEMO.表", Posix, ".表"},
      {"archive.tar.gz", Posix, ".gz"},
      {".profile", Posix, ".profile"},
      {"", Posix, ""},
      {"dir.d/", Posix, ""},
      {"a\\b.c\\d", Posix, ".c\\d"},  // a backslash is an ordinary character here
      {"C:\\OLD.DIR\\REPORT", WindowsSjis, ""},
      {"C:REPORT.DOC", WindowsSjis, ".DOC"},
      {"A.B:C", WindowsSjis, ""},
      {"MEMO." + Hyou, WindowsSjis, "." + Hyou},
      {"C:\\" + So + "\\a.b" + Hyou, WindowsSjis, ".b" + Hyou},
      {"C:\\DIR." + So + "\\NAME", WindowsSjis, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ExtractFileExt(c.name, c.syntax), c.extension) << c.name;
  }
}

TEST(ChangeFileExt, Cases) {
  struct Case {
    std::string name;
    NameSyntax syntax;
    std::string result;
  };
  const Case cases[] = {
      {"REPORT.TXT", Posix, "REPORT.doc"},
      {"/tmp/x/OLD.DIR/REPORT", Posix, "/tmp/x/OLD.DIR/REPORT.doc"},
      {"REPORT.", Posix, "REPORT.doc"},
      {"MEMO.表", Posix, "MEMO.doc"},
      {"名前 付き", Posix, "名前 付き.doc"},
      {"C:\\OLD.DIR\\REPORT", WindowsSjis, "C:\\OLD.DIR\\REPORT.doc"},
      {"MEMO." + Hyou, WindowsSjis, "MEMO.doc"},
      {"C:\\DIR." + So + "\\NAME", WindowsSjis, "C:\\DIR." + So + "\\NAME.doc"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChangeFileExt(c.name, ".doc", c.syntax), c.result) << c.name;
  }
}

TEST(ChangeFileExt, ResultIsCutTo255BytesWithoutSplittingACharacter) {
  const std::string ascii(253, 'a');
  // 253 + 4 gives 257 bytes, so the last two are dropped.
  EXPECT_EQ(ChangeFileExt(ascii, ".doc"), ascii + ".d");

  // 84 three-byte characters are 252 bytes; appending ".doc" gives 256.
  std::string japanese;
  for (int i = 0; i < 84; ++i) japanese += "表";
  EXPECT_EQ(ChangeFileExt(japanese, ".doc"), japanese + ".do");

  std::string sjis(252, 'a');
  // The full result would be 252 + 1 + 2 + 2 = 257 bytes. The limit of 255 falls just after the
  // first two-byte character, which stays whole.
  const std::string cut = ChangeFileExt(sjis + "." + Hyou + Hyou, "." + Hyou + Hyou, WindowsSjis);
  EXPECT_EQ(cut, sjis + "." + Hyou);
}

TEST(SameExtension, FoldsOnlyAsciiLetters) {
  EXPECT_TRUE(SameExtension(".DOC", ".doc"));
  EXPECT_TRUE(SameExtension(".Doc", ".dOC"));
  EXPECT_FALSE(SameExtension(".doc", ".docx"));
  EXPECT_FALSE(SameExtension(".", ".doc"));
  EXPECT_FALSE(SameExtension("", ".doc"));
  EXPECT_TRUE(SameExtension("", ""));
  EXPECT_FALSE(SameExtension(".ｄｏｃ", ".doc"));  // full-width letters are not folded
  EXPECT_FALSE(SameExtension("\xe0", "\xc0"));     // nor Latin-1 ones
}

}  // namespace
}  // namespace qorvinta
