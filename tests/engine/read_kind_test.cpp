/*
 * Checks how ReadKind turns a file's bytes into a kind code, on files held in memory by
 * FakeFileReader. In the three parameterized suites a function builds the bytes, KindOf runs
 * ReadKind on them, and the result is compared with the expected code. The suites reflect the
 * order of the decision: the share of text bytes in the 2500-byte head, then signatures at fixed
 * offsets, then a scan for markers in files with the compound magic. The tests at the end count
 * opens and reads, inject failures, and set what was known of a file before it was opened.
 */
#include "engine/read_kind.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "tests/support/byte_fixtures.h"
#include "tests/support/fake_file_reader.h"

namespace qorvinta {
namespace {

using testing::BinaryBytes;
using testing::Bytes;
using testing::CompoundBytes;
using testing::FakeFileReader;
using testing::Placed;
using testing::Put;
using testing::TextBytes;
using namespace std::string_view_literals;

// Each call also checks that ReadKind closed the file. Pass reads to learn how many reads it took.
KindCode KindOf(const Bytes& bytes, int* reads = nullptr) {
  FakeFileReader files;
  files.files["f"] = bytes;
  const KindCode kind = ReadKind(files, "f");
  EXPECT_FALSE(files.is_open);
  if (reads) *reads = files.reads;
  return kind;
}

// Text bytes with `non_text` zero bytes at the end.
Bytes MostlyText(std::size_t size, std::size_t non_text, std::string_view start = "") {
  Bytes b = TextBytes(size);
  // Fills backwards from the last byte; non_text must not exceed size, or the unsigned index wraps
  // around.
  for (std::size_t i = 0; i < non_text; ++i) b[size - 1 - i] = 0;
  // Offsets given to Put count from 1, so start overwrites the first bytes, including zeros
  // already placed there.
  if (!start.empty()) Put(b, 1, start);
  return b;
}

struct Case {
  const char* what;
  // Being a function, it builds the file when the test runs, not when the suites are registered.
  std::function<Bytes()> bytes;
  KindCode kind;
};

class ReadKindCases : public ::testing::TestWithParam<Case> {};

TEST_P(ReadKindCases, DecidesTheKind) {
  EXPECT_EQ(KindOf(GetParam().bytes()), GetParam().kind);
}

// GoogleTest finds this function by its name and argument type; without it a failure would show
// the struct's raw bytes.
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.what;
}

// The text becomes part of the test's name, so within a suite it must be unique and hold only
// letters, digits and underscores.
std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
  return info.param.what;
}

// Text needs a share of over 95%: 19 of 20 bytes is exactly 95% and gives other, 20 of 21 is 95.2%
// and gives text. A file that starts with BM needs more: with 999 text bytes in 1000 it is still
// text, but with 998 the signature wins.
INSTANTIATE_TEST_SUITE_P(
    TextRatio, ReadKindCases,
    ::testing::Values(
        Case{"EmptyFileIsOther", [] { return Bytes{}; }, 0},
        Case{"TwoByteBmIsText",
             [] {
               return Bytes{'B', 'M'};
             },
             1},
        Case{"Bm1000WithOneNonTextIsText", [] { return MostlyText(1000, 1, "BM"); }, 1},
        Case{"Bm1000WithTwoNonTextIsBmp", [] { return MostlyText(1000, 2, "BM"); }, 103},
        Case{"Bm1000WithFiftyNonTextIsBmp", [] { return MostlyText(1000, 50, "BM"); }, 103},
        Case{"ExactlyNinetyFivePercentIsOther", [] { return MostlyText(20, 1); }, 0},
        Case{"JustOverNinetyFivePercentIsText", [] { return MostlyText(21, 1); }, 1},
        Case{"MzWithOnlyPrintableIsText",
             [] {
               // Line ends count as text, so the whole file is text and MZ does not decide.
               Bytes b = TextBytes(300);
               b[40] = '\r';
               b[41] = '\n';
               return Put(b, 1, "MZ");
             },
             1},
        Case{"FivePercentTabsIsOther",
             [] {
               Bytes b = TextBytes(100);
               // Tabs at indexes 0, 20, 40, 60 and 80 leave 95 text bytes of 100, which is not
               // over 95%.
               for (int i = 0; i < 5; ++i) b[static_cast<std::size_t>(i * 20)] = '\t';
               return b;
             },
             0},
        Case{"OnlyHeadCounts",
             [] {
               Bytes b = TextBytes(2500);
               b.resize(10000, 0);  // never read: the head is all text
               return b;
             },
             1},
        Case{"TextWithCompoundMagicIsTextAndNotScanned",
             [] {
               // The eight magic bytes barely change the head's share of text. Text is decided
               // before the compound scan, so the marker at 3000, which would otherwise give 113,
               // is not looked for.
               Bytes b = TextBytes(5000);
               Put(b, 1, testing::CompoundMagic);
               return Put(b, 3000, "Microsoft Excel");
             },
             1},
        Case{"ShiftJisTextIsText",
             [] {
               Bytes b;
               // None of the four byte values is below 32, so all 400 bytes count as text.
               for (int i = 0; i < 100; ++i) b.insert(b.end(), {0x95, 0x5C, 0x82, 0xA0});
               return b;
             },
             1}),
    CaseName);

INSTANTIATE_TEST_SUITE_P(
    Signatures, ReadKindCases,
    ::testing::Values(Case{"MzThenJfifHigherRowWins",
                           [] {
                             // MZ fills bytes 1 and 2 and JFIF bytes 7 to 10, so rows 5 and 7 both
                             // match, and 107 is expected over 105.
                             Bytes b = BinaryBytes(100);
                             Put(b, 1, "MZ");
                             return Put(b, 7, "JFIF");
                           },
                           107},
                      Case{"MzThenLh5HigherRowWins",
                           [] {
                             Bytes b = BinaryBytes(100);
                             Put(b, 1, "MZ");
                             return Put(b, 4, "lh5");
                           },
                           106},
                      Case{"Lh5WhateverTheFirstThreeBytes",
                           [] {
                             Bytes b = BinaryBytes(50);
                             Put(b, 1, "\xff\xfe\x00");
                             return Put(b, 4, "lh5");
                           },
                           106},
                      Case{"GifIs108", [] { return Placed(BinaryBytes(64), 1, "GIF89a"); }, 108},
                      Case{"WordSixInCompoundFileIsNotScanned",
                           [] {
                             // The fixed match at 2081 settles the kind as 101. A scan would find
                             // the Word and Excel markers in the same chunk and give 113.
                             Bytes b = CompoundBytes(10000);
                             Put(b, 2081, "Microsoft Word 6");
                             return Put(b, 3000, "Microsoft Excel");
                           },
                           101},
                      Case{"ScanMarkerAtFixedOffsetWithoutMagicIsOther",
                           [] { return Placed(BinaryBytes(5000), 2081, "Microsoft Excel"); }, 0},
                      Case{"ShortFileNeverMatchesWhateverCameBefore",
                           [] {
                             // Two of three bytes are text, about 67%, so the file is not text,
                             // and the four-byte ZIP signature cannot fit in it.
                             return Bytes{'P', 'K', 3};
                           },
                           0},
                      Case{"LowerCaseIsNoMatch", [] { return Placed(BinaryBytes(64), 1, "mz"); },
                           0}),
    CaseName);

// A file as its first bytes show it: the bytes written out, then non-text filler (0x01) up to
// `size` bytes, so that no text rule decides.
Bytes Head(std::string_view start, std::size_t size = 64) {
  // A start that contains zero bytes needs the sv suffix, since a plain literal would end at the
  // first zero. It must also stay short against size: ten text bytes in 64 are 16%, far below the
  // text limit.
  return Placed(BinaryBytes(size), 1, start);
}

// `marker` at the 1-based offset of a non-text file of `size` bytes.
Bytes At(std::size_t offset, std::string_view marker, std::size_t size = 3000) {
  return Placed(BinaryBytes(size), offset, marker);
}

// A compound file (its magic first) with `marker` at the 1-based offset.
Bytes CompoundWith(std::size_t offset, std::string_view marker, std::size_t size = 6000) {
  // The scan starts at 2081 and stops short of the end. In 6000 bytes "Microsoft Excel" at 5985
  // ends at 5999 and gives 113; at 5986 it ends at 6000 and gives 0.
  return Placed(CompoundBytes(size), offset, marker);
}

// The bytes of every signature, written out as the files of its format begin, each beside its
// near misses: a byte changed, a letter's case changed, moved by one, cut short.
INSTANTIATE_TEST_SUITE_P(
    SignatureBytes, ReadKindCases,
    ::testing::Values(
        Case{"Word6", [] { return At(2081, "Microsoft Word 6"); }, 101},
        Case{"Word6LastByteChanged", [] { return At(2081, "Microsoft Word 7"); }, 0},
        Case{"Word6OneByteLater", [] { return At(2082, "Microsoft Word 6"); }, 0},
        Case{"Word6OneByteEarlier", [] { return At(2080, "Microsoft Word 6"); }, 0},
        Case{"Word6CutShort", [] { return At(2081, "Microsoft Word ", 2095); }, 0},
        Case{"Word6EndsTheFile", [] { return At(2081, "Microsoft Word 6", 2096); }, 101},
        Case{"Excel5", [] { return At(2081, "Microsoft Excel 5"); }, 102},
        Case{"Excel5LastByteChanged", [] { return At(2081, "Microsoft Excel 4"); }, 0},
        Case{"Excel5LowerCase", [] { return At(2081, "microsoft excel 5"); }, 0},
        Case{"Bmp", [] { return Head("BM\x36\x04\x00\x00"sv); }, 103},
        Case{"BmpSecondByteChanged", [] { return Head("BN\x36\x04\x00\x00"sv); }, 0},
        Case{"BmpLowerCase", [] { return Head("bm\x36\x04\x00\x00"sv); }, 0},
        Case{"BmpOneByteLater",
             [] {
               // The literal is split because a hex escape takes in every hex digit that follows
               // it: the B of BM would join \x01. The sv suffix covers the joined literal.
               return Head(
                   "\x01"
                   "BM\x36\x04\x00"sv);
             },
             0},
        Case{"Rupo", [] { return Head("TOSHIBA\x01"sv); }, 104},
        Case{"RupoLastByteChanged", [] { return Head("TOSHIBB\x01"sv); }, 0},
        Case{"RupoCutShort", [] { return Head("TOSHIB\x01"sv); }, 0},
        Case{"Exe", [] { return Head("MZ\x90\x00\x03\x00"sv); }, 105},
        Case{"ExeReversed", [] { return Head("ZM\x90\x00\x03\x00"sv); }, 0},
        Case{"ExeFirstByteChanged", [] { return Head("NZ\x90\x00\x03\x00"sv); }, 0},
        Case{"Lzh", [] { return Head("\x2a\x5b-lh5-"sv); }, 106},
        Case{"LzhOtherMethod", [] { return Head("\x2a\x5b-lh6-"sv); }, 0},
        Case{"LzhOneByteEarlier", [] { return Head("\x2a-lh5-"sv); }, 0},
        Case{"LzhUpperCase", [] { return Head("\x2a\x5b-LH5-"sv); }, 0},
        Case{"Jpeg", [] { return Head("\xff\xd8\xff\xe0\x00\x10JFIF\x00"sv); }, 107},
        Case{"JpegLastByteChanged", [] { return Head("\xff\xd8\xff\xe0\x00\x10JFIG\x00"sv); }, 0},
        Case{"JpegExifIsNoJfif",
             [] {
               // Split because the E of Exif is a hex digit too and would join \x10.
               return Head(
                   "\xff\xd8\xff\xe1\x00\x10"
                   "Exif\x00"sv);
             },
             0},
        Case{"JpegOneByteLater", [] { return Head("\xff\xd8\xff\xe0\x00\x10\x01JFIF"sv); }, 0},
        Case{"Gif89", [] { return Head("GIF89a\x01\x00"sv); }, 108},
        Case{"Gif87", [] { return Head("GIF87a\x01\x00"sv); }, 108},
        Case{"GifOtherVersion", [] { return Head("GIF79a\x01\x00"sv); }, 0},
        Case{"GifLowerCase", [] { return Head("gif89a\x01\x00"sv); }, 0},
        Case{"Maki", [] { return Head("MAKI01A \x01"sv); }, 109},
        Case{"MakiOtherVersion", [] { return Head("MAKI02A \x01"sv); }, 0},
        Case{"MakiCutShort", [] { return Head("MAKI0\x01"sv); }, 0},
        Case{"Zip", [] { return Head("PK\x03\x04\x14\x00"sv); }, 110},
        Case{"ZipEmptyArchiveIsNoLocalHeader", [] { return Head("PK\x05\x06\x00\x00"sv); }, 0},
        Case{"ZipLastByteChanged", [] { return Head("PK\x03\x05\x14\x00"sv); }, 0},
        Case{"Cab", [] { return Head("MSCF\x00\x00\x00\x00"sv); }, 111},
        Case{"CabLastByteChanged", [] { return Head("MSCE\x00\x00\x00\x00"sv); }, 0},
        Case{"CabOneByteLater", [] { return Head("\x01MSCF\x00\x00\x00"sv); }, 0},
        Case{"Word97", [] { return CompoundWith(3000, "Microsoft Word"); }, 112},
        Case{"Word97LastByteChanged", [] { return CompoundWith(3000, "Microsoft Wore"); }, 0},
        Case{"Word97LowerCase", [] { return CompoundWith(3000, "Microsoft word"); }, 0},
        Case{"Word97WithoutTheMagic", [] { return At(3000, "Microsoft Word", 6000); }, 0},
        Case{"Word97MagicLastByteChanged",
             [] { return Placed(CompoundWith(3000, "Microsoft Word"), 8, "\xe0"); }, 0},
        Case{"Word97MagicFirstByteChanged",
             [] { return Placed(CompoundWith(3000, "Microsoft Word"), 1, "\xd1"); }, 0},
        Case{"Excel97", [] { return CompoundWith(3000, "Microsoft Excel"); }, 113},
        Case{"Excel97LastByteChanged", [] { return CompoundWith(3000, "Microsoft Exce1"); }, 0},
        Case{"Excel97AtTheLastStartTried", [] { return CompoundWith(5985, "Microsoft Excel"); },
             113},
        Case{"Excel97InTheLast15Bytes", [] { return CompoundWith(5986, "Microsoft Excel"); }, 0}),
    CaseName);

TEST(ReadKind, RowsPastTheHeadAreNeverSeen) {
  // Rows 1 and 2 end at bytes 2096 and 2097, inside the 2500-byte head.
  Bytes b = BinaryBytes(3000);
  // MZ takes the head's last two bytes, 2499 and 2500, but its row wants it at offset 1, so
  // nothing matches.
  Put(b, 2499, "MZ");
  EXPECT_EQ(KindOf(b), KindOther);
}

TEST(ReadKind, HeadOnlyForNonCandidates) {
  int reads = 0;
  Bytes b = BinaryBytes(100000);
  Put(b, 1, "MZ");
  // MZ in the head settles the kind without the compound scan, so one read is enough for 100000
  // bytes.
  EXPECT_EQ(KindOf(b, &reads), 105);
  EXPECT_EQ(reads, 1);
}

TEST(ReadKind, FileOperationFailuresGiveMinusOneAndLeaveTheFileClosed) {
  // The magic sends ReadKind on to the scan, so read 1 is the head and read 2 belongs to the scan.
  Bytes candidate = CompoundBytes(100000);
  Put(candidate, 50000, "Microsoft Word");
  struct Fault {
    const char* what;
    std::function<void(FakeFileReader&)> arm;
  };
  const Fault faults[] = {
      {"open", [](FakeFileReader& f) { f.fail_open_name = "f"; }},
      {"head read", [](FakeFileReader& f) { f.fail_read_number = 1; }},
      {"scan read", [](FakeFileReader& f) { f.fail_read_number = 2; }},
      {"close", [](FakeFileReader& f) { f.fail_close = true; }},
  };
  for (const Fault& fault : faults) {
    SCOPED_TRACE(fault.what);
    FakeFileReader files;
    files.files["f"] = candidate;
    fault.arm(files);
    EXPECT_EQ(ReadKind(files, "f"), KindUnreadable);
    // This holds for a failed close as well: the kind is lost, but the file does not stay open.
    EXPECT_FALSE(files.is_open);
  }
  // The same bytes without a fault give 112, so the faults alone cause the failures above.
  FakeFileReader healthy;
  healthy.files["f"] = candidate;
  EXPECT_EQ(ReadKind(healthy, "f"), 112);
}

TEST(ReadKind, WhatTheExistenceTestSawDecidesBeforeAnyRead) {
  struct Case {
    const char* what;
    std::optional<std::uint64_t> size_at_test;
    bool swapped;
    // No value is the answer for a file swapped between the test and the open, which
    // ReadKindOfFile keeps apart from KindUnreadable.
    std::optional<KindCode> kind;
    // A size of 0 gives other without an open, though the fake holds 100 text bytes. A swapped
    // file is opened but not read.
    int opens;
  };
  const Case cases[] = {
      // A pseudo-file: empty at the test, bytes when read.
      {"empty at the test", 0, false, KindOther, 0},
      {"size unknown", std::nullopt, false, KindText, 1},
      {"size known", 100, false, KindText, 1},
      {"swapped before the open", 100, true, std::nullopt, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeFileReader files;
    files.files["f"] = TextBytes(100);
    files.size_at_test = c.size_at_test;
    if (c.swapped) files.swapped_name = "f";
    EXPECT_EQ(ReadKindOfFile(files, "f"), c.kind);
    // The counters are compared before ReadKind uses the same fake again below.
    EXPECT_EQ(files.opens, c.opens);
    EXPECT_EQ(files.reads, c.opens > 0 && !c.swapped ? 1 : 0);
    EXPECT_FALSE(files.is_open);
    // Callers without an answer of their own for a swapped name count it as unreadable.
    EXPECT_EQ(ReadKind(files, "f"), c.kind.value_or(KindUnreadable));
  }
}

}  // namespace
}  // namespace qorvinta
