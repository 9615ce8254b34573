#include "shell/file_name_text.h"

#include <gtest/gtest.h>

#include <QFile>
#include <filesystem>
#include <random>

#include "tests/support/temp_dir.h"

namespace qorvinta {
namespace {

using testing::TempDir;

std::u16string Units(const QString& text) {
  return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()),
                        static_cast<std::size_t>(text.size()));
}

TEST(FileNameText, ValidUtf8IsTextAndEveryOtherByteALoneSurrogate) {
  struct Case {
    std::string bytes;
    std::u16string text;
  };
  const Case cases[] = {
      {"memo.txt", u"memo.txt"},
      {"報告書", u"報告書"},
      {"\xF0\x9F\x93\x84", u"\U0001F4C4"},  // outside the BMP: a surrogate pair
      {"\x95\x5C\x83\x41",
       u"\xDC95\\\xDC83"
       u"A"},                                             // Shift-JIS 表ア
      {"\xC0\xAF", u"\xDCC0\xDCAF"},                      // overlong '/'
      {"\xED\xA0\x80", u"\xDCED\xDCA0\xDC80"},            // an encoded surrogate
      {"\xF4\x90\x80\x80", u"\xDCF4\xDC90\xDC80\xDC80"},  // past U+10FFFF
      {"\xE8\xA1", u"\xDCE8\xDCA1"},                      // cut short
      {"a\xFF", u"a\xDCFF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(Units(FileNameToText(c.bytes)), c.text);
    EXPECT_EQ(FileNameFromText(FileNameToText(c.bytes)), c.bytes);
  }
}

TEST(FileNameText, EveryByteStringComesBackUnchanged) {
  std::mt19937 random(8);
  for (int round = 0; round < 2000; ++round) {
    std::string bytes(random() % 12, '\0');
    for (char& b : bytes) {
      // Mostly high bytes and lead/continuation patterns, where decoding goes wrong.
      b = static_cast<char>(round % 2 ? random() % 256 : 0x80 + random() % 128);
    }
    ASSERT_EQ(FileNameFromText(FileNameToText(bytes)), bytes) << round;
  }
}

TEST(FileNameText, StraySurrogatesNeverBecomeAnotherNamesBytes) {
  // No byte maps to U+DC00..U+DC7F or to an unpaired high surrogate.
  QString text = QStringLiteral("a");
  text.append(QChar(0xDC41));
  text.append(QChar(0xD800));
  EXPECT_EQ(FileNameFromText(text), "a\xEF\xBF\xBD\xEF\xBF\xBD");
}

}  // namespace
}  // namespace qorvinta
