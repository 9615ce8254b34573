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

// Only well-formed UTF-8 is one character: an overlong form, a surrogate, a code point past
// U+10FFFF or a sequence cut short is a byte at a time, as any other stray byte.
TEST(CharacterLength, Utf8CharactersAreOnlyWellFormedOnes) {
  const std::pair<std::string, std::size_t> cases[] = {
      {"a", 1},
      {"\xc3\xa9", 2},          // é
      {"\xe8\xa1\xa8", 3},      // 表
      {"\xf0\x9f\x98\x80", 4},  // 😀
      {"\xf4\x8f\xbf\xbf", 4},  // U+10FFFF
      {"\xed\x9f\xbf", 3},      // U+D7FF, the last before the surrogates
      {"\xc0\xaf", 1},          // '/' overlong in two bytes
      {"\xc1\xbf", 1},          // overlong
      {"\xe0\x80\xaf", 1},      // '/' overlong in three bytes
      {"\xe0\x9f\xbf", 1},      // overlong
      {"\xf0\x80\x80\xaf", 1},  // '/' overlong in four bytes
      {"\xed\xa0\x80", 1},      // U+D800, a surrogate
      {"\xed\xbf\xbf", 1},      // U+DFFF
      {"\xf4\x90\x80\x80", 1},  // past U+10FFFF
      {"\xe8\xa1", 1},          // cut short
      {"\x80", 1},              // a stray continuation byte
  };
  for (const auto& [text, length] : cases) {
    EXPECT_EQ(CharacterLength(text, 0, CodePage::Utf8), length) << testing::PrintToString(text);
  }
  // A cut keeps the well-formed characters and may fall between the bytes of the others.
  EXPECT_EQ(CutToBytes("a\xe0\x80\xaf", 2, CodePage::Utf8), "a\xe0");
  EXPECT_EQ(CutToBytes("a\xed\xa0\x80", 3, CodePage::Utf8), "a\xed\xa0");
  EXPECT_EQ(CutToBytes("a\xe8\xa1\xa8", 3, CodePage::Utf8), "a");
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
