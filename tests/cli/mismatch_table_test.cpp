#include "cli/mismatch_table.h"

#include <gtest/gtest.h>

#include "engine/file_type_table.h"

namespace qorvinta {
namespace {

TEST(MismatchTableTest, NamesThatAgreeOrDisagreeWithTheirKind) {
  struct Case {
    const char* name;
    KindCode kind;
    bool mismatch;
  };
  const Case cases[] = {
      // Kinds with a signature accept only the extensions of their row, in any case.
      {"report.doc", 101, false},
      {"REPORT.DOT", 112, false},
      {"report.txt", 101, true},
      {"report", 112, true},
      {"report.", 101, true},
      {"book.xls", 102, false},
      {"book.XLA", 113, false},
      {"book.doc", 113, true},
      {"image.dib", 103, false},
      {"image.jpg", 103, true},
      {"LIB.DLL", 105, false},
      {"screen.scr", 105, false},
      {"setup.bin", 105, true},
      {"archive.lha", 106, false},
      {"photo.JFIF", 107, false},
      {"photo.jpe", 107, false},
      {"photo.png", 107, true},
      {"anim.gif", 108, false},
      {"picture.mki", 109, false},
      {"picture.gif", 109, true},
      {"sheet.xlsx", 110, false},
      {"book.epub", 110, false},
      {"model.3mf", 110, false},
      {"app.apk", 110, false},
      {"data.tar", 110, true},
      {"setup.cab", 111, false},
      {"setup.zip", 111, true},
      // Text and Rupo: no extension, or one that no other kind claims.
      {"README", 1, false},
      {"notes.md", 1, false},
      {"a.py", 1, false},
      {"notes.txt", 1, false},
      {"NOTES.TXT", 1, false},
      {"photo.jpg", 1, true},
      {"letter.docx", 1, true},
      {"trailing.", 1, false},
      {"document", 104, false},
      {"document.jdw", 104, false},
      {"document.txt", 104, true},
      {"document.doc", 104, true},
      // Other: any claimed extension is a false claim.
      {"blob", 0, false},
      {"blob.dat", 0, false},
      {"blob.txt", 0, true},
      {"blob.exe", 0, true},
      {"blob.ZIP", 0, true},
      // Unreadable: never listed.
      {"locked.txt", -1, false},
      {"locked.jpg", -1, false},
      // Only the last component counts.
      {"photos.jpg/notes", 1, false},
      {"old.dir/report", 101, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ExtensionMismatches(c.name, c.kind), c.mismatch) << c.name << " " << c.kind;
  }
}

// The extension the change-extension command gives a kind is one the kind accepts, so a
// fixed file is never listed again.
TEST(MismatchTableTest, EveryKindAcceptsTheExtensionItIsGiven) {
  for (const KindRow& row : KindTable) {
    if (row.extension.empty()) continue;
    const std::string fixed = "file." + std::string(row.extension);
    EXPECT_FALSE(ExtensionMismatches(fixed, row.code)) << row.code;
  }
}

// No extension belongs to two kinds that differ in their bytes but share a name.
TEST(MismatchTableTest, AnExtensionBelongsToOneFormat) {
  for (const KindRow& a : KindTable) {
    for (const KindRow& b : KindTable) {
      if (&a == &b || a.extension == b.extension) continue;
      for (std::string_view x : a.accepted) {
        for (std::string_view y : b.accepted) EXPECT_NE(x, y) << a.code << " " << b.code;
      }
    }
  }
}

}  // namespace
}  // namespace qorvinta
