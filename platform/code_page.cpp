/*
 * Measures text character by character, in UTF-8 or code page 932, so that a cut lands between
 * characters, and compares names byte by byte with ASCII case folded.
 */
#include "platform/code_page.h"

#include <algorithm>

#include "platform/utf8_text.h"

namespace qorvinta {

namespace {

char AsciiUpper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Lead bytes of code page 932.
bool IsShiftJisLeadByte(unsigned char b) {
  return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

}  // namespace

std::size_t CharacterLength(std::string_view text, std::size_t at, CodePage code_page) {
  // The floor of 1 keeps the loop in CutToBytes advancing even for a length of 0.
  if (code_page == CodePage::Utf8) return std::max<std::size_t>(1, WellFormedUtf8Length(text, at));
  const bool lead = IsShiftJisLeadByte(static_cast<unsigned char>(text[at]));
  // A lead byte that ends the text counts 1, so the length stays inside it.
  return lead && at + 1 < text.size() ? 2 : 1;
}

std::string_view CutToBytes(std::string_view text, std::size_t max_bytes, CodePage code_page) {
  if (text.size() <= max_bytes) return text;
  std::size_t end = 0;
  while (end < text.size()) {
    const std::size_t next = end + CharacterLength(text, end, code_page);
    // Three-byte characters with max_bytes 4: end stops at 3, because next would be 6.
    if (next > max_bytes) break;
    end = next;
  }
  return text.substr(0, end);
}

bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  }
  return true;
}

}  // namespace qorvinta
