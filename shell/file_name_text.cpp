/*
 * Converts file names between bytes and UTF-16 text, one sequence at a time. Going to text,
 * WellFormedUtf8Length decides whether the bytes at a position are decoded or a single byte is
 * escaped; going back, surrogate pairs are joined before encoding and escapes become raw bytes
 * again.
 */
#include "shell/file_name_text.h"

#include "platform/utf8_text.h"

namespace qorvinta {

namespace {

constexpr char16_t EscapeBase = 0xDC00;

// The code point of the well-formed UTF-8 sequence of `length` bytes at name[at].
char32_t CodePointAt(std::string_view name, std::size_t at, std::size_t length) {
  // Indexed by sequence length, this strips the length marker from the lead byte. For E3 81 82,
  // 0xE3 & 0x0F gives 3, then 0xC1, then U+3042.
  constexpr unsigned char LeadBits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  char32_t code = static_cast<unsigned char>(name[at]) & LeadBits[length];
  for (std::size_t i = 1; i < length; ++i) {
    code = (code << 6) | (static_cast<unsigned char>(name[at + i]) & 0x3F);
  }
  return code;
}

void AppendUtf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out.push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code >> 6)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else if (code < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (code >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (code >> 18)));
    out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

}  // namespace

QString FileNameToText(std::string_view name) {
  QString text;
  text.reserve(static_cast<qsizetype>(name.size()));
  for (std::size_t i = 0; i < name.size();) {
    const std::size_t length = WellFormedUtf8Length(name, i);
    if (length == 0) {
      // Only this one byte is escaped, 0xFF becoming U+DCFF, and decoding resumes at the very next
      // byte.
      text.append(QChar(static_cast<char16_t>(EscapeBase + static_cast<unsigned char>(name[i]))));
      ++i;
      continue;
    }
    const char32_t code = CodePointAt(name, i, length);
    if (code >= 0x10000) {
      text.append(QChar(QChar::highSurrogate(code)));
      text.append(QChar(QChar::lowSurrogate(code)));
    } else {
      text.append(QChar(static_cast<char16_t>(code)));
    }
    i += length;
  }
  return text;
}

std::string FileNameFromText(const QString& text) {
  std::string name;
  name.reserve(static_cast<std::size_t>(text.size()));
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i].unicode();
    if (unit >= EscapeBase + 0x80 && unit <= EscapeBase + 0xFF) {
      name.push_back(static_cast<char>(unit - EscapeBase));
    } else if (QChar::isHighSurrogate(unit) && i + 1 < text.size() &&
               QChar::isLowSurrogate(text[i + 1].unicode())) {
      AppendUtf8(name, QChar::surrogateToUcs4(unit, text[i + 1].unicode()));
      // Skips the low half, which could otherwise pass for an escape: U+10080 is D800 DC80, and
      // its DC80 read alone would add a stray byte 0x80.
      ++i;
    } else if (QChar::isSurrogate(unit)) {
      AppendUtf8(name, 0xFFFD);  // a stray surrogate no byte maps to: never a real name
    } else {
      // Units that are no surrogates are whole code points, so they encode directly.
      AppendUtf8(name, unit);
    }
  }
  return name;
}

}  // namespace qorvinta
