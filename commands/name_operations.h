#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qorvinta {

// Longest name or text the program hands on, in bytes.
inline constexpr std::size_t MaxNameBytes = 255;

enum class CodePage { Utf8, ShiftJis };

// How names are written: the code page their characters are in, and whether '\\' and ':'
// separate folders (Windows) or '/' does (POSIX).
struct NameSyntax {
  CodePage code_page = CodePage::Utf8;
  bool windows_separators = false;
};

// Names as this system writes them: UTF-8, '/' between folders.
inline constexpr NameSyntax SystemNameSyntax{};

// Byte length of the character that starts at text[at], never past the end of the text. A
// byte that starts no valid character counts as a character of its own.
std::size_t CharacterLength(std::string_view text, std::size_t at, CodePage code_page);

// The longest start of text of at most max_bytes bytes that splits no character.
std::string_view CutToBytes(std::string_view text, std::size_t max_bytes, CodePage code_page);

// The extension of a name: from its last full stop on, full stop included, when no folder
// separator comes after that full stop; otherwise empty.
std::string_view ExtractFileExt(std::string_view name, NameSyntax syntax = SystemNameSyntax);

// The name with its extension replaced by extension (which brings its own full stop), or with
// extension appended when it has none; cut to MaxNameBytes.
std::string ChangeFileExt(std::string_view name, std::string_view extension,
                          NameSyntax syntax = SystemNameSyntax);

// Equal when the lengths agree and the bytes do once a to z are taken as A to Z.
bool SameExtension(std::string_view a, std::string_view b);

}  // namespace qorvinta
