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
  for (std::size_t i = 0; i < non_text; ++i) b[size - 1 - i] = 0;
  if (!start.empty()) Put(b, 1, start);
  return b;
}

struct Case {
  const char* what;
  std::function<Bytes()> bytes;
  KindCode kind;
};

class ReadKindCases : public ::testing::TestWithParam<Case> {};

TEST_P(ReadKindCases, DecidesTheKind) {
  EXPECT_EQ(KindOf(GetParam().bytes()), GetParam().kind);
}

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.what;
}

std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
  return info.param.what;
}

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
               Bytes b = TextBytes(300);
               b[40] = '\r';
               b[41] = '\n';
               return Put(b, 1, "MZ");
             },
             1},
        Case{"FivePercentTabsIsOther",
             [] {
               Bytes b = TextBytes(100);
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
               Bytes b = TextBytes(5000);
               std::copy(CompoundFileMagic.begin(), CompoundFileMagic.end(), b.begin());
               return Put(b, 3000, "Microsoft Excel");
             },
             1},
        Case{"ShiftJisTextIsText",
             [] {
               Bytes b;
               for (int i = 0; i < 100; ++i) b.insert(b.end(), {0x95, 0x5C, 0x82, 0xA0});
               return b;
             },
             1}),
    CaseName);

INSTANTIATE_TEST_SUITE_P(
    Signatures, ReadKindCases,
    ::testing::Values(Case{"MzThenJfifHigherRowWins",
                           [] {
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
                             Bytes b = CompoundBytes(10000);
                             Put(b, 2081, "Microsoft Word 6");
                             return Put(b, 3000, "Microsoft Excel");
                           },
                           101},
                      Case{"ScanMarkerAtFixedOffsetWithoutMagicIsOther",
                           [] { return Placed(BinaryBytes(5000), 2081, "Microsoft Excel"); }, 0},
                      Case{"ShortFileNeverMatchesWhateverCameBefore",
                           [] {
                             return Bytes{'P', 'K', 3};
                           },
                           0},
                      Case{"LowerCaseIsNoMatch", [] { return Placed(BinaryBytes(64), 1, "mz"); },
                           0}),
    CaseName);

// Every fixed-offset row at its offset in a non-text file gives its kind; cut one byte short,
// moved one byte later or with its last byte changed, it does not.
TEST(ReadKind, EveryFixedRowAtItsOffsetAndNearMisses) {
  for (int row = 1; row <= FixedOffsetRows; ++row) {
    SCOPED_TRACE(row);
    const SignatureRow& r = Row(row);
    const auto offset = static_cast<std::size_t>(r.offset);
    const std::size_t end = offset - 1 + r.pattern.size();

    const Bytes found = Placed(BinaryBytes(3000), offset, r.pattern);
    EXPECT_EQ(KindOf(found), KindOfRow(row));

    // The file ends with the pattern's last byte: found; one byte less: not found. A pattern at
    // offset 1 alone is text, so those files get a non-text tail of their own.
    Bytes exact = Placed(BinaryBytes(end), offset, r.pattern);
    if (offset > 1) {
      EXPECT_EQ(KindOf(exact), KindOfRow(row));
    }
    exact.pop_back();
    EXPECT_NE(KindOf(exact), KindOfRow(row));

    EXPECT_EQ(KindOf(Placed(BinaryBytes(3000), offset + 1, r.pattern)), KindOther);

    Bytes last_byte_wrong = found;
    last_byte_wrong[end - 1] ^= 0x20;
    EXPECT_EQ(KindOf(last_byte_wrong), KindOther);
  }
}

TEST(ReadKind, RowsPastTheHeadAreNeverSeen) {
  // Rows 1 and 2 end at bytes 2096 and 2097, inside the 2500-byte head.
  Bytes b = BinaryBytes(3000);
  Put(b, 2499, "MZ");
  EXPECT_EQ(KindOf(b), KindOther);
}

TEST(ReadKind, HeadOnlyForNonCandidates) {
  int reads = 0;
  Bytes b = BinaryBytes(100000);
  Put(b, 1, "MZ");
  EXPECT_EQ(KindOf(b, &reads), 105);
  EXPECT_EQ(reads, 1);
}

TEST(ReadKind, FileOperationFailuresGiveMinusOneAndLeaveTheFileClosed) {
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
    EXPECT_FALSE(files.is_open);
  }
  FakeFileReader healthy;
  healthy.files["f"] = candidate;
  EXPECT_EQ(ReadKind(healthy, "f"), 112);
}

TEST(ReadKind, WhatTheExistenceTestSawDecidesBeforeAnyRead) {
  struct Case {
    const char* what;
    std::optional<std::uint64_t> size_at_test;
    bool swapped;
    std::optional<KindCode> kind;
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
    EXPECT_EQ(files.opens, c.opens);
    EXPECT_EQ(files.reads, c.opens > 0 && !c.swapped ? 1 : 0);
    EXPECT_FALSE(files.is_open);
    // Callers without an answer of their own for a swapped name count it as unreadable.
    EXPECT_EQ(ReadKind(files, "f"), c.kind.value_or(KindUnreadable));
  }
}

}  // namespace
}  // namespace qorvinta
