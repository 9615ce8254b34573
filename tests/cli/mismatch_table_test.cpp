#include "cli/mismatch_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/file_type_table.h"
#include "tests/cli/cli_runner.h"
#include "tests/cli/kind_fixtures.h"
#include "tests/support/byte_fixtures.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_mime_database.h"

namespace qorvinta {
namespace {

using testing::BinaryBytes;
using testing::Bytes;
using testing::CompoundBytes;
using testing::Placed;
using testing::ProcessResult;
using testing::RunProgram;
using testing::TempDir;
using testing::TestMimeDatabase;
using testing::TextBytes;

// The database the rule is tested against: a few types with globs, magic, subclasses and an
// alias, standing for what shared-mime-info ships.
constexpr char TestTypes[] = R"(
  <mime-type type="text/plain"><comment>plain text</comment><glob pattern="*.txt"/></mime-type>
  <mime-type type="text/vnd.graphviz"><comment>Graphviz</comment>
    <sub-class-of type="text/plain"/><glob pattern="*.dot"/></mime-type>
  <mime-type type="application/msword-template"><comment>Word template</comment>
    <sub-class-of type="application/msword"/><glob pattern="*.dot"/></mime-type>
  <mime-type type="application/msword"><comment>Word</comment><glob pattern="*.doc"/></mime-type>
  <mime-type type="application/vnd.ms-excel"><comment>Excel</comment>
    <glob pattern="*.xls"/></mime-type>
  <mime-type type="application/zip"><comment>ZIP</comment><glob pattern="*.zip"/>
    <magic><match type="string" offset="0" value="PK\003\004"/></magic></mime-type>
  <mime-type type="application/vnd.openxmlformats-officedocument.wordprocessingml.template">
    <comment>Word 2007 template</comment><sub-class-of type="application/zip"/>
    <glob pattern="*.dotx"/></mime-type>
  <mime-type type="image/gif"><comment>GIF</comment><glob pattern="*.gif"/>
    <magic><match type="string" offset="0" value="GIF8"/></magic></mime-type>
  <mime-type type="image/jpeg"><comment>JPEG</comment><glob pattern="*.jpg"/></mime-type>
  <mime-type type="image/png"><comment>PNG</comment><glob pattern="*.png"/></mime-type>
  <mime-type type="image/x-ms-bmp"><comment>BMP</comment><alias type="image/bmp"/>
    <glob pattern="*.bitmap"/></mime-type>
  <mime-type type="application/x-ms-dos-executable"><comment>DOS program</comment>
    <glob pattern="*.exe"/><magic><match type="string" offset="0" value="MZ"/></magic>
  </mime-type>
  <mime-type type="application/pdf"><comment>PDF</comment><glob pattern="*.pdf"/>
    <magic><match type="string" offset="0" value="%PDF-"/></magic></mime-type>
  <mime-type type="application/x-trash"><comment>backup</comment><glob pattern="*.bak"/>
  </mime-type>
  <mime-type type="application/octet-stream"><comment>binary</comment>
    <glob pattern="*.bin"/></mime-type>
  <mime-type type="application/x-gif-album"><comment>album of GIF pictures</comment>
    <glob pattern="*.album"/><magic priority="60"><match type="string" offset="0" value="GIF8"/>
    </magic></mime-type>
  <mime-type type="audio/x-pack"><comment>packed audio</comment>
    <glob pattern="*.pack" weight="60"/></mime-type>
  <mime-type type="application/x-pack-archive"><comment>pack archive</comment>
    <sub-class-of type="application/zip"/><glob pattern="*.pack"/></mime-type>
  <mime-type type="application/x-x509-ca-cert"><comment>certificate</comment>
    <glob pattern="*.pem"/></mime-type>
  <mime-type type="video/mp2t"><comment>MPEG-2 transport stream</comment>
    <glob pattern="*.ts"/></mime-type>
  <mime-type type="text/vnd.qt.linguist"><comment>Qt translation</comment>
    <sub-class-of type="text/plain"/><glob pattern="*.ts"/></mime-type>
)";

// Which names of a tree of files --mismatch lists, with the database's answers pinned by
// the test database: the program runs as a child that sees no other.
TEST(MismatchTableTest, NamesThatAreProvablyWrongForTheirKind) {
  const TestMimeDatabase database(TestTypes);
  if (!database.built()) GTEST_SKIP() << "update-mime-database (shared-mime-info) is missing";
  const Bytes text = TextBytes(40);
  const Bytes gif = Placed(BinaryBytes(40), 1, "GIF89a");
  const Bytes zip = Placed(BinaryBytes(40), 1, "PK\x03\x04");
  const Bytes jpeg = Placed(BinaryBytes(40), 7, "JFIF");
  const Bytes program = Placed(BinaryBytes(40), 1, "MZ");
  const Bytes bmp = Placed(BinaryBytes(40), 1, "BM");
  const Bytes word6 = Placed(BinaryBytes(2200), 2081, "Microsoft Word 6");
  const Bytes word97 = Placed(CompoundBytes(6000), 3000, "Microsoft Word");
  const Bytes excel97 = Placed(CompoundBytes(6000), 3000, "Microsoft Excel");
  const Bytes rupo = Placed(BinaryBytes(40), 1, "TOSHIBA");
  const Bytes other = BinaryBytes(40);
  const Bytes pdf_text = Placed(TextBytes(60), 1, "%PDF-1.4\n");
  struct Case {
    const char* name;
    const Bytes& bytes;
    bool listed;
  };
  const Case cases[] = {
      // Misnamed: an extension claimed by an unrelated type, or none for a binary kind.
      {"gif named.txt", gif, true},
      {"zip named.jpg", zip, true},
      {"excel named.doc", excel97, true},
      {"program named.txt", program, true},
      {"jpeg named.png", jpeg, true},
      {"word6 without extension", word6, true},
      {"text named.exe", text, true},
      {"word6 ending in a stop.", word6, true},
      {"gif named.mki", gif, true},     // claimed by the MAKI row only
      {"gif named.ts", gif, true},      // by two types, neither related
      {"rupo named.txt", rupo, true},   // the database has no type for Rupo
      {"text named.dotx", text, true},  // a ZIP-based format: a ZIP's signature is missing
      // Right: the row accepts the extension, in any case.
      {"report.DOC", word6, false},
      {"book.xls", excel97, false},
      {"LIB.DLL", program, false},
      {"picture.gif", gif, false},
      // Right: claimed by a subclass or an alias of the kind's type.
      {"graph.dot", text, false},      // text/vnd.graphviz, though the Word row claims .dot
      {"template.dotx", zip, false},   // a ZIP-based format
      {"picture.bitmap", bmp, false},  // image/x-ms-bmp, an alias of image/bmp
      {"strings.ts", text, false},     // one of two claims is a text type
      {"bundle.pack", zip, false},     // the better claim is unrelated, the other a ZIP format
      // Right: nobody claims the extension, or the claim says nothing of the bytes.
      {"pe-file.exe.debug", program, false},
      {"photo.jpg.bak", jpeg, false},
      {"LIB.bin", program, false},
      {"notes.md", text, false},
      // Text claimed by a format the table has no signature for: many are written in text.
      {"key.pem", text, false},
      // Right: the database's magic finds the claimed type in the bytes.
      {"paper.pdf", pdf_text, false},
      {"pictures.album", gif, false},
      // Text needs no extension; nor does a kind that has none of its own.
      {"Makefile", text, false},
      {"README", text, false},
      {"trailing.", text, false},
      {"document", rupo, false},
      // Other and unreadable are never wrong.
      {"blob.txt", other, false},
      {"blob.gif", other, false},
  };
  TempDir dir;
  std::string expected;
  for (const Case& c : cases) {
    const std::string path = dir.Write(c.name, c.bytes);
    if (c.listed) expected += path + "\n";
  }
  std::vector<std::string> args{"--mismatch", "--kind"};
  for (const Case& c : cases) args.push_back(dir.Name(c.name));
  const ProcessResult r = RunProgram(args, {.environment = database.Environment()});
  EXPECT_EQ(r.status, 0) << r.err;
  std::string listed;
  for (std::size_t at = 0; at < r.out.size();) {
    const std::size_t end = r.out.find('\n', at);
    const std::string line = r.out.substr(at, end - at);
    listed += line.substr(line.find('\t') + 1) + "\n";
    at = end + 1;
  }
  EXPECT_EQ(listed, expected);
}

// The misnamed files a user meets most are all listed and given the extension of their kind.
TEST(MismatchTableTest, MisnamedFilesAreFixed) {
  const TestMimeDatabase database(TestTypes);
  if (!database.built()) GTEST_SKIP() << "update-mime-database (shared-mime-info) is missing";
  TempDir dir;
  const std::pair<const char*, const char*> renames[] = {
      {"gif.txt", "gif.gif"},         {"zip.jpg", "zip.zip"},   {"excel.doc", "excel.xls"},
      {"program.txt", "program.exe"}, {"jpeg.png", "jpeg.jpg"}, {"word6", "word6.doc"},
      {"text.exe", "text.txt"},
  };
  dir.Write("gif.txt", Placed(BinaryBytes(40), 1, "GIF89a"));
  dir.Write("zip.jpg", Placed(BinaryBytes(40), 1, "PK\x03\x04"));
  dir.Write("excel.doc", Placed(CompoundBytes(6000), 3000, "Microsoft Excel"));
  dir.Write("program.txt", Placed(BinaryBytes(40), 1, "MZ"));
  dir.Write("jpeg.png", Placed(BinaryBytes(40), 7, "JFIF"));
  dir.Write("word6", Placed(BinaryBytes(2200), 2081, "Microsoft Word 6"));
  dir.Write("text.exe", TextBytes(40));
  std::filesystem::create_directory(dir.Name("tree"));
  for (const auto& [from, to] : renames) {
    std::filesystem::rename(dir.Name(from), dir.Name("tree/" + std::string(from)));
  }
  const ProcessResult r =
      RunProgram({"--fix", "--journal", dir.Name("journal"), "-r", dir.Name("tree")},
                 {.environment = database.Environment()});
  EXPECT_EQ(r.status, 0) << r.err;
  std::string expected;
  std::vector<std::pair<std::string, std::string>> sorted(std::begin(renames), std::end(renames));
  std::sort(sorted.begin(), sorted.end());
  for (const auto& [from, to] : sorted) {
    expected += dir.Name("tree/" + from) + " -> " + dir.Name("tree/" + to) + "\n";
    EXPECT_TRUE(std::filesystem::exists(dir.Name("tree/" + to))) << to;
  }
  EXPECT_EQ(r.out, expected);
  // Once fixed, nothing is listed.
  EXPECT_EQ(
      RunProgram({"--mismatch", "-r", dir.Name("tree")}, {.environment = database.Environment()})
          .out,
      "");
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
    // The list stands in the section's last paragraph; what comes before it is the rule.
    if (line == ".PP") {
      listed.clear();
      kinds = nullptr;
      continue;
    }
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
    EXPECT_GT(args.size(), 25u);
    const testing::ProcessResult r = testing::RunCli(args);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
  }
}

}  // namespace
}  // namespace qorvinta
