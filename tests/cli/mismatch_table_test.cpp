#include "cli/mismatch_table.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/file_type_table.h"
#include "tests/cli/cli_runner.h"
#include "tests/cli/kind_fixtures.h"
#include "tests/support/temp_dir.h"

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

// The extensions the manual page's EXTENSIONS section names for each kind. The section
// names a format ("Word", "JPEG", ...), then its extensions in .B and .BR lines.
std::map<KindCode, std::set<std::string>> ExtensionsTheManualLists(const std::string& page,
                                                                   const std::string& section) {
  const std::map<std::string, std::vector<KindCode>> formats = {
      {"Word", {101, 112}}, {"Excel", {102, 113}}, {"BMP", {103}},  {"MZ", {105}},  {"LZH", {106}},
      {"JPEG", {107}},      {"GIF", {108}},        {"MAKI", {109}}, {"ZIP", {110}}, {"CAB", {111}},
  };
  const auto ascii_words = [](const std::string& line) {
    std::vector<std::string> words;
    for (std::size_t i = 0; i < line.size();) {
      const auto alnum = [&](std::size_t at) {
        const char c = line[at];
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
      };
      if (!alnum(i)) {
        ++i;
        continue;
      }
      const std::size_t start = i;
      while (i < line.size() && alnum(i)) ++i;
      words.push_back(line.substr(start, i - start));
    }
    return words;
  };
  std::map<KindCode, std::set<std::string>> listed;
  std::ifstream in(page);
  bool inside = false;
  const std::vector<KindCode>* kinds = nullptr;
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with(".SH ")) {
      inside = line == ".SH " + section;
      continue;
    }
    if (!inside) continue;
    if (line == ".PP") break;  // what follows is about the kinds without a signature
    if (line.starts_with(".B ") || line.starts_with(".BR ")) {
      for (const std::string& word : ascii_words(line.substr(line.find(' ')))) {
        if (kinds == nullptr) continue;
        for (const KindCode kind : *kinds) listed[kind].insert(word);
      }
      continue;
    }
    // A line of text names the format of the lines that follow, if it names one.
    for (const std::string& word : ascii_words(line)) {
      if (const auto it = formats.find(word); it != formats.end()) kinds = &it->second;
    }
  }
  return listed;
}

// A file of every kind under each extension the manual pages say the kind accepts: none of
// them is listed as a mismatch.
TEST(MismatchTableTest, EveryExtensionTheManualListsIsAccepted) {
  const testing::Locale english("C.UTF-8");
  testing::TempDir dir;
  std::map<KindCode, std::string> content;
  for (const testing::KindFile& file : testing::WriteOneFileOfEachKind(dir)) {
    content[file.kind] = testing::ReadText(file.path);
  }
  const std::string source = QORVINTA_SOURCE_DIR;
  const std::pair<std::string, std::string> pages[] = {
      {source + "/man/man1/qorvinta-identify.1", "EXTENSIONS"},
      {source + "/man/ja/man1/qorvinta-identify.1", "拡張子"},
  };
  for (const auto& [page, section] : pages) {
    SCOPED_TRACE(page);
    const auto listed = ExtensionsTheManualLists(page, section);
    ASSERT_EQ(listed.size(), 12u);  // every kind with a signature but Rupo
    std::vector<std::string> args = {"--mismatch", "--kind"};
    for (const auto& [kind, extensions] : listed) {
      ASSERT_FALSE(extensions.empty()) << kind;
      for (const std::string& extension : extensions) {
        args.push_back(dir.Write(std::to_string(kind) + "." + extension, content.at(kind)));
      }
    }
    EXPECT_GT(args.size(), 40u);
    const testing::ProcessResult r = testing::RunCli(args);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
  }
}

}  // namespace
}  // namespace qorvinta
