/*
 * Tests the library's C interface from the outside, checking kinds, error results, name tables and
 * the call that takes many names at once. One shared list pairs contents with the kind expected of
 * them, and the same bytes go in as memory, as a named file, as a positioned descriptor and
 * through a pipe, so that the routes are held to one answer. The fixture for many names spreads
 * that list over several folders and keeps the names, the pointers to them and the expected
 * results in step by index. Tests that depend on the environment or on permissions run their calls
 * in a child process.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <qorvinta.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/file_type_table.h"
#include "engine/kind_sentences.h"
#include "tests/support/byte_fixtures.h"
#include "tests/support/child_process.h"
#include "tests/support/pipe_feed.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_mime_database.h"

namespace qorvinta {
namespace {

using testing::BinaryBytes;
using testing::Bytes;
using testing::CompoundBytes;
using testing::PipeFeed;
using testing::Placed;
using testing::TempDir;
using testing::TestMimeDatabase;
using testing::TextBytes;

// The what text only labels a failing case in the trace. The kind is the plain code expected from
// whichever entry point reads the bytes.
struct BytesCase {
  const char* what;
  Bytes bytes;
  int kind;
};

// Contents whose kinds take different roads through the engine: the text rule, its BMP
// exception, a fixed-offset row, the highest row winning, and the compound-file scan.
std::vector<BytesCase> BytesCases() {
  // Placed counts positions from 1, so BM stands on the first two bytes here. In the same way the
  // 15 letters of "Microsoft Excel" placed at 2986 end exactly on byte 3000 of the contents.
  Bytes bmp_text = Placed(TextBytes(1000), 1, "BM");
  // Two zero bytes in the middle keep the contents from being text throughout, while the other 998
  // bytes still leave them mostly text. The case expects 103 and not the text kind 1.
  bmp_text[500] = 0;
  bmp_text[501] = 0;
  // The compound cases differ mainly in where the marker stands. At 3000 of 9000 bytes it is found
  // and gives 113, but at 100, or filling the last 15 bytes, it is not and the kind falls back to
  // 0. With both markers present, Word at 3000 decides over Excel at 7000.
  return {
      {"empty", {}, 0},
      {"text", TextBytes(100), 1},
      {"binary", BinaryBytes(100), 0},
      {"BM in mostly text", bmp_text, 103},
      {"MZ with JFIF", Placed(Placed(BinaryBytes(60), 1, "MZ"), 7, "JFIF"), 107},
      {"zip", Placed(BinaryBytes(60), 1, "PK\x03\x04"), 110},
      {"excel in a compound file", Placed(CompoundBytes(9000), 3000, "Microsoft Excel"), 113},
      {"word marker past the first chunk",
       Placed(Placed(CompoundBytes(9000), 3000, "Microsoft Word"), 7000, "Microsoft Excel"), 112},
      {"marker in the last 15 bytes", Placed(CompoundBytes(3000), 2986, "Microsoft Excel"), 0},
      {"marker before the scan start", Placed(CompoundBytes(3000), 100, "Microsoft Excel"), 0},
      {"compound file that ends before the scan start", CompoundBytes(2000), 0},
  };
}

TEST(LibraryIdentify, BytesAndTheSameBytesInAFileGiveOneKind) {
  TempDir dir;
  for (const BytesCase& c : BytesCases()) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(qorvinta_identify_bytes(c.bytes.data(), c.bytes.size()), c.kind);
    EXPECT_EQ(qorvinta_identify(dir.Write("file", c.bytes).c_str()), c.kind);
  }
}

// A descriptor is read from where it stands, whether a file or a pipe.
TEST(LibraryIdentify, DescriptorsGiveTheKindOfTheBytesFromTheirPosition) {
  TempDir dir;
  for (const BytesCase& c : BytesCases()) {
    SCOPED_TRACE(c.what);
    // Five foreign bytes go in front and the descriptor is set just behind them. A reader that
    // went back to the start would find each signature five bytes too late. For the empty case the
    // position is already the end of the file, and the kind is still 0.
    Bytes shifted = c.bytes;
    shifted.insert(shifted.begin(), 5, 0x01);
    const int fd = ::open(dir.Write("file", shifted).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::lseek(fd, 5, SEEK_SET), 5);
    EXPECT_EQ(qorvinta_identify_fd(fd), c.kind);
    ::close(fd);
    // A pipe cannot be seeked, so this passes only if identification manages with reading forward.
    const PipeFeed pipe(c.bytes);
    EXPECT_EQ(qorvinta_identify_fd(pipe.read_end()), c.kind);
  }
  // A number that cannot be a descriptor is an argument error, whereas an open descriptor that
  // refuses reading gives the unreadable kind.
  EXPECT_EQ(qorvinta_identify_fd(-1), QORVINTA_ERROR_ARGUMENT);
  // Open, but not for reading.
  const int write_only = ::open(dir.Write("w", TextBytes(5)).c_str(), O_WRONLY | O_CLOEXEC);
  EXPECT_EQ(qorvinta_identify_fd(write_only), QORVINTA_KIND_UNREADABLE);
  ::close(write_only);
}

// The flags change nothing of the kind; no guess is made without QORVINTA_GUESS or for a kind
// other than 0, and unknown flags are refused.
TEST(LibraryIdentify, FlagsAndGuessesWithoutTheDatabase) {
  TempDir dir;
  const Bytes gif = Placed(BinaryBytes(60), 1, "GIF89a");
  const std::string path = dir.Write("picture", gif);
  // Filled with non-null text beforehand, so that the null pointers seen afterwards must have been
  // written by the call.
  qorvinta_guess guess{"x", "x"};
  EXPECT_EQ(qorvinta_identify_with(path.c_str(), QORVINTA_GUESS, &guess), 108);
  EXPECT_EQ(guess.mime, nullptr);
  EXPECT_EQ(guess.description, nullptr);
  // Filled again, because the call before left nulls that would hide a call which never touches
  // the guess. This time the kind is 0 and the missing flag alone rules out a guess.
  guess = {"x", "x"};
  EXPECT_EQ(qorvinta_identify_bytes_with(BinaryBytes(9).data(), 9, 0, &guess), 0);
  EXPECT_EQ(guess.mime, nullptr);
  // Without the guess flag the place for the guess may be null.
  EXPECT_EQ(qorvinta_identify_with(path.c_str(), 0, nullptr), 108);
  EXPECT_EQ(qorvinta_identify_with(path.c_str(), 2, &guess), QORVINTA_ERROR_ARGUMENT);
  EXPECT_EQ(qorvinta_identify_with(nullptr, 0, &guess), QORVINTA_ERROR_ARGUMENT);
  EXPECT_EQ(qorvinta_identify_with(dir.Name("gone").c_str(), QORVINTA_GUESS, &guess),
            QORVINTA_ERROR_MISSING);
  EXPECT_EQ(qorvinta_identify_bytes_with(nullptr, 1, 0, &guess), QORVINTA_ERROR_ARGUMENT);
  EXPECT_EQ(qorvinta_identify_fd_with(-1, QORVINTA_GUESS, &guess), QORVINTA_ERROR_ARGUMENT);
  // Descriptor 0 is a possible number, unlike the -1 above, so the argument error here has to come
  // from the unknown flag 4.
  EXPECT_EQ(qorvinta_identify_fd_with(0, 4, &guess), QORVINTA_ERROR_ARGUMENT);
}

// What QORVINTA_GUESS gives, from a database of the test's own: in a child process, which
// reads no other.
TEST(LibraryIdentify, GuessFromTheSharedMimeDatabase) {
  // One type is known only by its first bytes and the other only by its name pattern, so each
  // answer below shows which of the two was used.
  const TestMimeDatabase database(R"(
    <mime-type type="image/png"><comment>PNG image</comment>
      <comment xml:lang="ja">PNG 画像</comment>
      <magic><match type="string" offset="0" value="\x89PNG"/></magic></mime-type>
    <mime-type type="application/x-qorvinta-sample"><comment>sample data</comment>
      <glob pattern="*.qsm"/></mime-type>)");
  if (!database.built()) GTEST_SKIP() << "update-mime-database (shared-mime-info) is missing";
  TempDir dir;
  const Bytes png = Placed(BinaryBytes(60), 1, "\x89PNG");
  const std::string sample = dir.Write("values.qsm", BinaryBytes(60));
  auto environment = database.Environment();
  // Chooses the Japanese comment of the PNG type, which is why the expected description is not
  // "PNG image".
  environment.emplace_back("LANGUAGE", "ja");
  const testing::ProcessResult r = testing::RunChild(
      [&] {
        std::string said;
        // One guess serves all three calls, so its fields must be read before the next call
        // overwrites them.
        qorvinta_guess guess{};
        said += std::to_string(
            qorvinta_identify_bytes_with(png.data(), png.size(), QORVINTA_GUESS, &guess));
        // Kept apart from the statement with the call, since the operands of + have no fixed order
        // and the fields could be read before they are filled. A null becomes "-" because adding a
        // null pointer to a string is undefined.
        said += std::string(" ") + (guess.mime ? guess.mime : "-") + " " +
                (guess.description ? guess.description : "-") + "\n";
        // The contents match no magic in the database, so the type can come only from the .qsm
        // ending.
        said += std::to_string(qorvinta_identify_with(sample.c_str(), QORVINTA_GUESS, &guess));
        said += std::string(" ") + (guess.mime ? guess.mime : "-") + "\n";
        // A pipe offers no file name, which leaves the bytes as the only ground for the guess.
        const PipeFeed feed(png);
        said += std::to_string(qorvinta_identify_fd_with(feed.read_end(), QORVINTA_GUESS, &guess));
        said += std::string(" ") + (guess.mime ? guess.mime : "-") + "\n";
        return std::fwrite(said.data(), 1, said.size(), stdout) == said.size() ? 0 : 1;
      },
      {.environment = environment});
  EXPECT_EQ(r.status, 0) << r.failure;
  const std::string& said = r.out;
  EXPECT_EQ(said, "0 image/png PNG 画像\n0 application/x-qorvinta-sample\n0 image/png\n");
}

// A null pointer of size 0 stands for empty contents and gets an ordinary kind; with any size
// claimed it is an argument error.
TEST(LibraryIdentify, NullBytesOnlyWhenEmpty) {
  EXPECT_EQ(qorvinta_identify_bytes(nullptr, 0), QORVINTA_KIND_OTHER);
  EXPECT_EQ(qorvinta_identify_bytes(nullptr, 1), QORVINTA_ERROR_ARGUMENT);
}

TEST(LibraryIdentify, NamesOfNoFileSayWhy) {
  TempDir dir;
  const std::string fifo = dir.Name("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string file = dir.Write("plain", TextBytes(10));
  // A path that goes on below a plain file counts as missing, just like a name that does not exist
  // or an empty one.
  struct Case {
    std::string name;
    int result;
  } cases[] = {
      {"", QORVINTA_ERROR_MISSING},
      {dir.Name("nothing"), QORVINTA_ERROR_MISSING},
      {file + "/below-a-file", QORVINTA_ERROR_MISSING},
      {dir.path().string(), QORVINTA_ERROR_FOLDER},
      {fifo, QORVINTA_ERROR_SPECIAL},  // would block if it were opened
      {"/dev/null", QORVINTA_ERROR_SPECIAL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(qorvinta_identify(c.name.c_str()), c.result);
  }
  // Null is a wrong argument, while the empty string above is merely a name with no file.
  EXPECT_EQ(qorvinta_identify(nullptr), QORVINTA_ERROR_ARGUMENT);
}

TEST(LibraryIdentify, UnsearchableFolderIsNoAccessAndUnreadableFileIsKindMinusOne) {
  TempDir dir;
  const std::filesystem::path closed = dir.path() / "closed";
  std::filesystem::create_directory(closed);
  // Written before the folder loses its permissions, as an unprivileged owner could not create it
  // afterwards.
  dir.Write("closed/inside", TextBytes(10));
  ::chmod(closed.c_str(), 0);
  const std::string locked = dir.Write("locked", TextBytes(10));
  ::chmod(locked.c_str(), 0);
  ::chmod(dir.path().c_str(), 0755);
  // The folder above was opened to 0755 so that another user can get as far as the two names under
  // test.
  const std::string inside = (closed / "inside").string();
  // Root passes over permission bits, so the calls have to run without privileges to be refused at
  // all.
  EXPECT_EQ(testing::RunUnprivileged([&] {
              return qorvinta_identify(inside.c_str()) == QORVINTA_ERROR_NO_ACCESS &&
                             qorvinta_identify(locked.c_str()) == QORVINTA_KIND_UNREADABLE
                         ? 0
                         : 1;
            }),
            0);
}

// The C API hands out the kind table's facts as C strings that live as long as the library.
TEST(LibraryTables, EveryKindHasTheNamesOfItsRow) {
  // EXPECT_STREQ tells null from an empty string, so a row with an empty name must still give ""
  // and not null.
  for (const KindRow& row : KindTable) {
    SCOPED_TRACE(row.code);
    EXPECT_STREQ(qorvinta_kind_label(row.code), std::string(row.label).c_str());
    EXPECT_STREQ(qorvinta_kind_mime_type(row.code), std::string(row.mime).c_str());
    EXPECT_STREQ(qorvinta_kind_extension(row.code), std::string(row.extension).c_str());
    EXPECT_STREQ(qorvinta_kind_sentence(row.code), std::string(IdentifySentence(row.code)).c_str());
  }
}

TEST(LibraryTables, KindCodesAreThoseOfTheTableInOrder) {
  // A null array of length 0 only asks for the count, which lets a caller size its array first.
  EXPECT_EQ(qorvinta_kind_codes(nullptr, 0), KindTable.size());
  std::vector<int> codes(KindTable.size() + 2, 12345);
  ASSERT_EQ(qorvinta_kind_codes(codes.data(), codes.size()), KindTable.size());
  for (std::size_t i = 0; i < KindTable.size(); ++i) EXPECT_EQ(codes[i], KindTable[i].code) << i;
  EXPECT_EQ(codes[KindTable.size()], 12345);  // nothing past the last code

  // A short array gets the first codes and nothing beyond its end.
  std::vector<int> first(4, 12345);
  // The result is the full count of kinds even though only three codes fit, so a caller can notice
  // that its array was too short.
  EXPECT_EQ(qorvinta_kind_codes(first.data(), 3), KindTable.size());
  EXPECT_EQ(first, (std::vector<int>{-1, 0, 1, 12345}));
}

TEST(LibraryTables, CodesThatAreNoKindHaveNoNames) {
  // 65646 is 110 plus 65536: it must not wrap around to a kind.
  for (const int code : {-6, -2, 2, 100, 114, 65646, -65537}) {
    // -65537 is -1 less 65536, so cut to 16 bits it would turn into -1, which is a kind.
    SCOPED_TRACE(code);
    EXPECT_EQ(qorvinta_kind_label(code), nullptr);
    EXPECT_EQ(qorvinta_kind_mime_type(code), nullptr);
    EXPECT_EQ(qorvinta_kind_extension(code), nullptr);
    EXPECT_EQ(qorvinta_kind_sentence(code), nullptr);
  }
}

TEST(LibraryTables, ErrorWords) {
  EXPECT_STREQ(qorvinta_error_word(QORVINTA_ERROR_MISSING), "missing");
  EXPECT_STREQ(qorvinta_error_word(QORVINTA_ERROR_FOLDER), "folder");
  EXPECT_STREQ(qorvinta_error_word(QORVINTA_ERROR_SPECIAL), "special");
  EXPECT_STREQ(qorvinta_error_word(QORVINTA_ERROR_NO_ACCESS), "no-access");
  EXPECT_STREQ(qorvinta_error_word(QORVINTA_ERROR_ARGUMENT), "argument");
  // -1 is the code of a kind and not of an error, so it has no error word.
  EXPECT_EQ(qorvinta_error_word(-1), nullptr);
  EXPECT_EQ(qorvinta_error_word(-7), nullptr);
}

// Many names over several folders, each kind of the cases with a few errors between.
class LibraryIdentifyMany : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::vector<BytesCase> contents = BytesCases();
    for (int folder = 0; folder < 7; ++folder) {
      const std::string sub = "d" + std::to_string(folder);
      std::filesystem::create_directory(dir.path() / sub);
      for (std::size_t i = 0; i < 40; ++i) {
        // Adding the folder number shifts the start of the list: f0 is the empty case in d0 and
        // the text case in d1.
        const BytesCase& c = contents[(i + folder) % contents.size()];
        names.push_back(dir.Write(sub + "/f" + std::to_string(i), c.bytes));
        expected.push_back(c.kind);
        // True for 0, 13, 26 and 39, so each folder adds 40 files and 8 errors, 48 names, and the
        // seven folders make 336.
        if (i % 13 == 0) {
          names.push_back(dir.Name(sub + "/missing" + std::to_string(i)));
          expected.push_back(QORVINTA_ERROR_MISSING);
          names.push_back(dir.Name(sub));
          expected.push_back(QORVINTA_ERROR_FOLDER);
        }
      }
    }
    // Taken only once names is complete, because a growing vector moves its strings and would
    // leave earlier pointers dangling.
    for (const std::string& name : names) pointers.push_back(name.c_str());
  }

  TempDir dir;
  std::vector<std::string> names;
  // Points into the strings of names, which must not change after SetUp.
  std::vector<const char*> pointers;
  std::vector<int> expected;
};

TEST_F(LibraryIdentifyMany, KeepsTheOrderOnAnyNumberOfThreads) {
  for (const unsigned jobs : {1u, 3u, 16u, 0u}) {
    SCOPED_TRACE(jobs);
    std::vector<int> results(names.size(), 12345);
    // The call returns 0 although some names are missing or folders; those errors show only in
    // their own results. A job count of 0 is accepted too.
    EXPECT_EQ(qorvinta_identify_many(pointers.data(), pointers.size(), jobs, results.data()), 0);
    EXPECT_EQ(results, expected);
  }
}

TEST_F(LibraryIdentifyMany, NullNameIsReportedAndTheOthersStillIdentified) {
  // The order in d0 is f0, missing0, the folder itself, f1, f2, f3, so index 5 is f3 and its
  // expected 103 gives way to the argument error.
  pointers[5] = nullptr;
  expected[5] = QORVINTA_ERROR_ARGUMENT;
  std::vector<int> results(names.size(), 12345);
  // Unlike a missing file, a null name also changes the result of the whole call.
  EXPECT_EQ(qorvinta_identify_many(pointers.data(), pointers.size(), 4, results.data()),
            QORVINTA_ERROR_ARGUMENT);
  EXPECT_EQ(results, expected);
}

TEST(LibraryIdentifyManyArguments, NullArraysOnlyForNoNames) {
  int result = 0;
  // A valid array of one name, so that the last call can fail only for its null results.
  const char* name = "/dev/null";
  EXPECT_EQ(qorvinta_identify_many(nullptr, 0, 0, nullptr), 0);
  EXPECT_EQ(qorvinta_identify_many(nullptr, 1, 0, &result), QORVINTA_ERROR_ARGUMENT);
  EXPECT_EQ(qorvinta_identify_many(&name, 1, 0, nullptr), QORVINTA_ERROR_ARGUMENT);
}

}  // namespace
}  // namespace qorvinta
