#include "cli/text_escape.h"

#include <array>
#include <optional>

#include "platform/utf8_text.h"

namespace qorvinta {

namespace {

std::optional<Unwritable> AsciiUnwritable(unsigned char byte) {
  switch (byte) {
    case '\n':
      return Unwritable::LineFeed;
    case '\r':
      return Unwritable::CarriageReturn;
    case '\t':
      return Unwritable::Tab;
    case '\\':
      return Unwritable::Backslash;
    case '"':
      return Unwritable::Quote;
    default:
      break;
  }
  if (byte < 0x20 || byte == 0x7F) return Unwritable::Control;
  return std::nullopt;
}

// Bytes that stand for themselves wherever they are: printable ASCII but for the two that
// need an escape. Most names are nothing else, and a run of them is skipped in one loop.
constexpr std::array<bool, 256> PlainBytes = [] {
  std::array<bool, 256> plain{};
  for (unsigned byte = 0x20; byte < 0x7F; ++byte) plain[byte] = byte != '\\' && byte != '"';
  return plain;
}();

}  // namespace

void AppendEscaped(std::string& out, std::string_view text, PieceEscape escape) {
  std::size_t copied = 0;  // the text before it is in out
  for (std::size_t i = 0; i < text.size();) {
    if (PlainBytes[static_cast<unsigned char>(text[i])]) {
      ++i;
      continue;
    }
    const auto byte = static_cast<unsigned char>(text[i]);
    std::size_t length = 1;
    std::optional<Unwritable> what;
    if (byte < 0x80) {
      what = AsciiUnwritable(byte);
    } else {
      length = WellFormedUtf8Length(text, i);
      if (length == 0) {
        what = Unwritable::NotUtf8;
        length = 1;
      } else if (length == 2 && byte == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0) {
        what = Unwritable::C1Control;
      }
    }
    if (what) {
      out.append(text.substr(copied, i - copied));
      escape(out, *what, text.substr(i, length));
      copied = i + length;
    }
    i += length;
  }
  out.append(text.substr(copied));
}

}  // namespace qorvinta
