#include "platform/code_page.h"

#include <gtest/gtest.h>

#include <string>

namespace qorvinta {
namespace {

const std::string Hyou = "\x95\x5C";  // 表 in Shift-JIS

TEST(CutToBytes, NeverSplitsACharacter) {
  const std::string text = "ab表";  // 5 bytes
  EXPECT_EQ(CutToBytes(text, 5, CodePage::Utf8), text);
  EXPECT_EQ(CutToBytes(text, 4, CodePage::Utf8), "ab");
  EXPECT_EQ(CutToBytes(text, 2, CodePage::Utf8), "ab");
  EXPECT_EQ(CutToBytes(text, 0, CodePage::Utf8), "");
  // Bytes that are no valid UTF-8 are single characters.
  EXPECT_EQ(CutToBytes("\xe8\x41\x42", 2, CodePage::Utf8), "\xe8\x41");
  EXPECT_EQ(CutToBytes("a" + Hyou, 2, CodePage::ShiftJis), "a");
}

TEST(EqualIgnoringAsciiCase, FoldsOnlyAsciiLetters) {
  EXPECT_TRUE(EqualIgnoringAsciiCase(".DOC", ".doc"));
  EXPECT_TRUE(EqualIgnoringAsciiCase(".Doc", ".dOC"));
  EXPECT_TRUE(EqualIgnoringAsciiCase("Location", "LOCATION"));
  EXPECT_FALSE(EqualIgnoringAsciiCase(".doc", ".docx"));
  EXPECT_FALSE(EqualIgnoringAsciiCase(".", ".doc"));
  EXPECT_FALSE(EqualIgnoringAsciiCase("", ".doc"));
  EXPECT_TRUE(EqualIgnoringAsciiCase("", ""));
  EXPECT_FALSE(EqualIgnoringAsciiCase(".ｄｏｃ", ".doc"));  // full-width letters are not folded
  EXPECT_FALSE(EqualIgnoringAsciiCase("\xe0", "\xc0"));     // nor Latin-1 ones
  EXPECT_FALSE(EqualIgnoringAsciiCase("[", "{"));           // nor what lies beside the letters
  EXPECT_FALSE(EqualIgnoringAsciiCase("@", "`"));
}

}  // namespace
}  // namespace qorvinta
