#include "engine/file_type_table.h"

#include <gtest/gtest.h>

namespace qorvinta {
namespace {

TEST(IsTextByte, LineEndsAndPrintableAndHighBytesAreText) {
  for (const int b : {10, 13, 32, 127, 128, 0x81, 0x9F, 255}) {
    EXPECT_TRUE(IsTextByte(static_cast<std::uint8_t>(b))) << b;
  }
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
    EXPECT_EQ(Row(row).pattern.find('\0'), std::string_view::npos);
  }
  EXPECT_EQ(Row(10).pattern, std::string_view("PK\x03\x04", 4));
}

TEST(ExtensionForKind, OfficeKindsShareAndKindsWithoutOneAreEmpty) {
  const std::pair<KindCode, std::string_view> cases[] = {
      {1, "txt"},   {101, "doc"}, {102, "xls"}, {103, "bmp"}, {104, ""},
      {105, "exe"}, {106, "lzh"}, {107, "jpg"}, {108, "gif"}, {109, "mki"},
      {110, "zip"}, {111, "cab"}, {112, "doc"}, {113, "xls"}, {0, ""},
      {-1, ""},     {2, ""},      {114, ""},    {100, ""},    {-2, ""},
  };
  for (const auto& [kind, extension] : cases) {
    EXPECT_EQ(ExtensionForKind(kind), extension) << kind;
  }
}

TEST(KindNames, EveryKindHasItsLabelAndMimeType) {
  struct Case {
    KindCode kind;
    std::string_view label;
    std::string_view mime;
  };
  const Case cases[] = {
      {-1, "unreadable", "application/octet-stream"},
      {0, "other", "application/octet-stream"},
      {1, "text", "text/plain"},
      {101, "word6", "application/msword"},
      {102, "excel5", "application/vnd.ms-excel"},
      {103, "bmp", "image/bmp"},
      {104, "rupo", "application/octet-stream"},
      {105, "exe", "application/x-ms-dos-executable"},
      {106, "lzh", "application/x-lha"},
      {107, "jpeg", "image/jpeg"},
      {108, "gif", "image/gif"},
      {109, "maki", "application/octet-stream"},
      {110, "zip", "application/zip"},
      {111, "cab", "application/vnd.ms-cab-compressed"},
      {112, "word97", "application/msword"},
      {113, "excel97", "application/vnd.ms-excel"},
      {2, "", ""},
      {114, "", ""},
      {-2, "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LabelForKind(c.kind), c.label) << c.kind;
    EXPECT_EQ(MimeTypeForKind(c.kind), c.mime) << c.kind;
  }
  // Every kind of the phrase table has a name too.
  for (const KindInfo& info : KindTable) EXPECT_FALSE(LabelForKind(info.kind).empty()) << info.kind;
}

}  // namespace
}  // namespace qorvinta
