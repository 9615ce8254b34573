/*
 * Pins the tables that recognition rests on: which bytes count as text, the 13 signature rows, and
 * the facts attached to each kind code. Rows and kinds are tied by number, since row n stands for
 * kind 100 + n: row 10 holds the ZIP bytes and 110 is the ZIP kind. The expected values are
 * written out here rather than derived from the tables, so a changed entry shows up as a failure.
 */
#include "engine/file_type_table.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace qorvinta {
namespace {

TEST(IsTextByte, LineEndsAndPrintableAndHighBytesAreText) {
  for (const int b : {10, 13, 32, 127, 128, 0x81, 0x9F, 255}) {
    EXPECT_TRUE(IsTextByte(static_cast<std::uint8_t>(b))) << b;
  }
  // Of the values tried below 32 only 10 and 13 pass; even a tab counts as non-text.
  for (const int b : {0, 1, 9, 11, 12, 14, 26, 27, 31}) {
    EXPECT_FALSE(IsTextByte(static_cast<std::uint8_t>(b))) << b;
  }
}

TEST(SignatureTable, RowsHaveTheirLengthsOffsetsAndTests) {
  struct Expected {
    std::size_t length;
    int offset;
    SignatureTest test;
  };
  // Offsets count from 1: row 6, three bytes at offset 4, covers bytes 4 to 6. In the last two
  // rows 2081 is where the compound scan starts, not the one place where the pattern may stand.
  const Expected expected[13] = {
      {16, 2081, SignatureTest::FixedOffset},  {17, 2081, SignatureTest::FixedOffset},
      {2, 1, SignatureTest::FixedOffset},      {7, 1, SignatureTest::FixedOffset},
      {2, 1, SignatureTest::FixedOffset},      {3, 4, SignatureTest::FixedOffset},
      {4, 7, SignatureTest::FixedOffset},      {4, 1, SignatureTest::FixedOffset},
      {6, 1, SignatureTest::FixedOffset},      {4, 1, SignatureTest::FixedOffset},
      {4, 1, SignatureTest::FixedOffset},      {14, 2081, SignatureTest::CompoundScan},
      {15, 2081, SignatureTest::CompoundScan},
  };
  for (int row = 1; row <= 13; ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(Row(row).pattern.size(), expected[row - 1].length);
    EXPECT_EQ(Row(row).offset, expected[row - 1].offset);
    EXPECT_EQ(Row(row).test, expected[row - 1].test);
    // A string terminator counted into a pattern would be caught here.
    EXPECT_EQ(Row(row).pattern.find('\0'), std::string_view::npos);
  }
  EXPECT_EQ(Row(10).pattern, std::string_view("PK\x03\x04", 4));
}

// What every kind says of itself, fixed once: scripts depend on the words, and the command
// line's mismatch rules on the extensions.
TEST(KindTable, EveryKindHasItsFacts) {
  struct Expected {
    KindCode code;
    std::string_view label;
    std::string_view mime;
    std::string_view extension;
    std::vector<std::string_view> accepted;
  };
  const Expected expected[] = {
      {-1, "unreadable", "application/octet-stream", "", {}},
      {0, "other", "application/octet-stream", "", {}},
      {1, "text", "text/plain", "txt", {"txt"}},
      {101, "word6", "application/msword", "doc", {"doc", "dot"}},
      {102, "excel5", "application/vnd.ms-excel", "xls", {"xls"}},
      {103, "bmp", "image/bmp", "bmp", {"bmp"}},
      {104, "rupo", "application/octet-stream", "", {}},
      {105,
       "exe",
       "application/x-ms-dos-executable",
       "exe",
       {"exe", "com", "dll", "sys", "drv", "scr", "ocx", "cpl"}},
      {106, "lzh", "application/x-lha", "lzh", {"lzh"}},
      {107, "jpeg", "image/jpeg", "jpg", {"jpg", "jfif"}},
      {108, "gif", "image/gif", "gif", {"gif"}},
      {109, "maki", "application/octet-stream", "mki", {"mki"}},
      {110, "zip", "application/zip", "zip", {"zip", "war", "whl", "vsix", "ipa"}},
      {111, "cab", "application/vnd.ms-cab-compressed", "cab", {"cab"}},
      {112, "word97", "application/msword", "doc", {"doc", "dot"}},
      {113, "excel97", "application/vnd.ms-excel", "xls", {"xls"}},
  };
  // This check must be fatal: the loop below runs to KindTable's size and would index past the end
  // of expected if the table were longer.
  ASSERT_EQ(KindTable.size(), std::size(expected));
  for (std::size_t i = 0; i < KindTable.size(); ++i) {
    const Expected& e = expected[i];
    SCOPED_TRACE(e.code);
    EXPECT_EQ(KindTable[i].code, e.code);
    EXPECT_EQ(LabelForKind(e.code), e.label);
    EXPECT_EQ(MimeTypeForKind(e.code), e.mime);
    EXPECT_EQ(ExtensionForKind(e.code), e.extension);
    const auto accepted = ExtensionsAcceptedBy(e.code);
    // The order of the extensions is compared too.
    EXPECT_EQ(std::vector<std::string_view>(accepted.begin(), accepted.end()), e.accepted);
  }
}

TEST(KindTable, CodesThatAreNoKindHaveNoFacts) {
  // 2 and 100 border the gap between kinds 1 and 101; -2 and 114 lie just outside the range.
  for (const KindCode code : {2, 100, 114, -2, 0x7FFF}) {
    SCOPED_TRACE(code);
    EXPECT_EQ(FindKind(code), nullptr);
    EXPECT_EQ(LabelForKind(code), "");
    EXPECT_EQ(MimeTypeForKind(code), "");
    EXPECT_EQ(ExtensionForKind(code), "");
    EXPECT_EQ(PhraseForKind(code), "");
    EXPECT_TRUE(ExtensionsAcceptedBy(code).empty());
  }
}

}  // namespace
}  // namespace qorvinta
