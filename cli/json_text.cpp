/*
 * Appends JSON strings and base64 to a string the caller owns, keeping what it already holds. For
 * a string, AppendEscaped walks the text and hands pieces that cannot stand as written to the
 * callback here, which appends their JSON form. Base64 needs no such pass, as its alphabet has
 * neither quotes nor backslashes.
 */
#include "cli/json_text.h"

#include <cstdint>

#include "cli/text_escape.h"

namespace qorvinta {

namespace {

void EscapeForJson(std::string& out, Unwritable what, std::string_view piece) {
  constexpr char Hex[] = "0123456789abcdef";
  switch (what) {
    case Unwritable::LineFeed:
      out += "\\n";
      return;
    case Unwritable::CarriageReturn:
      out += "\\r";
      return;
    case Unwritable::Tab:
      out += "\\t";
      return;
    case Unwritable::Backslash:
      out += "\\\\";
      return;
    case Unwritable::Quote:
      out += "\\\"";
      return;
    case Unwritable::Control: {
      const auto byte = static_cast<unsigned char>(piece[0]);
      out += "\\u00";
      out += Hex[byte >> 4];
      out += Hex[byte & 0xF];
      return;
    }
    case Unwritable::C1Control:
      out.append(piece);  // a JSON string may hold it as it is
      return;
    case Unwritable::NotUtf8:
      out += "\xEF\xBF\xBD";  // U+FFFD
      return;
  }
}

}  // namespace

void AppendJsonString(std::string& out, std::string_view text) {
  out.push_back('"');
  AppendEscaped(out, text, EscapeForJson);
  out.push_back('"');
}

void AppendBase64(std::string& out, std::string_view bytes) {
  constexpr char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    // The casts keep a byte of 0x80 or more from sign-extending over its neighbours where char is
    // signed. "Man" makes 0x4D616E, cut into 19, 22, 5 and 46: "TWFu".
    const std::uint32_t group = static_cast<unsigned char>(bytes[i]) << 16 |
                                static_cast<unsigned char>(bytes[i + 1]) << 8 |
                                static_cast<unsigned char>(bytes[i + 2]);
    for (int shift = 18; shift >= 0; shift -= 6) out.push_back(Alphabet[(group >> shift) & 63]);
  }
  const std::size_t rest = bytes.size() - i;
  if (rest == 0) return;
  std::uint32_t group = static_cast<unsigned char>(bytes[i]) << 16;
  if (rest == 2) group |= static_cast<unsigned char>(bytes[i + 1]) << 8;
  // The missing low bits are zero, and '=' fills the group up to four characters: "M" gives
  // "TQ==", "Ma" gives "TWE=".
  out.push_back(Alphabet[(group >> 18) & 63]);
  out.push_back(Alphabet[(group >> 12) & 63]);
  out.push_back(rest == 2 ? Alphabet[(group >> 6) & 63] : '=');
  out.push_back('=');
}

}  // namespace qorvinta
