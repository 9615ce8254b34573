#pragma once

#include <cstddef>
#include <string_view>

namespace qorvinta {

// Longest name or text the program hands on, in bytes.
inline constexpr std::size_t MaxNameBytes = 255;

// The code pages names and texts may be in. This system's own is UTF-8.
enum class CodePage { Utf8, ShiftJis };

inline constexpr CodePage SystemCodePage = CodePage::Utf8;

// Byte length of the character that starts at text[at], never past the end of the text. A
// byte that starts no valid character counts as a character of its own.
std::size_t CharacterLength(std::string_view text, std::size_t at, CodePage code_page);

// The longest start of text of at most max_bytes bytes that splits no character.
std::string_view CutToBytes(std::string_view text, std::size_t max_bytes,
                            CodePage code_page = SystemCodePage);

// Equal when the lengths agree and the bytes do once ASCII a to z are taken as A to Z; no other
// byte is folded.
bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b);

}  // namespace qorvinta
