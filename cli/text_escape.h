#pragma once

#include <string>
#include <string_view>

namespace qorvinta {

// What of a name cannot be shown as it stands, on a terminal or in a JSON string.
enum class Unwritable {
  LineFeed,
  CarriageReturn,
  Tab,
  Backslash,
  Quote,      // '"'
  Control,    // another byte below 0x20, or DEL
  C1Control,  // U+0080 to U+009F (C2 80 to C2 9F): U+009B starts a terminal's control sequence
  NotUtf8,    // a byte that belongs to no well-formed UTF-8 sequence
};

// Appends what stands for one such piece of a text: one byte, two for a C1 control.
using PieceEscape = void (*)(std::string& out, Unwritable what, std::string_view piece);

// Appends text to out: well-formed UTF-8 is copied as it stands, and every piece that is
// Unwritable goes through escape instead.
void AppendEscaped(std::string& out, std::string_view text, PieceEscape escape);

}  // namespace qorvinta
