#include "engine/name_operations.h"

#include <gtest/gtest.h>

namespace qorvinta {
namespace {

constexpr NameSyntax Posix{CodePage::Utf8, false};
constexpr NameSyntax WindowsSjis{CodePage::ShiftJis, true, false};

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
      // A full stop that begins the last component marks a hidden file.
      {".profile", Posix, ""},
      {".notes.txt", Posix, ".txt"},
      {"dir/.config", Posix, ""},
      {"/home/u/.bashrc.bak", Posix, ".bak"},
      {"dir.d/.x", Posix, ""},
      {".hidden.", Posix, "."},
      {"..txt", Posix, ".txt"},
      {".profile", WindowsSjis, ".profile"},
      {"C:\\.profile", WindowsSjis, ".profile"},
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
      {".profile", Posix, ".profile.doc"},
      {"dir/.notes.txt", Posix, "dir/.notes.doc"},
      {"C:\\OLD.DIR\\REPORT", WindowsSjis, "C:\\OLD.DIR\\REPORT.doc"},
      {"MEMO." + Hyou, WindowsSjis, "MEMO.doc"},
      {"C:\\DIR." + So + "\\NAME", WindowsSjis, "C:\\DIR." + So + "\\NAME.doc"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChangeFileExt(c.name, ".doc", c.syntax), c.result) << c.name;
  }
}

TEST(ChangeFileExt, ResultIsNeverCut) {
  // A name the file system cannot take is refused by the rename, never shortened into the
  // name of some other file.
  const std::string ascii(253, 'a');
  EXPECT_EQ(ChangeFileExt(ascii, ".doc"), ascii + ".doc");

  std::string japanese;  // 84 three-byte characters: 252 bytes
  for (int i = 0; i < 84; ++i) japanese += "表";
  EXPECT_EQ(ChangeFileExt(japanese + ".txt", ".docx"), japanese + ".docx");

  const std::string sjis(252, 'a');
  EXPECT_EQ(ChangeFileExt(sjis + "." + Hyou + Hyou, "." + Hyou + Hyou, WindowsSjis),
            sjis + "." + Hyou + Hyou);
}

}  // namespace
}  // namespace qorvinta
